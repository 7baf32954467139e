#!/usr/bin/env bash
# Runs the benchmarks of a build folder and the whole-process comparison of
# weftgen, and writes docs/performance.md: each figure as a ratio to the
# reference measured beside it in the same run (CPU time, median of
# repetitions), with the machine's core count and the date. Builds nothing.
#
# Usage: bash bench/report.sh BUILD_DIR [OUTPUT]   (OUTPUT: docs/performance.md)
# Environment: REPETITIONS (benchmark repetitions, default 5),
#              WEFTGEN_RUNS (runs of each program in the comparison, default 21).
#
# Each row of the table is one function row_*: it measures, then calls
# `row MEASURE RATIO GOAL [NOTE]`. A new row is a new function added to ROWS.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: report.sh BUILD_DIR [OUTPUT]}" && pwd)
output=${2:-$source_dir/docs/performance.md}
repetitions=${REPETITIONS:-5}
weftgen_runs=${WEFTGEN_RUNS:-21}

rows=()
row() { # MEASURE RATIO GOAL [NOTE]
  rows+=("| $1 | $2 | $3 | ${4:-} |")
  echo "report: $1: $2 (goal $3) ${4:-}" >&2
}
missing() { # MEASURE GOAL WHY
  row "$1" "not measured" "$2" "$3"
}

# The medians over the repetitions of benchmarks of one binary (full names,
# matched exactly) in a column of Google Benchmark's CSV: cpu_time (in ns)
# or a counter. They run in one process with their repetitions interleaved
# at random, so that a drift in the machine's speed falls on all of them
# alike. One line a name, in order; empty where a benchmark does not exist
# or failed.
bench_medians() { # BINARY COLUMN NAME...
  local binary=$1 column=$2 name json alternatives=()
  shift 2
  for name in "$@"; do alternatives+=("$(sed 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$name")"); done
  # JSON, one field a line: the CSV reporter refuses benchmarks whose
  # counters differ in one run.
  json=$("$binary" --benchmark_filter="^($(IFS='|'; echo "${alternatives[*]}"))\$" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null) || true
  for name in "$@"; do
    awk -v want="$name" -v column="$column" '
      function field() { v = $0; sub(/^[^:]*: */, "", v); sub(/,$/, "", v); gsub(/"/, "", v); return v }
      $1 == "\"name\":" { at = field() }
      $1 == "\"" column "\":" { value[at] = field() }
      $1 == "\"time_unit\":" { unit[at] = field() }
      function scaled(n) {
        v = value[n]
        if (column ~ /_time$/) v *= (unit[n] == "s" ? 1e9 : unit[n] == "ms" ? 1e6 : unit[n] == "us" ? 1e3 : 1)
        return v
      }
      # The median of the repetitions; a single run has no aggregates.
      END {
        if ((want "_median") in value) print scaled(want "_median")
        else if (want in value) print scaled(want)
        else print ""
      }' <<<"$json"
  done
}

# The median of one benchmark, as bench_medians gives it.
bench_median() { # BINARY NAME [COLUMN]
  bench_medians "$1" "${3:-cpu_time}" "$2"
}

# Whether a benchmark binary has a benchmark of that exact name.
# (The list is read in full first: a grep that stops early must not end the
# binary with SIGPIPE, which pipefail would count as a failure.)
benchmark_list() { # BINARY
  [ -x "$1" ] && "$1" --benchmark_list_tests=true 2>/dev/null
}
has_benchmark() { # BINARY NAME
  local list
  list=$(benchmark_list "$1") && grep -qxF -- "$2" <<<"$list"
}

# The first benchmark of a binary whose name matches an extended regex.
find_benchmark() { # BINARY REGEX
  local list
  list=$(benchmark_list "$1") && grep -E -m 1 -- "$2" <<<"$list" || true
}

ratio() { # A B -> A / B with two decimals, or "n/a"
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 <= 0) print "n/a"; else printf "%.2f\n", a / b }'
}

# The full name of a benchmark given without its fixed iteration count.
full_name() { # BINARY NAME
  find_benchmark "$1" "^$(sed 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$2")(/iterations:[0-9]+)?\$"
}

# A benchmark against another of the same binary.
bench_row() { # MEASURE BINARY NAME REFERENCE_NAME GOAL [NOTE]
  local measure=$1 binary=$build/bench/$2 goal=$5 note=${6:-} name reference
  name=$(full_name "$binary" "$3")
  reference=$(full_name "$binary" "$4")
  if [ -z "$name" ] || [ -z "$reference" ]; then
    missing "$measure" "$goal" "$2 has no $3 or $4"
    return
  fi
  local medians
  mapfile -t medians < <(bench_medians "$binary" cpu_time "$name" "$reference")
  row "$measure" "$(ratio "${medians[0]:-}" "${medians[1]:-}")" "$goal" "$note"
}

# ---- The rows ---------------------------------------------------------------

row_weftgen() {
  local out
  if ! out=$(bash "$source_dir/bench/compare_weftgen.sh" "$build" "$weftgen_runs" 2>&1); then
    missing "weftgen, whole process, 181 x 181 surface" "<= 1.5" "compare_weftgen.sh failed: $(tail -n 1 <<<"$out")"
    return
  fi
  row "weftgen, whole process, 181 x 181 surface" "$(awk '$1 == "weftgen_cpu_ratio" { print $2 }' <<<"$out")" \
    "<= 1.5" "reference: bench/lower_bound_surface (libm, printf, one write), the same file byte for byte; $(awk '$1 == "weftgen_cpu_ratio_to_chars" { print $2 }' <<<"$out") against the reference formatting with std::to_chars"
}

row_weftgen_one_line() {
  bench_row "weftgen's one-line form against the dialogue, 181 x 181 surface" weftgen_run_bench \
    BM_WeftgenOneLineTorus181 BM_WeftgenDialogueTorus181 "<= 1" "the same writer behind both"
}

row_load_largest() {
  bench_row "Loading the largest scene the loader accepts (65535 points and steps)" load_bench \
    BM_LoadLargest BM_ReferenceLoadLargest "<= 2" "reference: read the bytes, std::from_chars"
}

row_load_sample() {
  bench_row "Loading the largest sample scene" load_bench \
    BM_LoadSample BM_ReferenceLoadSample "<= 2" "reference: read the bytes, std::from_chars"
}

row_find_faces() {
  bench_row "Finding the faces of the largest grid (181 x 181, 32400 quads) against loading it" load_bench \
    BM_FindFacesGrid181 BM_LoadGrid181 "<= 0.5" "once after loading"
  bench_row "Finding the faces of the largest scene (65535 steps, no faces) against loading it" load_bench \
    BM_FindFacesLargest BM_LoadLargest "<= 0.5" "once after loading"
}

row_hidden_frame() {
  bench_row "Hidden-line frame of the 181 x 181 torus (draw and erase), parallel" hidden_bench \
    "BM_HiddenFrameGrid181/perspective:0" "BM_PlainFrameGrid181/perspective:0" "<= 2" \
    "reference: the plain frame of the same scene"
  bench_row "Hidden-line frame of the 181 x 181 torus (draw and erase), perspective" hidden_bench \
    "BM_HiddenFrameGrid181/perspective:1" "BM_PlainFrameGrid181/perspective:1" "<= 2" \
    "reference: the plain frame of the same scene"
}

row_hidden_process() {
  local out
  if ! out=$(bash "$source_dir/bench/compare_gnuplot.sh" "$build" 2>&1); then
    missing "spinvue --hidden --png against gnuplot's hidden3d PNG, whole process" "<= 0.1" \
      "compare_gnuplot.sh failed: $(tail -n 1 <<<"$out")"
    missing "spinvue --hidden --gif --frames 20 against the plain GIF, whole process" "<= 2" \
      "compare_gnuplot.sh failed: $(tail -n 1 <<<"$out")"
    return
  fi
  row "spinvue --hidden --png against gnuplot's hidden3d PNG, whole process" \
    "$(awk '$1 == "hidden_png_vs_gnuplot" { print $2 }' <<<"$out")" "<= 0.1" \
    "181 x 181 torus, 640 x 480; gnuplot from Debian, set samples/isosamples 181,181"
  row "spinvue --hidden --gif --frames 20 against the plain GIF, whole process" \
    "$(awk '$1 == "hidden_gif_vs_plain" { print $2 }' <<<"$out")" "<= 2" "181 x 181 torus"
}

# The frame speed: the viewer's frame against a plain reference frame in
# viewer_bench, when that binary has one.
row_frame() {
  local binary=$build/bench/viewer_bench reference method goal
  reference=$(find_benchmark "$binary" '^BM_Reference[A-Za-z]*Frame')
  for method in 0 1; do
    local name="BM_FrameOfLargestScene/perspective:$method" measure
    if [ "$method" = 0 ]; then measure="Frame of 65535 steps, parallel"; goal="<= 1.2"; else
      measure="Frame of 65535 steps, perspective"; goal="<= 1.75"; fi
    local ref=$reference
    # A reference with the same argument, if it has one.
    if [[ $reference == *:* ]] && has_benchmark "$binary" "${reference%:*}:$method"; then
      ref="${reference%:*}:$method"
    fi
    if [ -z "$ref" ]; then
      missing "$measure" "$goal" "viewer_bench has no reference frame benchmark"
    else
      bench_row "$measure" viewer_bench "$name" "$ref" "$goal" "reference: $ref"
    fi
  done
}

row_export() {
  bench_row "GIF export of 100 frames against drawing them" export_bench \
    BM_ExportGif BM_DrawFrames "< 2"
}

row_sixel() {
  local binary=$build/bench/sixel_bench name=BM_SixelAgainstDrawing
  if ! has_benchmark "$binary" "$name"; then
    missing "Sixel encoding of a frame against drawing it" "<= 1" "sixel_bench has no $name"
    return
  fi
  local r
  r=$(bench_median "$binary" "$name" encode_per_draw)
  row "Sixel encoding of a frame against drawing it" "$(ratio "$r" 1)" "<= 1" \
    "$(bench_median "$binary" "$name" KB_per_frame | awk '{ printf "%.0f KB per frame", $1 }')"
}

row_braille() {
  bench_row "Braille of a frame of the largest scene at 200 x 60 cells against drawing it" \
    terminal_bench BM_BrailleOfLargestScene BM_DrawLargestScene "<= 0.5"
}

# Bytes a frame writes in the terminal against a full repaint: only the
# cells that changed are sent. Counters, not times. The note gives what any
# writer of the changed cells must send at least (their characters alone),
# and the figure for a tumble ten times slower.
row_terminal_bytes() {
  local binary=$build/bench/terminal_bench
  local name=BM_RepaintTumble/rows:255/columns:257/lim:1/step_cdeg:100
  local slower=BM_RepaintTumble/rows:255/columns:257/lim:1/step_cdeg:10
  if ! has_benchmark "$binary" "$name" || ! has_benchmark "$binary" "$slower"; then
    missing "Terminal bytes per frame against a full repaint, slow tumble" "< 0.1" \
      "terminal_bench has no $name"
    return
  fi
  local changed rewritten floor slow
  changed=$(bench_median "$binary" "$name" changed_to_full)
  rewritten=$(bench_median "$binary" "$name" changed_cells_to_lit)
  floor=$(bench_median "$binary" "$name" glyph_floor_to_full)
  slow=$(bench_median "$binary" "$slower" changed_to_full)
  row "Terminal bytes per frame against a full repaint, slow tumble (lim 1, one-degree steps), largest scene" \
    "$(ratio "$changed" 1)" "< 0.1" \
    "only changed cells are written: $(ratio "$rewritten" 1) of the lit cells; their characters alone are $(ratio "$floor" 1) of a full repaint, the least any writer of them could send; $(ratio "$slow" 1) with steps of 0.1 degree"
}

# The same bytes against the least any writer of the changed cells could
# send (their characters alone). Counters, not times. The note gives a lower
# bound for any writer that shows the same cells: in each row, a colour
# change for every colour of its changed cells but one.
row_terminal_floor() {
  local binary=$build/bench/terminal_bench
  local name=BM_RepaintTumble/rows:255/columns:257/lim:1/step_cdeg:100
  if ! has_benchmark "$binary" "$name"; then
    missing "Terminal bytes per frame against the changed cells' characters, slow tumble" \
      "<= 1.5" "terminal_bench has no $name"
    return
  fi
  local to_floor bound
  to_floor=$(bench_median "$binary" "$name" to_glyph_floor)
  bound=$(bench_median "$binary" "$name" color_bound_to_glyph_floor)
  row "Terminal bytes per frame against the changed cells' characters alone, slow tumble (lim 1, one-degree steps), largest scene" \
    "$(ratio "$to_floor" 1)" "<= 1.5" \
    "3.14 before moves, colours and order were chosen by cost; synchronized output included; no writer showing the same cells can go below $(ratio "$bound" 1): each colour of a row's changed cells but one needs a colour change"
}

ROWS=(row_weftgen row_weftgen_one_line row_load_largest row_load_sample row_frame row_export row_sixel
  row_braille row_terminal_bytes row_terminal_floor row_find_faces row_hidden_frame
  row_hidden_process)

for f in "${ROWS[@]}"; do "$f"; done

{
  echo "# Performance"
  echo
  echo "Each figure is the time of a task divided by the time of a reference measured"
  echo "beside it in the same run: CPU time, the median of repeated runs. Produced by"
  echo "\`bash bench/report.sh BUILD_DIR\` (it runs the benchmarks in \`bench/\` and"
  echo "\`bench/compare_weftgen.sh\`); a figure at or below its goal meets it."
  echo
  echo "Measured on $(date -u +%Y-%m-%d), $(nproc) cores, $(uname -m)," \
    "build type $(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$build/CMakeCache.txt")."
  echo
  echo "| Measure | Ratio | Goal | Note |"
  echo "|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
} >"$output"
echo "report: wrote $output" >&2
