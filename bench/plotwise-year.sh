#!/bin/sh
# Plotwise against awk on a data file of one-second samples:
#   bench/plotwise-year.sh [LINES] [RUNS] [PLOTWISE-OPEN]
# Writes LINES lines of QZ415's logging (default 31,536,000: a year at one a
# second, 2.1 GB) into /tmp with `plotwise-open --make`, then RUNS times
# (default 5), in turn first one then the other: `plotwise-open FILE` (the
# window's load and one drawing: its own time and peak memory, and the whole
# process's time) and awk summing one column of the same file. Prints every
# run, the medians, the ratio to awk, the time per line and the machine's
# load; the file is deleted at the end. The file is synced before the first
# run.
set -eu
lines=${1:-31536000}
runs=${2:-5}
bin=${3:-$(dirname "$0")/../build/bench-bin/plotwise-open}
file=$(mktemp /tmp/plotwise-XXXXXX.DAT)
trap 'rm -f "$file"' EXIT INT TERM
"$bin" --make "$lines" "$file"
sync "$file" # written back before the runs: no run reads beside the file's writeback
echo "file: $lines lines, $(($(stat -c %s "$file") / 1000000)) MB; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
results=$(mktemp /tmp/plotwise-XXXXXX.txt)
trap 'rm -f "$file" "$results"' EXIT INT TERM
plotwise() {
  t0=$(now); out=$("$bin" "$file"); t1=$(now)
  pw_ms=$(echo "$out" | sed -n 's/.* ms=\([0-9]*\).*/\1/p')
  pw_mb=$(echo "$out" | sed -n 's/.*peak_rss_mb=\([0-9.]*\).*/\1/p')
  pw_wall=$(since "$t0" "$t1")
}
awksum() {
  t0=$(now); awk -F'\t' '{s+=$5} END {print s}' "$file" >/dev/null; t1=$(now)
  awk_wall=$(since "$t0" "$t1")
}
r=1
while [ "$r" -le "$runs" ]; do
  if [ $((r % 2)) -eq 1 ]; then plotwise; awksum; else awksum; plotwise; fi
  echo "run $r: plotwise-open ${pw_ms} ms to the drawn chart (process ${pw_wall} s), peak ${pw_mb} MB;" \
       "awk ${awk_wall} s; load $(cut -d' ' -f1 /proc/loadavg)"
  echo "$pw_ms $pw_wall $pw_mb $awk_wall" >> "$results"
  r=$((r + 1))
done
median() { sort -n -k"$1" "$results" | awk -v c="$1" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'; }
echo "median: plotwise-open $(median 1) ms to the drawn chart (process $(median 2) s), peak $(median 3) MB;" \
     "awk $(median 4) s"
awk -v lines="$lines" '{ ms[NR] = $1; a[NR] = $4 } END {
  for (i = 1; i <= NR; ++i) r[i] = ms[i] / 1000 / a[i]
  for (i = 1; i <= NR; ++i) for (j = i + 1; j <= NR; ++j) if (r[j] < r[i]) { t = r[i]; r[i] = r[j]; r[j] = t }
  for (i = 1; i <= NR; ++i) for (j = i + 1; j <= NR; ++j) if (ms[j] < ms[i]) { t = ms[i]; ms[i] = ms[j]; ms[j] = t }
  m = int((NR + 1) / 2)
  printf "ratio to awk, run by run: %.3f to %.3f, median %.3f; %.1f ns a line (median)\n", r[1], r[NR], r[m],
    ms[m] * 1e6 / lines
}' "$results"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
