#!/usr/bin/env bash
# Lays out every C++ file of the project (*.cpp, *.h) by .clang-format.
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   changes nothing; lists the files whose layout
#                               differs and fails when there is any
#   scripts/format.sh --list    only prints the files it would look at
# The files are found by walking the source tree, not by asking git, so that
# a copy that is not a git checkout (a release tarball) is checked the same
# way. Left out, as .gitignore leaves them out: hidden folders (.git), the
# top-level build*/ and out/ folders, and any folder that is a CMake build
# folder (it holds a CMakeCache.txt), wherever it is.
set -euo pipefail
cd "$(dirname "$0")/.."

list_files() {
  local prune=(-path './build*' -o -path ./out -o -name '.?*') cache
  while IFS= read -r cache; do
    prune+=(-o -path "$(dirname "$cache" | sed 's/[][*?\\]/\\&/g')")
  done < <(find . -name '.?*' -prune -o -name CMakeCache.txt -type f -print)
  find . -mindepth 1 -type d \( "${prune[@]}" \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | LC_ALL=C sort
}

case "${1:-}" in
  --list) list_files; exit 0 ;;
  --check | "") ;;
  *) echo "usage: bash scripts/format.sh [--check|--list]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "format.sh: clang-format missing (scripts/deps.sh installs it)" >&2; exit 1; }
mapfile -t files < <(list_files)
if [ ${#files[@]} -eq 0 ]; then
  echo "format.sh: no C++ files found under $(pwd)" >&2
  exit 1
fi
if [ "${1:-}" = --check ]; then
  # One clang-format run over all files names those it would change (a
  # warning for each place); each of these is then laid out alone and
  # compared, so that only files that really differ are listed.
  report=$(clang-format --style=file --dry-run "${files[@]}" 2>&1) || {
    echo "format.sh: clang-format failed: $report" >&2
    exit 1
  }
  mapfile -t candidates < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' <<<"$report" | uniq)
  bad=0
  for f in "${candidates[@]}"; do
    [ -f "$f" ] || continue
    if ! clang-format --style=file "$f" | cmp -s "$f" -; then
      echo "not formatted: $f (scripts/format.sh fixes it)"
      bad=1
    fi
  done
  exit $bad
fi
clang-format --style=file -i "${files[@]}"
