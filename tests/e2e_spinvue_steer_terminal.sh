#!/usr/bin/env bash
# spinvue --steer in a real terminal (tmux, our own server, no display):
#
#   1. The terminal is asked for mouse reports (button events, SGR form);
#      the figure spins until a click of the mouse stops it; space starts
#      it again, r leaves it running, space stops it.
#   2. r shows the start view; arrow keys, p, a drag with the mouse and the
#      wheel change the picture, and r brings the start picture back
#      exactly. The mouse reports are typed into the pane as the bytes a
#      terminal sends for them (tmux passes mouse events of its own only
#      from a real client's mouse).
#   3. q ends the run with status 0; the terminal is as it was (stty
#      settings, main screen, cursor), the mouse reports off.
#   4. A second run ended by SIGTERM turns the mouse reports off too.
#
# Environment (from CTest): SPINVUE, SOURCE_DIR, WORK_DIR (the current
# directory, empty).
set -u

source "$(dirname "$0")/lib/tools.sh"
require_tools tmux

fail() { echo "FAIL: $*"; exit 1; }

source "$(dirname "$0")/lib/spinvue_tmux.sh"

cp "$SOURCE_DIR/scenes/cube.qmz" . || fail "no sample scene scenes/cube.qmz"

# The pane with its colour codes.
styled_pane() { tm capture-pane -p -e -t view; }
# The cells' characters, without trailing blanks: how cells were painted
# (blanks written or never touched, colour codes of blanks) depends on the
# pictures before, what is on screen does not.
cells() { pane | sed 's/ *$//'; }
flag() { tm display -p -t view "#{$1}"; }
mouse_flags() {
  echo "$(flag mouse_any_flag)$(flag mouse_sgr_flag)$(flag mouse_button_flag)$(flag mouse_standard_flag)"
}

# steady NAME: waits (up to 5 s) until two captures 0.3 s apart are the
# same; leaves the capture in NAME.txt.
steady() {
  for _ in $(seq 15); do
    cells >"$1.txt"
    sleep 0.3
    cells >"$1.again.txt"
    cmp -s "$1.txt" "$1.again.txt" && return 0
  done
  fail "$1: the picture does not settle"
}
same_as() { steady "$1"; cmp -s "$1.txt" "$2.txt" || fail "$1: the picture differs from $2's"; }
differs() { steady "$1"; ! cmp -s "$1.txt" "$2.txt" || fail "$1: the picture is still $2's"; }
# mouse B X Y M|m: the SGR report a terminal sends, typed into the pane.
mouse() {
  # shellcheck disable=SC2046  # one hexadecimal byte a word
  tm send-keys -t view -H $(printf '\033[<%d;%d;%d%s' "$@" | od -An -tx1) || fail "cannot type a mouse report"
}

keep_tmux_server

# ---- 1. Mouse reports on, the spin, space -------------------------------------

tm new-session -d -s view -x 100 -y 30 "bash run_viewer.sh --steer cube" || fail "tmux did not start"
wait_for viewer.pid || fail "the viewer did not start"
for _ in $(seq 100); do [ "$(braille_count)" -gt 20 ] && break; sleep 0.05; done
[ "$(braille_count)" -gt 20 ] || fail "no figure in braille cells:"$'\n'"$(styled_pane)"
[ "$(flag mouse_sgr_flag)$(flag mouse_button_flag)" = 11 ] ||
  fail "mouse reports not asked for (flags any, sgr, button, standard: $(mouse_flags))"
# spins WHAT: the pane changes within 5 s, else WHAT fails.
spins() {
  local a changed=0
  a=$(styled_pane)
  for _ in $(seq 100); do sleep 0.05; [ "$(styled_pane)" != "$a" ] && { changed=1; break; }; done
  [ $changed = 1 ] || fail "$1"
}
spins "the figure does not spin"
# A click (a press and a release where it stands) takes hold of the figure.
mouse 0 50 15 M
mouse 0 50 15 m
steady held
sleep 0.5
same_as held.later held
tm send-keys -t view Space
spins "space does not start the spin again"
tm send-keys -t view r
spins "r stopped the spin"
tm send-keys -t view Space
steady frozen
sleep 0.5
same_as frozen.later frozen
echo "ok: mouse reports asked for; the figure spins, a click stops it where it is, space spins it on, r leaves it spinning, space stops it"

# ---- 2. Steering, and r --------------------------------------------------------

tm send-keys -t view r
steady start
tm send-keys -t view Right Right Up
differs arrows start
tm send-keys -t view r
same_as arrows.back start
tm send-keys -t view p
differs perspective start
tm send-keys -t view r
same_as perspective.back start
mouse 0 50 15 M
mouse 32 55 16 M
mouse 32 60 17 M
mouse 0 60 17 m
differs drag start
tm send-keys -t view r
same_as drag.back start
mouse 64 50 15 M
mouse 64 50 15 M
differs wheel start
tm send-keys -t view r
same_as wheel.back start
echo "ok: arrows, p, a mouse drag and the wheel change the picture; r brings the start back"

# ---- 3. q ----------------------------------------------------------------------

tm send-keys -t view q
wait_for status || fail "q did not end the run"
wait_for stty.after || fail "the pane did not finish"
[ "$(cat status)" = 0 ] || fail "status $(cat status) after q"
cmp -s stty.before stty.after || fail "stty settings changed: $(cat stty.before) -> $(cat stty.after)"
[ "$(flag alternate_on)" = 0 ] || fail "still on the alternate screen"
[ "$(flag cursor_flag)" = 1 ] || fail "cursor hidden"
[ "$(mouse_flags)" = 0000 ] || fail "mouse reports still on after q: $(mouse_flags)"
tm kill-session -t view
rm -f status stty.before stty.after viewer.pid
echo "ok: q ends with status 0, the terminal as it was, mouse reports off"

# ---- 4. SIGTERM -----------------------------------------------------------------

tm new-session -d -s view -x 80 -y 24 "bash run_viewer.sh --steer cube" || fail "tmux did not start"
wait_for viewer.pid || fail "the viewer did not start"
for _ in $(seq 100); do [ "$(flag mouse_sgr_flag)" = 1 ] && break; sleep 0.05; done
[ "$(flag mouse_sgr_flag)" = 1 ] || fail "mouse reports not asked for in the second run"
kill -TERM "$(cat viewer.pid)"
wait_for status || fail "SIGTERM did not end the run"
[ "$(cat status)" = 143 ] || fail "status $(cat status) after SIGTERM (128 + 15 expected)"
[ "$(flag alternate_on)" = 0 ] || fail "still on the alternate screen after SIGTERM"
[ "$(mouse_flags)" = 0000 ] || fail "mouse reports still on after SIGTERM: $(mouse_flags)"
echo "ok: SIGTERM ends with status 143 and turns the mouse reports off"

echo "PASS"
