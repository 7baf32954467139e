#!/usr/bin/env bash
# Ctrl-Z in the terminal view, in a real terminal (tmux) under an
# interactive bash with job control: the program stops, the shell gets the
# terminal back with its settings as they were (main screen, no picture),
# `jobs` lists the viewer as stopped; `fg` takes the terminal again and
# paints the frozen picture again, whole; ESC then ends the run with status 0
# and the terminal as it was.
#
# Environment (from CTest): SPINVUE, SOURCE_DIR, WORK_DIR (the current
# directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools tmux
source "$(dirname "$0")/lib/spinvue_tmux.sh"

cp "$SOURCE_DIR/scenes/cube.qmz" . || fail "no sample scene scenes/cube.qmz"

# until_true SECONDS COMMAND...: true once COMMAND is, false after SECONDS.
until_true() {
  local tries=$(($1 * 20)) _
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.05; done
  return 1
}
# shell_line TEXT: types TEXT and Enter into the pane's shell.
shell_line() { tm send-keys -t view -l "$1" && tm send-keys -t view Enter; }
has_picture() { [ "$(braille_count)" -gt 50 ]; }
no_picture() { [ "$(braille_count)" -eq 0 ]; }

tm new-session -d -s view -x 100 -y 35 \
  "env -u DISPLAY -u WAYLAND_DISPLAY PS1='shell> ' bash --norc --noprofile -i" ||
  fail "tmux did not start"
until_true 10 sh -c "tmux -S '$spinvue_tmux_socket' capture-pane -p -t view | grep -q 'shell>'" ||
  fail "the shell did not start"
shell_line "stty -g >stty.before; cd '$PWD'"
shell_line "'$SPINVUE' --seed 3 cube"
until_true 15 has_picture || fail "no picture: $(pane)"

# Freeze the picture: any ordinary key.
tm send-keys -t view x
sleep 0.5
pane >frozen.txt
has_picture || fail "the frozen picture is not shown"

# Ctrl-Z: the shell has the terminal again.
tm send-keys -t view C-z
until_true 10 sh -c "tmux -S '$spinvue_tmux_socket' capture-pane -p -t view | grep -q Stopped" ||
  fail "Ctrl-Z did not stop spinvue; the pane shows: $(pane)"
no_picture || fail "the picture stayed on the shell's screen: $(pane)"
shell_line "stty -g >stty.stopped; jobs >jobs.txt"
until_true 10 test -s jobs.txt || fail "the shell took no command after Ctrl-Z: $(pane)"
grep -q 'Stopped.*spinvue' jobs.txt || fail "jobs: $(cat jobs.txt)"
cmp -s stty.before stty.stopped ||
  fail "the terminal's settings while stopped: $(cat stty.stopped), before: $(cat stty.before)"
echo "ok: Ctrl-Z stops spinvue and gives the terminal back"

# fg: the frozen picture again, all of it.
shell_line "fg"
same_as_frozen() { pane | cmp -s - frozen.txt; }
until_true 10 same_as_frozen ||
  fail "after fg the frozen picture is not shown again; the pane shows: $(pane)"
echo "ok: fg takes the terminal again and paints the frozen picture"

# A key resumes, ESC ends.
tm send-keys -t view x
sleep 0.3
tm send-keys -t view Escape
until_true 10 sh -c "tmux -S '$spinvue_tmux_socket' capture-pane -p -t view | grep -q 'shell>'" ||
  fail "ESC did not end spinvue after fg: $(pane)"
shell_line "echo \$? >status; stty -g >stty.after"
until_true 10 test -s stty.after || fail "the shell took no command after the run"
[ "$(cat status)" = 0 ] || fail "status after Ctrl-Z, fg and ESC: $(cat status)"
cmp -s stty.before stty.after || fail "the terminal's settings after the run differ"
echo "ok: the run ends with ESC, status 0, the terminal as it was"
