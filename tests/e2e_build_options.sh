#!/usr/bin/env bash
# The build as a newcomer may configure it, each in a scratch build folder:
#   1. -DBUILD_TESTING=OFF with GoogleTest and Google Benchmark hidden from
#      CMake: configure succeeds and makes only the programs and the tools (no
#      test binary, no benchmark, no CTest test);
#   2. SDL2 hidden from pkg-config (every other package still found):
#      configure succeeds, says in one line that spinvue gets its terminal
#      view only, and still makes spinvue;
#   3. the usual configure, with SDL2 there, says nothing of the kind.
# Configuring only, to stay fast; WEFT_BUILD_OPTIONS_BUILD=1 (scripts/test.sh)
# builds folders 1 and 2 as well, with warnings as errors like the normal
# build: so the code that only a build without SDL2 compiles is held to the
# same rule, and a compiler cache can hand these folders the normal build's
# objects.
#
# Environment (from CTest): SOURCE_DIR, WORK_DIR (the current directory, empty).
set -u

source "$(dirname "$0")/lib/tools.sh"
require_tools cmake pkg-config

fail() { echo "FAIL: $*"; exit 1; }
[ -f "$SOURCE_DIR/CMakeLists.txt" ] || fail "SOURCE_DIR is not the source tree"

# The targets a configured folder would build, one a line.
targets() { cmake --build "$1" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p' | sort; }
has_target() { grep -qx "$2" <<<"$1" || fail "$3: no target $2"; }

werror=()
[ "${WEFT_BUILD_OPTIONS_BUILD:-}" = 1 ] && werror=(-DWEFT_WERROR=ON)

# ---- 1. No tests: no GoogleTest, no Google Benchmark needed ----------------
cmake -S "$SOURCE_DIR" -B notests -DBUILD_TESTING=OFF "${werror[@]}" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  >notests.log 2>&1 || fail "configure with BUILD_TESTING=OFF: $(tail -n 20 notests.log)"
list=$(targets notests)
has_target "$list" spinvue "BUILD_TESTING=OFF"
has_target "$list" weftgen "BUILD_TESTING=OFF"
has_target "$list" qmztool "BUILD_TESTING=OFF"
extra=$(grep -E '_tests$|_bench$|_fuzz$' <<<"$list")
[ -z "$extra" ] || fail "BUILD_TESTING=OFF still makes: $extra"
[ ! -f notests/CTestTestfile.cmake ] || ! grep -q add_test -r notests --include=CTestTestfile.cmake ||
  fail "BUILD_TESTING=OFF still registers CTest tests"
echo "ok: BUILD_TESTING=OFF makes $(tr '\n' ' ' <<<"$list")"

# ---- 2. No SDL2 ------------------------------------------------------------
# pkg-config sees every .pc file of the machine but sdl2's.
mkdir -p pc
pc_path=$(pkg-config --variable pc_path pkg-config) || fail "pkg-config has no search path"
IFS=: read -ra pc_dirs <<<"$pc_path"
for dir in "${pc_dirs[@]}"; do
  for pc in "$dir"/*.pc; do
    [ -e "$pc" ] || continue
    name=$(basename "$pc")
    [ "$name" = sdl2.pc ] || [ -e "pc/$name" ] || ln -s "$pc" "pc/$name"
  done
done
PKG_CONFIG_LIBDIR=$PWD/pc PKG_CONFIG_PATH= pkg-config --exists sdl2 && fail "sdl2 still visible"
PKG_CONFIG_LIBDIR=$PWD/pc PKG_CONFIG_PATH= \
  cmake -S "$SOURCE_DIR" -B nowindow "${werror[@]}" >nowindow.log 2>&1 || fail "configure without SDL2: $(tail -n 20 nowindow.log)"
sdl_lines=$(grep -i sdl2 nowindow.log)
[ "$(grep -c . <<<"$sdl_lines")" = 1 ] || fail "without SDL2, want one line about it, got:"$'\n'"$sdl_lines"
grep -q 'terminal view only' <<<"$sdl_lines" || fail "without SDL2 the line does not say what is built: $sdl_lines"
has_target "$(targets nowindow)" spinvue "without SDL2"
echo "ok: without SDL2: $sdl_lines"

# ---- 3. With SDL2, no such line -------------------------------------------
pkg-config --exists sdl2 || fail "SDL2 (libsdl2-dev) is not installed here"
cmake -S "$SOURCE_DIR" -B usual -DBUILD_TESTING=OFF >usual.log 2>&1 || fail "usual configure: $(tail -n 20 usual.log)"
grep -qi sdl2 usual.log && fail "with SDL2 configure still says: $(grep -i sdl2 usual.log)"

if [ "${WEFT_BUILD_OPTIONS_BUILD:-}" = 1 ]; then
  jobs=$(nproc)
  cmake --build notests -j"$jobs" >notests-build.log 2>&1 || fail "build with BUILD_TESTING=OFF: $(tail -n 30 notests-build.log)"
  PKG_CONFIG_LIBDIR=$PWD/pc PKG_CONFIG_PATH= cmake --build nowindow -j"$jobs" --target spinvue weftgen \
    >nowindow-build.log 2>&1 || fail "build without SDL2: $(tail -n 30 nowindow-build.log)"
  nm -D nowindow/viewer/spinvue 2>/dev/null | grep -q SDL_ && fail "spinvue without SDL2 still links SDL2"
  echo "ok: both folders build"
fi
echo "PASS"
