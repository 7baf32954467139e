#!/usr/bin/env bash
# weftgen in a real terminal (tmux): the prompts are answered by typing, and
# the screen is read as a person sees it: the double-line box, the colour list
# with each number in its own colour, and the final message where
# "Thinking..." stood (it was written, and it is gone).
#
# Environment (from CTest): WEFTGEN, WORK_DIR (the current directory, empty).
set -u

[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || { echo "FAIL: weftgen not built"; exit 1; }
source "$(dirname "$0")/lib/tools.sh"
require_tools tmux

export LANG=C.UTF-8 LC_ALL=C.UTF-8
server="weftgen-e2e-$$"
tmux_() { tmux -u -L "$server" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
screen() { tmux_ capture-pane -p -t weftgen; }

# Waits until the screen's last non-empty line ends with `text` (the screen
# as captured has no blanks at the ends of its lines).
wait_for() {
  local text=${1% }
  for _ in $(seq 100); do
    [[ "$(screen | grep -v '^$' | tail -1)" == *"$text" ]] && return 0
    sleep 0.1
  done
  fail "no prompt \"$text\"; the screen shows:"; screen; exit 1
}
answer() {  # prompt answer
  wait_for "$1"
  tmux_ send-keys -t weftgen -l -- "$2"
  tmux_ send-keys -t weftgen Enter
}

# A 100 x 50 terminal; the raw bytes that reach it are logged too.
tmux_ new-session -d -s weftgen -x 100 -y 50 \
  "cd '$PWD' && '$WEFTGEN' surf1 u v; echo \"EXIT=\$?\"; sleep 60"
tmux_ pipe-pane -t weftgen -o "cat >'$PWD/raw.log'"

answer 'f1(u, v) = ' 'u'
answer 'f2(u, v) = ' 'v'
answer 'f3(u, v) = ' 'sin(u)*cos(v)'
answer 'Minimum u = ' '-3'
answer 'Maximum u = ' '3'
answer 'Minimum v = ' '-3'
answer 'Maximum v = ' '3'
answer '[-3.00,  3.00] ? ' '25'
answer '[-3.00,  3.00] ? ' '25'
answer 'Color 1 = ' '4'
answer 'Color 2 = ' '8'
wait_for 'EXIT=0'

screen >screen.txt
tmux_ capture-pane -p -e -t weftgen >colours.txt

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
grep -q 'Thinking\.\.\.' raw.log || fail "\"Thinking...\" never written to the terminal"
grep -q 'Thinking' screen.txt && fail "\"Thinking...\" still on the screen"
grep -A1 -x 'Color 2 = 8' screen.txt | tail -1 | grep -qx '' || fail "no empty line after the last answer"
grep -qx '■ File SURF1.QMZ successfully created!' screen.txt || fail "final message"
[ -f surf1.qmz ] && [ "$(head -1 surf1.qmz | tr -d '\r')" = 676 ] || fail "surf1.qmz not written"

if [ "$failures" != 0 ]; then
  echo "--- screen:"; cat screen.txt
  exit 1
fi
echo "PASS"
