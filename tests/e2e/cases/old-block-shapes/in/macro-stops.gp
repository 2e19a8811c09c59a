# MACRO SELECT 1 AS a
a = 0
# note = kept
b = 2
