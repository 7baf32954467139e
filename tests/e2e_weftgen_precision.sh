#!/usr/bin/env bash
# The precision examples that weftgen(1) and docs/weftgen.md give, run with
# the real weftgen, so that the documents and the program agree:
#   - coordinates have three decimals: f3 = sin(u)/5000 (a wave 0.0002 high)
#     is written as z = 0.000 at every point;
#   - variable values enter the expressions with six decimals: u from 0 to
#     0.000002 in 5 subdivisions and f1 = u*1000000 give 0, 0, 1, 1, 2, 2.
# Both documents must state the two rules with these examples. The man
# page's "what may surprise" claims are run too (an answer that is no
# number, end of input, a dot anywhere in the name, the upper-cased final
# message), and the page must lay out without groff warnings.
#
# Environment (from CTest): WEFTGEN, SOURCE_DIR, WORK_DIR (the current
# directory, empty).
set -u

source "$(dirname "$0")/lib/tools.sh"
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"

man_page="$SOURCE_DIR/docs/man/weftgen.1"
guide="$SOURCE_DIR/docs/weftgen.md"

# ---- Three decimals ---------------------------------------------------------
printf 'u\nv\nsin(u)/5000\n0\n3\n0\n3\n5\n5\n4\n8\n' | "$WEFTGEN" tiny u v >tiny.out ||
  fail "weftgen tiny: $(cat tiny.out)"
zs=$(tr -d '\r' <tiny.qmz | sed -n '2,37p' | awk '{print $3}' | sort -u)
[ "$zs" = 0.000 ] || fail "sin(u)/5000: z values $(tr '\n' ' ' <<<"$zs"), want only 0.000"

# ---- Six decimals -----------------------------------------------------------
printf 'u*1000000\nv\n0\n0\n0.000002\n0\n1\n5\n5\n4\n8\n' | "$WEFTGEN" narrow u v >narrow.out ||
  fail "weftgen narrow: $(cat narrow.out)"
row=$(tr -d '\r' <narrow.qmz | sed -n '2,7p' | awk '{printf "%s%s", sep, $1; sep="  "}')
want=' 0.000  0.000  1.000  1.000  2.000  2.000'
[ " $row" = "$want" ] || fail "u*1000000 over 0..0.000002: f1 is $row, want$want"

# ---- The documents say so ---------------------------------------------------
grep -qF -- "$want" "$guide" || fail "docs/weftgen.md does not show the row$want"
for doc in "$man_page" "$guide"; do
  name=${doc#"$SOURCE_DIR/"}
  grep -q 'three decimals' "$doc" || fail "$name: the three decimals of the coordinates"
  grep -q 'six decimals' "$doc" || fail "$name: the six decimals of the values"
  grep -q 'sin(u)/5000' "$doc" || fail "$name: the flat-surface example"
  grep -q 'u\*1000000' "$doc" || fail "$name: the narrow-range example"
done
grep -q '0, 0, 1, 1, 2, 2' "$man_page" || fail "weftgen(1): the values of the narrow-range example"

# ---- What may surprise (weftgen(1)), each as the man page tells it -------
grep -q '^\.SH WHAT MAY SURPRISE' "$man_page" || fail "weftgen(1) has no section WHAT MAY SURPRISE"
points() { head -n 1 "$1" | tr -d '\r'; }
# "abc" as the first minimum: every later number keeps its value (26 x 26).
printf 'u\nv\n0\nabc\n' | "$WEFTGEN" notnum u v >/dev/null && [ "$(points notnum.qmz)" = 676 ] ||
  fail "an answer that is no number: $(points notnum.qmz) points, want 676"
grep -q 'abc' "$man_page" || fail "weftgen(1): the example of an answer that is no number"
# "7.5" subdivisions: 7 taken, ".5" meets the next question (8 x 26).
printf 'u\nv\n0\n0\n1\n0\n1\n7.5\n' | "$WEFTGEN" frac u v >/dev/null && [ "$(points frac.qmz)" = 208 ] ||
  fail "7.5 subdivisions: $(points frac.qmz) points, want 208"
# End of input at once: the expressions stay 0, the numbers keep theirs.
"$WEFTGEN" eof u v </dev/null >/dev/null && [ "$(points eof.qmz)" = 676 ] &&
  [ "$(tr -d '\r' <eof.qmz | sed -n '2,677p' | sort -u)" = ' 0.000  0.000  0.000' ] ||
  fail "end of input: not 676 points at 0.000"
# A dot anywhere: no extension; the final message in capitals, the file as typed.
mkdir temp.d
printf 'u\n' | "$WEFTGEN" temp.d/Surf1 u v >dot.out && [ -f temp.d/Surf1 ] ||
  fail "a name with a dot in its folder got an extension: $(ls temp.d)"
grep -q 'File TEMP.D/SURF1 successfully created!' dot.out || fail "final message: $(tail -n 1 dot.out)"
grep -q 'temp.d/surf1' "$man_page" || fail "weftgen(1): the example of a dot in a folder name"
grep -q 'SURF1.QMZ successfully created' "$man_page" || fail "weftgen(1): the upper-cased final message"

if have_tool groff "the man page layout check"; then
  warnings=$(groff -man -Tutf8 -ww -z "$man_page" 2>&1)
  [ -z "$warnings" ] || fail "weftgen(1) layout: $warnings"
fi
echo "PASS"
