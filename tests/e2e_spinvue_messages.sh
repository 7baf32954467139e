#!/usr/bin/env bash
# spinvue says why it refuses a scene or a settings file, or cannot start
# graphics: one line on standard error (program, file, reason, line number
# where there is one), nothing on standard output, the usual exit status
# (1 scene not loaded, 2 no graphics). Every kind of refusal has its own
# reason; a FIFO without a writer does not make the program wait.
#
# Environment (from CTest): SPINVUE, QMZTOOL, SOURCE_DIR, WORK_DIR (the
# current directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools Xvfb
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"

start_xvfb 1280x1024
cp "$SOURCE_DIR/scenes/cube.qmz" . || fail "no sample scene scenes/cube.qmz"

# expect NAME STATUS LINES ARGS...: spinvue ARGS ends within 20 s with
# STATUS, nothing on standard output and exactly LINES on standard error.
expect() {
  local name=$1 want_status=$2 want_line=$3
  shift 3
  timeout 20 "$SPINVUE" "$@" </dev/null >"$name.out" 2>"$name.err"
  local status=$?
  [ "$status" = "$want_status" ] || fail "$name: status $status, want $want_status (stderr: $(cat "$name.err"))"
  [ ! -s "$name.out" ] || fail "$name: wrote to standard output: $(head -c 200 "$name.out")"
  [ "$(cat "$name.err")" = "$want_line" ] ||
    fail "$name: standard error"$'\n'"  got:  $(cat "$name.err")"$'\n'"  want: $want_line"
  echo "ok: $name: $want_line"
}

# Scene files, each refused for its own reason.
: >empty.qmz
mkdir -p dir.qmz
mkfifo fifo.qmz
printf '2\r\n0 0 0\r\n1 1 1\r\n1\r\n40 4\r\n' >step.qmz
printf '2\r\n0 0 0\r\n1 1 1\r\n1\r\n' >short.qmz
printf '2\r\n0 0 0\r\n1 1 1\r\n1\r\n2 4' >unended.qmz
printf '1\r\n1e39 0 0\r\n0\r\n' >huge.qmz
{ printf '1\r\n'; head -c 1200 /dev/zero | tr '\0' 1; printf '\r\n0\r\n'; } >long.qmz
long_name=$(printf 'n%.0s' $(seq 200))

expect missing 1 "spinvue: nosuch.QMZ: no such file" nosuch
expect empty 1 "spinvue: empty.qmz: the file is empty" empty.qmz
expect directory 1 "spinvue: dir.qmz: is a directory, not a scene file" dir.qmz
expect fifo 1 "spinvue: fifo.qmz: a pipe that gave nothing (no writer)" fifo.qmz
ln -s /dev/null device.qmz
expect device 1 "spinvue: device.qmz: is a device, not a scene file" device.qmz
expect step 1 "spinvue: step.qmz: line 5: path step names point 40 of 2" step.qmz
expect short 1 "spinvue: short.qmz: line 5: the file ends before this line" short.qmz
expect unended 1 "spinvue: unended.qmz: line 5: the file ends inside this line (no line end)" unended.qmz
expect huge 1 "spinvue: huge.qmz: line 2: a coordinate beyond the range of 32-bit floats" huge.qmz
expect long 1 "spinvue: long.qmz: line 2: longer than 999 characters" long.qmz
expect longname 1 "spinvue: $long_name: the name is too long (at most 199 characters with its extension)" "$long_name"
# The case-blind name found is the one named.
cp step.qmz STEP2.QMZ
expect caseblind 1 "spinvue: STEP2.QMZ: line 5: path step names point 40 of 2" step2
# A file that may not be read (only meaningful when not running as root).
if [ "$(id -u)" != 0 ]; then
  cp cube.qmz locked.qmz && chmod 000 locked.qmz
  expect locked 1 "spinvue: locked.qmz: may not be read (permission denied)" locked.qmz
fi

# A settings file named on the command line that cannot be read: one line,
# and the run goes on (here to a scene that is then refused).
expect nocfg 1 "spinvue: nosuch.cfg: settings file not read, passed over: no such file"$'\n'"spinvue: step.qmz: line 5: path step names point 40 of 2" step.qmz nosuch.cfg
# ... and without the .CFG the reader appends.
mkdir -p cfgdir.cfg
expect dircfg 1 "spinvue: cfgdir.cfg: settings file not read, passed over: is a directory"$'\n'"spinvue: step.qmz: line 5: path step names point 40 of 2" step.qmz cfgdir.cfg
# A missing ORVELKA.CFG is passed over without a word, as always.
[ ! -e ORVELKA.CFG ] || fail "ORVELKA.CFG should not be here"
expect quietcfg 1 "spinvue: step.qmz: line 5: path step names point 40 of 2" step.qmz

# No graphics: no display, no terminal.
timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$SPINVUE" cube.qmz </dev/null >nographics.out 2>nographics.err
status=$?
[ "$status" = 2 ] || fail "no graphics: status $status, want 2"
[ ! -s nographics.out ] || fail "no graphics: wrote to standard output"
[ "$(cat nographics.err)" = "spinvue: cannot show the picture: no display could be opened, and the program runs in no terminal" ] ||
  fail "no graphics: standard error: $(cat nographics.err)"
echo "ok: no graphics: $(cat nographics.err)"

echo "PASS"
