#!/usr/bin/env bash
# spinvue's export, with the real binary:
#   1. without a display and without a terminal (no DISPLAY, a new session,
#      standard streams not terminals) --png, --svg and --gif are written,
#      --png also into a pipe named /dev/stdout;
#   2. the PNG of frame 0 is, pixel for pixel, the first frame the window
#      shows under Xvfb (the window shows the 640x480 screen scaled by 2):
#      plain, with the scene on standard input ('-'), with a settings file
#      (perspective, another size), and with --depth-cue; --steer
#      --depth-cue shows the export of that size at the window's size;
#   3. ImageMagick sees as many GIF frames as asked, each with the pause of
#      the settings as its delay;
#   4. a signal that ends a long export leaves no temporary file and an old
#      file of that name byte for byte, and ends spinvue of that signal.
#
# Environment (from CTest): SPINVUE, SOURCE_DIR, WORK_DIR (the current
# directory, empty). A missing tool skips, or fails where tools are required
# (tests/lib/tools.sh).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools Xvfb xdotool xwd convert compare identify setsid
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"
ulimit -c 0

viewer_pid=""
export_pid=""
at_exit '[ -n "$viewer_pid" ] && kill -KILL "$viewer_pid" 2>/dev/null'
at_exit '[ -n "$export_pid" ] && kill -KILL "$export_pid" 2>/dev/null'

cp "$SOURCE_DIR/scenes/cube.qmz" "$SOURCE_DIR/scenes/icosahedron.qmz" . || fail "no sample scenes"

# Every hidden file here, one a line ("" when none).
hidden() { ls -A | grep '^\.' || true; }

# ---- 1. No display, no terminal --------------------------------------------
headless() { env -u DISPLAY -u WAYLAND_DISPLAY setsid "$SPINVUE" "$@" </dev/null; }
headless --png h.png --svg h.svg --gif h.gif --frames 3 --seed 5 cube >h.out 2>h.err ||
  fail "export without a screen: status $?: $(cat h.err)"
[ ! -s h.out ] && [ ! -s h.err ] || fail "export wrote messages: $(cat h.out h.err)"
[ "$(identify -format '%w %h' h.png)" = "640 480" ] || fail "h.png is not 640x480"
grep -q '</svg>' h.svg || fail "h.svg is not a whole SVG document"
[ "$(identify h.gif | wc -l)" = 3 ] || fail "h.gif does not hold 3 frames"
[ -z "$(hidden)" ] || fail "temporary files left: $(hidden)"
echo "ok: --png, --svg and --gif without a display or a terminal"
# Into a pipe by the name /dev/stdout: the same bytes, written as they come.
headless --png /dev/stdout --seed 5 cube 2>p.err | cat >p.png ||
  fail "--png /dev/stdout into a pipe: $(cat p.err)"
cmp -s p.png h.png || fail "--png /dev/stdout gave other bytes than a file"
[ -z "$(hidden)" ] || fail "temporary files left: $(hidden)"
echo "ok: --png /dev/stdout into a pipe"

# ---- 2. Frame 0 is the window's first frame --------------------------------
start_xvfb 1280x1024

# first_frame NAME ARGS...: the window's first frame as NAME.window.png. The
# pause is 65535 ms (delay=-1 in ORVELKA.CFG), so the first frame stays.
# Standard input is $stdin_file, else /dev/null.
first_frame() {
  local name=$1 wid=""
  shift
  "$SPINVUE" "$@" <"${stdin_file:-/dev/null}" >"$name.out" 2>"$name.err" &
  viewer_pid=$!
  wait_for_window "$name"
  wait_for_drawing "$name"
  convert "xwd:$name.xwd" "$name.window.png" || fail "$name: cannot convert the shot"
  kill -TERM "$viewer_pid" 2>/dev/null
  wait "$viewer_pid" 2>/dev/null
  viewer_pid=""
}

# same_as_window NAME EXPORT.png: the export scaled by 2 has every pixel of
# the window's shot.
same_as_window() {
  local name=$1 png=$2 differ
  [ "$(identify -format '%w %h' "$name.window.png")" = "1280 960" ] ||
    fail "$name: the window is not the 640x480 screen scaled by 2"
  convert "$png" -sample 200% "$name.export2.png" || fail "$name: cannot scale the export"
  differ=$(compare -metric AE "$name.window.png" "$name.export2.png" null: 2>&1)
  [ "$differ" = 0 ] || fail "$name: $differ pixels differ between the window and $png"
}

printf 'delay=-1\r\n' >ORVELKA.CFG
printf 'method=1\r\nsize=150\r\n' >my.cfg
first_frame plain cube
"$SPINVUE" --png plain.png cube 2>plain.err || fail "plain: export status $?: $(cat plain.err)"
same_as_window plain plain.png
stdin_file=cube.qmz first_frame piped -  # the scene from standard input, in the window
same_as_window piped plain.png
first_frame settings icosahedron my
"$SPINVUE" icosahedron my --png settings.png 2>settings.err || fail "settings: export status $?"
same_as_window settings settings.png
first_frame cued --depth-cue icosahedron
"$SPINVUE" --depth-cue icosahedron --png cued.png 2>cued.err || fail "cued: export status $?"
same_as_window cued cued.png
cmp -s cued.png plain.png && fail "--depth-cue changes nothing"
echo "ok: the PNG of frame 0 is the window's first frame (plain, from standard input, with settings, depth-cued)"
# Steering draws at the window's size (1280x960: the figure scaled by 2), so
# its first picture is the export at that size, depth cue and all.
first_frame steered --steer --depth-cue icosahedron
"$SPINVUE" --depth-cue icosahedron --size 1280x960 --png steered.png 2>steered.err ||
  fail "steered: export status $?"
differ=$(compare -metric AE steered.window.png steered.png null: 2>&1)
[ "$differ" = 0 ] || fail "steered: $differ pixels differ between the window and steered.png"
echo "ok: --steer --depth-cue shows the depth-cued first frame"

# ---- 3. GIF frames and delays ----------------------------------------------
printf 'delay=130\r\n' >ORVELKA.CFG
"$SPINVUE" --gif anim.gif --frames 7 --seed 3 cube 2>anim.err || fail "gif: status $?: $(cat anim.err)"
delays=$(identify -format '%T\n' anim.gif | sort -u)
[ "$(identify -format '%T\n' anim.gif | wc -l)" = 7 ] || fail "anim.gif: $(identify anim.gif | wc -l) frames, want 7"
[ "$delays" = 13 ] || fail "anim.gif: delays $delays (hundredths), want 13"
echo "ok: 7 GIF frames of 130 ms each"

# ---- 4. A signal during a long export --------------------------------------
printf 'old picture\n' >big.gif
for signal in TERM HUP USR1 ALRM; do
  "$SPINVUE" --gif big.gif --frames 100000 --size 4000x4000 icosahedron 2>big.err &
  export_pid=$!
  started=""
  for _ in $(seq 100); do
    [ -n "$(hidden)" ] && { started=1; break; }
    sleep 0.05
  done
  [ -n "$started" ] || fail "SIG$signal: no temporary file while exporting"
  kill "-$signal" "$export_pid"
  wait "$export_pid"
  status=$?
  export_pid=""
  [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: status $status"
  [ -z "$(hidden)" ] || fail "SIG$signal: left $(hidden)"
  [ "$(cat big.gif)" = "old picture" ] || fail "SIG$signal: the old big.gif was changed"
done
echo "ok: SIGTERM, SIGHUP, SIGUSR1 and SIGALRM end a long export without a trace"
echo "PASS"
