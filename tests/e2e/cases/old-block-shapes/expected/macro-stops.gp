# MACRO SELECT 1 AS a
a = 1
# note = kept
b = 2
