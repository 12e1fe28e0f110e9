# Wall time against program size, both axes logarithmic, one line per command.
#   gnuplot -e "data='plot.tsv'; out='plot.png'; columns=8" bench/plot.gp
# The data: a header row of quoted command names, then one row per size: the line
# count, then the median wall time in seconds of each command. bench/run.py writes it.
set terminal pngcairo size 960,640 font "Liberation Sans,11"
set output out
set title "Wall time against program size (median of the runs)"
set xlabel "lines of the source"
set ylabel "wall time, seconds"
set logscale xy 10
set xrange [700:1.4e6]
set format x "10^{%L}"
set format y "10^{%L}"
set grid xtics ytics mxtics mytics
set key left top
set datafile separator "\t"
set style data linespoints
# A dashed line of slope 1 through cpp's time at the largest size: linear growth.
stats data using 1:(column(columns)) nooutput name "cpp"
slope(x) = cpp_max_y * x / cpp_max_x
plot for [c=2:columns] data using 1:c title columnheader(c) noenhanced linewidth 2 pointsize 1.2, \
     slope(x) title "linear growth" dashtype 2 linecolor "gray"
