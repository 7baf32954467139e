#!/usr/bin/env bash
# spinvue in a real window (our own Xvfb, no window manager): the keys that
# freeze and end the run, the picture in the scene's colours, and closing the
# window during a very long pause.
#
#   1. The sample cube: freeze with "f", two shots a moment apart must be
#      identical, black background, exactly the palette colours of the
#      path's coloured steps; ESC ends the run with status 0 within 2 s.
#   2. Ctrl-Q ends the run with status 0, while it tumbles and while it is
#      frozen; Alt-Q (an extended key) ends a frozen run too.
#   3. ORVELKA.CFG sets delay=-1, a pause of 65535 ms a frame. The first
#      frame is shown during that pause; closing the window (the
#      WM_DELETE_WINDOW message a window manager sends, sent here by a small
#      X client built from the C source below) ends the run with status 0
#      within 2 s.
#
# Environment (from CTest): SPINVUE, SOURCE_DIR, WORK_DIR (the current
# directory, empty). A missing tool skips, or fails where tools are required
# (tests/lib/tools.sh).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools Xvfb xdotool xwd convert cc
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"

viewer_pid=""
at_exit '[ -n "$viewer_pid" ] && kill -KILL "$viewer_pid" 2>/dev/null'

# A small X client that asks a window to close, as a window manager's close
# button does.
cat >close_window.c <<'EOF'
#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) return 2;
  Window w = (Window)strtoul(argv[1], NULL, 0);
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(d, w, False, NoEventMask, &e)) return 1;
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
EOF
cc -o close_window close_window.c -lX11 2>cc.log || fail "cannot build close_window: $(cat cc.log)"

# Our own X server on a free display; Xvfb writes the number it took.
# 1280x1024 holds the 640x480 screen twice.
start_xvfb 1280x1024

cp "$SOURCE_DIR/scenes/cube.qmz" . || fail "no sample scene scenes/cube.qmz"

# Checks that shot $2 shows the figure of scene $3: the window is the
# 640x480 screen scaled by 2, mostly black, and every other colour is
# one of the scene's, each of them present.
check_picture() {
  local name=$1 shot=$2 scene=$3
  local w h
  read -r w h < <(convert "xwd:$shot" -format '%w %h' info:)
  # The largest whole scale that fits the 1280x1024 desktop is 2.
  [ "${w}x${h}" = 1280x960 ] || fail "$name: window is ${w}x${h}, want 1280x960 (640x480 scaled by 2)"
  histogram "$shot" >"$name.hist"
  local black
  black=$(awk '$2 == "000000" { print $1 }' "$name.hist")
  (( ${black:-0} * 10 > w * h * 9 )) || fail "$name: background is not black: $(cat "$name.hist")"
  awk '$2 != "000000" { print $2 }' "$name.hist" | sort >"$name.colours"
  scene_colours "$scene" >"$name.want"
  [ -s "$name.want" ] || fail "$name: the scene has no coloured steps"
  diff -u "$name.want" "$name.colours" >/dev/null ||
    fail "$name: colours on screen $(tr '\n' ' ' <"$name.colours")differ from the scene's $(tr '\n' ' ' <"$name.want")"
  # Each colour covers at least a line's worth of pixels.
  awk -v min=$(( 40 * w / 640 )) '$2 != "000000" && $1 < min { bad = 1 } END { exit bad }' "$name.hist" ||
    fail "$name: a colour is barely there: $(cat "$name.hist")"
}

# frozen NAME: waits (up to 5 s) until two shots 0.3 s apart are identical,
# the animation having stopped; leaves NAME.1.xwd.
frozen() {
  local name=$1
  for _ in $(seq 15); do
    timeout 10 xwd -silent -id "$wid" >"$name.1.xwd" || fail "$name: screenshot"
    sleep 0.3
    timeout 10 xwd -silent -id "$wid" >"$name.2.xwd" || fail "$name: screenshot"
    cmp -s "$name.1.xwd" "$name.2.xwd" && return 0
  done
  fail "$name: the picture still moves after the freezing key"
}

# drawn NAME: waits (up to 5 s) until the window shows more than black;
# leaves NAME.1.xwd.
drawn() {
  local name=$1
  for _ in $(seq 50); do
    timeout 10 xwd -silent -id "$wid" >"$name.1.xwd" || fail "$name: screenshot"
    histogram "$name.1.xwd" | awk '$2 != "000000" { found = 1 } END { exit !found }' && return 0
    sleep 0.1
  done
  fail "$name: nothing drawn"
}

# 1. Freeze with an ordinary key, look, end with ESC.
start_spinvue_window freeze cube
drawn freeze
sleep 0.3  # a few frames of animation
timeout 10 xdotool key f || fail "freeze: cannot send a key"
frozen freeze
check_picture freeze freeze.1.xwd cube.qmz
timeout 10 xdotool key Escape || fail "freeze: cannot send ESC"
expect_spinvue_end freeze
echo "ok: f freezes the cube in its colours, ESC ends with status 0"

# 2. Ctrl-Q (code 17) ends the run, tumbling or frozen; so does Alt-Q
# (extended) when frozen.
start_spinvue_window ctrlq cube
drawn ctrlq
timeout 10 xdotool key ctrl+q || fail "ctrlq: cannot send Ctrl-Q"
expect_spinvue_end ctrlq
start_spinvue_window ctrlqf cube
drawn ctrlqf
timeout 10 xdotool key f || fail "ctrlqf: cannot send a key"
frozen ctrlqf
kill -0 "$viewer_pid" 2>/dev/null || fail "ctrlqf: the freezing key ended the run"
timeout 10 xdotool key ctrl+q || fail "ctrlqf: cannot send Ctrl-Q"
expect_spinvue_end ctrlqf
start_spinvue_window altq cube
drawn altq
timeout 10 xdotool key f || fail "altq: cannot send a key"
frozen altq
timeout 10 xdotool key alt+q || fail "altq: cannot send Alt-Q"
expect_spinvue_end altq
echo "ok: Ctrl-Q ends a tumbling and a frozen run, Alt-Q a frozen one, status 0"

# 3. Close the window during a pause of 65535 ms.
printf 'delay=-1\r\n' >ORVELKA.CFG
start_spinvue_window close cube
drawn close
check_picture close close.1.xwd cube.qmz  # shown during the pause
timeout 10 ./close_window "$wid" || fail "close: cannot send the close request"
expect_spinvue_end close
echo "ok: closing the window during a 65 s pause ends the run with status 0"

echo "PASS"
