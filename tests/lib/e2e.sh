# Shared by the end-to-end scripts: sourced, not run.
#
#   fail MESSAGE          prints "FAIL: MESSAGE" and ends the script with 1
#   start_xvfb WxH        starts an X server of our own on a free display,
#                         exports DISPLAY, and stops the server at exit
#   at_exit COMMAND       runs COMMAND (a shell text) when the script ends,
#                         before the X server is stopped
#   start_spinvue_window NAME ARGS...
#                         starts $SPINVUE ARGS in the background and waits
#                         for its window, focused; sets viewer_pid and wid
#   wait_for_window NAME  waits for the window of $viewer_pid; sets wid
#   wait_for_drawing NAME screenshots window $wid into NAME.xwd until it
#                         shows more than black
#   expect_spinvue_end NAME
#                         that spinvue ends within 2 s with status 0 and
#                         wrote nothing on standard output or error
#   kPalette              the 16 colours as RRGGBB, by colour index

#   require_tools, have_tool   see tests/lib/tools.sh

source "$(dirname "${BASH_SOURCE[0]}")/tools.sh"

fail() { echo "FAIL: $*"; exit 1; }

kPalette=(000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA
          555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF)

e2e_exit_commands=()
e2e_xvfb_pid=""
at_exit() { e2e_exit_commands+=("$1"); }
e2e_cleanup() {
  local command
  for command in "${e2e_exit_commands[@]}"; do eval "$command"; done
  [ -n "$e2e_xvfb_pid" ] && kill "$e2e_xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap e2e_cleanup EXIT

# Xvfb writes the number of the display it took to fd 3 once it listens
# (so parallel tests never share a display). The file is made empty here,
# before Xvfb starts: a second server of the same script must not be taken
# for ready on the number its predecessor left. Ready means a whole line
# there, and an X client that connects. Under load a server may take a while
# to come up, so the wait is long, but it ends early when Xvfb dies.
# -noreset: by default the server resets itself whenever its last client
# leaves, and a client that connects in that moment is dropped; a test that
# starts one program after another would then fail now and then.
start_xvfb() {
  [ -z "$e2e_xvfb_pid" ] || fail "start_xvfb: the script's X server still runs"
  require_tools Xvfb xdpyinfo
  : >display.txt
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>display.txt 2>xvfb.log &
  e2e_xvfb_pid=$!
  local _ display=""
  for _ in $(seq 600); do
    if [ -z "$display" ] && [ "$(wc -l <display.txt)" -ge 1 ]; then
      display=":$(head -n1 display.txt)"
    fi
    [ -n "$display" ] && xdpyinfo -display "$display" >/dev/null 2>&1 && break
    kill -0 "$e2e_xvfb_pid" 2>/dev/null || fail "Xvfb ended before it was ready: $(cat xvfb.log)"
    sleep 0.1
  done
  [ -n "$display" ] || fail "Xvfb named no display within 60 s: $(cat xvfb.log)"
  xdpyinfo -display "$display" >/dev/null 2>&1 || fail "X server $display takes no clients within 60 s"
  export DISPLAY=$display
}

# start_spinvue_window NAME ARGS...: spinvue with every signal at its default
# action (a script's background job would ignore SIGINT), standard input not
# a terminal, its output in NAME.out and NAME.err. Waits (up to 30 s: a
# loaded machine may be slow to map a window) until the window is visible
# and has the keyboard focus; sets viewer_pid and wid. The script kills a
# viewer still running at its end (at_exit).
start_spinvue_window() {
  local name=$1
  shift
  env --default-signal "$SPINVUE" "$@" </dev/null >"$name.out" 2>"$name.err" &
  viewer_pid=$!
  wait_for_window "$name"
  timeout 10 xdotool windowfocus --sync "$wid" || fail "$name: cannot focus the window"
}

# wait_for_window NAME: waits (up to 30 s) until the viewer $viewer_pid shows
# a visible window; sets wid. Fails when the viewer ends first (with what it
# wrote to NAME.err) or no window comes.
wait_for_window() {
  local name=$1 _
  wid=""
  for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null | head -n1)
    [ -n "$wid" ] && return 0
    kill -0 "$viewer_pid" 2>/dev/null ||
      fail "$name: spinvue ended before showing a window: $(cat "$name.err")"
    sleep 0.1
  done
  fail "$name: no window within 30 s"
}

# wait_for_drawing NAME: takes screenshots of window $wid into NAME.xwd
# until one shows something other than black (up to 5 s).
wait_for_drawing() {
  local name=$1 _
  for _ in $(seq 50); do
    timeout 10 xwd -silent -id "$wid" >"$name.xwd" || fail "$name: screenshot"
    histogram "$name.xwd" | awk '$2 != "000000" { f = 1 } END { exit !f }' && return 0
    sleep 0.1
  done
  fail "$name: the window stays black"
}

# expect_spinvue_end NAME: the viewer of start_spinvue_window NAME must end
# within 2 s with status 0, having written nothing.
expect_spinvue_end() {
  local name=$1
  wait_end "$viewer_pid" 2 || fail "$name: still running 2 s later"
  local status=$end_status
  viewer_pid=""
  [ "$status" = 0 ] || fail "$name: exit status $status, want 0"
  [ ! -s "$name.out" ] || fail "$name: wrote to standard output: $(head -c 200 "$name.out")"
  [ ! -s "$name.err" ] || fail "$name: wrote to standard error: $(head -c 200 "$name.err")"
}

# "COUNT RRGGBB" for every colour in the window shot $1 (an XWD file).
histogram() {
  convert "xwd:$1" -depth 8 -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\1 \2/p' | tr a-f A-F
}

# The RGB colours of the coloured steps of scene file $1, sorted, one a line,
# as the scene loader reads the file (qmztool, from $QMZTOOL).
scene_colours() {
  [ -n "${QMZTOOL:-}" ] || { echo "FAIL: QMZTOOL is not set" >&2; exit 1; }
  local colours c
  colours=$("$QMZTOOL" colours "$1") || { echo "FAIL: $1 does not load: $colours" >&2; exit 1; }
  for c in $colours; do echo "${kPalette[$c]}"; done | sort
}

# wait_end PID SECONDS: waits up to SECONDS for process PID to end. Returns 1
# when it still runs; otherwise 0, with its exit status in end_status.
wait_end() {
  local _
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && return 1
  wait "$1"
  end_status=$?
}
