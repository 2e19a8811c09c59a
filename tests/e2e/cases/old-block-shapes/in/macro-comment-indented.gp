# MACRO SELECT 1 AS a
	# a = 3
b = 2
