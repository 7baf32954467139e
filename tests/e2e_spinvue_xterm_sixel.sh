#!/usr/bin/env bash
# spinvue in a real xterm that shows sixel graphics (VT340 mode, our own
# Xvfb; spinvue itself sees no display, so it takes the terminal). With the
# default --terminal=auto it asks the terminal, which lists sixel graphics,
# and paints real pixels. The first frame (a long pause holds it) is shot
# from the xterm's window: at the top left, drawn at the size of the window
# above its last row, on black, it is, colour for colour, the last sixel
# image the view wrote (recorded on its way by script(1) and decoded by
# sixel2png), and the cube in it, turned by --view so that its edges run
# aslant, is one piece (lines one pixel wide, not broken into dashes by
# scaling: a 640 x 480 picture scaled to 600 x 450 keeps 6% in one piece). That the images are the frames themselves
# is checked in viewer/terminal_image_view_test.cpp. ESC ends the run with
# status 0 and leaves no picture behind.
#
# Environment (from CTest): SPINVUE, SOURCE_DIR, WORK_DIR.
set -u
source "$(dirname "$0")/lib/e2e.sh"
require_tools Xvfb xterm xdotool xwd convert compare script sixel2png perl
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"

start_xvfb 1024x768
cp "$SOURCE_DIR/scenes/cube.qmz" . || fail "no sample scene scenes/cube.qmz"
# The first frame stays 30 s (ESC ends the pause at once).
printf 'delay=30000\r\n' >ORVELKA.CFG

# script(1) passes everything through (the terminal's answers too, and the
# window size in cells and pixels) and keeps a copy of what the view wrote.
cat >run.sh <<EOF
script -q -f -e -c 'env -u DISPLAY -u WAYLAND_DISPLAY "$SPINVUE" --view 30,-20,10 cube.qmz 2>err.txt' written.bin
echo \$? >status
exec sleep 600
EOF

# 100 x 40 cells of the 6 x 13 "fixed" font (600 x 520 pixels), no border,
# no scroll bar, the default white background.
xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
  -fn fixed -geometry 100x40+0+0 -b 0 +sb -bg white -fg black -e bash run.sh 2>xterm.err &
xterm_pid=$!
at_exit "kill $xterm_pid 2>/dev/null"

wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --pid "$xterm_pid" 2>/dev/null | head -n1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no xterm window: $(cat xterm.err)"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The cell area the terminal reports; the picture is drawn at its size, all
# rows but the last.
cols=100 rows=40
[ $((WIDTH % cols)) = 0 ] && [ $((HEIGHT % rows)) = 0 ] ||
  fail "xterm window ${WIDTH}x${HEIGHT} is not $cols x $rows whole cells"
w=$WIDTH h=$((HEIGHT * (rows - 1) / rows))

# The window, shot with its X border of 1 pixel: the picture from (1, 1).
# Waits until the view has written its first image whole.
for _ in $(seq 100); do
  perl -0777 -ne 'print $1 if /.*(\eP9;1q.*?\e\\)/s' written.bin >last.six 2>/dev/null
  [ -s last.six ] && break
  sleep 0.1
done
[ -s last.six ] || fail "no sixel image in the view's output: $(head -c 300 written.bin | od -c | head)"
grep -q $'\x1b\\[0;40m\x1b\\[2J\x1b\\[1;1H\x1bP9;1q"1;1;'"$w;$h" written.bin ||
  fail "the view did not clear the screen and send a ${w}x${h} image at the top left"
sixel2png -i last.six -o sent.png || fail "sixel2png cannot decode the view's image"
[ "$(convert sent.png -format '%wx%h' info:)" = "${w}x${h}" ] || fail "image size differs"
convert sent.png -depth 8 want.png
# Shoots until xterm has drawn it (5 s at most). Sixel colours travel as
# percentages: a channel may be off by 1 or 2.
for _ in $(seq 25); do
  xwd -id "$wid" -silent >shot.xwd || fail "cannot shoot the xterm window"
  convert xwd:shot.xwd -crop "${w}x${h}+1+1" +repage -depth 8 got.png
  differ=$(compare -metric AE -fuzz 1.5% want.png got.png diff.png 2>&1)
  [ "$differ" = 0 ] && break
  sleep 0.2
done
[ "$differ" = 0 ] || fail "$differ pixels on screen differ from the image the view sent"
colours=$(convert got.png -format %k info:)
[ "$colours" -ge 3 ] || fail "only $colours colours in the picture"
# The cube on screen is one piece: the largest 8-connected piece of its lit
# pixels holds at least 99% of them.
convert got.png -fill white +opaque black -colorspace gray \
  -define connected-components:verbose=true -connected-components 8 null: >pieces.txt ||
  fail "cannot find the picture's pieces"
share=$(awk '$NF ~ /(255|white)/ { n += $4; if ($4 > m) m = $4 } END { if (n) printf "%d", 1000 * m / n }' \
  pieces.txt)
[ -n "$share" ] && [ "$share" -ge 990 ] ||
  fail "the largest piece holds ${share:-0} per mille of the lit pixels: $(head -5 pieces.txt)"
echo "ok: the cube on screen is one piece (${share} per mille)"
# Around the picture the screen is cleared to black.
outside=$(convert xwd:shot.xwd -crop "$((WIDTH))x$((HEIGHT - h))+1+$((h + 1))" +repage \
          -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
[ "$outside" = 0 ] || fail "something other than black below the picture"

# ESC ends the run at once, status 0; the picture is gone.
# (Through XTEST, as a real key: xterm ignores keys sent to a window.)
timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the xterm"
xdotool key Escape
for _ in $(seq 50); do [ -s status ] && break; sleep 0.1; done
[ -s status ] || fail "spinvue did not end on ESC"
[ "$(cat status)" = 0 ] || fail "exit status $(cat status): $(cat err.txt)"
# Only the shell's text may remain: black on white, no colour, no picture
# (xterm is given 5 s to redraw).
for _ in $(seq 25); do
  xwd -id "$wid" -silent >after.xwd
  left=$(convert xwd:after.xwd -fill black +opaque white -format '%[fx:mean*w*h]' info:)
  after_colours=$(convert xwd:after.xwd -format %k info:)
  [ "$after_colours" -le 2 ] && [ "${left%.*}" -ge $((WIDTH * HEIGHT * 9 / 10)) ] && break
  sleep 0.2
done
[ "$after_colours" -le 2 ] || fail "colours left on the screen after ESC: $after_colours"
[ "${left%.*}" -ge $((WIDTH * HEIGHT * 9 / 10)) ] || fail "the picture is still there after ESC"
echo "PASS"
