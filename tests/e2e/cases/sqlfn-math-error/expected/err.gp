# MACRO SELECT 2 AS a, sqrt(-1) AS r
plot sin(x)
