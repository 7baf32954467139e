# spinvue in a real terminal (tmux, a server of the script's own, no
# display), for the end-to-end scripts: sourced, not run. Needs fail().
#
#   tm ARGS...         tmux on the script's server (its socket in the work
#                      folder); at exit the viewer is killed, then the server
#   run_viewer.sh      written here; a pane runs `bash run_viewer.sh ARGS...`:
#                      the terminal's settings before and after the viewer
#                      in stty.before and stty.after, the viewer's process id
#                      in viewer.pid, its exit status in status. The viewer
#                      sees no display and has every signal at its default
#                      action (the shell of a pane may ignore some).
#   wait_for FILE      waits (up to 15 s) for FILE to have content; false
#                      when it has none by then
#   keep_tmux_server   a session that stays for the whole test keeps the
#                      server up between the runs' sessions (a server that
#                      is ending after its last session refuses a new one)
#   pane               the characters of the session "view" (no colours)
#   braille_count      how many braille characters (U+2800..U+28FF) pane
#                      shows

[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || { echo "FAIL: spinvue not built"; exit 1; }

export LC_ALL=C.UTF-8
spinvue_tmux_socket="$PWD/tmux.sock"
tm() { tmux -S "$spinvue_tmux_socket" -f /dev/null "$@"; }
spinvue_tmux_cleanup() {
  if [ -s viewer.pid ]; then kill -KILL "$(cat viewer.pid)" 2>/dev/null; fi
  tm kill-server 2>/dev/null
}
trap spinvue_tmux_cleanup EXIT

cat >run_viewer.sh <<RUN
stty -g >stty.before
sh -c 'echo \$\$ >viewer.pid; exec env --default-signal -u DISPLAY -u WAYLAND_DISPLAY "\$0" "\$@"' "$SPINVUE" "\$@"
echo \$? >status
stty -g >stty.after
exec sleep 600
RUN

wait_for() {
  local _
  for _ in $(seq 300); do [ -s "$1" ] && return 0; sleep 0.05; done
  return 1
}

keep_tmux_server() { tm new-session -d -s keep "sleep 600" || fail "tmux did not start"; }

pane() { tm capture-pane -p -t view; }
braille_count() { pane | LC_ALL=C grep -o $'\xe2[\xa0-\xa3][\x80-\xbf]' | wc -l; }
