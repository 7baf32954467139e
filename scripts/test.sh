#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the normal build (warnings as errors) and all its tests;
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
#      but for those labelled "packaging" (how the project is built, installed
#      and set up: tests/CMakeLists.txt lists them), which the normal pass ran;
#   3. the builds without the tests and without SDL2 (tests/e2e_build_options.sh);
#   4. each fuzz target for a bounded time (seconds: $WEFT_FUZZ_SECONDS,
#      default 60), as many side by side as there are processors;
#   5. both programs once under valgrind;
#   6. the layout of the C++ files against .clang-format, and the includes
#      against the folders' arrows.
# Each part prints its time, "=== part: N s (CPU M s)", and the run ends with
# the total and one line: "N passed, N failed". A test that needs a program
# the machine does not have fails here, never skips (WEFT_REQUIRE_TOOLS=1).
#
# The builds after the first run in the background at the lowest priority,
# beside the tests of the build before (see `later`). Every compile goes
# through ccache, so that a source compiled with the same compiler and flags
# in two build folders (the normal build and those of part 3) is compiled
# once. Its cache is build-cache/, unless CCACHE_DIR or a compiler launcher
# (CMAKE_CXX_COMPILER_LAUNCHER) is set already.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/deps.sh test || exit 1
export WEFT_REQUIRE_TOOLS=1

if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_DIR=${CCACHE_DIR:-$root/build-cache}
fi
# The folders differ; the objects do not (their debug information names the
# folder of the first compile).
export CCACHE_NOHASHDIR=1

passed=0
failed=0
failures=()
count_ctest() {  # $1: label, $2: log file of a ctest run
  local line p t
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$2" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1)); failures+=("$1: no test ran"); return
  fi
  t=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  p=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + t - p)); failed=$((failed + p))
  [ "$p" -eq 0 ] || failures+=("$1: $p failed")
}
step() {  # $1: label, then the command; counts as one test
  local label=$1; shift
  begin "$label"
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); failures+=("$label"); fi
  end
}
# Each part prints how long it took, for the CI log: "=== label: N s (CPU M s)",
# CPU being the processor time of all its processes. On a busy machine the
# first grows and the second hardly does.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
# cpu_now: sets cpu to the user + system seconds of the ended child
# processes so far (`times` must run in this shell, not in a $(...)).
cpu_now() {
  times >"$times_file"
  cpu=$(sed -n 2p "$times_file" | awk '{
    t = 0
    for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] }
    printf "%d", t }')
}
part_label=""
part_start=0
part_cpu=0
begin() { part_label=$1; part_start=$SECONDS; cpu_now; part_cpu=$cpu; echo "=== $1"; }
end() { cpu_now; echo "=== $part_label: $((SECONDS - part_start)) s (CPU $((cpu - part_cpu)) s)"; }

# later LABEL LOG COMMAND...: starts COMMAND in the background at the lowest
# priority (nice 19), its output in LOG, so that it takes only what the tests
# running beside it leave of the processors: most end-to-end tests wait for a
# window, a terminal or a timer far more than they compute. `finish LABEL`
# waits for it, prints its own time and returns its status.
declare -A later_pid later_log
later() {
  local label=$1 log=$2
  shift 2
  echo "=== $label: started beside what follows (output in $log)"
  (
    start=$SECONDS
    times_file=$times_file.$BASHPID
    nice -n 19 "$@" >"$log" 2>&1
    status=$?
    cpu_now
    echo "=== $label: $((SECONDS - start)) s (CPU $cpu s), beside other parts" >"$log.time"
    rm -f "$times_file"
    exit $status
  ) &
  later_pid[$label]=$!
  later_log[$label]=$log
}
# Once the tests beside it are done, the part gets the usual priority back,
# or on a machine shared with other work it would only get what that leaves
# (lowering a nice value needs root; elsewhere it just stays low).
renice_tree() {  # PID: the process and all below it to nice 0
  local child
  renice -n 0 -p "$1" >/dev/null 2>&1
  for child in $(pgrep -P "$1"); do renice_tree "$child"; done
}
finish() {
  local label=$1 status start=$SECONDS
  renice_tree "${later_pid[$label]}"
  wait "${later_pid[$label]}"
  status=$?
  echo "=== waited for $label: $((SECONDS - start)) s"
  cat "${later_log[$label]}.time"
  return $status
}
# The end of a build's output, when it failed.
build_failed() {  # $1: what, $2: its log
  tail -n 60 "$2"
  failed=$((failed + 1)); failures+=("$1 does not compile")
}

begin "normal build"
bash scripts/build.sh build -DWEFT_WERROR=ON; built=$?
end

# The sanitizer build, beside the normal tests. It optimises less (-O1, line
# tables only): with the checks compiled in, -O2 -g costs about 2.4 times as
# much to compile, and -O1 is what the sanitizers are meant to run at.
mkdir -p build-asan
sanitizer_flags="-O1 -g1 -DNDEBUG"
later "sanitizer build" build-asan/build.log \
  bash scripts/build.sh build-asan -DWEFT_WERROR=ON -DWEFT_SANITIZE=ON -DWEFT_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$sanitizer_flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$sanitizer_flags"
if [ $built -eq 0 ]; then
  begin "normal tests"
  (cd build && ctest --output-on-failure -j"$(nproc)") 2>&1 | tee build/ctest.log
  count_ctest "normal build" build/ctest.log
  end
else
  failed=$((failed + 1)); failures+=("normal build does not compile")
fi
finish "sanitizer build"; built=$?

# Beside the sanitizer tests: the fuzz targets' build, and the builds without
# the tests (no GoogleTest, no Google Benchmark) and without SDL2 in scratch
# folders (each configures, builds and says so; counts as one test), their
# sources compiled as in the normal build taken from the compiler cache.
mkdir -p build-fuzz
if [ -f scripts/fuzz.sh ]; then
  later "fuzz build" build-fuzz/build.log bash scripts/fuzz.sh --build
fi
mkdir -p build-options
later "builds without tests and without SDL2" build-options/test.log \
  env SOURCE_DIR="$root" WORK_DIR="$root/build-options/work" WEFT_BUILD_OPTIONS_BUILD=1 \
  bash tests/run_e2e.sh "$root/tests/e2e_build_options.sh"

if [ $built -eq 0 ]; then
  begin "sanitizer tests (all but the packaging label)"
  (cd build-asan &&
   ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
   ctest --output-on-failure -j"$(nproc)" -LE packaging) 2>&1 | tee build-asan/ctest.log
  count_ctest "sanitizer build" build-asan/ctest.log
  end
else
  build_failed "sanitizer build" build-asan/build.log
fi

label="builds without tests and without SDL2"
if finish "$label"; then
  cat build-options/test.log
  passed=$((passed + 1))
else
  cat build-options/test.log
  failed=$((failed + 1)); failures+=("$label")
fi
if [ -f scripts/fuzz.sh ]; then
  if finish "fuzz build"; then
    step "fuzzing" bash scripts/fuzz.sh "${WEFT_FUZZ_SECONDS:-60}"
  else
    build_failed "fuzz build" build-fuzz/build.log
  fi
fi
if [ -f scripts/valgrind.sh ]; then
  step "valgrind" bash scripts/valgrind.sh build
fi
step "layout (scripts/format.sh --check)" bash scripts/format.sh --check
step "arrows (scripts/arrows.sh)" bash scripts/arrows.sh

cpu_now
echo "=== total: $SECONDS s (CPU $cpu s)"
for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
