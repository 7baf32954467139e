#!/usr/bin/env bash
# How a run of spinvue in a real terminal (tmux, our own server, no display)
# ends, and that the terminal is given back every time:
#
#   1. Killed by a signal that ends a program (SIGUSR1, SIGALRM, SIGPIPE,
#      SIGUSR2, SIGQUIT, SIGVTALRM, a real-time signal) while it animates:
#      the program ends of that signal (status 128 + its number) and the
#      terminal is as it was (stty settings, main screen, cursor shown).
#   2. Ctrl-Q ends the run with status 0, while it tumbles and while it is
#      frozen, the terminal as it was.
#   3. Ctrl-Q during a pause of 65535 ms (delay=-1) ends it at once.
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

start() {  # ARGS...: a new pane running the viewer, its figure on screen
  rm -f status stty.before stty.after viewer.pid
  tm new-session -d -s view -x 80 -y 24 "bash run_viewer.sh $*" || fail "tmux did not start"
  wait_for viewer.pid || fail "the viewer did not start"
  for _ in $(seq 100); do [ "$(braille_count)" -gt 20 ] && break; sleep 0.05; done
  [ "$(braille_count)" -gt 20 ] || fail "no figure in braille cells:"$'\n'"$(pane)"
  [ "$(tm display -p -t view '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
  [ "$(tm display -p -t view '#{cursor_flag}')" = 0 ] || fail "the cursor is visible"
}

finish() {  # WHAT STATUS: the run ended with STATUS, the terminal as it was
  wait_for status || fail "$1: the run did not end"
  [ "$(cat status)" = "$2" ] || fail "$1: status $(cat status), want $2"
  wait_for stty.after || fail "$1: the pane did not finish"
  cmp -s stty.before stty.after ||
    fail "$1: stty settings changed: $(cat stty.before) -> $(cat stty.after)"
  [ "$(tm display -p -t view '#{alternate_on}')" = 0 ] || fail "$1: still on the alternate screen"
  [ "$(tm display -p -t view '#{cursor_flag}')" = 1 ] || fail "$1: cursor hidden"
  tm kill-session -t view
}

# ---- 1. Signals that end the program ---------------------------------------

rt=$(($(kill -l RTMIN) + 2))
for sig in USR1 ALRM PIPE USR2 QUIT VTALRM $rt; do
  start cube
  kill -s "$sig" "$(cat viewer.pid)" 2>/dev/null || kill "-$sig" "$(cat viewer.pid)"
  number=$sig
  [[ $sig =~ ^[0-9]+$ ]] || number=$(kill -l "$sig")
  finish "SIG$sig" $((128 + number))
  echo "ok: signal $sig ends the run with status $((128 + number)), the terminal given back"
done

# ---- 2. Ctrl-Q ends the run ---------------------------------------------------

start cube
tm send-keys -t view C-q
finish "Ctrl-Q while tumbling" 0
echo "ok: Ctrl-Q ends a tumbling run with status 0"

start cube
tm send-keys -t view f
frozen=0
for _ in $(seq 10); do
  a=$(pane); sleep 0.5; b=$(pane)
  [ "$a" = "$b" ] && { frozen=1; break; }
done
[ $frozen = 1 ] || fail "not frozen after a key"
[ -s status ] && fail "the freezing key ended the run"
tm send-keys -t view C-q
finish "Ctrl-Q while frozen" 0
echo "ok: Ctrl-Q ends a frozen run with status 0"

# ---- 3. Ctrl-Q in a pause of 65535 ms ---------------------------------------------

printf 'delay=-1\r\n' >long.cfg
start cube long.cfg
tm send-keys -t view C-q
finish "Ctrl-Q in a long pause" 0
echo "ok: Ctrl-Q ends a 65 s pause at once"

echo "PASS"
