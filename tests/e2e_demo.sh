#!/usr/bin/env bash
# The README's demo, run as a user runs it: `bash scripts/demo.sh` from a
# copy of the source tree, on our own Xvfb. The demo must have weftgen write
# the torus from scenes/torus.answers and show it in a window in the torus's
# two colours; ESC (xdotool) ends it with status 0 and a short, friendly
# transcript. Without a display but in a terminal (tmux) it shows the torus
# there in braille cells, and ESC ends it with status 0 too. Without a
# display or a terminal it must say so in one line.
#
# WEFT_BUILD_DIR=$BUILD_DIR makes the demo use the programs of this build
# instead of installing and building again.
#
# Environment (from CTest): SOURCE_DIR, BUILD_DIR, WORK_DIR (the current
# directory, empty). A missing tool skips, or fails where tools are required
# (tests/lib/tools.sh).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools Xvfb xdotool xwd convert tmux
[ -x "$BUILD_DIR/viewer/spinvue" ] && [ -x "$BUILD_DIR/generator/weftgen" ] ||
  { echo "FAIL: spinvue and weftgen are not built in $BUILD_DIR"; exit 1; }

demo_pid=""
sock="$PWD/tmux.sock"
tm() { tmux -S "$sock" -f /dev/null "$@"; }
at_exit 'tm kill-server 2>/dev/null'
at_exit '[ -n "$demo_pid" ] && { pkill -KILL -P "$demo_pid"; kill -KILL "$demo_pid"; } 2>/dev/null'

# A copy of the source tree, as a user has it (without build folders).
mkdir tree
(cd "$SOURCE_DIR" && tar cf - --exclude='./build*' --exclude=./.git .) | (cd tree && tar xf -) ||
  fail "cannot copy the source tree"
demo_dir="$BUILD_DIR/demo"
rm -f "$demo_dir/torus.qmz"

# 1. No display and no terminal: one line saying how to run it, status 1.
env -u DISPLAY -u WAYLAND_DISPLAY WEFT_BUILD_DIR="$BUILD_DIR" bash tree/scripts/demo.sh \
  </dev/null >none.out 2>&1
status=$?
[ "$status" = 1 ] || fail "without a screen: status $status, want 1: $(cat none.out)"
[ "$(wc -l <none.out)" = 1 ] || fail "without a screen: want one line, got: $(cat none.out)"
grep -q "xvfb-run -a bash scripts/demo.sh" none.out || fail "without a screen: no hint at xvfb-run: $(cat none.out)"
[ ! -e "$demo_dir/torus.qmz" ] || fail "without a screen: the torus was written all the same"
echo "ok: without a display or terminal the demo says how to run it, in one line"

# 2. On a display.
start_xvfb 1280x1024

(cd tree && WEFT_BUILD_DIR="$BUILD_DIR" exec bash scripts/demo.sh) </dev/null >demo.out 2>demo.err &
demo_pid=$!

wid=""
for _ in $(seq 150); do
  wid=$(xdotool search --onlyvisible --name '^spinvue$' 2>/dev/null | head -n1)
  [ -n "$wid" ] && break
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended without a window: $(cat demo.out demo.err)"
  sleep 0.1
done
[ -n "$wid" ] || fail "no spinvue window within 15 s: $(cat demo.out demo.err)"
[ -s "$demo_dir/torus.qmz" ] || fail "no torus written to $demo_dir"
head -n 1 "$demo_dir/torus.qmz" | od -c | grep -q '\\r  *\\n' || fail "the torus file has no CR LF line ends"

# The torus's colours, from the answer file: the last two answers.
mapfile -t answers <"$SOURCE_DIR/scenes/torus.answers"
want="$(printf '%s\n' "${kPalette[${answers[9]}]}" "${kPalette[${answers[10]}]}" | sort)"

# Wait for a drawn frame (the figure is erased between frames), then
# freeze it with a key and look at it.
xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
seen=""
for _ in $(seq 50); do
  xwd -silent -id "$wid" >shot.xwd || fail "screenshot"
  histogram shot.xwd >shot.hist
  if awk '$2 != "000000" { found = 1 } END { exit !found }' shot.hist; then seen=1; break; fi
  sleep 0.1
done
[ -n "$seen" ] || fail "the window stays black"
xdotool key space || fail "cannot send a key"
sleep 0.5
xwd -silent -id "$wid" >frozen.xwd || fail "screenshot"
histogram frozen.xwd >frozen.hist
read -r w h < <(convert xwd:frozen.xwd -format '%w %h' info:)
black=$(awk '$2 == "000000" { print $1 }' frozen.hist)
(( ${black:-0} * 10 > w * h * 8 )) || fail "the background is not black: $(cat frozen.hist)"
got="$(awk '$2 != "000000" { print $2 }' frozen.hist | sort)"
[ "$got" = "$want" ] || fail "colours on screen: $(echo $got), want the torus's $(echo $want)"
# The mesh of 703 points covers some 4600 to 11000 screen pixels at any angle,
# over 18000 in the window at scale 2; a few stray lines cover far fewer.
lit=$(awk '$2 != "000000" { n += $1 } END { print n + 0 }' frozen.hist)
(( lit > 12000 )) || fail "only $lit pixels lit: $(cat frozen.hist)"
echo "ok: the demo shows the torus in a window in its two colours ($lit pixels)"

xdotool key Escape || fail "cannot send ESC"
wait_end "$demo_pid" 5 || fail "the demo still runs 5 s after ESC"
status=$end_status
demo_pid=""
[ "$status" = 0 ] || fail "the demo ended with status $status: $(cat demo.out demo.err)"
[ ! -s demo.err ] || fail "the demo wrote to standard error: $(cat demo.err)"
lines=$(wc -l <demo.out)
(( lines >= 2 && lines <= 5 )) || fail "want a short transcript, got $lines lines: $(cat demo.out)"
grep -q "torus.qmz" demo.out || fail "the transcript does not name the file: $(cat demo.out)"
grep -q "ESC" demo.out || fail "the transcript does not say how to end: $(cat demo.out)"
echo "ok: ESC ends the demo with status 0; it said:"
sed 's/^/    /' demo.out

# 3. In a terminal, without a display: tmux, 100 x 30 cells.
unset DISPLAY
rm -f "$demo_dir/torus.qmz"
cat >run_demo.sh <<EOF
cd tree && env -u DISPLAY -u WAYLAND_DISPLAY WEFT_BUILD_DIR="$BUILD_DIR" bash scripts/demo.sh 2>../term.err
echo \$? >../term.status
exec sleep 600
EOF
export LC_ALL=C.UTF-8
tm new-session -d -s demo -x 100 -y 30 "bash run_demo.sh" || fail "tmux did not start"
pane() { tm capture-pane -p -t demo; }
braille_count() { pane | LC_ALL=C grep -o $'\xe2[\xa0-\xa3][\x80-\xbf]' | wc -l; }
for _ in $(seq 150); do [ "$(braille_count)" -gt 100 ] && break; sleep 0.1; done
[ "$(braille_count)" -gt 100 ] || fail "terminal: no torus in braille cells:"$'\n'"$(pane)"
[ -s "$demo_dir/torus.qmz" ] || fail "terminal: no torus written"
tm send-keys -t demo Escape || fail "terminal: cannot send ESC"
for _ in $(seq 50); do [ -s term.status ] && break; sleep 0.1; done
[ -s term.status ] || fail "terminal: the demo still runs 5 s after ESC:"$'\n'"$(pane)"
[ "$(cat term.status)" = 0 ] || fail "terminal: status $(cat term.status):"$'\n'"$(pane)"
[ ! -s term.err ] || fail "terminal: the demo wrote to standard error: $(cat term.err)"
transcript=$(pane | grep '^demo: ')
grep -q "showing it in this terminal" <<<"$transcript" || fail "terminal: transcript: $transcript"
grep -q "^demo: done" <<<"$transcript" || fail "terminal: no closing line: $transcript"
echo "ok: without a display the demo shows the torus in the terminal; ESC ends it with status 0"
echo "PASS"
