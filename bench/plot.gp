# Time per record of the walk and per draw against the table size, one line
# per contender, and the time of each program importing the word list, from
# the plot data that `table_bench time` and `table_bench import` write; below
# them the whole-table jobs that `table_bench whole` times.
# Run as:
#   gnuplot -e "data='plot.dat'; imports='import.dat'; whole='whole.dat'; out='time-per-record.png'" bench/plot.gp
set terminal pngcairo size 1500,1000 font "sans,11"
set output out
set multiplot layout 2,3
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

# The whole-table jobs: the times of each job by table size (a log scale:
# ogr2ogr takes far longer), the short list into the large table, and the
# time per word of imports into a new table.
set style data histograms
set style histogram clustered gap 1
set logscale y 10
set yrange [*:*]
set format y "10^{%L}"
set ylabel "milliseconds"
set xrange [*:*]
set key top left box opaque
set xtics rotate by -20
set title "check and export of a whole table"
plot whole index 0 using 2:xtic(1) title "1,000,000 records", \
     '' index 0 using 3 title "10,000,000 records"
unset logscale y
set format y "%g"
unset key
set xtics norotate
set style data boxes
set xrange [-0.6:2.6]
stats whole index 1 using 2 nooutput
set yrange [0:STATS_max * 1.12]
set title "1,000 words into a table of 1,000,000 records, on the disk"
plot whole index 1 using 0:2:xtic(1) with boxes, \
     whole index 1 using 0:2:(sprintf("%.1f", $2)) with labels offset 0,1
set xrange [-0.6:1.6]
set xlabel "words"
set ylabel "microseconds per word"
stats whole index 2 using 2 nooutput
set yrange [0:STATS_max * 1.12]
set title "import into a new table, time per word"
plot whole index 2 using 0:2:xtic(1) with boxes, \
     whole index 2 using 0:2:(sprintf("%.3f", $2)) with labels offset 0,1
unset multiplot
