# Time per record of the walk and per draw against the table size, one line
# per contender, from the plot data that `table_bench time` writes.
# Run as: gnuplot -e "data='plot.dat'; out='time-per-record.png'" bench/plot.gp
set terminal pngcairo size 1200,500 font "sans,11"
set output out
set logscale x 10
set xrange [500:2000000]
set format x "10^{%L}"
set xlabel "records in the table"
set ylabel "nanoseconds"
set yrange [0:*]
set grid
set key bottom right box opaque
set multiplot layout 1,2
set title "walk: time per record (open, then getd both fields and skip 1)"
plot data using 1:2 with linespoints title "floor", \
     data using 1:3 with linespoints title "library", \
     data using 1:4 with linespoints title "shapelib"
set title "draw: time per random record (goto, then getd both fields)"
plot data using 1:5 with linespoints title "floor", \
     data using 1:6 with linespoints title "library", \
     data using 1:7 with linespoints title "shapelib"
unset multiplot
