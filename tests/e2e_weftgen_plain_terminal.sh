#!/usr/bin/env bash
# weftgen in a real terminal (tmux) that asks for plain text: with TERM=dumb,
# and with NO_COLOR=1, not one escape byte reaches the terminal; the colour
# list shows as plain numbers, and "Thinking..." stays on its line with the
# final message on the next. An empty NO_COLOR asks for nothing: the colours
# are there again.
#
# Environment (from CTest): WEFTGEN, WORK_DIR (the current directory, empty).
set -u

source "$(dirname "$0")/lib/tools.sh"
require_tools tmux
source "$(dirname "$0")/lib/weftgen_tmux.sh"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

esc=$'\033'
list='        1  2  3  4  5  6  7  8  9  10  11  12  13  14  15'

# dialogue NAME ENV...: one run of the whole dialogue in a fresh session with
# ENV set, its raw bytes in NAME.raw and its screen in NAME.screen.
dialogue() {
  weftgen_dialogue "$@"
  [ "$(head -1 "$1.qmz" 2>/dev/null | tr -d '\r')" = 676 ] || fail "$1: $1.qmz not written"
}

for run in "dumb TERM=dumb" "nocolor NO_COLOR=1"; do
  set -- $run
  dialogue "$@"
  name=$1
  grep -q "$esc" "$name.raw" && fail "$name: escape bytes written: $(grep -a "$esc" "$name.raw" | head -3 | cat -v)"
  grep -qxF -- "$list" "$name.screen" || fail "$name: no plain colour list"
  grep -A1 -x 'Thinking\.\.\.' "$name.screen" | tail -1 |
    grep -qx "■ File ${name^^}.QMZ successfully created!" ||
    fail "$name: \"Thinking...\" and the final message not on lines of their own"
done

# NO_COLOR set but empty asks for nothing: the colours and the cursor
# movements are written as on any terminal.
dialogue emptynocolor NO_COLOR=
grep -qF "${esc}[34m  1${esc}[32m  2" emptynocolor.raw || fail "empty NO_COLOR: colour list without its colours"
grep -q 'Thinking' emptynocolor.screen && fail "empty NO_COLOR: \"Thinking...\" still on the screen"

if [ "$failures" != 0 ]; then
  for f in *.screen; do echo "--- $f:"; cat "$f"; done
  exit 1
fi
echo "PASS"
