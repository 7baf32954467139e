#!/usr/bin/env bash
# Faults on the file side, with the real programs.
#
# weftgen: an output file that cannot be created (missing directory, a
# regular file used as a directory, a name that is a directory, a directory
# without write permission, tried as the user nobody when run as root) and a
# disk that fills while it writes (/dev/full behind the output name, a
# file-size limit, a full tmpfs when mounting is allowed). Each must end
# with a non-zero status, one line on standard error naming the file, no
# "successfully created", and no partial file left behind; an existing
# scene of that name stays as it was, also when a signal ends the program.
#
# spinvue (in a real window under our own Xvfb, since graphics start before
# the scene is loaded): a scene that is a directory, a FIFO without a writer,
# a device, a name that resolves case-blind to an entry that is gone, a
# truncated file; settings files that are a FIFO, a directory or /dev/zero.
# Each must end by itself, at once, with status 1, nothing on standard
# output and on standard error only the lines that say why.
#
# Environment (from CTest): SPINVUE, WEFTGEN, SOURCE_DIR, WORK_DIR (the
# current directory, empty). A missing tool skips, or fails where tools are
# required (tests/lib/tools.sh).
set -u

source "$(dirname "$0")/lib/e2e.sh"
# In the sanitizer build, used leak suppressions (system libraries) must not
# count as output of the programs.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"

# ---- weftgen ----------------------------------------------------------------

# A 6 x 6 grid, and a 101 x 101 one (about 230 kB) for the disk-full cases.
printf '%s\n' x y 'x*y' -1 1 -1 1 5 5 4 8 >small.txt
printf '%s\n' x y 'sin(x)*cos(y)' -3 3 -3 3 100 100 4 8 >big.txt

# Runs weftgen with answers $1 and the file name $2 (from the current
# directory); expects status $3 and a stderr line that names the file and
# says $4. Leaves stdout in out.txt and stderr in err.txt.
expect_refusal() {
  local answers=$1 name=$2 want=$3 says=$4 rc
  timeout 60 "$WEFTGEN" "$name" <"$answers" >out.txt 2>err.txt
  rc=$?
  [ $rc -eq "$want" ] || fail "$name: status $rc, expected $want; stderr: $(cat err.txt)"
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "$name: stderr is not one line: $(cat err.txt)"
  grep -q "^weftgen: .*$says" err.txt || fail "$name: stderr does not say '$says': $(cat err.txt)"
  grep -qF "$name" err.txt || fail "$name: stderr does not name the file: $(cat err.txt)"
  ! grep -q "successfully created" out.txt || fail "$name: reported as created"
}

# The output cannot be created: status 3, nothing made.
mkdir adir.qmz
echo text >plain
expect_refusal small.txt nodir/surf.qmz 3 "cannot create nodir/surf.qmz: No such file or directory$"
expect_refusal small.txt plain/surf.qmz 3 "cannot create plain/surf.qmz: Not a directory$"
expect_refusal small.txt adir.qmz 3 "cannot create adir.qmz: Is a directory$"
[ ! -e nodir ] || fail "a missing directory was created"
[ -d adir.qmz ] && [ -z "$(ls -A adir.qmz)" ] || fail "the directory named like the output changed"
[ "$(cat plain)" = text ] || fail "the regular file used as a directory changed"

# No write permission. Root writes through any permission, so as root the
# program runs as the unprivileged user "nobody" (when setpriv is there).
as_user=()
if [ "$(id -u)" -eq 0 ] && have_tool setpriv "the no-permission case (as root)"; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  mkdir locked && chmod 555 locked
  timeout 60 "${as_user[@]}" "$WEFTGEN" locked/surf.qmz <small.txt >out.txt 2>err.txt
  rc=$?
  [ $rc -eq 3 ] || fail "locked/surf.qmz: status $rc, expected 3; stderr: $(cat err.txt)"
  [ "$(cat err.txt)" = "weftgen: cannot create locked/surf.qmz: Permission denied" ] ||
    fail "locked/surf.qmz: stderr: $(cat err.txt)"
  ! grep -q "successfully created" out.txt || fail "locked/surf.qmz: reported as created"
  [ -z "$(ls -A locked)" ] || fail "a file appeared in the locked directory"
  chmod 755 locked
fi

# The disk is full: every write fails (/dev/full). The device is not removed.
ln -s /dev/full full.qmz
expect_refusal small.txt full.qmz 4 "cannot write full.qmz: No space left on device$"
[ -L full.qmz ] || fail "the link to /dev/full was removed"

# The file may not grow beyond 8 kB: part of it is written, then writing
# fails. The partial file must go. (weftgen ignores SIGXFSZ.)
(ulimit -f 8; exec timeout 60 "$WEFTGEN" limited <big.txt >out.txt 2>err.txt)
rc=$?
[ $rc -eq 4 ] || fail "file-size limit: status $rc; stderr: $(cat err.txt)"
[ "$(wc -l <err.txt)" -eq 1 ] && grep -q "limited.qmz: File too large; the unfinished file was removed" err.txt ||
  fail "file-size limit: stderr: $(cat err.txt)"
[ ! -e limited.qmz ] || fail "file-size limit: partial file left: $(wc -c <limited.qmz) bytes"
! grep -q "successfully created" out.txt || fail "file-size limit: reported as created"

# An existing scene is replaced only by a complete new one: under the same
# limit the old file stays as it was, mode and all ("KEPT" finds kept.qmz).
timeout 60 "$WEFTGEN" kept <small.txt >out.txt 2>err.txt || fail "kept: status $?"
chmod 640 kept.qmz && cp kept.qmz kept.before
(ulimit -f 8; exec timeout 60 "$WEFTGEN" KEPT <big.txt >out.txt 2>err.txt)
rc=$?
[ $rc -eq 4 ] || fail "file-size limit on an existing scene: status $rc; stderr: $(cat err.txt)"
[ "$(cat err.txt)" = "weftgen: cannot write KEPT.qmz: File too large; the unfinished file was removed" ] ||
  fail "file-size limit on an existing scene: stderr: $(cat err.txt)"
cmp -s kept.qmz kept.before || fail "file-size limit: the existing scene was changed"
[ "$(stat -c %a kept.qmz)" = 640 ] || fail "file-size limit: the existing scene's mode changed"
[ -z "$(ls -A | grep '^\.')" ] || fail "file-size limit: left behind: $(ls -A | grep '^\.')"

# Ended by a signal while the new scene waits to take the old one's place:
# the temporary file goes, the old scene stays, and the program dies of the
# signal. A preloaded fsync() sends SIGTERM at the last moment before the
# rename. Skipped when the library cannot be built.
cat >term_at_sync.c <<'EOS'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
int fsync(int fd) {
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  raise(SIGTERM);
  return real(fd);
}
EOS
if have_tool cc "the signal case"; then
  cc -shared -fPIC -o term_at_sync.so term_at_sync.c -ldl 2>cc.log ||
    fail "the preload library for the signal case does not build: $(cat cc.log)"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD="$PWD/term_at_sync.so" timeout 60 "$WEFTGEN" kept <small.txt >out.txt 2>err.txt
  rc=$?
  [ $rc -eq $((128 + 15)) ] || fail "SIGTERM while writing: status $rc, expected 143; $(cat err.txt)"
  cmp -s kept.qmz kept.before || fail "SIGTERM while writing: the existing scene was changed"
  [ -z "$(ls -A | grep '^\.')" ] || fail "SIGTERM while writing: left behind: $(ls -A | grep '^\.')"
  ! grep -q "successfully created" out.txt || fail "SIGTERM while writing: reported as created"
fi

# A real file system that fills up: a 16 kB tmpfs, mounted in a private
# mount namespace so that it goes when the test ends. Skipped where mounting
# is not allowed.
mkdir small_disk
cat >fill.sh <<EOS
mount -t tmpfs -o size=16k tmpfs small_disk || exit 77
cd small_disk && timeout 60 "$WEFTGEN" surf <../big.txt >../out.txt 2>../err.txt
echo \$? >../fill.status
ls -A >../fill.left
timeout 60 "$WEFTGEN" kept <../small.txt >/dev/null 2>&1 && cp kept.qmz ../disk_kept.before
timeout 60 "$WEFTGEN" KEPT <../big.txt >/dev/null 2>../kept.err
echo \$? >../kept.status
cp kept.qmz ../disk_kept.after
ls -A >../kept.left
EOS
if unshare -m --propagation private bash fill.sh 2>mount.log; then
  [ "$(cat fill.status)" = 4 ] || fail "full tmpfs: status $(cat fill.status); stderr: $(cat err.txt)"
  grep -q "^weftgen: cannot write surf.qmz: No space left on device; the unfinished file was removed$" err.txt ||
    fail "full tmpfs: stderr: $(cat err.txt)"
  [ ! -s fill.left ] || fail "full tmpfs: left behind: $(cat fill.left)"
  ! grep -q "successfully created" out.txt || fail "full tmpfs: reported as created"
  # An existing scene on the full disk is kept whole.
  [ "$(cat kept.status)" = 4 ] || fail "full tmpfs, existing scene: status $(cat kept.status); $(cat kept.err)"
  [ "$(cat kept.err)" = "weftgen: cannot write KEPT.qmz: No space left on device; the unfinished file was removed" ] ||
    fail "full tmpfs, existing scene: stderr: $(cat kept.err)"
  [ -s disk_kept.before ] && cmp -s disk_kept.before disk_kept.after ||
    fail "full tmpfs: the existing scene was changed"
  [ "$(cat kept.left)" = kept.qmz ] || fail "full tmpfs, existing scene: left: $(cat kept.left)"
else
  echo "note: no tmpfs could be mounted, full-disk case on a real file system skipped: $(cat mount.log)"
fi

# The same answers with room to write: created, and nothing on stderr.
timeout 60 "$WEFTGEN" fine <small.txt >out.txt 2>err.txt || fail "fine: status $?"
[ ! -s err.txt ] && grep -q "File FINE.QMZ successfully created!" out.txt || fail "fine: $(cat err.txt)"

# ---- spinvue ----------------------------------------------------------------

echo "the weftgen cases passed"
require_tools Xvfb
at_exit '[ -n "${writer_pid:-}" ] && kill "$writer_pid" 2>/dev/null'
start_xvfb 800x600

mkdir view && cd view || exit 1
cp "$SOURCE_DIR/scenes/cube.qmz" .

# expect_refusal WHAT LINES ARGS...: spinvue with ARGS in the current
# directory must end by itself within 10 s with status 1, nothing on standard
# output and exactly LINES (why) on standard error.
expect_refusal() {
  local what=$1 want=$2 rc
  shift 2
  timeout 10 "$SPINVUE" "$@" >out.txt 2>err.txt </dev/null
  rc=$?
  [ $rc -ne 124 ] || fail "spinvue $what: still running after 10 s"
  [ $rc -eq 1 ] || fail "spinvue $what: status $rc, expected 1; $(cat err.txt)"
  [ ! -s out.txt ] || fail "spinvue $what: wrote on standard output: $(cat out.txt)"
  [ "$(cat err.txt)" = "$want" ] || fail "spinvue $what: standard error '$(cat err.txt)', want '$want'"
}

mkdir dir.qmz
mkfifo pipe.qmz
ln -s /dev/zero zero.qmz
ln -s gone.qmz VANISHED.QMZ   # the name resolves, the entry behind it is gone
printf '3\r\n0 0 0\r\n1 1 1\r\n' >cut.qmz
printf '2\n0 0 0\n1 1 1\n1\n1 0' >unix.qmz   # LF line ends, the last one missing
expect_refusal "on a directory" "spinvue: dir.qmz: is a directory, not a scene file" dir
expect_refusal "on a FIFO without a writer" "spinvue: pipe.qmz: a pipe that gave nothing (no writer)" pipe
expect_refusal "on /dev/zero" "spinvue: zero.qmz: is a device, not a scene file" zero.qmz
expect_refusal "on a name whose file is gone" "spinvue: VANISHED.QMZ: no such file" vanished
expect_refusal "on a missing file" "spinvue: missing.QMZ: no such file" missing
expect_refusal "on a truncated file" "spinvue: cut.qmz: line 4: the file ends before this line" cut
expect_refusal "on a Linux file whose last line has no line end" \
  "spinvue: unix.qmz: line 5: the file ends inside this line (no line end)" unix

# A file that vanishes between the checks: the name is resolved case-blind
# (Late.qmz for "late"), then the file is removed just before it is opened.
# A small preloaded library removes it inside open() itself, so the window
# between the two is hit every time. Skipped when it cannot be built.
cat >vanish.c <<'EOS'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
static void vanish(const char* path) {
  const char* name = getenv("VANISH_NAME");
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  if (name != NULL && strcmp(base, name) == 0) unlink(path);
}
#define OPEN_WRAPPER(fn)                                                 \
  int fn(const char* path, int flags, ...) {                             \
    static int (*real)(const char*, int, ...);                           \
    mode_t mode = 0;                                                     \
    if (flags & O_CREAT) {                                               \
      va_list ap;                                                        \
      va_start(ap, flags);                                               \
      mode = va_arg(ap, int);                                            \
      va_end(ap);                                                        \
    }                                                                    \
    if (real == NULL) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #fn); \
    vanish(path);                                                        \
    return real(path, flags, mode);                                      \
  }
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)
EOS
if have_tool cc "the vanishing-file case"; then
  cc -shared -fPIC -o vanish.so vanish.c -ldl 2>cc.log ||
    fail "the preload library for the vanishing-file case does not build: $(cat cc.log)"
  cp cube.qmz Late.qmz
  # A sanitizer build wants its runtime first; the preload goes before it
  # only in name, so tell it not to mind. The file is gone when the message
  # is written, so it names the file as asked for.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD="$PWD/vanish.so" VANISH_NAME=Late.qmz \
    expect_refusal "on a file removed between name lookup and open" \
      "spinvue: late.QMZ: no such file" late
  [ ! -e Late.qmz ] || fail "the file was never opened under its resolved name"
fi

# A FIFO whose writer sends a truncated scene and closes: read, refused.
mkfifo fed.qmz
(printf '8\r\n1 2 3\r\n' >fed.qmz) &
writer_pid=$!
expect_refusal "on a FIFO fed a truncated scene" \
  "spinvue: fed.qmz: line 3: the file ends before this line" fed
wait "$writer_pid"
writer_pid=

# Settings files that are no files: passed over without waiting (ORVELKA.CFG
# without a word, a named one with one line), so the run reaches the
# (missing) scene and ends with status 1.
mkfifo ORVELKA.CFG
mkdir conf.cfg
ln -s /dev/zero zero.cfg
expect_refusal "with ORVELKA.CFG a FIFO" "spinvue: missing.QMZ: no such file" missing
expect_refusal "with a directory as settings file" \
  "spinvue: conf: settings file not read, passed over: is a directory"$'\n'"spinvue: missing.QMZ: no such file" \
  missing conf
expect_refusal "with /dev/zero as settings file" \
  "spinvue: zero.cfg: settings file not read, passed over: is a device, not a file"$'\n'"spinvue: missing.QMZ: no such file" \
  missing zero.cfg
rm ORVELKA.CFG
ln -s /dev/zero ORVELKA.CFG
expect_refusal "with ORVELKA.CFG on /dev/zero" "spinvue: missing.QMZ: no such file" missing

echo "PASS"
