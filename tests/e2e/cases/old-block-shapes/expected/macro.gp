# MACRO SELECT 1 AS a, 'x' AS b
a = 1
b = 'x'
c=1
d = 4
