#!/bin/sh
# Writes a data file of N lines as QZ415's logging writes them (CR LF), two
# controllers' samples one minute apart: plotwise-data.sh N FILE
set -eu
n=${1:?lines}; out=${2:?file}
awk -v n="$n" 'BEGIN {
  for (i = 0; i < n; i++) {
    m = int(i / 2); d = int(m / 1440); hh = int((m % 1440) / 60); mm = m % 60
    t = 25 + 10 * sin(i / 5000); h = 60 + 20 * cos(i / 7000)
    printf "%08d\t2026/%02d/%02d\t%02d:%02d:%02d\t%06.2f\t%06.2f\t%06.2f\t%04.1f\t%04.1f\t%06.2f\r\n",
      i + 1, int(d / 31) % 12 + 1, d % 31 + 1, hh, mm, (i % 2) * 30, t, t + (i % 7) / 10, 50 + (i % 13),
      h, h - (i % 5) / 10, 30 + (i % 11)
  }
}' > "$out"
