# MACRO SELECT 1 AS a
a = 1
	# a = 3
b = 2
