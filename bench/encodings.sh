#!/usr/bin/env bash
# The whole-table jobs of `words` on three tables of the same shape side by
# side: ASCII, UTF-8 with one text in five accented, and the same texts in
# cp850. Each job is timed against its floor in the same repetition:
# `words check` against reading the file (cat), `words export --csv`
# against copying it (dd), `words convert` against iconv converting the
# same texts (the table's CSV export), and an import of 1,000 words into the
# table against `ogr2ogr -append` (with a flush of its table and folder, as
# `words` flushes its own). The contenders take turns going first; medians
# of the repetitions, ratios the medians of the ratios within a repetition.
#
#   bench/encodings.sh WORDS DIR RESULTS.md [RECORDS [REPS]]
#
# WORDS is the `words` program, DIR a folder for the tables (kept between
# runs: a table of the right size is not written again).
set -euo pipefail

words=$1 dir=$2 results=$3 records=${4:-1000000} reps=${5:-5}
added=1000
mkdir -p "$dir"
cd "$(dirname "$0")/.."
stems=data/words.txt

# Lines "WORD,MEANING" for records FIRST..LAST: the starter words' stems
# with the record's number, every fifth text accented (UTF-8) unless
# ASCII=1. NEW=1 marks the words as new ones (for the import's list).
word_list() {  # FIRST LAST ASCII NEW
  awk -v first="$1" -v last="$2" -v ascii="$3" -v new="$4" '
    BEGIN { split("CAFÉ ÜBER STRAßE FAÇADE NIÑO GRÜßE ÉTÉ GARÇON MAÑANA MÜDE", accented, " ") }
    !/^#/ && NF == 2 { w[n] = $1; m[n] = $2; n++ }
    END {
      print "WORD,MEANING"
      for (i = first; i <= last; i++) {
        word = (new ? "NEW" : "") w[i % n] i; meaning = m[(i * 7) % n] i
        if (!ascii && i % 5 == 0) word = accented[i % 10 + 1] i
        if (!ascii && i % 5 == 2) meaning = accented[(i * 3) % 10 + 1] i
        print word "," meaning
      }
    }' "$stems"
}

# The table of a kind, written by `words import` (and convert) unless there.
table_of() { echo "$dir/$1-$records.d"; }
make_tables() {
  local ascii utf8 cp850
  ascii=$(table_of ascii) utf8=$(table_of utf8) cp850=$(table_of cp850)
  if [[ ! -f $ascii ]]; then word_list 1 "$records" 1 0 > "$dir/ascii.csv"; "$words" import "$dir/ascii.csv" "$ascii" >/dev/null; fi
  if [[ ! -f $utf8 ]]; then word_list 1 "$records" 0 0 > "$dir/utf8.csv"; "$words" import "$dir/utf8.csv" "$utf8" >/dev/null; fi
  if [[ ! -f $cp850 ]]; then
    cp "$utf8" "$dir/cp850.tmp.d"
    "$words" convert --to cp850 "$dir/cp850.tmp.d" >/dev/null
    mv "$dir/cp850.tmp.d" "$cp850"
    if [[ -f $dir/cp850.tmp.cpg ]]; then mv "$dir/cp850.tmp.cpg" "${cp850%.d}.cpg"; fi
  fi
  rm -f "$dir/ascii.csv" "$dir/utf8.csv"
  word_list 1 "$added" 1 1 > "$dir/add-ascii.csv"
  word_list 1 "$added" 0 1 > "$dir/add-accented.csv"
  for list in add-ascii add-accented; do echo '"String(24)","String(24)"' > "$dir/$list.csvt"; done
}

# The times of one run of a command: "real user system" in seconds.
timed() {  # OUT-FILE COMMAND...
  local out=$1 t
  shift
  t=$( { TIMEFORMAT='%3R %3U %3S'; time "$@" > "$out" 2>"$dir/job.log"; } 2>&1 ) || {
    echo "bench: $* failed:" >&2; cat "$dir/job.log" >&2; exit 1; }
  echo "$t"
}

encoding_of() { case $1 in ascii) echo UTF-8 ;; utf8) echo UTF-8 ;; cp850) echo CP850 ;; esac; }
target_of() { case $1 in cp850) echo UTF-8 ;; *) echo cp850 ;; esac; }
fresh_copy() {  # TABLE COPY
  rm -f "$2" "${2%.*}.cpg"
  cp "$1" "$2"
  if [[ -f ${1%.d}.cpg ]]; then cp "${1%.d}.cpg" "${2%.*}.cpg"; fi
  sync
}

# One repetition of the jobs on a table: a line "job real user system" each.
run_jobs() {  # KIND REP
  local kind=$1 rep=$2 table csv list order i
  table=$(table_of "$kind") csv=$dir/$kind.csv
  list=$dir/add-$([[ $kind == ascii ]] && echo ascii || echo accented).csv
  "$words" export --csv "$table" > "$csv"
  order=(cat check dd export iconv convert ogr2ogr import)
  for ((i = 0; i < ${#order[@]}; ++i)); do
    local job=${order[(i + rep) % ${#order[@]}]}
    case $job in
      cat) echo "cat $(timed /dev/null cat "$table")" ;;
      check) echo "check $(timed /dev/null "$words" check "$table")" ;;
      dd) rm -f "$dir/copy"; echo "dd $(timed /dev/null dd if="$table" of="$dir/copy" bs=1M status=none)" ;;
      export) echo "export $(timed "$dir/out.csv" "$words" export --csv "$table")"
              cmp -s "$dir/out.csv" "$csv" || { echo "bench: export differs" >&2; exit 1; } ;;
      iconv) echo "iconv $(timed "$dir/out.iconv" iconv -f "$(encoding_of "$kind")" -t "$(target_of "$kind")" "$csv")" ;;
      convert) fresh_copy "$table" "$dir/convert.d"
               echo "convert $(timed /dev/null "$words" convert --to "$(target_of "$kind")" "$dir/convert.d")" ;;
      ogr2ogr) fresh_copy "$table" "$dir/ogr.dbf"
               echo "ogr2ogr $(timed /dev/null bash -c 'ogr2ogr -append "$1" "$2" && sync "$1" "$(dirname "$1")"' _ "$dir/ogr.dbf" "$list")" ;;
      import) fresh_copy "$table" "$dir/import.d"
              echo "import $(timed /dev/null "$words" import "$list" "$dir/import.d")" ;;
    esac
  done
}

grouped() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<< "$1"; }  # 1000000 -> 1,000,000
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

make_tables
load_before=$(cut -d " " -f 1-3 /proc/loadavg)
samples=$dir/samples
: > "$samples"
for kind in ascii utf8 cp850; do
  for ((rep = 0; rep < reps; ++rep)); do
    run_jobs "$kind" "$rep" | sed "s/^/$kind $rep /" >> "$samples"
  done
  echo "bench: encodings: $kind done" >&2
done

# "KIND JOB COLUMN" -> the median (column 4 real, 5 user, 6 system).
med() { awk -v k="$1" -v j="$2" -v c="$3" '$1 == k && $3 == j { print $c }' "$samples" | median; }
# The median of JOB / FLOOR within a repetition.
ratio_of() {
  awk -v k="$1" -v j="$2" -v f="$3" '$1 == k && $3 == j { a[$2] = $4 } $1 == k && $3 == f { b[$2] = $4 }
    END { for (r in a) print a[r] / b[r] }' "$samples" | median
}
ms() { awk -v s="$1" 'BEGIN { printf "%.0f", s * 1000 }'; }
cells() {  # KIND JOB
  echo "$(ms "$(med "$1" "$2" 4)") ($(ms "$(med "$1" "$2" 5)") + $(ms "$(med "$1" "$2" 6)"))"
}
verdict() { awk -v r="$1" -v g="$2" -v dir="$3" 'BEGIN { ok = dir == "le" ? r <= g : r >= g; printf "%.2f× %s", r, ok ? "met" : "**not met**" }'; }

{
  echo "Three tables of $(grouped "$records") records in two \"C\" fields of 24: ASCII, UTF-8 with one text in five accented (é, ü, ß, ç, ñ), and the same texts in cp850; $reps repetitions each, the jobs taking turns going first, load average (1, 5, 15 minutes) as they began: $load_before, after: $(cut -d ' ' -f 1-3 /proc/loadavg)."
  echo "Each cell: median time in ms (processor time of the program + of the kernel)."
  echo
  echo "| job | ASCII | UTF-8 | cp850 |"
  echo "|---|---:|---:|---:|"
  row() {  # LABEL JOB
    echo "| $1 | $(cells ascii "$2") | $(cells utf8 "$2") | $(cells cp850 "$2") |"
  }
  row '`cat TABLE > /dev/null`' cat
  row '`words check TABLE`' check
  row '`dd if=TABLE of=COPY bs=1M`' dd
  row '`words export --csv TABLE > OUT.csv`' export
  row '`iconv` of the CSV export (to cp850; cp850: to UTF-8)' iconv
  row '`words convert --to cp850 COPY` (cp850: `--to UTF-8`)' convert
  row "\`ogr2ogr -append COPY.dbf LIST.csv\` of $added words, then fsync" ogr2ogr
  row "\`words import LIST.csv COPY\` of $added words" import
  echo
  echo "| goal | ASCII | UTF-8 | cp850 |"
  echo "|---|---|---|---|"
  goal() {  # LABEL JOB FLOOR BOUND le|ge
    echo "| $1 | $(verdict "$(ratio_of ascii "$2" "$3")" "$4" "$5") | $(verdict "$(ratio_of utf8 "$2" "$3")" "$4" "$5") | $(verdict "$(ratio_of cp850 "$2" "$3")" "$4" "$5") |"
  }
  goal "check ≤ 3× cat" check cat 3 le
  goal "export --csv ≤ 2.5× dd" export dd 2.5 le
  goal "convert ≤ 2× iconv" convert iconv 2 le
  goal "import of $added words ≤ 1× ogr2ogr -append" import ogr2ogr 1 le
} > "$results"
rm -f "$dir/copy" "$dir/out.csv" "$dir/out.iconv" "$dir"/convert.* "$dir"/ogr.* "$dir"/import.* "$dir"/*.csv.tmp
