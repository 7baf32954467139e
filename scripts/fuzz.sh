#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/<name>_fuzz.cpp) with clang, address
# and undefined-behaviour checks in build-fuzz/, then runs each one for a
# bounded time: $1 seconds (default 60). Further arguments name the targets
# to run (expression, or expression_fuzz), default all of them. Each starts
# from a temporary copy of its seed corpus fuzz/corpus/<name>/, so the
# committed corpus is never changed. Exits non-zero when any target finds a
# crash, a leak, a timeout or a sanitizer report; the failing input is kept
# under <build>/artifacts/<name>/ and its path is printed.
#
# The targets run side by side, as many at a time as there are processors
# (WEFT_FUZZ_JOBS chooses another number). A libFuzzer process is one thread,
# and its time limit is wall-clock time: with one target a processor, each
# still gets a whole processor for all of its seconds, as when they ran one
# after the other, in a fraction of the time. More at a time would only
# share the processors and give each target less fuzzing in its seconds.
# WEFT_FUZZ_BUILD_DIR chooses another build folder, for running beside
# someone else's run. `scripts/fuzz.sh --build [targets]` only builds.
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=""
if [ "${1:-}" = --build ]; then
  build_only=1
  seconds=0
else
  seconds=${1:-60}
fi
shift || true
build=${WEFT_FUZZ_BUILD_DIR:-build-fuzz}

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do
    name=${name%_fuzz}
    if [ ! -f "fuzz/${name}_fuzz.cpp" ]; then
      echo "fuzz.sh: no target fuzz/${name}_fuzz.cpp" >&2
      exit 1
    fi
    targets+=("${name}_fuzz")
  done
else
  for src in fuzz/*_fuzz.cpp; do
    [ -e "$src" ] || continue
    targets+=("$(basename "$src" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz/*_fuzz.cpp targets" >&2
  exit 1
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DWEFT_FUZZ=ON -DWEFT_SANITIZE=ON -DWEFT_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
[ -z "$build_only" ] || exit 0

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
if [ -f scripts/lsan.supp ]; then
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp}
fi

work=$(mktemp -d)
# Ended early, the targets still running are stopped too.
cleanup() {
  local pids
  pids=$(jobs -p)
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# fuzz TARGET: runs one target for its seconds; its log in
# <build>/artifacts/<name>.log, its exit status in $work/<name>.status.
fuzz() {
  local target=$1 name=${1%_fuzz} status=0
  local corpus="$work/$name" artifacts="$build/artifacts/$name" log="$build/artifacts/$name.log"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -R "fuzz/corpus/$name/." "$corpus/"
  fi
  echo "== $target: ${seconds}s from $(find "$corpus" -type f | wc -l) seed inputs"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  echo "$status" >"$work/$name.status"
}

jobs=${WEFT_FUZZ_JOBS:-$(nproc)}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz "$target" &
  running=$((running + 1))
done
wait

# What each target did, in the order they were named.
status=0
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  log="$build/artifacts/$name.log"
  if [ "$(cat "$work/$name.status" 2>/dev/null)" = 0 ]; then
    echo "== $target"
    grep -E '^stat::number_of_executed_units|^Done' "$log" || true
  else
    status=1
    echo "!! $target failed; log: $log" >&2
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -20 >&2 || true
  fi
done
exit $status
