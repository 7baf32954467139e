# weftgen's dialogue in a real terminal (tmux), for the end-to-end scripts:
# sourced, not run. Each script has a tmux server of its own, killed at exit.
#
#   tmux_ ARGS...            tmux on the script's own server
#   screen SESSION           the screen of SESSION as text
#   wait_for SESSION TEXT    waits (up to 30 s) until the screen's last
#                            non-empty line ends with TEXT; else prints the
#                            screen and ends the script with 1
#   answer SESSION PROMPT ANSWER
#                            waits for PROMPT, then types ANSWER and Enter
#   weftgen_dialogue NAME ENV...
#                            runs `weftgen NAME u v` with ENV in a fresh
#                            100 x 50 session NAME and answers the sample
#                            dialogue (u, v, sin(u)*cos(v) on [-3, 3]^2, 25
#                            subdivisions, colours 4 and 8); it returns once
#                            weftgen ended with status 0 and its raw bytes
#                            are all in NAME.raw, the screen in NAME.screen

export LANG=C.UTF-8 LC_ALL=C.UTF-8
weftgen_tmux_server="weftgen-e2e-$$"
tmux_() { tmux -u -L "$weftgen_tmux_server" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null' EXIT

screen() { tmux_ capture-pane -p -t "$1"; }

# The screen as captured has no blanks at the ends of its lines.
wait_for() {
  local session=$1 text=${2% } _
  for _ in $(seq 300); do
    [[ "$(screen "$session" | grep -v '^$' | tail -1)" == *"$text" ]] && return 0
    sleep 0.1
  done
  echo "FAIL: $session: no prompt \"$text\"; the screen shows:"
  screen "$session"
  exit 1
}

answer() {
  wait_for "$1" "$2"
  tmux_ send-keys -t "$1" -l -- "$3"
  tmux_ send-keys -t "$1" Enter
}

weftgen_dialogue() {
  local session=$1 _
  shift
  [ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || { echo "FAIL: weftgen not built"; exit 1; }
  tmux_ new-session -d -s "$session" -x 100 -y 50 \
    "cd '$PWD' && env $* '$WEFTGEN' $session u v; echo \"EXIT=\$?\"; sleep 60"
  tmux_ pipe-pane -t "$session" -o "cat >'$PWD/$session.raw'"
  answer "$session" 'f1(u, v) = ' 'u'
  answer "$session" 'f2(u, v) = ' 'v'
  answer "$session" 'f3(u, v) = ' 'sin(u)*cos(v)'
  answer "$session" 'Minimum u = ' '-3'
  answer "$session" 'Maximum u = ' '3'
  answer "$session" 'Minimum v = ' '-3'
  answer "$session" 'Maximum v = ' '3'
  answer "$session" '[-3.00,  3.00] ? ' '25'
  answer "$session" '[-3.00,  3.00] ? ' '25'
  answer "$session" 'Color 1 = ' '4'
  answer "$session" 'Color 2 = ' '8'
  wait_for "$session" 'EXIT=0'
  # The log is written by a process of its own, which may lag behind the
  # screen: wait until it holds the end of the run too.
  for _ in $(seq 300); do
    grep -q 'EXIT=0' "$session.raw" 2>/dev/null && break
    sleep 0.1
  done
  grep -q 'EXIT=0' "$session.raw" 2>/dev/null || { echo "FAIL: $session: the raw log never got the end of the run"; exit 1; }
  screen "$session" >"$session.screen"
}
