#!/usr/bin/gnuplot
# plot of the results
## SQL CREATE TABLE t AS SELECT 1 AS n, 2.5 AS w, 'red' AS c
##   UNION ALL SELECT 2, 3.5, 'blue'
    ### MACRO SELECT MAX(n) AS n,
    #  MIN(w) AS w, MAX(c) AS c FROM t
    n = 2
    w = 2.5
    c = 'red'
    # NOTE check
#	SQL SELECT nonsense
# sql select nonsense
# END
# PLOT SELECT n, w FROM t ORDER BY n
plot \
    'fig-data.txt' index 0 with lines lw 2
