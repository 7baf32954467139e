#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the normal build (warnings as errors) and all its tests;
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. each fuzz target for a bounded time (seconds: $WEFT_FUZZ_SECONDS, default 60);
#   4. both programs once under valgrind;
#   5. the layout of the C++ files against .clang-format, and the includes
#      against the folders' arrows.
# Ends with one line: "N passed, N failed". A test that needs a program the
# machine does not have fails here, never skips (WEFT_REQUIRE_TOOLS=1).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/deps.sh test || exit 1
export WEFT_REQUIRE_TOOLS=1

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
  echo "=== $label"
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); failures+=("$label"); fi
}

echo "=== normal build"
if bash scripts/build.sh build -DWEFT_WERROR=ON; then
  (cd build && ctest --output-on-failure -j"$(nproc)") 2>&1 | tee build/ctest.log
  count_ctest "normal build" build/ctest.log
else
  failed=$((failed + 1)); failures+=("normal build does not compile")
fi

echo "=== sanitizer build"
if bash scripts/build.sh build-asan -DWEFT_WERROR=ON -DWEFT_SANITIZE=ON -DWEFT_BENCH=OFF; then
  (cd build-asan &&
   ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
   ctest --output-on-failure -j"$(nproc)") 2>&1 | tee build-asan/ctest.log
  count_ctest "sanitizer build" build-asan/ctest.log
else
  failed=$((failed + 1)); failures+=("sanitizer build does not compile")
fi

# A build without the tests (no GoogleTest, no Google Benchmark) and one
# without SDL2, in scratch folders: each configures, builds and says so.
step "builds without tests and without SDL2" \
  env SOURCE_DIR="$root" WORK_DIR="$root/build-options" WEFT_BUILD_OPTIONS_BUILD=1 \
  bash tests/run_e2e.sh "$root/tests/e2e_build_options.sh"

if [ -f scripts/fuzz.sh ]; then
  step "fuzzing" bash scripts/fuzz.sh "${WEFT_FUZZ_SECONDS:-60}"
fi
if [ -f scripts/valgrind.sh ]; then
  step "valgrind" bash scripts/valgrind.sh build
fi
step "layout (scripts/format.sh --check)" bash scripts/format.sh --check
step "arrows (scripts/arrows.sh)" bash scripts/arrows.sh

for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
