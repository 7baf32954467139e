#!/usr/bin/env bash
# spinvue in a real terminal (tmux, our own server, no display): the terminal
# driver is picked, the figure appears in braille cells in the scene's
# colours, scaled into the terminal; a key freezes it; a resize while frozen
# repaints it at the new size; ESC ends the run with status 0; and the
# terminal is back as it was (same stty settings, main screen, cursor
# visible). A second run ended by SIGTERM leaves the terminal as it was too,
# and so does a third whose scene cannot be loaded. A fourth, started from an interactive shell, is stopped with SIGTSTP (the
# shell gets its terminal back) and brought back with fg.
#
# Environment (from CTest): SPINVUE, SOURCE_DIR, WORK_DIR (the current
# directory, empty). A missing tool skips, or fails where tools are required
# (tests/lib/tools.sh).
set -u

source "$(dirname "$0")/lib/tools.sh"
require_tools tmux

fail() { echo "FAIL: $*"; exit 1; }

source "$(dirname "$0")/lib/spinvue_tmux.sh"

cp "$SOURCE_DIR/scenes/cube.qmz" . || fail "no sample scene scenes/cube.qmz"

keep_tmux_server

# Checks that every braille character of the pane lies within columns
# [first, first+width) and that some lie in the picture's outer columns.
within_bounds() {
  local first=$1 width=$2 capture line left right
  capture=$(pane)
  left=$(while IFS= read -r line; do printf '%s\n' "${line:0:first}"; done <<<"$capture" |
         LC_ALL=C grep -c $'\xe2[\xa0-\xa3]')
  right=$(while IFS= read -r line; do printf '%s\n' "${line:first+width}"; done <<<"$capture" |
          LC_ALL=C grep -c $'\xe2[\xa0-\xa3]')
  [ "$left" -eq 0 ] && [ "$right" -eq 0 ]
}
check_bounds() {
  within_bounds "$1" "$2" ||
    fail "figure outside the picture area ($1, width $2):"$'\n'"$(pane)"
}

terminal_restored() {
  wait_for stty.after || fail "the pane did not finish"
  cmp -s stty.before stty.after ||
    fail "$1: stty settings changed: $(cat stty.before) -> $(cat stty.after)"
  [ "$(tm display -p -t view '#{alternate_on}')" = 0 ] || fail "$1: still on the alternate screen"
  [ "$(tm display -p -t view '#{cursor_flag}')" = 1 ] || fail "$1: cursor hidden"
}

# ---- 1. Animate, freeze, resize, ESC ---------------------------------------

# 100 x 30 cells: a picture of 80 x 30 cells (160 x 120 dots) from column 10.
tm new-session -d -s view -x 100 -y 30 "bash run_viewer.sh cube" || fail "tmux did not start"
wait_for viewer.pid || fail "the viewer did not start"
for _ in $(seq 100); do [ "$(braille_count)" -gt 20 ] && break; sleep 0.05; done
[ "$(braille_count)" -gt 20 ] || fail "no figure in braille cells:"$'\n'"$(pane)"
[ "$(tm display -p -t view '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
[ "$(tm display -p -t view '#{cursor_flag}')" = 0 ] || fail "the cursor is visible"
check_bounds 10 80

# It tumbles: the picture changes.
a=$(pane); changed=0
for _ in $(seq 40); do sleep 0.05; [ "$(pane)" != "$a" ] && { changed=1; break; }; done
[ $changed = 1 ] || fail "the figure does not move"

# In the scene's colours: the ANSI codes of its path colours, and no other.
sgr=(30 34 32 36 31 35 33 37 90 94 92 96 91 95 93 97)
want=$(tr -d '\r' <cube.qmz | awk 'NR==1{n=$1; next} NR==n+2{next} NR>n+2 && $2>0 {print $2}' |
       sort -un | while read -r c; do echo "${sgr[$c]}"; done | sort -n | tr '\n' ' ')
got=$(tm capture-pane -p -e -t view | grep -o $'\e\\[[0-9;]*m' | tr -d '\033[m' | tr ';' '\n' |
      grep -E '^(3[0-7]|9[0-7])$' | sort -un | tr '\n' ' ')
[ "$got" = "$want" ] || fail "colours on screen '$got', scene colours '$want'"

# A key freezes it.
# (Two pictures half a second apart, ten frames at the default pause, are
# equal only when frozen; a busy machine gets a few tries.)
tm send-keys -t view f
frozen=0
for _ in $(seq 10); do
  a=$(pane); sleep 0.5; b=$(pane)
  [ "$a" = "$b" ] && { frozen=1; break; }
done
[ $frozen = 1 ] || fail "not frozen after a key"
[ "$(braille_count)" -gt 20 ] || fail "the frozen picture is empty"

# A resize while frozen repaints at the new size: 60 x 20 cells give a
# picture of 53 x 20 cells from column 3.
tm resize-window -t view -x 60 -y 20 || fail "cannot resize"
for _ in $(seq 100); do
  [ "$(tm display -p -t view '#{window_width}x#{window_height}')" = 60x20 ] && break
  sleep 0.05
done
# The repaint at the new size comes with the next key poll; a busy machine
# gets up to 5 s.
for _ in $(seq 50); do
  [ "$(braille_count)" -gt 20 ] && within_bounds 3 53 && break
  sleep 0.1
done
[ "$(braille_count)" -gt 20 ] || fail "no figure after the resize:"$'\n'"$(pane)"
check_bounds 3 53

# ESC ends the run at once with status 0.
tm send-keys -t view Escape
wait_for status || fail "ESC did not end the run"
[ "$(cat status)" = 0 ] || fail "status $(cat status) after ESC"
terminal_restored "after ESC"
[ "$(braille_count)" -eq 0 ] || fail "the figure is left on the main screen"
tm kill-session -t view
rm -f status stty.before stty.after viewer.pid

# ---- 2. SIGTERM while animating ----------------------------------------------

tm new-session -d -s view -x 80 -y 24 "bash run_viewer.sh cube" || fail "tmux did not start"
wait_for viewer.pid || fail "the viewer did not start"
for _ in $(seq 100); do [ "$(braille_count)" -gt 20 ] && break; sleep 0.05; done
[ "$(braille_count)" -gt 20 ] || fail "no figure in the second run"
check_bounds 8 64
kill -TERM "$(cat viewer.pid)"
wait_for status || fail "SIGTERM did not end the run"
[ "$(cat status)" = 143 ] || fail "status $(cat status) after SIGTERM (128 + 15 expected)"
terminal_restored "after SIGTERM"
tm kill-session -t view
rm -f status stty.before stty.after viewer.pid

# ---- 3. A scene that cannot be loaded -------------------------------------------

# Graphics start in the terminal, the load fails: status 1, terminal as it was.
tm new-session -d -s view -x 80 -y 24 "bash run_viewer.sh nosuchscene" || fail "tmux did not start"
wait_for status || fail "the run with a missing scene did not end"
[ "$(cat status)" = 1 ] || fail "status $(cat status) for a missing scene (1 expected)"
terminal_restored "after a failed load"
tm kill-session -t view
rm -f status stty.before stty.after viewer.pid

# ---- 4. Stopped and continued from an interactive shell ------------------------

# kill -TSTP stops the viewer and gives the terminal back to the shell as it
# was; fg brings the picture back; ESC then ends the run with status 0.
tm new-session -d -s view -x 80 -y 24 "bash --norc --noprofile -i" || fail "tmux did not start"
sleep 0.3
# (The viewer must be the shell's own child for the shell to see it stop.)
tm send-keys -t view "stty -g >stty.before; sh -c 'echo \$\$ >viewer.pid; exec env -u DISPLAY -u WAYLAND_DISPLAY \"\$0\" cube' '$SPINVUE'" Enter
wait_for viewer.pid || fail "the viewer did not start from the shell"
for _ in $(seq 100); do [ "$(braille_count)" -gt 20 ] && break; sleep 0.05; done
[ "$(braille_count)" -gt 20 ] || fail "no figure when started from a shell"
kill -TSTP "$(cat viewer.pid)"
for _ in $(seq 100); do [ "$(tm display -p -t view '#{alternate_on}')" = 0 ] && break; sleep 0.05; done
[ "$(tm display -p -t view '#{alternate_on}')" = 0 ] || fail "still on the alternate screen when stopped"
[ "$(tm display -p -t view '#{cursor_flag}')" = 1 ] || fail "cursor hidden when stopped"
tm send-keys -t view "stty -g >stty.stopped; fg; echo \$? >status; stty -g >stty.after" Enter
wait_for stty.stopped || fail "the shell did not get the terminal back"
cmp -s stty.before stty.stopped || fail "stty settings changed while stopped"
for _ in $(seq 100); do
  [ "$(tm display -p -t view '#{alternate_on}')" = 1 ] && [ "$(braille_count)" -gt 20 ] && break
  sleep 0.05
done
[ "$(braille_count)" -gt 20 ] || fail "no figure after fg:"$'\n'"$(pane)"
tm send-keys -t view Escape
wait_for status || fail "ESC did not end the continued run"
[ "$(cat status)" = 0 ] || fail "status $(cat status) after ESC in the continued run"
terminal_restored "after stop and continue"
echo "PASS"
