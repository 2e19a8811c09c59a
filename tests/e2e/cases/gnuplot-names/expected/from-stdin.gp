# PLOT SELECT 1, 2
plot \
    'stdin-data.txt' index 0 with linespoints
