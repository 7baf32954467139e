#!/usr/bin/env bash
# weftgen in a real terminal (tmux): the prompts are answered by typing, and
# the screen is read as a person sees it: the double-line box, the colour list
# with each number in its own colour, and the final message where
# "Thinking..." stood (it was written, and it is gone).
#
# Environment (from CTest): WEFTGEN, WORK_DIR (the current directory, empty).
set -u

source "$(dirname "$0")/lib/tools.sh"
require_tools tmux
source "$(dirname "$0")/lib/weftgen_tmux.sh"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A 100 x 50 terminal; the raw bytes that reach it are logged too.
weftgen_dialogue surf1
cp surf1.screen screen.txt
tmux_ capture-pane -p -e -t surf1 >colours.txt

# The box as it shows, with its corners and the line of the formula.
bar=$(printf '═%.0s' $(seq 44))
grep -qx "╔${bar}╗" screen.txt || fail "top of the box"
grep -qx '║ DRAWING A SURFACE GIVEN IN PARAMETRIC FORM ║' screen.txt || fail "title line of the box"
grep -qx '║  F(u, v) = (f1(u, v), f2(u, v), f3(u, v))  ║' screen.txt || fail "formula line of the box"
grep -qx "╚${bar}╝" screen.txt || fail "bottom of the box"
grep -qx '■ Valid operations:  +  -  \*  /  ^' screen.txt || fail "help line"
grep -qx 'f3(u, v) = sin(u)\*cos(v)' screen.txt || fail "typed expression not shown"
grep -qx 'How many subdivisions of the 2nd. interval \[-3.00,  3.00\] ? 25' screen.txt || fail "subdivisions line"

# Each number of the list in its own colour: blue, green, cyan, red, magenta,
# brown, light grey, dark grey, then the bright forms.
esc=$'\033'
list="      "
codes=(34 32 36 31 35 33 37 90 94 92 96 91 95 93 97)
for n in $(seq 15); do list+="${esc}[${codes[n - 1]}m  $n"; done
grep -qF -- "$list" colours.txt || fail "colour list: $(grep -a '  15' colours.txt | cat -v)"
# ... and the colour is reset afterwards: the questions are in plain text.
grep -q "^${esc}\[39mColor 1 = 4$" colours.txt || grep -q "^Color 1 = 4$" colours.txt ||
  fail "colour not reset after the list: $(grep -a 'Color 1' colours.txt | cat -v)"
grep -q "${esc}\[9[0-7]mColor\|${esc}\[3[0-7]mColor" colours.txt && fail "questions written in colour"

# "Thinking..." was written, and the final message took its place.
grep -q 'Thinking\.\.\.' surf1.raw || fail "\"Thinking...\" never written to the terminal"
grep -q 'Thinking' screen.txt && fail "\"Thinking...\" still on the screen"
grep -A1 -x 'Color 2 = 8' screen.txt | tail -1 | grep -qx '' || fail "no empty line after the last answer"
grep -qx '■ File SURF1.QMZ successfully created!' screen.txt || fail "final message"
[ -f surf1.qmz ] && [ "$(head -1 surf1.qmz | tr -d '\r')" = 676 ] || fail "surf1.qmz not written"

if [ "$failures" != 0 ]; then
  echo "--- screen:"; cat screen.txt
  exit 1
fi
echo "PASS"
