# Sorting benchmark: run time per algorithm and input size, from results.log.
# Regenerate the plot commands, the variables and sort-data.txt with
#   docweave -W examples/gnuplot -D sqlite: sort.gp
# then draw every figure, one page each, into sort.pdf with (in examples/gnuplot)
#   gnuplot -e "set terminal pdfcairo; set output 'sort.pdf'" sort.gp
#
# IMPORT-DATA runs results.log
#
## MACRO SELECT COUNT(*) AS runs, MAX(n) AS nmax,
##   'Sorting benchmark, ' || COUNT(DISTINCT algo) || ' algorithms' AS chart_title
##   FROM runs
runs = 36
nmax = 8000
chart_title = 'Sorting benchmark, 3 algorithms'

set title chart_title
set xlabel "input size n"
set key top left
set logscale x 2
set xrange [500:nmax * 2]

# Every single quicksort run.
set ylabel "time [ms]"
# PLOT SELECT n, time FROM runs WHERE algo = 'quick' ORDER BY n, run
plot \
    'sort-data.txt' index 0 with points pt 7 title "quicksort, every run"

# Mean time with the spread of the runs as error bars, one curve per algorithm.
### MULTIPLOT(algo) SELECT MULTIPLOT, n AS x, AVG(time) AS y,
#   MIN(time) AS ymin, MAX(time) AS ymax
#   FROM runs GROUP BY MULTIPLOT, n ORDER BY MULTIPLOT, n
plot \
    'sort-data.txt' index 1 title "algo=heap" with yerrorlines, \
    'sort-data.txt' index 2 title "algo=merge" with yerrorlines, \
    'sort-data.txt' index 3 title "algo=quick" with yerrorlines

# Mean time per element.
set ylabel "time per element [us]"
# MULTIPLOT(algo) SELECT MULTIPLOT, n AS x, AVG(time) * 1000.0 / n AS y FROM runs GROUP BY MULTIPLOT, n ORDER BY MULTIPLOT, n
plot \
    'sort-data.txt' index 4 title "algo=heap" with linespoints, \
    'sort-data.txt' index 5 title "algo=merge" with linespoints, \
    'sort-data.txt' index 6 title "algo=quick" with linespoints
