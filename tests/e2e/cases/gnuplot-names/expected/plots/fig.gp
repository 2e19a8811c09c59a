# PLOT SELECT 1, 2
plot \
    'plots/fig-data.txt' index 0 with linespoints
