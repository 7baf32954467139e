#!/usr/bin/env bash
# weftgen's whole-process CPU time against the plain lower-bound program
# (bench/lower_bound_surface.cpp) for the same 181 x 181 surface:
#   f1 = (2+cos(y))*cos(x), f2 = (2+cos(y))*sin(x), f3 = sin(x)*cos(y),
#   x, y in -3..3, 180 subdivisions each, colours 4 and 8.
# weftgen gets its answers through a pipe, as a script feeds the dialogue.
# The reference runs twice: formatting with snprintf, as the goal is set,
# and with std::to_chars (--to-chars), the least formatting costs. The runs
# alternate, REPETITIONS times each (default 21); CPU time is user + system
# of the process alone (bash's `time`), the figure the median. The files
# must be byte for byte the same.
#
# Usage: bash bench/compare_weftgen.sh BUILD_DIR [REPETITIONS]
# Prints, last, the lines
#   weftgen_cpu_ratio RATIO WEFTGEN_MS REFERENCE_MS
#   weftgen_cpu_ratio_to_chars RATIO WEFTGEN_MS REFERENCE_MS
set -euo pipefail

build=$(cd "${1:?usage: compare_weftgen.sh BUILD_DIR [REPETITIONS]}" && pwd)
repetitions=${2:-21}
weftgen=$build/generator/weftgen
reference=$build/bench/lower_bound_surface
for program in "$weftgen" "$reference"; do
  [ -x "$program" ] || { echo "compare_weftgen: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

answers='(2+cos(y))*cos(x)\n(2+cos(y))*sin(x)\nsin(x)*cos(y)\n-3\n3\n-3\n3\n180\n180\n4\n8\n'
TIMEFORMAT='%3U %3S'

# CPU milliseconds of one run of weftgen, then of the reference.
# A failed run stops the comparison with the program's own message.
weftgen_ms() {
  local t
  t=$({ printf %b "$answers" | { time "$weftgen" surf x y >/dev/null 2>run.err; }; } 2>&1) ||
    { echo "compare_weftgen: weftgen failed: $(cat run.err)" >&2; return 1; }
  awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' <<<"$t"
}
reference_ms() { # [--to-chars] FILE
  local t
  t=$({ time "$reference" "$@" 2>run.err; } 2>&1) ||
    { echo "compare_weftgen: the reference failed: $(cat run.err)" >&2; return 1; }
  awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' <<<"$t"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

weftgen_times=()
reference_times=()
to_chars_times=()
for ((i = 0; i < repetitions; ++i)); do
  t=$(weftgen_ms) || exit 1
  weftgen_times+=("$t")
  t=$(reference_ms ref.qmz) || exit 1
  reference_times+=("$t")
  t=$(reference_ms --to-chars ref2.qmz) || exit 1
  to_chars_times+=("$t")
done

for f in ref.qmz ref2.qmz; do
  cmp -s surf.qmz $f || { echo "compare_weftgen: weftgen's file differs from the reference's ($f)" >&2; exit 1; }
done
[ "$(head -n 1 surf.qmz | tr -d '\r')" = 32761 ] || { echo "compare_weftgen: not 181 x 181 points" >&2; exit 1; }

w=$(printf '%s\n' "${weftgen_times[@]}" | median)
r=$(printf '%s\n' "${reference_times[@]}" | median)
r2=$(printf '%s\n' "${to_chars_times[@]}" | median)
echo "weftgen               CPU ms: ${weftgen_times[*]}"
echo "reference (snprintf)  CPU ms: ${reference_times[*]}"
echo "reference (to_chars)  CPU ms: ${to_chars_times[*]}"
ratio_line() { awk -v n="$1" -v w="$2" -v r="$3" 'BEGIN { printf "%s %.2f %s %s\n", n, (r > 0 ? w / r : 0), w, r }'; }
ratio_line weftgen_cpu_ratio "$w" "$r"
ratio_line weftgen_cpu_ratio_to_chars "$w" "$r2"
