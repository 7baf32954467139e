#!/usr/bin/env bash
# The layout check (scripts/format.sh --check) in a copy of the source tree
# that is not a git checkout, as a release tarball unpacks:
#   1. it finds the C++ files by itself: badly laid out files, one changed in
#      a source folder and one new in a new folder, are listed, and it fails;
#      files in a top-level build*/ folder, in any CMake build folder (one
#      holding a CMakeCache.txt) and in a hidden folder are not looked at;
#   2. scripts/format.sh lays them out, and the check then passes, listing
#      nothing;
#   3. a copy without any C++ file fails rather than passing on nothing.
# In a git checkout the walk must agree with git: every C++ file git tracks
# is looked at, and no file git ignores.
#
# Environment (from CTest): SOURCE_DIR, BUILD_DIR, WORK_DIR (the current
# directory, empty).
set -u

source "$(dirname "$0")/lib/tools.sh"
require_tools clang-format tar

fail() { echo "FAIL: $*"; exit 1; }

# ---- the copy --------------------------------------------------------------
# Everything but .git and the build folders (this test's own work folder is
# inside one of them). No git repository above the copy is looked for.
excludes=(--exclude=./.git --exclude='./build*' --exclude=./out)
case "$BUILD_DIR" in
  "$SOURCE_DIR"/*) excludes+=(--exclude="./${BUILD_DIR#"$SOURCE_DIR"/}") ;;
esac
mkdir copy
tar -C "$SOURCE_DIR" "${excludes[@]}" -cf - . | tar -C copy -xf - || fail "cannot copy the source tree"
export GIT_CEILING_DIRECTORIES=$WORK_DIR
[ ! -e copy/.git ] || fail "the copy has a .git"
if command -v git >/dev/null && git -C copy rev-parse --git-dir >/dev/null 2>&1; then
  fail "the copy is still inside a git repository"
fi
cd copy || exit 1

check() { bash scripts/format.sh --check >../check.out 2>&1; }
listed() { sed -n 's/^not formatted: \([^ ]*\) .*/\1/p' ../check.out | LC_ALL=C sort; }

# What the copy lists before anything is changed: nothing, unless the tree
# it came from has files still to lay out.
check
before=$(listed)

# ---- 1. Badly laid out files are found --------------------------------------
source_file=$(bash scripts/format.sh --list | grep -m1 '^common/.*\.cpp$') || fail "no common/*.cpp listed"
printf 'int   spread_out (  int a ,int b ) { return a+b ; }\n' >>"$source_file"
mkdir -p viewer/extra
printf '#pragma once\nstruct  Crooked{int a;   int b ;};\n' >viewer/extra/crooked.h
# Files nobody lays out: build output and hidden folders.
for folder in build-other/gen nested/out-of-tree .hidden; do
  mkdir -p "$folder"
  printf 'int   generated (  ) { return 0 ; }\n' >"$folder/generated.cpp"
done
touch nested/out-of-tree/CMakeCache.txt

check && fail "the check passes with badly laid out files: $(cat ../check.out)"
got=$(listed)
want=$(printf '%s\n' $before "$source_file" viewer/extra/crooked.h | LC_ALL=C sort -u)
[ "$got" = "$want" ] || fail "the check lists:"$'\n'"$got"$'\n'"want:"$'\n'"$want"
echo "ok: without git the check finds $source_file and viewer/extra/crooked.h, and nothing in build or hidden folders"

# ---- 2. Laid out, the check passes ----------------------------------------
bash scripts/format.sh >../format.out 2>&1 || fail "scripts/format.sh: $(cat ../format.out)"
grep -q 'struct Crooked' viewer/extra/crooked.h || fail "scripts/format.sh did not lay out viewer/extra/crooked.h"
grep -q 'int   generated' build-other/gen/generated.cpp || fail "scripts/format.sh changed a file in build-other/"
check || fail "the check fails after scripts/format.sh: $(cat ../check.out)"
[ ! -s ../check.out ] || fail "the check passes but says: $(cat ../check.out)"
echo "ok: scripts/format.sh lays them out and the check passes"

# ---- 3. Nothing to check is a failure -------------------------------------
mkdir ../empty
cp -R scripts .clang-format ../empty/
(cd ../empty && bash scripts/format.sh --check) >../empty.out 2>&1 &&
  fail "the check passes on a tree without C++ files: $(cat ../empty.out)"
grep -q 'no C++ files' ../empty.out || fail "the check on a tree without C++ files says: $(cat ../empty.out)"
echo "ok: a tree without C++ files fails the check"

# ---- In a git checkout: the same files as git -----------------------------
unset GIT_CEILING_DIRECTORIES
cd "$SOURCE_DIR" || exit 1
if ! command -v git >/dev/null || [ "$(git rev-parse --show-toplevel 2>/dev/null)" != "$(pwd -P)" ]; then
  echo "note: $SOURCE_DIR is not a git checkout, the comparison with git is left out"
else
  walked=$(bash scripts/format.sh --list)
  missing=$(git ls-files '*.cpp' '*.h' | LC_ALL=C sort | LC_ALL=C comm -23 - <(echo "$walked"))
  [ -z "$missing" ] || fail "files git tracks but the walk misses: $missing"
  ignored=$(git check-ignore --stdin <<<"$walked")
  [ -z "$ignored" ] || fail "the walk takes files git ignores: $ignored"
  echo "ok: in this checkout the walk takes every C++ file git tracks and none it ignores"
fi
echo "PASS"
