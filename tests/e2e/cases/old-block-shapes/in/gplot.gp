# PLOT SELECT 1, 2
plot \
    'old-data.txt' index 7 title "old" with points, \
    'old-data.txt' index 8 with lines
set output
