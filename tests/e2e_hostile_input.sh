#!/usr/bin/env bash
# Both programs tried from outside as a demanding user or an attacker would,
# the real binaries on real files and devices:
#   1. an endless stream of NUL bytes as a scene (/dev/zero on standard
#      input) ends at once: line 1 too long, status 1; as a settings file
#      (a FIFO) it ends the reading, and the scene is drawn;
#   2. weftgen writing the scene to "-" with standard output closed (>&-)
#      refuses: one line, status 4, where it used to report success;
#   3. --help, --version (both programs), spinvue's usage text and
#      weftgen's batch lines into /dev/full: one line, status 4;
#   4. counts, point numbers and colours that do not fit are refused with
#      their line number, not wrapped to 16 bits; the sample scenes and
#      weftgen's own output still load;
#   5. batch lists: a byte-order mark is skipped, a line with a NUL byte is
#      refused and nothing is written for it, "-" is standard input,
#      /dev/null is an empty list, /dev/zero ends, a line without a file name
#      is told once with its place;
#   6. an existing device or FIFO named without a dot is written as it is,
#      not as NAME.qmz;
#   7. a 40 KB expression is not echoed whole in its refusal.
#
# Environment (from CTest): WEFTGEN, SPINVUE, SOURCE_DIR, WORK_DIR (the
# current directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"

failures=0
check() {  # MESSAGE: counts a failure and goes on
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect NAME STATUS LINE: the last command (its stderr in err.txt, its
# status in $rc) ended with STATUS and said exactly LINE, one line.
expect() {
  local name=$1 want=$2 line=$3
  [ "$rc" = "$want" ] || check "$name: status $rc, expected $want; said: $(cat err.txt)"
  [ "$(cat err.txt)" = "$line" ] || check "$name: said '$(cat err.txt)', expected '$line'"
}

# ---- 1. NUL bytes without end ------------------------------------------
timeout 20 "$SPINVUE" --png zero.png - </dev/zero >out.txt 2>err.txt
rc=$?
expect "NUL stream" 1 "spinvue: -: line 1: longer than 999 characters"
[ ! -e zero.png ] || check "NUL stream: a picture was written"
# The same stream as a settings file (a FIFO fed from /dev/zero): one line
# that never ends stops the reading; the scene is drawn with the settings so far.
mkfifo zero.cfg
timeout 30 cat /dev/zero >zero.cfg 2>/dev/null &
feeder=$!
timeout 20 "$SPINVUE" --png zero.png "$SOURCE_DIR/scenes/cube.qmz" zero.cfg >out.txt 2>err.txt
rc=$?
kill "$feeder" 2>/dev/null
wait "$feeder" 2>/dev/null
expect "NUL stream as settings" 0 ""
[ -s zero.png ] || check "NUL stream as settings: no picture"

# ---- 2. The scene to a standard output that is closed ------------------
(timeout 20 "$WEFTGEN" -q -1 u -n 5 - u v >&- 2>err.txt)
rc=$?
expect "closed stdout" 4 \
  "weftgen: cannot write standard output: Bad file descriptor; it was closed when weftgen started"
# Messages may well go nowhere: a closed standard error is no refusal.
timeout 20 "$WEFTGEN" -1 u -n 5 - u v >out.txt 2>&-
rc=$?
[ "$rc" = 0 ] && [ "$(head -n1 out.txt | tr -d '\r')" = 36 ] || check "closed stderr: status $rc"

# ---- 3. Standard output that cannot be written -------------------------
if [ -w /dev/full ]; then
  printf -- '-1 u -n 5 listed\n' >list.txt
  while IFS='|' read -r program args; do
    # shellcheck disable=SC2086  # the words of $args, split on purpose
    timeout 20 "$program" $args >/dev/full 2>err.txt
    rc=$?
    expect "$(basename "$program") $args into /dev/full" 4 \
      "$(basename "$program"): cannot write standard output: No space left on device"
  done <<EOF
$WEFTGEN|--help
$WEFTGEN|--version
$WEFTGEN|-h
$WEFTGEN|--batch list.txt
$SPINVUE|--help
$SPINVUE|--version
$SPINVUE|?
EOF
  [ -s listed.qmz ] || check "--batch into /dev/full: the surface itself was not written"
  # A failure told already keeps its status and its one line.
  timeout 20 "$WEFTGEN" -1 u nodir/s >/dev/full 2>err.txt
  rc=$?
  [ "$rc" = 3 ] && [ "$(wc -l <err.txt)" = 1 ] || check "failed create into /dev/full: $rc $(cat err.txt)"
else
  echo "skip: /dev/full cannot be written here"
fi

# ---- 4. Numbers that do not fit 16 bits --------------------------------
two='2\r\n0 0 0\r\n1 1 1\r\n'  # for printf %b
while IFS='|' read -r name bytes says; do
  printf '%b' "$bytes" >"$name.qmz"
  timeout 20 "$SPINVUE" --png "$name.png" "$name.qmz" >out.txt 2>err.txt
  rc=$?
  expect "$name" 1 "spinvue: $name.qmz: $says"
  [ ! -e "$name.png" ] || check "$name: a picture was written"
done <<EOF
wrap|${two}1\r\n65538 4\r\n|line 5: path step names point 65538 of 2
minus|${two}1\r\n-1 4\r\n|line 5: path step names point -1 of 2
colour|${two}1\r\n2 65540\r\n|line 5: the colour 65540 does not fit -32768 to 32767
points|70000\r\n0 0 0\r\n|line 1: the count 70000 does not fit 0 to 65535
steps|${two}-1\r\n|line 4: the count -1 does not fit 0 to 65535
EOF
# What fits still loads: the largest colour, 65535 steps, every sample
# scene, and what weftgen writes.
printf '%b' "${two}1\r\n2 32767\r\n" >edge.qmz
{ printf '%b' "${two}65535\r\n"; yes $'2 7\r' | head -n 65535; } >many.qmz
timeout 120 "$WEFTGEN" -q -1 u -2 v -3 'u*v' -n 180 grid.qmz u v || check "weftgen grid: status $?"
for scene in edge.qmz many.qmz grid.qmz "$SOURCE_DIR"/scenes/*.qmz; do
  timeout 60 "$SPINVUE" --png loaded.png "$scene" >out.txt 2>err.txt
  rc=$?
  [ "$rc" = 0 ] && [ -s loaded.png ] || check "$scene: status $rc, said $(cat err.txt)"
  rm -f loaded.png
done

# ---- 5. Batch lists ----------------------------------------------------
printf '\xEF\xBB\xBF-1 u -n 5 bom\n' >bom.txt
timeout 20 "$WEFTGEN" --batch bom.txt >out.txt 2>err.txt
rc=$?
expect "byte-order mark" 0 ""
[ -s bom.qmz ] || check "byte-order mark: bom.qmz not written"

printf -- '-1 u -n 5 cut\0short\n-1 u -n 5 after\n' >nul.txt
timeout 20 "$WEFTGEN" --batch nul.txt >out.txt 2>err.txt
rc=$?
expect "NUL byte" 1 "weftgen: nul.txt:1: the line holds a NUL byte; it is passed over"
[ ! -e cut.qmz ] && [ ! -e cut ] || check "NUL byte: the cut line was written"
[ -s after.qmz ] || check "NUL byte: the next line was not written"

printf -- '-1 u -n 5 piped\n' | timeout 20 "$WEFTGEN" --batch - >out.txt 2>err.txt
rc=$?
expect "--batch -" 0 ""
[ "$(cat out.txt)" = "-:1: piped.qmz written" ] || check "--batch -: said '$(cat out.txt)'"
[ -s piped.qmz ] || check "--batch -: piped.qmz not written"

timeout 20 "$WEFTGEN" --batch /dev/null >out.txt 2>err.txt
rc=$?
expect "--batch /dev/null" 0 ""
timeout 20 "$WEFTGEN" --batch /dev/zero >out.txt 2>err.txt
rc=$?
expect "--batch /dev/zero" 1 "weftgen: /dev/zero:1: longer than 8192 bytes; the list is not read further"

printf -- '-1 u\n' >nof.txt
timeout 20 "$WEFTGEN" --batch nof.txt >out.txt 2>err.txt
rc=$?
expect "no file name" 1 "weftgen: nof.txt:1: a file name is expected (- for standard output)"
timeout 20 "$WEFTGEN" -1 u >out.txt 2>err.txt
rc=$?
expect "no file name, command line" 1 "weftgen: a file name is expected (- for standard output)"

# ---- 6. Devices and FIFOs keep their names ----------------------------
if [ -w /dev/full ]; then
  timeout 20 "$WEFTGEN" -q -1 u -n 5 /dev/full u v >out.txt 2>err.txt
  rc=$?
  expect "/dev/full" 4 "weftgen: cannot write /dev/full: No space left on device"
  [ ! -e /dev/full.qmz ] || { check "a regular file /dev/full.qmz was written"; rm -f /dev/full.qmz; }
fi
mkfifo pipe
timeout 30 cat pipe >from_pipe.qmz &
reader=$!
timeout 20 "$WEFTGEN" -q -1 u -n 5 pipe u v >out.txt 2>err.txt
rc=$?
wait "$reader"
expect "FIFO" 0 ""
[ ! -e pipe.qmz ] || check "FIFO: pipe.qmz was written instead"
[ "$(head -n1 from_pipe.qmz | tr -d '\r')" = 36 ] || check "FIFO: the reader got no scene"

# ---- 7. A 40 KB expression --------------------------------------------
timeout 20 "$WEFTGEN" -1 "$(head -c 40000 /dev/zero | tr '\0' u)" s >out.txt 2>err.txt
rc=$?
[ "$rc" = 2 ] || check "40 KB expression: status $rc"
[ "$(wc -l <err.txt)" = 3 ] && [ "$(wc -L <err.txt)" -le 78 ] ||
  check "40 KB expression: $(wc -c <err.txt) bytes said, widest line $(wc -L <err.txt)"
head -n1 err.txt | grep -qx 'weftgen: --f1: Expression too long' || check "40 KB: $(head -n1 err.txt)"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "PASS"
