# SQL CREATE TABLE t (a)
# IMPORT-DATA -Z runs results.log
# PLOT SELECT a FROM t
