# Time per record of the walk and per draw against the table size, one line
# per contender, and the time of each program importing the word list, from
# the plot data that `table_bench time` and `table_bench import` write.
# Run as:
#   gnuplot -e "data='plot.dat'; imports='import.dat'; out='time-per-record.png'" bench/plot.gp
set terminal pngcairo size 1500,500 font "sans,11"
set output out
set multiplot layout 1,3
set logscale x 10
set xrange [500:2000000]
set format x "10^{%L}"
set xlabel "records in the table"
set ylabel "nanoseconds"
set yrange [0:*]
set grid
set key bottom right box opaque
set title "walk: time per record (open, then getd both fields and skip 1)"
plot data using 1:2 with linespoints title "floor", \
     data using 1:3 with linespoints title "library", \
     data using 1:4 with linespoints title "shapelib"
set title "draw: time per random record (goto, then getd both fields)"
plot data using 1:5 with linespoints title "floor", \
     data using 1:6 with linespoints title "library", \
     data using 1:7 with linespoints title "shapelib"
unset logscale x
set xrange [-0.6:2.6]
set format x "%g"
unset xlabel
set ylabel "milliseconds"
set style fill solid 0.6 border -1
set boxwidth 0.6
unset key
stats imports using 2 nooutput
set yrange [0:STATS_max * 1.12]  # room for the label over the highest bar
set title "import of 100,000 words into a new table, on the disk"
plot imports using 0:2:xtic(1) with boxes, \
     imports using 0:2:(sprintf("%.1f", $2)) with labels offset 0,1
unset multiplot
