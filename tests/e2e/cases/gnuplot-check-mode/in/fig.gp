# SQL CREATE TABLE t AS SELECT 1 AS x, 2 AS y UNION ALL SELECT 2, 4
# PLOT SELECT x, y FROM t ORDER BY x
plot \
    'fig-data.txt' index 0 with linespoints
# PLOT SELECT y, x FROM t ORDER BY x
plot \
    'fig-data.txt' index 1 with linespoints
