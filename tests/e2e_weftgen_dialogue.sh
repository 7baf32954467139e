#!/usr/bin/env bash
# weftgen as a script runs it: answers from a file, output into a pipe.
#
# Checks the usage text and the help options, the whole transcript of the
# typical road (exact bytes: no escape sequence and no "Thinking..." when the
# output is not a terminal), the scene file's CR LF lines and counts, refused
# expressions (no file left behind), end of input, answers that are not
# numbers or out of range, a dot in a folder name, and every kind of write
# failure: a missing folder, a folder that cannot be written, a full device,
# and a file-size limit hit half-way (the unfinished file is removed).
# Exit statuses: 0 written, 1 usage, 2 expression refused, 3 file not
# created, 4 write failed.
#
# Environment (from CTest): WEFTGEN, WORK_DIR (the current directory, empty).
set -u

[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || { echo "FAIL: weftgen not built"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() {  # expected actual what
  [ "$1" = "$2" ] || fail "$3: exit status $2, expected $1"
}
# Number of lines of a file and number of them that end with CR LF.
lines_of() { wc -l <"$1" | tr -d ' '; }
crlf_lines_of() { grep -c $'\r$' "$1"; }

usage=$'\nWEFTGEN - Creates a QMZ file with points of a given parametrized surface'
usage+=$'\nPart of the weft tools: show the file with SPINVUE'
usage+=$'\n\nUsage: WEFTGEN file_name [var1] [var2]\n'
usage+=$'\n       where var1 and var2 are the names of the variables'
usage+=$'\n\n Examples: C:\\> WEFGEN test.qmz x y'
usage+=$'\n           C:\\> WEFGEN c:\\temp\\orvelka\\surf1 u v\n'
printf '%s' "$usage" >usage.expected

# --- Usage text --------------------------------------------------------
"$WEFTGEN" >out.txt </dev/null; expect_status 1 $? "no argument"
cmp -s out.txt usage.expected || fail "usage text differs: $(diff <(cat -A usage.expected) <(cat -A out.txt))"
"$WEFTGEN" -h u v >out.txt </dev/null; expect_status 0 $? "-h"
cmp -s out.txt usage.expected || fail "-h does not give the usage text"
# --help: the usage text, then the options.
"$WEFTGEN" --help u v >out.txt </dev/null; expect_status 0 $? "--help"
cmp -s usage.expected <(head -c "$(wc -c <usage.expected)" out.txt) ||
  fail "--help does not begin with the usage text"
"$WEFTGEN" "$(printf 'n%.0s' $(seq 196))" >out.txt </dev/null; expect_status 1 $? "196-character name"
cmp -s out.txt usage.expected || fail "a 196-character name does not give the usage text"
"$WEFTGEN" f "$(printf 'v%.0s' $(seq 50))" >out.txt </dev/null; expect_status 1 $? "50-character variable"
ls ./*.qmz >/dev/null 2>&1 && fail "a refused command line left a file"

# --- The typical road, transcript to the byte ---------------------------
printf 'u\nv\nsin(u)*cos(v)\n-3\n3\n-3\n3\n25\n25\n4\n8\n' >answers.txt
"$WEFTGEN" surf1 u v <answers.txt >out.txt 2>err.txt; expect_status 0 $? "typical road"
{
  printf '\n\xe2\x95\x94'; for _ in $(seq 44); do printf '\xe2\x95\x90'; done; printf '\xe2\x95\x97'
  printf '\n\xe2\x95\x91 DRAWING A SURFACE GIVEN IN PARAMETRIC FORM \xe2\x95\x91'
  printf '\n\xe2\x95\x91  F(u, v) = (f1(u, v), f2(u, v), f3(u, v))  \xe2\x95\x91'
  printf '\n\xe2\x95\x9a'; for _ in $(seq 44); do printf '\xe2\x95\x90'; done; printf '\xe2\x95\x9d\r\n'
  printf '\n\xe2\x96\xa0 Valid operations:  +  -  *  /  ^\r\n'
  printf '\n\xe2\x96\xa0 Valid functions: SIN,  COS,  TG,  ARCSIN,  ARCCOS,  ARCTG,  LN,'
  printf '\n                   EXP,  SINH,  COSH,  TGH,   INT,  ROUND,  SQRT,'
  printf '\n                   SQR,  ABS,  SIGN\r\n'
  printf '\nf1(u, v) = f2(u, v) = f3(u, v) = '
  printf '\nMinimum u = Maximum u = Minimum v = Maximum v = '
  printf '\nHow many subdivisions of the 1st. interval [-3.00,  3.00] ? '
  printf 'How many subdivisions of the 2nd. interval [-3.00,  3.00] ? '
  printf '\nSelect two numbers from the following list of colors:\n\n      '
  printf '  1  2  3  4  5  6  7  8  9  10  11  12  13  14  15'
  printf '\n\nColor 1 = Color 2 = '
  printf '\n\xe2\x96\xa0 File SURF1.QMZ successfully created!\n'
} >transcript.expected
cmp -s out.txt transcript.expected ||
  fail "typical road transcript differs: $(diff <(cat -A transcript.expected) <(cat -A out.txt))"
[ -s err.txt ] && fail "typical road wrote to standard error: $(cat err.txt)"
[ -f surf1.qmz ] || fail "surf1.qmz not written"
if [ -f surf1.qmz ]; then
  [ "$(lines_of surf1.qmz)" = 2030 ] || fail "surf1.qmz has $(lines_of surf1.qmz) lines, expected 2030"
  [ "$(crlf_lines_of surf1.qmz)" = 2030 ] || fail "not every line of surf1.qmz ends with CR LF"
  [ "$(tail -c 2 surf1.qmz | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "last line lacks CR LF"
  [ "$(sed -n '1p;678p;679p;2030p' surf1.qmz | tr -d '\r' | tr '\n' '|')" = "676|1352|1 0|676 8|" ] ||
    fail "surf1.qmz counts or path ends wrong"
  [ "$(sed -n 2p surf1.qmz)" = $'-3.000 -3.000  0.140\r' ] || fail "first point wrong"
fi

# --- Refused expressions: ERROR, status 2, no file ----------------------
for bad in 'sin(u' 'u+*v' "$(printf '1%.0s' $(seq 300))"; do
  printf 'u\n%s\nv\n-3\n3\n' "$bad" | "$WEFTGEN" refused u v >out.txt 2>&1
  expect_status 2 $? "refused expression ${bad:0:10}"
  tail -c 80 out.txt | grep -q $'f2(u, v) = \n\nERROR: .*[^ ]' || fail "no ERROR line for ${bad:0:10}"
  grep -q 'Minimum' out.txt && fail "questions asked after a refused expression"
  [ -e refused.qmz ] && fail "a refused expression left refused.qmz"
done
printf 'u\n%s\n' "$(printf '1%.0s' $(seq 300))" | "$WEFTGEN" refused u v | grep -q 'ERROR: Expression too long' ||
  fail "an over-long expression is not refused as too long"

# --- End of input, answers that are not numbers -------------------------
"$WEFTGEN" empty </dev/null >out.txt; expect_status 0 $? "end of input"
[ "$(sed -n '1p;2p;677p;678p' empty.qmz | tr -d '\r' | tr '\n' '|')" = "676| 0.000  0.000  0.000| 0.000  0.000  0.000|1352|" ] ||
  fail "end of input: not 676 points all 0.000"
printf 'x\ny\n0\n-1\n1\n-1\n1\n7\nabc\n2\n3\n' | "$WEFTGEN" notnum >/dev/null; expect_status 0 $? "abc answer"
# 7 subdivisions stand; abc keeps 25 and blocks the colours (4 and 8 stay).
[ "$(head -1 notnum.qmz | tr -d '\r')" = 208 ] || fail "abc answer: $(head -1 notnum.qmz) points, expected 8 x 26"
[ "$(tail -1 notnum.qmz | tr -d '\r')" = "208 8" ] || fail "abc answer: colours changed"
printf 'x\ny\n0\n-1\n1\n-1\n1\n4\n501\n0\n16\n' | "$WEFTGEN" range >/dev/null
[ "$(head -1 range.qmz | tr -d '\r')" = 961 ] || fail "4 and 501 subdivisions did not become 30"
grep -q $'^2 4\r$' range.qmz && grep -q $'^32 1\r$' range.qmz || fail "colours 0 and 16 did not become 4 and 1"
printf 'x\ny\n0\n-1\n1\n-1\n1\n500\n500\n' | "$WEFTGEN" grid >/dev/null
[ "$(head -1 grid.qmz | tr -d '\r')" = 32565 ] || fail "500 x 500 not limited to 501 x 65 points"

# --- A dot in a folder name: no extension ----------------------------------
mkdir -p temp.d
"$WEFTGEN" temp.d/surf1 </dev/null >out.txt; expect_status 0 $? "dot in folder"
[ -f temp.d/surf1 ] && [ ! -e temp.d/surf1.qmz ] || fail "temp.d/surf1 not written as named"
grep -q 'File TEMP.D/SURF1 successfully created!' out.txt || fail "final message for temp.d/surf1"

# --- Write failures -------------------------------------------------------
# A folder that does not exist.
"$WEFTGEN" missing/surf1 </dev/null >out.txt 2>err.txt; expect_status 3 $? "missing folder"
[ "$(wc -l <err.txt)" = 1 ] && grep -q '^weftgen: cannot create missing/surf1.qmz: ' err.txt ||
  fail "missing folder: standard error says: $(cat err.txt)"
grep -q 'Thinking\|successfully' out.txt && fail "missing folder: reported as written"

# A folder that cannot be written (root may write anyway: check the effect).
mkdir -p locked && chmod 555 locked
if touch locked/probe 2>/dev/null; then
  rm -f locked/probe
  "$WEFTGEN" locked/surf1 </dev/null >/dev/null 2>&1; expect_status 0 $? "locked folder, writable for us"
else
  "$WEFTGEN" locked/surf1 </dev/null >out.txt 2>err.txt; expect_status 3 $? "locked folder"
  grep -q 'Permission denied' err.txt || fail "locked folder: $(cat err.txt)"
  [ -e locked/surf1.qmz ] && fail "locked folder: a file appeared"
fi
chmod 755 locked

# A full device, through a name that points to it.
if [ -w /dev/full ]; then
  ln -s /dev/full full.qmz
  "$WEFTGEN" full </dev/null >out.txt 2>err.txt; expect_status 4 $? "full device"
  grep -q successfully out.txt && fail "full device reported as written"
  [ "$(wc -l <err.txt)" = 1 ] && grep -q '^weftgen: cannot write full.qmz: No space left on device' err.txt ||
    fail "full device: standard error says: $(cat err.txt)"
  [ -L full.qmz ] && [ -c /dev/full ] || fail "full device: the link or the device was removed"
fi

# A file-size limit (in KiB) reached half-way through a large grid: the
# unfinished file is removed.
printf 'x\ny\nx*y\n-1\n1\n-1\n1\n180\n180\n' >big.txt
(ulimit -f 64 && "$WEFTGEN" big <big.txt >out.txt 2>err.txt); expect_status 4 $? "file-size limit"
grep -q successfully out.txt && fail "file-size limit reported as written"
[ -e big.qmz ] && fail "file-size limit: the unfinished big.qmz was left behind"
[ "$(wc -l <err.txt)" = 1 ] && grep -q '^weftgen: cannot write big.qmz: File too large; the unfinished file was removed$' err.txt ||
  fail "file-size limit: standard error says: $(cat err.txt)"
# The same grid without the limit: 181 x 181 points.
"$WEFTGEN" big <big.txt >/dev/null 2>&1; expect_status 0 $? "largest grid"
[ "$(head -1 big.qmz | tr -d '\r')" = 32761 ] && [ "$(sed -n 32763p big.qmz | tr -d '\r')" = 65522 ] ||
  fail "largest grid counts wrong"

[ "$failures" = 0 ] || exit 1
echo "PASS"
