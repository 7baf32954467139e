#!/usr/bin/env bash
# Hidden lines (--hidden, --hidden=faint) with the real binaries, on a torus
# weftgen writes (40 x 40 points):
#   1. --hidden=anything-else is refused with one line and status 3;
#   2. the exports: the PNG with --hidden lights fewer pixels than the
#      plain one, all of them lit there too; --hidden=faint adds dots; the
#      GIF has its frames; the SVG has one path per colour (the faint ones
#      dashed), and rendered by rsvg-convert it agrees with the PNG (every
#      lit pixel of one within a pixel of a lit pixel of the other, but for
#      a few);
#   3. the window (Xvfb) shows, pixel for pixel, the PNG of frame 0;
#   4. a terminal (tmux, braille) shows fewer dots with --hidden;
#   5. xterm in VT340 mode gets sixel images with fewer lit pixels with
#      --hidden than without.
#
# Environment (from CTest): SPINVUE, WEFTGEN, SOURCE_DIR, WORK_DIR.
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools Xvfb xdotool xwd convert compare identify rsvg-convert tmux xterm script sixel2png perl
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"
ulimit -c 0

viewer_pid=""
at_exit '[ -n "$viewer_pid" ] && kill -KILL "$viewer_pid" 2>/dev/null'

"$WEFTGEN" -q -1 "(2+cos(v))*cos(u)" -2 "(2+cos(v))*sin(u)" -3 "sin(v)" -u 0:6.2831853 \
  -v 0:6.2831853 -n 39 torus.qmz u v || fail "weftgen could not write the torus"

# Lit (not black) pixels of an image.
lit() { convert "$1" -fill white +opaque black -fill black -opaque black -format '%[fx:round(mean*w*h)]' info:; }
# The lit pixels of image $1 with no lit pixel of image $2 within a pixel.
alone() {
  convert "$1" -fill white +opaque black -fill black -opaque black a.mask.png
  convert "$2" -fill white +opaque black -fill black -opaque black -morphology Dilate Square:1 b.mask.png
  convert a.mask.png b.mask.png -compose Multiply -composite -format '%[fx:round(mean*w*h)]' info: >ab.txt
  echo $(($(lit a.mask.png) - $(cat ab.txt)))
}

# ---- 1. A bad value --------------------------------------------------------
for bad in --hidden=yes --hidden= --hidden=FAINT; do
  "$SPINVUE" "$bad" torus --png bad.png >bad.out 2>bad.err
  status=$?
  [ "$status" = 3 ] || fail "$bad: status $status, want 3"
  [ "$(wc -l <bad.err)" = 1 ] && grep -q "^spinvue: option --hidden" bad.err ||
    fail "$bad: not one line naming the option: $(cat bad.err)"
  [ ! -e bad.png ] && [ ! -s bad.out ] || fail "$bad: wrote something"
done
echo "ok: --hidden=anything-else is refused with one line and status 3"

# ---- 2. Exports ------------------------------------------------------------
"$SPINVUE" --seed 4 --frame 5 torus --png plain.png --svg plain.svg || fail "plain export"
"$SPINVUE" --seed 4 --frame 5 --hidden torus --png hidden.png --svg hidden.svg --gif hidden.gif \
  --frames 4 || fail "--hidden export"
"$SPINVUE" --seed 4 --frame 5 --hidden=faint torus --png faint.png --svg faint.svg || fail "faint export"
plain=$(lit plain.png) hidden=$(lit hidden.png) faint=$(lit faint.png)
[ "$hidden" -gt 1000 ] && [ "$hidden" -lt $((plain * 9 / 10)) ] ||
  fail "--hidden lit $hidden pixels against $plain plain"
[ "$faint" -gt "$hidden" ] && [ "$faint" -lt "$plain" ] || fail "--hidden=faint lit $faint pixels"
[ "$(alone hidden.png plain.png)" = 0 ] || fail "--hidden lit pixels the plain picture has not"
[ "$(identify hidden.gif | wc -l)" = 4 ] || fail "hidden.gif does not hold 4 frames"
# Two colours (rows 4, columns 8): two paths, and two more dashed for faint.
[ "$(grep -c '<path' hidden.svg)" = 2 ] || fail "hidden.svg: not one path per colour"
[ "$(grep -c '<path' faint.svg)" = 4 ] && [ "$(grep -c 'stroke-dasharray' faint.svg)" = 2 ] ||
  fail "faint.svg: not one path per colour and kind"
for kind in plain hidden faint; do
  rsvg-convert "$kind.svg" -o "$kind.svg.png" || fail "rsvg-convert $kind.svg"
  total=$(lit "$kind.png")
  a=$(alone "$kind.png" "$kind.svg.png") b=$(alone "$kind.svg.png" "$kind.png")
  [ $((a * 50)) -le "$total" ] && [ $((b * 50)) -le "$total" ] ||
    fail "$kind: the SVG rendered and the PNG differ: $a and $b of $total pixels alone"
done
echo "ok: PNG, GIF and SVG with hidden lines; the SVG rendered agrees with the PNG"

# ---- 3. The window -----------------------------------------------------------
start_xvfb 1280x1024
printf 'delay=-1\r\n' >ORVELKA.CFG
for mode in --hidden --hidden=faint; do
  "$SPINVUE" "$mode" torus </dev/null >win.out 2>win.err &
  viewer_pid=$!
  wait_for_window win
  wait_for_drawing win
  kill -TERM "$viewer_pid" 2>/dev/null
  wait "$viewer_pid" 2>/dev/null
  viewer_pid=""
  convert xwd:win.xwd win.png || fail "cannot convert the shot"
  "$SPINVUE" "$mode" torus --png first.png || fail "$mode: export of frame 0"
  convert first.png -sample 200% first2.png
  differ=$(compare -metric AE win.png first2.png null: 2>&1)
  [ "$differ" = 0 ] || fail "$mode: $differ pixels differ between the window and the PNG"
done
echo "ok: the window's first frame with --hidden and --hidden=faint is the PNG's"

# ---- 4. A terminal (braille) -----------------------------------------------
source "$(dirname "$0")/lib/spinvue_tmux.sh"
# Its cleanup joins ours (sourcing it took over the exit trap).
trap e2e_cleanup EXIT
at_exit spinvue_tmux_cleanup
keep_tmux_server
printf 'delay=30000\r\n' >ORVELKA.CFG
# The dots of the braille cells on the pane.
dots() { pane | perl -CS -ne '$n += unpack("%32b*", chr(ord($1) - 0x2800)) while /([\x{2800}-\x{28FF}])/g; END { print $n + 0 }'; }
declare -A seen
for mode in plain --hidden; do
  rm -f viewer.pid status stty.before stty.after
  args="torus --terminal=braille"
  [ "$mode" = plain ] || args="$mode $args"
  tm new-session -d -s view -x 100 -y 40 "bash run_viewer.sh $args" || fail "tmux did not start"
  wait_for viewer.pid || fail "the viewer did not start"
  for _ in $(seq 100); do [ "$(dots)" -gt 200 ] && break; sleep 0.05; done
  sleep 0.3
  seen[$mode]=$(dots)
  tm send-keys -t view Escape
  wait_for status || fail "$mode: the viewer did not end"
  [ "$(cat status)" = 0 ] || fail "$mode: status $(cat status)"
  tm kill-session -t view
done
[ "${seen[--hidden]}" -gt 100 ] && [ "${seen[--hidden]}" -lt $((seen[plain] * 9 / 10)) ] ||
  fail "braille dots: ${seen[--hidden]} with --hidden against ${seen[plain]}"
echo "ok: in a terminal --hidden shows ${seen[--hidden]} braille dots against ${seen[plain]}"

# ---- 5. xterm, sixel -----------------------------------------------------------
for mode in plain --hidden; do
  rm -f written.bin last.six status
  option=""
  [ "$mode" = plain ] || option=$mode
  rm -f view.pid
  cat >run.sh <<EOF
script -q -f -e -c 'echo \$\$ >view.pid; exec env -u DISPLAY -u WAYLAND_DISPLAY "$SPINVUE" $option torus.qmz 2>err.txt' written.bin
echo \$? >status
EOF
  xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
    -fn fixed -geometry 80x31+0+0 -b 0 +sb -e bash run.sh 2>xterm.err &
  xterm_pid=$!
  at_exit "kill $xterm_pid 2>/dev/null; [ -s view.pid ] && kill -KILL \$(cat view.pid) 2>/dev/null"
  for _ in $(seq 150); do
    perl -0777 -ne 'print $1 if /.*(\eP9;1q.*?\e\\)/s' written.bin >last.six 2>/dev/null
    [ -s last.six ] && break
    sleep 0.1
  done
  [ -s last.six ] || fail "$mode: no sixel image from the view"
  sixel2png -i last.six -o "sixel$mode.png" || fail "$mode: sixel2png cannot decode the image"
  # The view ends on a signal, then the xterm goes.
  [ -s view.pid ] && kill -TERM "$(cat view.pid)" 2>/dev/null
  for _ in $(seq 50); do [ -s status ] && break; sleep 0.1; done
  kill "$xterm_pid" 2>/dev/null
  wait "$xterm_pid" 2>/dev/null
done
plain=$(lit sixelplain.png) hidden=$(lit sixel--hidden.png)
[ "$hidden" -gt 100 ] && [ "$hidden" -lt $((plain * 9 / 10)) ] ||
  fail "sixel: $hidden lit pixels with --hidden against $plain"
echo "ok: xterm (sixel) gets pictures with hidden lines: $hidden lit pixels against $plain"
