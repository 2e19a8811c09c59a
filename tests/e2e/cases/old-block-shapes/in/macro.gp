# MACRO SELECT 1 AS a, 'x' AS b
a = 0
  b = old value
c=1
d = 4
