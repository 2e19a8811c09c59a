# SQL CREATE TABLE t(x, y)
# SQL INSERT INTO t VALUES (1, 2)
# PLOT SELECT x, y FROM t
plot \
    'fig-data.txt' index 0 with linespoints
# PLOT SELECT x, y FROM t
plot \
    'fig-data.txt' index 1 with linespoints
# PLOT SELECT x, yy FROM t
