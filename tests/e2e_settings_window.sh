#!/usr/bin/env bash
# spinvue in a real window: a second settings file changes the picture.
#
# A cube is shown with every turning limit 0 (set in orvelka.cfg), so it
# stays unturned: seen along the x axis its front and back faces coincide in
# the parallel projection. Three runs differ only in the second settings
# file:
#   spinvue cube           the default size 170: a square 242 pixels across
#   spinvue cube SMALL     small.cfg sets size=50: 72 pixels across
#   spinvue cube PERSP     persp.cfg sets method=1: the near face grows to
#                          260 pixels, the far face shrinks inside it
#   spinvue cube_lf LINUX  the cube and small.cfg as written on Linux: LF
#                          line ends, a UTF-8 byte-order mark, a last line
#                          without a line end: the same picture as SMALL
# Each run is frozen with a key, photographed twice, and ended with ESC,
# which must give exit status 0. The figure's bounding box is compared with
# the one the projection gives for these settings, to the pixel.
#
# Environment (from CTest): SPINVUE, WORK_DIR (the current directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"
require_tools Xvfb xdotool import convert

viewer_pid=""
at_exit '[ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null'

# 1024x768 holds the 640x480 screen once (a window scaled by a whole factor).
start_xvfb 1024x768

# Files with CR LF line ends, as the readers need. Lower-case names on disk:
# the programs find them case-blind.
crlf() { sed 's/$/\r/'; }
crlf >cube.qmz <<'EOF'
8
0 0 0
2 0 0
2 2 0
0 2 0
0 0 2
2 0 2
2 2 2
0 2 2
16
1 0
2 15
3 15
4 15
1 15
5 15
6 15
7 15
8 15
5 15
2 0
6 15
3 0
7 15
4 0
8 15
EOF
crlf >orvelka.cfg <<'EOF'
; keep the cube unturned; a short pause
lim1 = 0
lim2 = 0
lim3 = 0
delay = 20
EOF
printf 'size = 50 ; small\r\n' >small.cfg
printf 'method = 1 ; perspective\r\n' >persp.cfg
# The same cube and size as Linux editors may leave them.
{ printf '\xEF\xBB\xBF'; tr -d '\r' <cube.qmz; } >cube_lf.qmz
printf '\xEF\xBB\xBF; written on Linux\nsize = 50' >linux.cfg

# The bounding box of everything not black in shot $1, in screen pixels:
# "x0 y0 x1 y1" (inclusive), after checking that the window shows the
# 640x480 screen at a whole scale factor.
screen_box() {
  local w h box bw bh bx by k
  read -r w h box < <(convert "$1" -format '%w %h %@' info:)
  (( w % 640 == 0 && h % 480 == 0 && w / 640 == h / 480 )) || fail "window is ${w}x${h}"
  k=$(( w / 640 ))
  IFS='x+' read -r bw bh bx by <<<"$box"
  (( bx % k == 0 && by % k == 0 && bw % k == 0 && bh % k == 0 )) || fail "box $box at scale $k"
  echo "$(( bx / k )) $(( by / k )) $(( (bx + bw) / k - 1 )) $(( (by + bh) / k - 1 ))"
}

# The colour at screen pixel ($2, $3) of shot $1: 1 white, 0 black.
screen_pixel() {
  local w k
  w=$(convert "$1" -format '%w' info:)
  k=$(( w / 640 ))
  convert "$1" -format "%[fx:p{$(( $2 * k )),$(( $3 * k ))}.r]" info:
}

# run NAME EXPECTED_BOX "X Y WANT ..." ARGS...: one run of spinvue in the
# window; the figure must span EXPECTED_BOX, and each listed screen pixel
# must be white (1) or black (0).
run() {
  local name=$1 want=$2 probes=$3
  shift 3
  start_spinvue_window "$name" "$@"

  # Wait until the figure is on the screen, then freeze it with an ordinary
  # key.
  local shown=""
  for _ in $(seq 100); do
    import -silent -window "$wid" "png:$name.0.png" 2>/dev/null &&
      [ "$(convert "$name.0.png" -format '%[fx:maxima.r]' info:)" != 0 ] && { shown=1; break; }
    sleep 0.1
  done
  [ -n "$shown" ] || fail "$name: nothing drawn"
  xdotool windowfocus --sync "$wid" key f || fail "$name: cannot send a key"
  sleep 0.5

  # Two shots a moment apart: the frozen picture must not change.
  import -silent -window "$wid" "png:$name.1.png" || fail "$name: screenshot"
  sleep 0.3
  import -silent -window "$wid" "png:$name.2.png" || fail "$name: screenshot"
  local diff
  diff=$(compare -metric AE "$name.1.png" "$name.2.png" null: 2>&1)
  [ "$diff" = 0 ] || fail "$name: the frozen picture changed ($diff pixels)"

  # Only black and the path's colour 15, white.
  local colours
  colours=$(convert "$name.1.png" -format '%k' info:)
  [ "$colours" = 2 ] || fail "$name: $colours colours, want black and white"
  [ "$(convert "$name.1.png" -format '%[fx:minima.r==0 && maxima.r==1 && maxima.g==1 && maxima.b==1]' info:)" = 1 ] ||
    fail "$name: colours are not black and white"

  local got
  got=$(screen_box "$name.1.png")
  [ "$got" = "$want" ] || fail "$name: figure spans $got, want $want"
  set -- $probes
  while [ $# -ge 3 ]; do
    [ "$(screen_pixel "$name.1.png" "$1" "$2")" = "$3" ] || fail "$name: pixel ($1, $2) is not $3"
    shift 3
  done
  echo "ok: $name: figure spans $got"

  xdotool key Escape || fail "$name: cannot send ESC"
  wait_end "$viewer_pid" 10 || fail "$name: ESC did not end the run"
  local status=$end_status
  viewer_pid=""
  [ "$status" = 0 ] || fail "$name: exit status $status after ESC"
  [ ! -s "$name.out" ] || fail "$name: wrote to standard output: $(head -c 200 "$name.out")"
}

# Where the far face of the perspective picture runs, half-way along its
# sides: 112.27 pixels each side of the centre.
far_face="206 239 X 431 239 X 319 126 X 319 351 X"
# Parallel, size 170: 170 x 0.7071 = 120.2 pixels each side of the centre
# (319, 239), truncated. Front and back faces coincide: nothing inside.
run default "198 118 439 359" "198 239 1 439 239 1 ${far_face//X/0}" cube
# size 50: 35.36 pixels each side.
run small "283 203 354 274" "283 239 1 354 239 1 319 203 1 319 274 1" cube SMALL
run linux "283 203 354 274" "283 239 1 354 239 1 319 203 1 319 274 1" cube_lf LINUX
# Perspective: the near face (depth +0.7071) is scaled by 10 / (10 - 0.7071),
# 129.36 pixels each side; the far face by 10 / (10 + 0.7071).
run persp "189 109 448 368" "189 239 1 448 239 1 ${far_face//X/1}" cube PERSP

echo "PASS"
