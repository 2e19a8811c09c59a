# PLOT SELECT 1, 2
plot \
    'gplot-data.txt' index 0 with points
set output
