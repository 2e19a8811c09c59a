# Curve from the results database
# CONNECT pg:dbname=pg_gnuplot_connect password=hidden
## SQL CREATE TEMPORARY TABLE m (k int, v float8);
##     INSERT INTO m VALUES (1, 0.5), (2, 1.25), (3, 2)
# MACRO SELECT count(*) AS points, max(v) AS top, current_database() AS db FROM m
points = 0
# PLOT SELECT k, v FROM m ORDER BY k
plot \
    'old.txt' index 3 with lines
