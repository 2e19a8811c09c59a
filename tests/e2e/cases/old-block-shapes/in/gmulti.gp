# MULTIPLOT(g) SELECT MULTIPLOT, 1 AS x, 2 AS y FROM (SELECT 'a' AS g UNION SELECT 'b') ORDER BY g
plot \
    'x.txt' index 0 title "a" with lines lw 2
