## SQL CREATE TABLE t AS SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 2
##   UNION ALL SELECT 3 UNION ALL SELECT 10
set grid
## MACRO SELECT median(x) AS med, mode(x) AS mo, lower_quartile(x) AS lq,
##   upper_quartile(x) AS uq, quantile(x, 1) AS top, variance(x) AS var,
##   ceil(2.1) AS c, sign(-2.5) AS s, square(4294967296) AS sq, log(2, 8) AS l FROM t
med = 2
mo = 2
lq = 2
uq = 3
top = 10
var = 13.3
c = 3
s = -1.0
sq = 0
l = 3.0
plot sin(x)
