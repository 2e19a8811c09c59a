# MULTIPLOT(g) SELECT MULTIPLOT, 1 AS x, 2 AS y FROM (SELECT 'a' AS g UNION SELECT 'b') ORDER BY g
plot \
    'gmulti-data.txt' index 0 title "g=a" with lines lw 2, \
    'gmulti-data.txt' index 1 title "g=b" with linespoints
