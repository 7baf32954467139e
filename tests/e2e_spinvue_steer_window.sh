#!/usr/bin/env bash
# spinvue --steer in a real window (our own Xvfb, no window manager), driven
# with xdotool:
#
#   1. An arrow key stops the spin (two shots a moment apart are the same),
#      space starts it again, r leaves it running, space stops it.
#   2. r brings the start view; arrow keys, a drag with the mouse, p and +
#      each change the picture, and r (or p again, - after +) brings back
#      the start picture pixel for pixel.
#   3. The window resized to 800x960 (from 1280x960): the figure is drawn
#      for the new size, scaled by 800/1280, centred.
#   4. q ends the run with status 0; ESC does too.
#
# Keys go to the focused window through XTEST (xdotool key without
# --window): a key that ends the run closes the window before its release
# is sent, which xdotool would report as an error for a named window.
#
# Environment (from CTest): SPINVUE, SOURCE_DIR, WORK_DIR (the current
# directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools Xvfb xdotool xwd convert
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"

viewer_pid=""
at_exit '[ -n "$viewer_pid" ] && kill -KILL "$viewer_pid" 2>/dev/null'

start_xvfb 1280x1024
cp "$SOURCE_DIR/scenes/cube.qmz" . || fail "no sample scene scenes/cube.qmz"

shot() { timeout 10 xwd -silent -id "$wid" >"$1.xwd" || fail "screenshot $1"; }
# The pixels of shot $1 (its size and an RGB digest), free of the XWD header.
pixels() { convert "xwd:$1.xwd" -depth 8 -format '%wx%h ' info:- rgb:- | md5sum; }

# steady NAME: waits (up to 5 s) until two shots 0.3 s apart are identical
# and show more than black; leaves NAME.xwd.
steady() {
  local name=$1
  for _ in $(seq 15); do
    shot "$name"
    sleep 0.3
    shot "$name.again"
    if [ "$(pixels "$name")" = "$(pixels "$name.again")" ] &&
      histogram "$name.xwd" | awk '$2 != "000000" { found = 1 } END { exit !found }'; then
      return 0
    fi
  done
  fail "$name: the picture does not settle"
}

key() { timeout 10 xdotool key "$@" || fail "cannot send $*"; }

# same_as NAME REFERENCE: the steady picture NAME equals REFERENCE's.
same_as() {
  steady "$1"
  [ "$(pixels "$1")" = "$(pixels "$2")" ] || fail "$1: the picture differs from $2's"
}
# differs NAME REFERENCE: the steady picture NAME differs from REFERENCE's.
differs() {
  steady "$1"
  [ "$(pixels "$1")" != "$(pixels "$2")" ] || fail "$1: the picture is still $2's"
}

# "W H X Y": the size and place of the box around everything not black.
figure_box() { convert "xwd:$1.xwd" -trim -format '%w %h %X %Y' info:; }

# spins NAME WHAT: two shots up to 5 s apart differ (shots 0.2 s apart; a
# busy machine may draw no frame between two), else WHAT fails.
spins() {
  shot "$1.1"
  for _ in $(seq 25); do
    sleep 0.2
    shot "$1.2"
    [ "$(pixels "$1.1")" != "$(pixels "$1.2")" ] && return 0
  done
  fail "$2"
}

start_spinvue_window steer --steer cube
# 1. The spin runs until the first steering input, an arrow key, stops it;
# space starts it again; r leaves it running; space stops it.
spins spinning "the figure does not spin"
key Right
steady held
sleep 0.3
same_as held.later held
key space
spins respin "space does not start the spin again"
key r
spins after.r "r stopped the spin"
key space
steady frozen
sleep 0.3
same_as frozen.later frozen
echo "ok: the figure spins, an arrow key stops it where it is put, space spins it on, r leaves it spinning, space stops it"

# 2. Start view, turns, and back.
key r
steady start
read -r w h < <(convert xwd:start.xwd -format '%w %h' info:)
[ "${w}x${h}" = 1280x960 ] || fail "window is ${w}x${h}, want 1280x960"
key Right Right Up
differs arrows start
key r
same_as arrows.back start
timeout 10 xdotool mousemove --window "$wid" 600 400 mousedown 1 \
  mousemove --window "$wid" 650 420 mousemove --window "$wid" 700 450 mouseup 1 ||
  fail "cannot drag"
differs drag start
key r
same_as drag.back start
key p
differs perspective start
key p
same_as parallel start
key plus
differs zoomed start
read -r zw zh _ < <(figure_box zoomed)
read -r sw sh _ < <(figure_box start)
(( zw > sw && zh > sh )) || fail "+ did not enlarge the figure: ${sw}x${sh} -> ${zw}x${zh}"
key minus
same_as unzoomed start
echo "ok: arrows, a drag, p and + change the picture; r, p and - bring the start back exactly"

# 3. A narrower window: scale 800/1280, centred.
timeout 10 xdotool windowsize "$wid" 800 960 || fail "cannot resize the window"
for _ in $(seq 50); do
  shot narrow
  read -r w h < <(convert xwd:narrow.xwd -format '%w %h' info:)
  [ "${w}x${h}" = 800x960 ] && break
  sleep 0.1
done
[ "${w}x${h}" = 800x960 ] || fail "the window is ${w}x${h} after the resize"
steady narrow
read -r nw nh nx ny < <(figure_box narrow)
read -r sw sh sx sy < <(figure_box start)
# The figure's size and its centre's offset from the window's centre, both
# scaled by 800/1280 = 5/8 (a few pixels for rounding and line ends).
near() { local d=$(($1 - $2)); (( d >= -$3 && d <= $3 )); }
near $((nw * 8)) $((sw * 5)) 40 || fail "width ${sw} -> ${nw}, want about $((sw * 5 / 8))"
near $((nh * 8)) $((sh * 5)) 40 || fail "height ${sh} -> ${nh}, want about $((sh * 5 / 8))"
near $(((2 * nx + nw - 800) * 8)) $(((2 * sx + sw - 1280) * 5)) 64 ||
  fail "not centred: x ${sx}+${sw} in 1280 -> ${nx}+${nw} in 800"
near $(((2 * ny + nh - 960) * 8)) $(((2 * sy + sh - 960) * 5)) 64 ||
  fail "not centred: y ${sy}+${sh} in 960 -> ${ny}+${nh} in 960"
echo "ok: a resized window shows the figure scaled to it and centred"

# 4. The keys that end.
key q
expect_spinvue_end steer
start_spinvue_window steer.esc --steer cube
sleep 0.3
key Escape
expect_spinvue_end steer.esc
echo "ok: q and ESC end the run with status 0"

echo "PASS"
