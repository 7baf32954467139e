#!/usr/bin/env bash
# How a run of spinvue in a real window (our own Xvfb) ends, as a Linux
# program's run ends:
#
#   1. SIGTERM and SIGINT end it of that signal (status 143 and 130), with
#      nothing on standard error or output.
#   2. With delay=-1 (a pause of 65535 ms a frame), ESC ends the run within
#      a few seconds, not at the end of the pause; an ordinary key in such a
#      pause does not end it (it freezes the picture at the end of the
#      pause, as a key does in a short pause).
#   3. The X server goes away while the picture runs: one line on standard
#      error, "spinvue: the display went away; the run ends", status 2,
#      nothing from the X library.
#   4. A WAYLAND_DISPLAY that names no socket beside a working DISPLAY: the
#      window opens, nothing on standard error; with no DISPLAY and no
#      terminal: status 2 and only spinvue's own line on standard error.
#
# Environment (from CTest): SPINVUE, SOURCE_DIR, WORK_DIR (the current
# directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools Xvfb xdotool
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"

viewer_pid=""
at_exit '[ -n "$viewer_pid" ] && kill -KILL "$viewer_pid" 2>/dev/null'

start_xvfb 1280x1024
cp "$SOURCE_DIR/scenes/cube.qmz" . || fail "no sample scene scenes/cube.qmz"

# end_with NAME STATUS SECONDS: the run ends within SECONDS with STATUS and
# wrote nothing on standard output.
end_with() {
  wait_end "$viewer_pid" "$3" || fail "$1: still running $3 s later"
  local status=$end_status
  viewer_pid=""
  [ "$status" = "$2" ] || fail "$1: exit status $status, want $2 (stderr: $(cat "$1.err"))"
  [ ! -s "$1.out" ] || fail "$1: wrote to standard output: $(head -c 200 "$1.out")"
}

# ---- 1. SIGTERM and SIGINT ------------------------------------------------------

for sig in TERM INT; do
  start_spinvue_window "sig$sig" cube
  sleep 0.3
  kill -s "$sig" "$viewer_pid"
  end_with "sig$sig" $((128 + $(kill -l $sig))) 5
  [ ! -s "sig$sig.err" ] || fail "SIG$sig: wrote on standard error: $(cat "sig$sig.err")"
  echo "ok: SIG$sig ends the window run with status $((128 + $(kill -l $sig)))"
done

# ---- 2. Keys during a pause of 65535 ms -----------------------------------------------

printf 'delay=-1\r\n' >long.cfg
start_spinvue_window longesc cube long.cfg
sleep 0.5
timeout 10 xdotool key Escape || fail "longesc: cannot send ESC"
end_with longesc 0 5
echo "ok: ESC ends a 65 s pause at once"

start_spinvue_window longkey cube long.cfg
sleep 0.5
timeout 10 xdotool key f || fail "longkey: cannot send a key"
sleep 1
kill -0 "$viewer_pid" 2>/dev/null || fail "longkey: an ordinary key ended the run"
kill -TERM "$viewer_pid"
end_with longkey 143 5
echo "ok: an ordinary key leaves the long pause as it was"

# ---- 3. The display goes away ---------------------------------------------------------------

start_spinvue_window lost cube
sleep 0.3
kill -KILL "$e2e_xvfb_pid"
wait "$e2e_xvfb_pid" 2>/dev/null
e2e_xvfb_pid=""
end_with lost 2 10
[ "$(cat lost.err)" = "spinvue: the display went away; the run ends" ] ||
  fail "display lost: standard error is not the one line: $(cat lost.err)"
echo "ok: a lost display ends the run with one line and status 2"

# ---- 4. A WAYLAND_DISPLAY with no compositor ------------------------------------------------

start_xvfb 1280x1024
mkdir -p runtime && chmod 700 runtime
WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR=$PWD/runtime start_spinvue_window wayland cube
kill -TERM "$viewer_pid"
end_with wayland 143 5
[ ! -s wayland.err ] || fail "unused WAYLAND_DISPLAY: standard error: $(cat wayland.err)"

env -u DISPLAY WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR=$PWD/runtime \
  "$SPINVUE" cube </dev/null >nowhere.out 2>nowhere.err
status=$?
[ "$status" = 2 ] || fail "no display, no terminal: status $status, want 2"
[ "$(wc -l <nowhere.err)" = 1 ] && grep -q '^spinvue: cannot show the picture: ' nowhere.err ||
  fail "no display, no terminal: standard error is not spinvue's one line: $(cat nowhere.err)"
env -u DISPLAY WAYLAND_DISPLAY=wayland-9 -u XDG_RUNTIME_DIR \
  "$SPINVUE" cube </dev/null >nowhere2.out 2>nowhere2.err
[ "$(wc -l <nowhere2.err)" = 1 ] ||
  fail "no XDG_RUNTIME_DIR: standard error is not one line: $(cat nowhere2.err)"
echo "ok: an unused WAYLAND_DISPLAY prints nothing of its own"

echo "PASS"
