#!/usr/bin/env bash
# Hidden lines, whole process, against a peer: spinvue --hidden --png of the
# 181 x 181 torus that weftgen writes, against gnuplot's `set hidden3d` PNG
# of the same parametric surface at 640 x 480 (samples and isosamples
# 181, 181). And spinvue's --hidden --gif --frames 20 against the plain
# GIF of the same frames. gnuplot is a peer for this comparison only
# (scripts/deps.sh bench); no test runs it.
#
# The runs alternate, REPETITIONS times each (default 11); CPU time is
# user + system of the process (bash's `time`), the figure the median.
#
# Usage: bash bench/compare_gnuplot.sh BUILD_DIR [REPETITIONS]
# Prints, last, the lines
#   hidden_png_vs_gnuplot RATIO SPINVUE_MS GNUPLOT_MS
#   hidden_gif_vs_plain RATIO HIDDEN_MS PLAIN_MS
set -euo pipefail

build=$(cd "${1:?usage: compare_gnuplot.sh BUILD_DIR [REPETITIONS]}" && pwd)
repetitions=${2:-11}
spinvue=$build/viewer/spinvue
weftgen=$build/generator/weftgen
for program in "$spinvue" "$weftgen"; do
  [ -x "$program" ] || { echo "compare_gnuplot: $program is not built" >&2; exit 1; }
done
command -v gnuplot >/dev/null || { echo "compare_gnuplot: no gnuplot (bash scripts/deps.sh bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$weftgen" -q -1 "(2+cos(v))*cos(u)" -2 "(2+cos(v))*sin(u)" -3 "sin(v)" -u 0:6.2831853 \
  -v 0:6.2831853 -n 180 torus.qmz u v
cat >torus.gp <<'EOF'
set terminal png size 640,480
set output 'gnuplot.png'
set parametric
set urange [0:2*pi]
set vrange [0:2*pi]
set samples 181,181
set isosamples 181,181
set hidden3d
unset key
splot (2+cos(v))*cos(u), (2+cos(v))*sin(u), sin(v)
EOF

TIMEFORMAT='%3U %3S'
# CPU milliseconds of one run of the command given.
cpu_ms() {
  local t
  t=$({ time "$@" >/dev/null 2>run.err; } 2>&1) ||
    { echo "compare_gnuplot: $1 failed: $(cat run.err)" >&2; return 1; }
  awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' <<<"$t"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >spinvue.ms
: >gnuplot.ms
: >hidden_gif.ms
: >plain_gif.ms
for _ in $(seq "$repetitions"); do
  cpu_ms "$spinvue" --hidden --seed 1 torus.qmz --png spinvue.png >>spinvue.ms
  cpu_ms gnuplot torus.gp >>gnuplot.ms
  cpu_ms "$spinvue" --hidden --seed 1 torus.qmz --gif hidden.gif --frames 20 >>hidden_gif.ms
  cpu_ms "$spinvue" --seed 1 torus.qmz --gif plain.gif --frames 20 >>plain_gif.ms
done
[ -s gnuplot.png ] || { echo "compare_gnuplot: gnuplot wrote no picture" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", (b > 0 ? a / b : 0) }'; }
s=$(median <spinvue.ms) g=$(median <gnuplot.ms)
h=$(median <hidden_gif.ms) p=$(median <plain_gif.ms)
echo "hidden_png_vs_gnuplot $(ratio "$s" "$g") $s $g"
echo "hidden_gif_vs_plain $(ratio "$h" "$p") $h $p"
