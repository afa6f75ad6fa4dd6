#!/usr/bin/env bash
# The import of a large Anki collection with its history: NOTES notes (one
# in five accented) and ANSWERS review-log rows, made with sqlite3 from a
# deck that `words export --apkg` wrote, imported into a new table by
# `words import` (the words and every answer into the review log), side by
# side with sqlite3 dumping the same two tables (notes and revlog) to CSV;
# medians of REPS repetitions taking turns going first, and the import's
# peak memory.
#
#   bench/deck.sh WORDS DIR RESULTS.md [NOTES [ANSWERS [REPS]]]
set -euo pipefail

words=$1 dir=$2 results=$3 notes=${4:-100000} answers=${5:-1000000} reps=${6:-3}
mkdir -p "$dir"
collection=$dir/collection-$notes-$answers.anki2

# A deck of one note by `words export --apkg`, its collection grown with sqlite3.
make_collection() {
  local seed=$dir/seed
  rm -rf "$seed" && mkdir -p "$seed"
  printf 'WORD,MEANING\nHAUS,HOUSE\n' > "$seed/list.csv"
  "$words" import "$seed/list.csv" "$seed/seed.d" >/dev/null
  "$words" export --apkg "$seed/seed.apkg" "$seed/seed.d" >/dev/null
  (cd "$seed" && unzip -q seed.apkg collection.anki2)
  sqlite3 "$seed/collection.anki2" <<SQL
BEGIN;
CREATE TEMP TABLE model AS SELECT mid, (SELECT did FROM cards LIMIT 1) AS did FROM notes LIMIT 1;
DELETE FROM notes; DELETE FROM cards; DELETE FROM revlog;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $notes)
INSERT INTO notes SELECT 1000000000000 + i, 'g' || i, (SELECT mid FROM model), 0, -1, '',
  CASE i % 5 WHEN 0 THEN 'CAFÉ' || i || char(31) || 'KAFFEE' || i
             WHEN 2 THEN 'STREET' || i || char(31) || 'STRAßE' || i
             ELSE 'WORD' || i || char(31) || 'MEANING' || i END,
  'WORD' || i, 0, 0, '' FROM n;
INSERT INTO cards SELECT id + 1000000000000, id, (SELECT did FROM model), 0, 0, -1, 2, 2, 1, 1, 2500, 1, 0, 0, 0, 0, 0, ''
  FROM notes;
WITH RECURSIVE r(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM r WHERE k < $answers - 1)
INSERT INTO revlog SELECT 1700000000000 + k * 1000, 2000000000001 + k % $notes, -1, 1 + k % 4, 1, 0, 2500, 5000, 1 FROM r;
COMMIT;
SQL
  mv "$seed/collection.anki2" "$collection"
  rm -rf "$seed"
}
[[ -f $collection ]] || make_collection

timed() {  # COMMAND...: "real user system"
  local t
  t=$( { TIMEFORMAT='%3R %3U %3S'; time "$@" > "$dir/out" 2>"$dir/job.log"; } 2>&1 ) || {
    echo "bench: $* failed:" >&2; cat "$dir/job.log" >&2; exit 1; }
  echo "$t"
}
import_fresh() {
  rm -f "$dir/deck.d" "$dir/deck.log.d" "$dir/deck.cpg"
  sync
  "$words" import "$collection" "$dir/deck.d"
}
dump() { sqlite3 -csv "$collection" 'SELECT * FROM notes; SELECT * FROM revlog;'; }

load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
samples=$dir/deck-samples
: > "$samples"
for ((rep = 0; rep < reps; ++rep)); do
  if ((rep % 2 == 0)); then
    echo "$rep import $(timed import_fresh)" >> "$samples"; echo "$rep sqlite3 $(timed dump)" >> "$samples"
  else
    echo "$rep sqlite3 $(timed dump)" >> "$samples"; echo "$rep import $(timed import_fresh)" >> "$samples"
  fi
done
logged=$(grep -o 'logged [0-9,]* answer' "$dir/job.log" 2>/dev/null | head -n 1 || true)
rm -f "$dir/deck.d" "$dir/deck.log.d" "$dir/deck.cpg"
peak=$(/usr/bin/time -f %M -o "$dir/peak" "$words" import "$collection" "$dir/deck.d" >"$dir/import.out" 2>&1 && cat "$dir/peak")
said=$(tr '\n' ' ' < "$dir/import.out")

grouped() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<< "$1"; }  # 1000000 -> 1,000,000
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
med() { awk -v j="$1" -v c="$2" '$2 == j { print $c }' "$samples" | median; }
ratio=$(awk '$2 == "import" { a[$1] = $3 } $2 == "sqlite3" { b[$1] = $3 } END { for (r in a) print a[r] / b[r] }' "$samples" | median)
ms() { awk -v s="$1" 'BEGIN { printf "%.0f", s * 1000 }'; }
{
  echo "An Anki collection of $(grouped "$notes") notes (one in five accented) and $(grouped "$answers") review-log rows, $(du -k "$collection" | cut -f 1) KB; $reps repetitions taking turns going first, load average (1, 5, 15 minutes) as they began: $load_before, after: $(cut -d ' ' -f 1-3 /proc/loadavg)."
  echo
  echo "| program | command | time (ms) | processor, program (ms) | processor, kernel (ms) |"
  echo "|---|---|---:|---:|---:|"
  echo "| sqlite3 | \`sqlite3 -csv COLLECTION 'SELECT * FROM notes; SELECT * FROM revlog;'\` | $(ms "$(med sqlite3 3)") | $(ms "$(med sqlite3 4)") | $(ms "$(med sqlite3 5)") |"
  echo "| words import | \`words import COLLECTION NEW.d\` (the words, and every answer into NEW.log.d) | $(ms "$(med import 3)") | $(ms "$(med import 4)") | $(ms "$(med import 5)") |"
  echo
  echo "\`words import\` said: $said"
  echo
  echo "Peak resident memory of the import (GNU time): $peak KB."
  echo
  echo "| goal | measured | |"
  echo "|---|---|---|"
  awk -v r="$ratio" 'BEGIN { printf "| import within 3x of sqlite3 dumping notes and revlog to CSV | import / sqlite3: %.2f× | %s |\n", r, r <= 3 ? "met" : "**not met**" }'
} > "$results"
rm -f "$dir/deck.d" "$dir/deck.log.d" "$dir/deck.cpg" "$dir/out" "$dir/peak" "$dir/import.out"
