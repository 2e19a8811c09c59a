# PLOT SELECT 1, 2
replot
