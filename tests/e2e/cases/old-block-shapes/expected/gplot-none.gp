# PLOT SELECT 1, 2
plot \
    'gplot-none-data.txt' index 0 with linespoints
replot
