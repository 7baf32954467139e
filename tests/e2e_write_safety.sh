#!/usr/bin/env bash
# Nothing lost, nothing left behind, with the real programs.
#
# weftgen never writes into an existing scene: a scene that cannot be
# replaced by a complete new file (its directory takes no new file, its
# owner could not be kept, it has other hard links) is refused with one
# line on standard error and status 4, and stays byte for byte. Every
# catchable signal that ends weftgen while it writes removes the temporary
# file, keeps the old scene, and ends the program of that signal; SIGKILL
# leaves a temporary file that says what it is. A program started with its
# standard streams closed writes nothing into its files by mistake.
#
# Environment (from CTest): SPINVUE, WEFTGEN, SOURCE_DIR, WORK_DIR (the
# current directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"
command -v cc >/dev/null || fail "no C compiler for the preload library"
ulimit -c 0  # signals such as SIGQUIT and SIGSEGV would dump core

printf '%s\n' x y 'x*y' -1 1 -1 1 5 5 4 8 >small.txt
printf '%s\n' x y 'sin(x)*cos(y)' -3 3 -3 3 40 40 4 8 >other.txt

# The hidden files in the current directory, one a line ("" when none).
hidden() { ls -A | grep '^\.' || true; }

# ---- a scene that cannot be replaced safely ---------------------------------

# Permissions do not stop root: as root the program runs as the user nobody,
# in a folder under /tmp that nobody can reach.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv missing (util-linux)"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
shared=$(mktemp -d /tmp/weft_write_safety_XXXXXX) || fail "no temporary folder"
at_exit "chmod -R u+w '$shared'; rm -rf '$shared'"
chmod 755 "$shared"
cp small.txt "$shared/"
(cd "$shared" && timeout 60 "$WEFTGEN" surf <small.txt >/dev/null 2>&1) || fail "first scene: status $?"

# Runs weftgen as the ordinary user in $shared on name $1; expects status 4,
# one line "cannot replace NAME: $2; it was left as it was", and the scene
# unchanged with nothing else in its folder.
expect_refused() {
  local name=$1 reason=$2 before rc
  before=$(mktemp) && cp "$shared/$name" "$before"
  (cd "$shared" && timeout 60 "${as_user[@]}" "$WEFTGEN" "$name" <small.txt >out.txt 2>err.txt)
  rc=$?
  [ $rc -eq 4 ] || fail "$name: status $rc, expected 4; stderr: $(cat "$shared/err.txt")"
  [ "$(cat "$shared/err.txt")" = "weftgen: cannot replace $name: $reason; it was left as it was" ] ||
    fail "$name: stderr: $(cat "$shared/err.txt")"
  ! grep -q "successfully created" "$shared/out.txt" || fail "$name: reported as created"
  cmp -s "$before" "$shared/$name" || fail "$name: the existing scene was changed"
  rm -f "$before"
  [ -z "$(cd "$shared/$(dirname "$name")" && hidden)" ] || fail "$name: left a temporary file"
}

# A folder that takes no new file, with a scene the user may write: today's
# in-place write would be lost to a full disk or Ctrl-C.
mkdir "$shared/locked"
cp "$shared/surf.qmz" "$shared/locked/surf.qmz"
chmod 666 "$shared/locked/surf.qmz"
chmod 555 "$shared/locked"
expect_refused locked/surf.qmz "no temporary file can be made beside it: Permission denied"
[ "$(ls -A "$shared/locked")" = surf.qmz ] || fail "locked: $(ls -A "$shared/locked")"

# A scene of another owner in a folder anyone may write: replacing it would
# make it the user's. (Needs root to give the scene another owner.)
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$shared/open" && chmod 777 "$shared/open"
  cp "$shared/surf.qmz" "$shared/open/surf.qmz" && chmod 666 "$shared/open/surf.qmz"
  expect_refused open/surf.qmz "its owner cannot be kept: Operation not permitted"
  [ "$(stat -c %U "$shared/open/surf.qmz")" = root ] || fail "open: the owner changed"
fi

# A scene with a second name: a new file would part the two.
chmod 777 "$shared"
ln "$shared/surf.qmz" "$shared/twin.qmz"
chmod 666 "$shared/surf.qmz"
expect_refused surf.qmz "it has other hard links, which would keep the old contents"
cmp -s "$shared/surf.qmz" "$shared/twin.qmz" || fail "twin: the two names differ"
rm "$shared/twin.qmz"
chmod 755 "$shared"

# ---- signals while the new scene is written ---------------------------------

# A preloaded fsync(), called once the whole new scene is in its temporary
# file and before it takes the old one's place, says so in a file and then
# waits: the test sends a real signal from outside at that moment.
cat >pause_at_sync.c <<'EOS'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
int fsync(int fd) {
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  const char* ready = getenv("PAUSE_READY");
  if (ready != NULL) close(open(ready, O_WRONLY | O_CREAT, 0644));
  for (int i = 0; i < 600; ++i) usleep(100000);
  return real(fd);
}
EOS
cc -shared -fPIC -o pause_at_sync.so pause_at_sync.c -ldl 2>cc.log || fail "preload: $(cat cc.log)"

mkdir scenes && cd scenes || exit 1
timeout 60 "$WEFTGEN" kept <../small.txt >/dev/null 2>&1 || fail "kept: status $?"
chmod 640 kept.qmz && cp kept.qmz ../kept.before

# Starts weftgen on kept.qmz with the pausing fsync, with every signal at its
# default action (a shell without job control would start it with SIGINT
# and SIGQUIT ignored), and waits until it pauses. Sets pid.
start_paused() {
  rm -f ../ready
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD="$PWD/../pause_at_sync.so" PAUSE_READY="$PWD/../ready" \
    env --default-signal "$WEFTGEN" kept <../other.txt >../out.txt 2>../err.txt &
  pid=$!
  local _
  for _ in $(seq 300); do [ -e ../ready ] && break; sleep 0.1; done
  [ -e ../ready ] || fail "weftgen did not reach the end of its write: $(cat ../err.txt)"
  [ -n "$(hidden)" ] || fail "no temporary file while writing"
}

for sig in HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT XCPU \
           VTALRM PROF SYS RTMIN; do
  start_paused
  kill -s "$sig" "$pid"
  wait_end "$pid" 20 || fail "SIG$sig: still running"
  number=$(kill -l "$sig")
  [ "$end_status" -eq $((128 + number)) ] ||
    fail "SIG$sig: status $end_status, expected $((128 + number)); $(cat ../err.txt)"
  cmp -s kept.qmz ../kept.before || fail "SIG$sig: the existing scene was changed"
  [ "$(stat -c %a kept.qmz)" = 640 ] || fail "SIG$sig: the existing scene's mode changed"
  [ -z "$(hidden)" ] || fail "SIG$sig: left behind: $(hidden)"
  [ "$(ls -A)" = kept.qmz ] || fail "SIG$sig: $(ls -A)"
  ! grep -q "successfully created" ../out.txt || fail "SIG$sig: reported as created"
done

# SIGKILL cannot be caught: the old scene stays, and the unfinished file says
# what it is and which file it was to become.
start_paused
kill -s KILL "$pid"
wait_end "$pid" 20 || fail "SIGKILL: still running"
[ "$end_status" -eq 137 ] || fail "SIGKILL: status $end_status"
cmp -s kept.qmz ../kept.before || fail "SIGKILL: the existing scene was changed"
hidden | grep -qx '\.kept\.qmz\.unfinished-[A-Za-z0-9]\{6\}' || fail "SIGKILL: left: $(hidden)"
rm -f .kept.qmz.unfinished-*

# Without the pause the same answers replace the scene, mode and all.
timeout 60 "$WEFTGEN" kept <../other.txt >/dev/null 2>&1 || fail "replace: status $?"
! cmp -s kept.qmz ../kept.before || fail "replace: the scene was not replaced"
[ "$(stat -c %a kept.qmz)" = 640 ] || fail "replace: the mode changed"
[ -z "$(hidden)" ] || fail "replace: left behind: $(hidden)"
cd .. || exit 1

# ---- standard streams closed at start ---------------------------------------

# The reference: the same answers with every stream open.
timeout 60 "$WEFTGEN" ref <small.txt >/dev/null 2>&1 || fail "ref: status $?"
# Standard output closed: the file would take descriptor 1 and get the
# dialogue's output.
timeout 60 "$WEFTGEN" shut <small.txt >&- 2>err.txt
rc=$?
[ $rc -eq 0 ] || fail "stdout closed: status $rc; $(cat err.txt)"
cmp -s ref.qmz shut.qmz || fail "stdout closed: the scene differs from the reference"
# Standard error closed too, and a refusal to tell: nothing lands in a file.
mkdir dir.qmz
timeout 60 "$WEFTGEN" dir <small.txt >&- 2>&-
rc=$?
[ $rc -eq 3 ] || fail "stdout and stderr closed, name a directory: status $rc"
[ -z "$(ls -A dir.qmz)" ] || fail "something was written into the directory"
# Standard input closed: end of input at once, as from /dev/null.
timeout 60 "$WEFTGEN" empty </dev/null >/dev/null 2>&1 || fail "empty: status $?"
mv empty.qmz empty.ref
timeout 60 "$WEFTGEN" empty <&- >/dev/null 2>&1
rc=$?
[ $rc -eq 0 ] || fail "stdin closed: status $rc"
cmp -s empty.qmz empty.ref || fail "stdin closed: the scene differs from one made from /dev/null"

# spinvue in a window, all three streams closed: they must be /dev/null
# while it runs, not the scene file or the display's connection.
command -v Xvfb >/dev/null || fail "Xvfb missing"
start_xvfb 800x600
cp "$SOURCE_DIR/scenes/cube.qmz" .
"$SPINVUE" cube <&- >&- 2>&- &
viewer=$!
at_exit "kill $viewer 2>/dev/null"
for _ in $(seq 50); do [ -e "/proc/$viewer/fd/3" ] && break; sleep 0.1; done
sleep 1
kill -0 "$viewer" 2>/dev/null || fail "spinvue with closed streams ended at once"
for fd in 0 1 2; do
  [ "$(readlink "/proc/$viewer/fd/$fd")" = /dev/null ] ||
    fail "spinvue: descriptor $fd is $(readlink "/proc/$viewer/fd/$fd")"
done
kill "$viewer"

echo "PASS"
