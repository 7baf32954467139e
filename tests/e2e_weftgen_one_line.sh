#!/usr/bin/env bash
# weftgen in one line, the real binary:
#   1. the same bytes: for a table of surfaces, the file that the dialogue
#      writes from answers in a pipe and the one the options write are
#      byte-identical (aliases, decimal commas, pi, negative ranges, the
#      first values, the smallest and the largest grid, long variable names,
#      a name with a dot); the one-line console output too;
#   2. "-" writes the scene to standard output, messages to standard error,
#      with the options and with the dialogue;
#   3. strict refusals: one line on standard error naming the option (and
#      the text with a caret), a non-zero status, nothing on standard output,
#      and an older file byte-identical;
#   4. -h (the usage text alone), --help (usage text, then the options) and
#      --version, all on standard output with status 0; "dir/" refused before
#      any question;
#   5. --batch: one surface a line, refused lines told with their number,
#      the others written;
#   6. "weftgen ... - | spinvue -": the piped scene draws the same picture
#      as the file.
#
# Environment (from CTest): WEFTGEN, SPINVUE, QMZTOOL, WORK_DIR (the current
# directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"

failures=0
check() {  # MESSAGE: counts a failure and goes on
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- 1. The same bytes -------------------------------------------------
# Each case: dialogue arguments | answers (\n between) | options (eval'd).
cases=(
  'surf1 u v|u\nv\nsin(u)*cos(v)\n-3\n3\n-3\n3\n25\n25\n4\n8|-1 u -2 v -3 "sin(u)*cos(v)"'
  'first|0\n0\nx*y|-3 "x*y"'
  'alias t s|sen(t) * 2,5\nTg(s)+pi\narcsen(t/4)+senh(s) - quad(t)|--f1="sen(t) * 2,5" --f2="Tg(s)+pi" -3 "arcsen(t/4)+senh(s) - quad(t)"'
  'comma u v|u*0,5\nv\n1,25^2\n-1\n1\n-1\n1\n10\n10\n2\n3|-1 u*0,5 -2 v -3 1,25^2 -u -1:1 -v -1:1 -n 10 -c 2,3'
  'neg a b|a\nb\na*b\n-6.5\n-0.25\n-1e-3\n-1e-4\n40\n7\n15\n1|-1 a -2 b -3 a*b -u-6.5:-0.25 --range2=-1e-3:-1e-4 -n40x7 -c15,1'
  'small|x\ny\nx+y\n0\n1\n0\n1\n5\n5\n1\n15|-1 x -2 y -3 x+y -u 0:1 -v 0:1 -n 5 -c 1,15'
  'torus u v|(2+cos(v))*cos(u)\n(2+cos(v))*sin(u)\nsin(v)\n0\n6.2831853\n0\n6.2831853\n180\n180\n4\n8|-1 "(2+cos(v))*cos(u)" -2 "(2+cos(v))*sin(u)" -3 "sin(v)" -u 0:6.2831853 -v 0:6.2831853 -n 180'
  'wide theta phi|cos(theta)*sin(phi)\nsin(theta)*sin(phi)\ncos(phi)\n0\n6.28\n0\n3.14\n500\n64\n9|-1 "cos(theta)*sin(phi)" -2 "sin(theta)*sin(phi)" -3 "cos(phi)" -u 0:6.28 -v 0:3.14 -n 500x64 -c 9'
  'has.dot.s p q|abs(p)-int(q)\nsign(p)*sqr(q)\nexp(p/3)!|-1 "abs(p)-int(q)" -2 "sign(p)*sqr(q)" -3 "exp(p/3)!"'
)
n=0
for entry in "${cases[@]}"; do
  n=$((n + 1))
  IFS='|' read -r args answers options <<<"$entry"
  read -r -a words <<<"$args"
  mkdir "d$n" "o$n"
  (cd "d$n" && printf "$answers\n" | "$WEFTGEN" "${words[@]}" >out.txt 2>err.txt) ||
    check "case $n: the dialogue failed: $(cat "d$n/err.txt")"
  (cd "o$n" && eval "\"\$WEFTGEN\" $options \"\${words[@]}\"" >out.txt 2>err.txt) ||
    check "case $n: the options failed: $(cat "o$n/err.txt")"
  dialogue_file=$(cd "d$n" && ls | grep -v -e '^out.txt$' -e '^err.txt$')
  option_file=$(cd "o$n" && ls | grep -v -e '^out.txt$' -e '^err.txt$')
  [ -n "$dialogue_file" ] && [ "$dialogue_file" = "$option_file" ] ||
    check "case $n: the dialogue wrote '$dialogue_file', the options '$option_file'"
  cmp -s "d$n/$dialogue_file" "o$n/$option_file" || check "case $n ($args): the files differ"
  [ ! -s "o$n/err.txt" ] || check "case $n: the options wrote to standard error: $(cat "o$n/err.txt")"
  "$QMZTOOL" check "o$n/$option_file" >/dev/null 2>&1 || check "case $n: the scene does not load"
  # The console: the banner, then the dialogue's own last lines.
  banner_length=$(grep -b -o $'\r$' "d$n/out.txt" | head -n1 | cut -d: -f1)
  head -c $((banner_length + 2)) "d$n/out.txt" >banner.txt
  { cat banner.txt; echo; tail -n1 "d$n/out.txt"; } >expected_out.txt
  cmp -s expected_out.txt "o$n/out.txt" || check "case $n: console output differs: $(cat -A "o$n/out.txt")"
done
grep -q '^32761' o7/torus.qmz || check "the largest grid does not have 32761 points"
echo "ok: $n surfaces, dialogue and options, byte-identical"

# Ranges as constant expressions: the bytes of the numbers written out.
range_cases=(
  '0:2*pi|-pi/2:pi/2|0:6.283185307179586|-1.5707963267948966:1.5707963267948966'
  '-PI:tg(pi/4)*3|0:quad(2)|-3.141592653589793:3|0:4'
  '-1,5*pi:1,5*pi|1/3:2^0,5|-4.71238898038469:4.71238898038469|0.3333333333333333:1.4142135623730951'
)
for entry in "${range_cases[@]}"; do
  IFS='|' read -r u v typed_u typed_v <<<"$entry"
  surface=(-1 "(2+cos(v))*cos(u)" -2 "(2+cos(v))*sin(u)" -3 "sin(v)+u" -n 40x30)
  "$WEFTGEN" -q "${surface[@]}" -u "$u" -v "$v" - u v >by_expression.qmz 2>err.txt ||
    check "-u $u -v $v: status $?, $(cat err.txt)"
  "$WEFTGEN" -q "${surface[@]}" -u "$typed_u" -v "$typed_v" - u v >by_number.qmz ||
    check "-u $typed_u -v $typed_v: status $?"
  [ -s by_number.qmz ] && cmp -s by_expression.qmz by_number.qmz ||
    check "-u $u -v $v differs from -u $typed_u -v $typed_v"
done
"$WEFTGEN" -1 u -u "0:2*x" s >out.txt 2>err.txt
printf 'weftgen: --range1: a range holds numbers, pi and functions, no other names\n  0:2*x\n      ^\n' >want.txt
cmp -s err.txt want.txt || check "a name in a range: $(cat -A err.txt)"
echo "ok: ${#range_cases[@]} pairs of ranges, expressions and numbers, byte-identical"

# -q: nothing on the console on success.
"$WEFTGEN" -q -1 u quiet u v >out.txt 2>err.txt || check "-q: status $?"
[ ! -s out.txt ] && [ ! -s err.txt ] || check "-q wrote something: $(cat out.txt err.txt)"
[ -f quiet.qmz ] || check "-q: no quiet.qmz"

# --- 2. Standard output ------------------------------------------------
"$WEFTGEN" -q -1 u -2 v -3 "sin(u)*cos(v)" - u v >stdout.qmz 2>err.txt || check "-q -: status $?"
cmp -s stdout.qmz d1/surf1.qmz || check "- does not write the scene to standard output"
[ ! -s err.txt ] || check "-q -: messages: $(cat err.txt)"
"$WEFTGEN" -1 u -2 v -3 "sin(u)*cos(v)" - u v >stdout.qmz 2>err.txt || check "-: status $?"
cmp -s stdout.qmz d1/surf1.qmz || check "- with messages: standard output is not the scene alone"
grep -q "File written to standard output" err.txt || check "-: no message on standard error"
printf 'u\nv\nsin(u)*cos(v)\n-3\n3\n-3\n3\n25\n25\n4\n8\n' | "$WEFTGEN" - u v >stdout.qmz 2>err.txt ||
  check "dialogue to -: status $?"
cmp -s stdout.qmz d1/surf1.qmz || check "the dialogue to - does not write the scene to standard output"
grep -q "f1(u, v) = " err.txt || check "the dialogue to -: no questions on standard error"
ls -- -* 2>/dev/null && check "- left a file named after it"
echo "ok: - writes to standard output"

# --- 3. Refusals -------------------------------------------------------
printf 'old scene\r\n' >keep.qmz
cp keep.qmz keep.orig
refusals=(
  '2|--f1: |-1 "sin(u)*/v"'
  '2|--f3: |-3 "foo(u)"'
  '1|--range1: the minimum must be below the maximum|-1 u -u 3:-3'
  '1|--range2: .* ( or ) expected|-1 u -v 0x1:3'
  '1|--range2: a range holds numbers, pi and functions|-1 u -v inf:3'
  "1|--range1: a number or an expression is expected here|-1 u -u :3"
  '1|--range1: Division by zero|-1 u -u "0:1/(pi-pi)"'
  '1|--subdivisions: a whole number from 5 to 500|-1 u -n 501'
  '1|--subdivisions: a grid of 201 x 201 points|-1 u -n 200'
  '1|--colors: a whole number from 1 to 15|-1 u -c 4,0'
  '1|-z: unknown option|-1 u -z'
  '1|--quiet: needs at least one of -1, -2, -3|-q'
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r want_status want_line options <<<"$entry"
  eval "\"\$WEFTGEN\" $options keep u v" >out.txt 2>err.txt </dev/null
  status=$?
  [ "$status" = "$want_status" ] || check "$options: status $status, expected $want_status"
  [ ! -s out.txt ] || check "$options: wrote on standard output"
  grep -q "^weftgen: $want_line" <(head -n1 err.txt) || check "$options: said '$(cat err.txt)'"
  cmp -s keep.qmz keep.orig || check "$options: the older file changed"
done
"$WEFTGEN" -1 'sin(u)*/v' s >out.txt 2>err.txt
printf 'weftgen: --f1: Two operators in sequence\n  sin(u)*/v\n         ^\n' >want.txt
[ "$(sed -n 2,3p err.txt)" = "$(sed -n 2,3p want.txt)" ] || check "caret: $(cat -A err.txt)"
ls s.qmz 2>/dev/null && check "a refused expression left a file"
"$WEFTGEN" -1 u keep --f2 >out.txt 2>err.txt; status=$?
[ "$status" = 1 ] && [ "$(cat err.txt)" = "weftgen: --f2: a value is expected after it" ] ||
  check "--f2 without a value: status $status, '$(cat err.txt)'"
cmp -s keep.qmz keep.orig || check "--f2 without a value: the older file changed"
echo "ok: ${#refusals[@]} refusals, each one line with its option, nothing written"

# --- 4. Help, version, a folder ----------------------------------------
"$WEFTGEN" >usage.txt </dev/null
"$WEFTGEN" -h >out.txt 2>err.txt; status=$?
[ "$status" = 0 ] && cmp -s out.txt usage.txt && [ ! -s err.txt ] || check "-h is not the usage text"
"$WEFTGEN" --help >out.txt 2>err.txt; status=$?
[ "$status" = 0 ] || check "--help: status $status"
cmp -s usage.txt <(head -c "$(wc -c <usage.txt)" out.txt) || check "--help does not begin with the usage text"
grep -q -- '--subdivisions N1\[xN2\]' out.txt || check "--help does not list the options"
[ ! -s err.txt ] || check "--help wrote on standard error"
"$WEFTGEN" --version >out.txt 2>err.txt; status=$?
[ "$status" = 0 ] || check "--version: status $status"
grep -qx 'weftgen [0-9]*\.[0-9]*\.[0-9]*' out.txt && [ "$(wc -l <out.txt)" = 1 ] ||
  check "--version: '$(cat out.txt)'"
ls -- *version* 2>/dev/null && check "--version left a file"
mkdir folder
"$WEFTGEN" folder/ u v >out.txt 2>err.txt <<<'u'; status=$?
[ "$status" = 1 ] || check "folder/: status $status"
[ ! -s out.txt ] || check "folder/: a question was asked: $(cat out.txt)"
[ "$(wc -l <err.txt)" = 1 ] && grep -q '^weftgen: folder/: ' err.txt || check "folder/: said '$(cat err.txt)'"
[ -z "$(ls -A folder)" ] || check "folder/: wrote $(ls -A folder)"
echo "ok: -h, --help, --version, folder/"

# --- 5. A batch --------------------------------------------------------
mkdir batch && cd batch || exit 1
cat >list.txt <<'EOF'
# surfaces for the demo
  # a comment with a lone quote: Boy's surface
-1 u -2 v -3 "sin(u)*cos(v)" surf1 u v

-3 'x*y' first
-1 "sin(u)*/v" broken u v
-1 'unclosed one
-u 3:-3 -1 u reversed
-1 u - u
-1 x -n 10 last
EOF
printf -- '-q -1 x --batch=no' >>list.txt
"$WEFTGEN" --batch list.txt >out.txt 2>err.txt; status=$?
[ "$status" = 2 ] || check "batch: status $status (the first failure's, 2)"
cmp -s surf1.qmz ../d1/surf1.qmz || check "batch: surf1.qmz differs from the dialogue's"
cmp -s first.qmz ../d2/first.qmz || check "batch: first.qmz differs from the dialogue's"
[ -f last.qmz ] || check "batch: the last good line was not written"
ls broken* reversed* unclosed* 2>/dev/null && check "batch: a refused line left a file"
printf 'list.txt:3: surf1.qmz written\nlist.txt:5: first.qmz written\nlist.txt:10: last.qmz written\n' >want.txt
cmp -s want.txt out.txt || check "batch report: $(cat out.txt)"
for line in 6 7 8 9 11; do
  grep -q "^weftgen: list.txt:$line: " err.txt || check "batch: line $line not reported: $(cat err.txt)"
done
[ "$(grep -c '^weftgen: ' err.txt)" = 5 ] || check "batch: reports: $(cat err.txt)"
"$WEFTGEN" -q --batch list.txt >out.txt 2>/dev/null
[ ! -s out.txt ] || check "batch -q still reported: $(cat out.txt)"
"$WEFTGEN" --batch missing.txt >out.txt 2>err.txt; status=$?
[ "$status" = 1 ] && grep -q '^weftgen: --batch: cannot read missing.txt' err.txt ||
  check "missing batch file: status $status, '$(cat err.txt)'"
cd .. || exit 1
echo "ok: a batch: 3 surfaces written, 5 lines refused with their numbers"

# --- 6. Through a pipe into spinvue -------------------------------------
# The scene written to standard output is what spinvue reads from standard
# input: its picture equals the one of the same scene written to a file.
mkdir pipe && cd pipe || exit 1
"$WEFTGEN" -q -1 u -2 v -3 'sin(u)*cos(v)' -n 20 - u v |
  "$SPINVUE" - --png piped.png --seed 5 --frame 3 2>err.txt; status=$?
[ "$status" = 0 ] || check "weftgen - | spinvue -: status $status, '$(cat err.txt)'"
"$WEFTGEN" -q -1 u -2 v -3 'sin(u)*cos(v)' -n 20 surf.qmz u v >/dev/null 2>&1
"$SPINVUE" surf.qmz --png file.png --seed 5 --frame 3 2>/dev/null ||
  check "spinvue --png of the written file failed"
[ -s piped.png ] && cmp -s piped.png file.png ||
  check "weftgen - | spinvue -: the picture differs from the file's"
cd .. || exit 1
echo "ok: weftgen - | spinvue - draws the same picture as the file"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "PASS"
