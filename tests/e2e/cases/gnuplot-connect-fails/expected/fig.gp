# CONNECT nosuch:whatever
# SQL SELECT 1
# MACRO SELECT 1 AS a
