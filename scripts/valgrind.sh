#!/usr/bin/env bash
# Runs each real program once under valgrind's memcheck, on a sample, and
# fails on any invalid access, any use of an undefined value, and any
# definite or indirect leak:
#   - weftgen with a scripted answer file (a torus on a 30 x 30 grid), the
#     file it writes then checked for its counts;
#   - spinvue in a real terminal (tmux, terminal driver): once on a scene
#     that ends too early (status 1), then on the sample cube with a second
#     settings file (perspective), until ESC is sent after two seconds.
# Usage: bash scripts/valgrind.sh [build folder, default build]. The folder
# must hold a normal (not sanitized) build of both programs.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd) || { echo "valgrind.sh: no build folder ${1:-build}" >&2; exit 1; }
weftgen="$build/generator/weftgen"
spinvue="$build/viewer/spinvue"

command -v valgrind >/dev/null || { echo "valgrind.sh: valgrind missing" >&2; exit 1; }
command -v tmux >/dev/null || { echo "valgrind.sh: tmux missing" >&2; exit 1; }
for p in "$weftgen" "$spinvue"; do
  [ -x "$p" ] || { echo "valgrind.sh: $p not built" >&2; exit 1; }
done

work=$(mktemp -d)
sock="$work/tmux.sock"
tm() { tmux -S "$sock" -f /dev/null "$@"; }
cleanup() {
  [ -s "$work/viewer.pid" ] && kill "$(cat "$work/viewer.pid")" 2>/dev/null
  tm kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Exit status 99 marks a memcheck finding, apart from the programs' own.
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
          --track-origins=yes --suppressions="$root/scripts/valgrind.supp")
status=0
fail() { echo "valgrind.sh: FAIL: $*" >&2; status=1; }

# ---- weftgen ----------------------------------------------------------------
cd "$work" || exit 1
printf '%s\n' '(2+cos(v))*cos(u)' '(2+cos(v))*sin(u)' 'sin(v)' \
  0 6.2832 0 6.2832 30 30 4 8 >answers.txt
echo "== weftgen under memcheck"
timeout 120 "${memcheck[@]}" --log-file=weftgen.vg "$weftgen" torus u v <answers.txt >weftgen.out
rc=$?
if [ $rc -ne 0 ]; then
  fail "weftgen ended with status $rc"
  cat weftgen.vg >&2
else
  grep -q 'File TORUS.QMZ successfully created!' weftgen.out || fail "weftgen did not report the file"
  # 31 x 31 points, twice as many path steps.
  counts=$(awk 'NR == 1 {print $1+0} NR == 963 {print $1+0}' torus.qmz | tr '\n' ' ')
  [ "$counts" = "961 1922 " ] || fail "torus.qmz counts: $counts"
  grep -E 'ERROR SUMMARY|in use at exit|definitely|indirectly' weftgen.vg
fi

# ---- spinvue ----------------------------------------------------------------
cp "$root/scenes/cube.qmz" . || exit 1
printf 'delay=20\r\nmethod=1\r\n' >second.cfg
printf '8\r\n1 2 3\r\n' >cut.qmz   # a scene that ends too early
# The pane runs the viewer under memcheck without a display, so the terminal
# driver draws, and records its exit status. timeout must leave the viewer
# in the terminal's foreground process group, or reading keys would stop it.
cat >run_viewer.sh <<EOS
echo \$\$ >viewer.pid
env -u DISPLAY -u WAYLAND_DISPLAY timeout --foreground 100 ${memcheck[*]} --log-file=refused.vg "$spinvue" cut
echo \$? >refused.status
env -u DISPLAY -u WAYLAND_DISPLAY timeout --foreground 100 ${memcheck[*]} --log-file=spinvue.vg "$spinvue" cube second
echo \$? >status
EOS
echo "== spinvue under memcheck"
tm new-session -d -s view -x 100 -y 30 "bash run_viewer.sh" || { fail "tmux did not start"; exit 1; }
# Under memcheck the start is slow: wait until the picture is up (braille
# cells on the pane), then let it turn two seconds and send ESC.
shown=0
for _ in $(seq 300); do
  if tm capture-pane -p -t view 2>/dev/null | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]'; then shown=1; break; fi
  [ -s status ] && break
  sleep 0.1
done
[ $shown -eq 1 ] || fail "spinvue showed no figure"
sleep 2
tm send-keys -t view Escape 2>/dev/null
for _ in $(seq 600); do [ -s status ] && break; sleep 0.1; done
if [ ! -s status ]; then
  fail "spinvue did not end after ESC"
else
  rc=$(cat status)
  if [ "$rc" != 0 ]; then
    fail "spinvue ended with status $rc"
    cat spinvue.vg >&2
  else
    grep -E 'ERROR SUMMARY|in use at exit|definitely|indirectly' spinvue.vg
  fi
fi

# The scene that cannot be loaded: status 1, and nothing leaks on that way out.
if [ "$(cat refused.status 2>/dev/null)" != 1 ]; then
  fail "spinvue on a truncated scene ended with status $(cat refused.status 2>/dev/null)"
  cat refused.vg >&2
else
  grep -E 'ERROR SUMMARY|in use at exit|definitely|indirectly' refused.vg
fi

[ $status -eq 0 ] && echo "valgrind.sh: no invalid access, no leak"
exit $status
