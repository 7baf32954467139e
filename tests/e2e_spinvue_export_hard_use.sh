#!/usr/bin/env bash
# spinvue's exports used hard, with the real binary:
#   1. a file-size limit reached half-way: one line, status 4, no file left
#      (not a silent death by SIGXFSZ);
#   2. "-" as the file of --png, --gif, --svg and --html is standard output:
#      the same bytes as a file into a pipe, refused with one line when
#      standard output is a terminal or was closed, and when two exports
#      name it; no file named "-" is ever made;
#   3. a long GIF export shows a progress line (frame, of how many, time
#      left) when standard error is a terminal (tmux), erased when it ends;
#      none with -q.
#
# Environment (from CTest): SPINVUE, SOURCE_DIR, WORK_DIR (the current
# directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools tmux setsid identify
source "$(dirname "$0")/lib/spinvue_tmux.sh"
ulimit -c 0

cp "$SOURCE_DIR/scenes/cube.qmz" . || fail "no sample scene scenes/cube.qmz"

# Every hidden file here, one a line ("" when none).
hidden() { ls -A | grep '^\.' || true; }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY setsid "$SPINVUE" "$@" </dev/null; }

# ---- 1. A file-size limit --------------------------------------------------
# 8 KiB: a GIF of 200 frames of the cube is far larger. An old file of that
# name stays as it was.
printf 'old picture\n' >limited.gif
(ulimit -f 8 && headless --gif limited.gif --frames 200 cube >out.txt 2>err.txt)
rc=$?
[ $rc -eq 4 ] || fail "file-size limit: status $rc, want 4; stderr: $(cat err.txt)"
[ "$(cat err.txt)" = "spinvue: limited.gif: cannot be written: File too large" ] ||
  fail "file-size limit: stderr: $(cat err.txt)"
[ "$(cat limited.gif)" = "old picture" ] || fail "file-size limit: the old file was changed"
[ -z "$(hidden)" ] || fail "file-size limit: left behind: $(hidden)"
(ulimit -f 8 && headless --png - --size 4000x3000 cube 2>err.txt >big.png)
rc=$?
[ $rc -eq 4 ] || fail "file-size limit on standard output: status $rc; stderr: $(cat err.txt)"
[ "$(cat err.txt)" = "spinvue: standard output: cannot be written: File too large" ] ||
  fail "file-size limit on standard output: stderr: $(cat err.txt)"
echo "ok: a file-size limit gives one line and status 4"

# ---- 2. "-" is standard output ---------------------------------------------
for kind in png gif svg html; do
  extra=()
  [ $kind = gif ] && extra=(--frames 3)
  headless --$kind file.$kind "${extra[@]}" --seed 9 cube 2>err.txt ||
    fail "--$kind file.$kind: status $?: $(cat err.txt)"
  headless --$kind - "${extra[@]}" --seed 9 cube 2>err.txt | cat >piped.$kind
  [ "${PIPESTATUS[0]}" = 0 ] || fail "--$kind - into a pipe: $(cat err.txt)"
  [ ! -s err.txt ] || fail "--$kind -: wrote a message: $(cat err.txt)"
  cmp -s file.$kind piped.$kind || fail "--$kind - gave other bytes than --$kind FILE"
  [ ! -e ./- ] || fail "--$kind - made a file named '-'"
done
# Into a regular file by redirection, the picture is whole.
headless --png - --seed 9 cube >redirected.png 2>err.txt || fail "--png - >FILE: $(cat err.txt)"
cmp -s file.png redirected.png || fail "--png - >FILE gave other bytes"
[ "$(identify -format '%w %h' redirected.png)" = "640 480" ] || fail "--png - is no 640x480 PNG"
echo "ok: --png, --gif, --svg and --html '-' write standard output"

# expect_refusal NAME STATUS LINE ARGS...: spinvue ARGS (standard output a
# file) ends with STATUS and exactly LINE on standard error, writing nothing.
expect_refusal() {
  local name=$1 want=$2 line=$3
  shift 3
  headless "$@" >"$name.out" 2>"$name.err"
  local rc=$?
  [ $rc -eq "$want" ] || fail "$name: status $rc, want $want; stderr: $(cat "$name.err")"
  [ "$(cat "$name.err")" = "$line" ] ||
    fail "$name: stderr"$'\n'"  got:  $(cat "$name.err")"$'\n'"  want: $line"
  [ ! -s "$name.out" ] || fail "$name: wrote standard output"
  echo "ok: $name"
}
expect_refusal two-to-stdout 3 \
  "spinvue: only one of --png, --gif, --svg and --html can write to standard output ('-')" \
  --png - --svg - cube
rm -f first.png
headless --png first.png --gif - --frames 2 cube >&- 2>closed.err
rc=$?
[ $rc -eq 4 ] || fail "standard output closed: status $rc; stderr: $(cat closed.err)"
[ "$(cat closed.err)" = \
  "spinvue: standard output: cannot be written: Bad file descriptor; it was closed when spinvue started" ] ||
  fail "standard output closed: stderr: $(cat closed.err)"
[ ! -e first.png ] || fail "standard output closed: the other export was written all the same"
echo "ok: standard output closed at the start is refused before anything is written"

# A terminal: tmux's pane. Nothing goes to it; the run ends with status 4.
keep_tmux_server
tm new-session -d -s view -x 100 -y 30 \
  "'$SPINVUE' --png - cube 2>tty.err; echo \$? >status; exec sleep 600" ||
  fail "tmux did not start"
wait_for status || fail "--png - on a terminal did not end"
[ "$(cat status)" = 4 ] || fail "--png - on a terminal: status $(cat status)"
[ "$(cat tty.err)" = \
  "spinvue: standard output: cannot be written: it is a terminal; redirect it to a file or a pipe" ] ||
  fail "--png - on a terminal: stderr: $(cat tty.err)"
! pane | grep -q PNG || fail "--png - on a terminal wrote the picture there"
[ ! -e ./- ] || fail "--png - on a terminal made a file named '-'"
tm kill-session -t view
rm -f status
echo "ok: --png - is refused on a terminal"

# ---- 3. The progress line ----------------------------------------------------
# 100000 small frames take a few seconds. The pane is the terminal of
# standard error; standard output goes to a file.
# progress_run NAME ARGS...: runs spinvue ARGS in a new pane, samples the
# pane until it ends; the samples in NAME.samples, the last pane in
# NAME.final, the status in NAME.status.
progress_run() {
  local name=$1 _
  shift
  rm -f "$name.status"
  tm new-session -d -s view -x 100 -y 30 \
    "'$SPINVUE' $* >$name.out; echo \$? >$name.status; exec sleep 600" ||
    fail "tmux did not start"
  : >"$name.samples"
  for _ in $(seq 1200); do
    [ -s "$name.status" ] && break
    pane >>"$name.samples"
    sleep 0.1
  done
  [ -s "$name.status" ] || fail "$name: the export did not end within 2 minutes"
  pane >"$name.final"
  tm kill-session -t view
}
progress_run shown --gif long.gif --frames 100000 --size 64x48 cube
[ "$(cat shown.status)" = 0 ] || fail "long export: status $(cat shown.status)"
grep -Eq '^spinvue: long\.gif: frame [0-9]+ of 100000, ([0-9]+ min )?[0-9]+ s left *$' shown.samples ||
  fail "long export: no progress line seen; samples: $(sort -u shown.samples | head -5)"
! grep -q 'frame' shown.final || fail "long export: the progress line stayed: $(cat shown.final)"
[ "$(tail -c 1 long.gif | od -An -c | tr -d ' ')" = ";" ] || fail "long export: long.gif is unfinished"
echo "ok: a long export shows its progress on a terminal and erases it"

progress_run quiet -q --gif quiet.gif --frames 100000 --size 64x48 cube
[ "$(cat quiet.status)" = 0 ] || fail "long export with -q: status $(cat quiet.status)"
! grep -q 'frame' quiet.samples || fail "-q: a progress line was shown"
echo "ok: -q shows no progress line"

# A short export on a terminal, and a long one with standard error in a
# file, show nothing.
progress_run short --gif short.gif --frames 5 cube
! grep -q 'frame' short.samples || fail "a short export showed a progress line"
headless --gif long2.gif --frames 100000 --size 64x48 cube 2>long2.err ||
  fail "long export, standard error a file: status $?"
[ ! -s long2.err ] || fail "long export, standard error a file: $(head -c 200 long2.err)"
echo "ok: no progress line for a short export or off a terminal"

# ---- 4. A mistyped option beside an export ---------------------------------
# With any of spinvue's own options on the line, a word that looks like an
# option and is none is refused: one line, status 3, nothing written, no
# usage text. After "--" a name is a name, even one beginning with '-'.
expect_refusal mistyped-seed 3 "spinvue: unknown option --sed; spinvue --help lists the options" \
  --png typo.png --sed 5 cube
[ ! -e typo.png ] || fail "mistyped-seed: typo.png was written"
expect_refusal bogus 3 "spinvue: unknown option --bogus; spinvue --help lists the options" --png typo.png --bogus cube
expect_refusal bogus-steer 3 "spinvue: unknown option --bogus; spinvue --help lists the options" --steer --bogus cube
expect_refusal single-dash 3 "spinvue: unknown option -x; spinvue --help lists the options" cube -x --seed 4 --svg typo.svg
expect_refusal bogus-quiet 3 "spinvue: unknown option --bogus; spinvue --help lists the options" -q --bogus=1 cube
[ ! -e typo.png ] && [ ! -e typo.svg ] || fail "a refused command line wrote a picture"
expect_refusal after-dashes 1 "spinvue: --weird.qmz: no such file" --png typo.png -- --weird.qmz
cp cube.qmz ./--weird.qmz
headless --png weird.png -- --weird.qmz >weird.out 2>weird.err || fail "-- --weird.qmz: status $?: $(cat weird.err)"
# Frame 0 is the scene unturned, whatever the seed.
cmp -s weird.png file.png || fail "-- --weird.qmz: not the cube's first frame"
[ ! -s weird.out ] || fail "-- --weird.qmz: the usage text was shown"
echo "ok: an unknown option beside spinvue's own is refused; after -- a name is a name"
# Without any of them, the classic rule stands: a '-' word is the usage text.
for args in "--bogus" "--bogus cube" "-- --weird.qmz" "-x 5"; do
  # shellcheck disable=SC2086
  headless $args >classic.out 2>classic.err
  rc=$?
  [ $rc -eq 0 ] || fail "classic '$args': status $rc; stderr: $(cat classic.err)"
  grep -q 'Usage: SPINVUE Data_File' classic.out || fail "classic '$args': no usage text"
done
echo "ok: without spinvue's own options an unknown word still shows the usage text"
