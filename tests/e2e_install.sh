#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then the installed programs:
#   1. bin/spinvue and bin/weftgen, the man pages spinvue(1), weftgen(1) and
#      qmz(5) (which format without a warning and name their program), and
#      every sample scene, settings file and answer file in share/weft/scenes,
#      and the bash completion of both programs in
#      share/bash-completion/completions;
#   2. the installed weftgen writes a torus from the installed answer file;
#   3. the installed spinvue shows its usage text for -h and --help;
#   4. on our own Xvfb, the installed spinvue started without arguments in
#      the installed scenes folder shows the scene that its ORVELKA.CFG names,
#      and started on the torus shows that; ESC ends each with status 0.
#
# Environment (from CTest): SOURCE_DIR, BUILD_DIR, WORK_DIR (the current
# directory, empty). A missing tool skips, or fails where tools are required
# (tests/lib/tools.sh).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools Xvfb xdotool xwd convert groff

viewer_pid=""
at_exit '[ -n "$viewer_pid" ] && kill -KILL "$viewer_pid" 2>/dev/null'

# 1. Install and look at what arrived.
prefix="$WORK_DIR/prefix"
cmake --install "$BUILD_DIR" --prefix "$prefix" >install.log 2>&1 || fail "cmake --install: $(cat install.log)"
for program in spinvue weftgen; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program not installed"
done
man_dir="$prefix/share/man"
for page in man1/spinvue.1 man1/weftgen.1 man5/qmz.5; do
  [ -f "$man_dir/$page" ] || fail "$page not installed"
  name=$(basename "$page" | sed 's/\.[0-9]$//')
  groff -man -Tutf8 -ww -z "$man_dir/$page" >groff.log 2>&1 || fail "$page does not format: $(cat groff.log)"
  [ ! -s groff.log ] || fail "$page: groff warns: $(cat groff.log)"
  text=$(groff -man -Tutf8 "$man_dir/$page" 2>/dev/null | sed 's/.\x08//g')
  grep -q "^NAME" <<<"$text" || fail "$page has no NAME section"
  grep -A1 "^NAME" <<<"$text" | grep -q "$name" || fail "$page does not name $name"
done
if have_tool man "finding qmz(5) with man"; then
  found=$(MANPATH="$man_dir" man -w 5 qmz 2>/dev/null)
  [ "$found" = "$man_dir/man5/qmz.5" ] || fail "man does not find qmz(5) under the prefix (got '$found')"
fi
scenes="$prefix/share/weft/scenes"
count=0
for file in "$SOURCE_DIR"/scenes/*; do
  base=$(basename "$file")
  cmp -s "$file" "$scenes/$base" || fail "share/weft/scenes/$base missing or different"
  count=$((count + 1))
done
for base in ORVELKA.CFG curve5.qmz cube.qmz torus.answers; do
  [ -f "$scenes/$base" ] || fail "share/weft/scenes/$base missing"
done
for program in spinvue weftgen; do
  cmp -s "$SOURCE_DIR/scripts/completion/$program" "$prefix/share/bash-completion/completions/$program" ||
    fail "share/bash-completion/completions/$program missing or different"
done
echo "ok: programs, 3 man pages, $count scene files and 2 completions installed under the prefix"

# 2. The installed weftgen, answering from the installed answer file.
mkdir surfaces
(cd surfaces && "$prefix/bin/weftgen" torus u v <"$scenes/torus.answers" >weftgen.out 2>weftgen.err)
status=$?
[ "$status" = 0 ] || fail "installed weftgen: status $status: $(cat surfaces/weftgen.err)"
grep -q "File TORUS.QMZ successfully created!" surfaces/weftgen.out || fail "installed weftgen: no final message"
mapfile -t answers < <(tr -d '\r' <"$scenes/torus.answers")
points=$(( (answers[7] + 1) * (answers[8] + 1) ))
[ "$(head -n1 surfaces/torus.qmz | tr -d '\r')" = "$points" ] ||
  fail "torus.qmz does not start with its $points points"
echo "ok: the installed weftgen writes torus.qmz ($points points) from the installed answers"

# 3. Usage text.
for option in -h --help; do
  "$prefix/bin/spinvue" "$option" >usage.out 2>usage.err
  status=$?
  [ "$status" = 0 ] || fail "spinvue $option: status $status"
  grep -q "^Usage: SPINVUE Data_File \[Config_File\]" usage.out || fail "spinvue $option: no usage text"
  [ ! -s usage.err ] || fail "spinvue $option wrote to standard error"
done
echo "ok: the installed spinvue shows its usage text for -h and --help"

# 4. In a window.
start_xvfb 1280x1024

# show NAME FOLDER SCENE_FILE [ARGS...]: runs the installed spinvue in
# FOLDER, waits for a drawn frame, freezes it, checks that it shows exactly
# the colours of SCENE_FILE, ends it with ESC and wants status 0.
show() {
  local name=$1 folder=$2 scene=$3 wid="" status
  shift 3
  (cd "$folder" && exec "$prefix/bin/spinvue" "$@") >"$name.out" 2>"$name.err" &
  viewer_pid=$!
  wait_for_window "$name"
  xdotool windowfocus --sync "$wid" || fail "$name: cannot focus the window"
  wait_for_drawing "$name"
  xdotool key space || fail "$name: cannot send a key"
  sleep 0.5
  xwd -silent -id "$wid" >"$name.xwd" || fail "$name: screenshot"
  local got want
  got=$(histogram "$name.xwd" | awk '$2 != "000000" { print $2 }' | sort)
  want=$(scene_colours "$scene")
  [ -n "$want" ] || fail "$name: $scene has no coloured steps"
  [ "$got" = "$want" ] || fail "$name: colours on screen $(echo $got), want $(echo $want) of $scene"
  xdotool key Escape || fail "$name: cannot send ESC"
  wait_end "$viewer_pid" 5 || fail "$name: still running 5 s after ESC"
  status=$end_status
  viewer_pid=""
  [ "$status" = 0 ] || fail "$name: status $status, want 0"
}

default_scene=$(tr -d '\r' <"$scenes/ORVELKA.CFG" | sed -n 's/^[ \t]*file[ \t]*=[ \t]*\([^ \t;]*\).*/\1/p' | tail -n1)
[ -n "$default_scene" ] && [ -f "$scenes/$default_scene" ] ||
  fail "the installed ORVELKA.CFG names no installed scene ('$default_scene')"
show default "$scenes" "$scenes/$default_scene"
echo "ok: the installed spinvue shows $default_scene, named by the installed ORVELKA.CFG; ESC ends it"
show torus surfaces surfaces/torus.qmz torus
echo "ok: the installed spinvue shows the torus of the installed weftgen; ESC ends it"
echo "PASS"
