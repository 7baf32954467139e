#!/usr/bin/env bash
# weftgen's meshes, the real binary, read back by admesh (STL) and by awk
# (OBJ, the PLY header):
#   1. the 40 x 20 torus: 800 vertices and 800 quads in OBJ; an STL that
#      admesh finds closed and consistent, one part, with the volume of the
#      polygonal torus; the PLY with 800 coloured vertices and 1600 triangles;
#      "-" with --format writes the same bytes as the named file;
#   2. a sphere (poles welded), a Moebius strip, a 3 x 3 sheet and the torus
#      made solid with --thickness: closed and consistent for admesh, with the
#      volumes they should have; a thickness that folds is told once on
#      standard error and the solid still written;
#   3. bad input: one line on standard error, status 1, nothing written, an
#      older file kept; the dialogue refuses a mesh's name;
#   4. the safe path: a write that fails leaves an older mesh as it was and
#      no temporary file; a batch line writes a mesh.
#
# Environment (from CTest): WEFTGEN, WORK_DIR (the current directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"
require_tools admesh awk

failures=0
check() {  # MESSAGE: counts a failure and goes on
  echo "FAIL: $*"
  failures=$((failures + 1))
}

torus=(-1 '(2+cos(v))*cos(u)' -2 '(2+cos(v))*sin(u)' -3 'sin(v)' -u 0:6.2831853 -v 0:6.2831853)
sphere=(-1 'cos(u)*sin(v)' -2 'sin(u)*sin(v)' -3 'cos(v)' -u 0:6.2831853 -v 0:3.1415927)
moebius=(-1 '(2+v/2*cos(u/2))*cos(u)' -2 '(2+v/2*cos(u/2))*sin(u)' -3 'v/2*sin(u/2)'
  -u 0:6.2831853 -v -1:1)
sheet=(-1 u -2 v -3 0 -u -3:3 -v -3:3)

# admesh's report on FILE, in report.FILE.txt; field NAME gives a figure.
admesh_report() { admesh "$1" >"report.$1.txt" 2>&1 || check "admesh $1: status $?"; }
# The first number after "NAME :" on its line (the "Original" column).
field() { sed -n "s/^.*$2 *: *\([-0-9.]*\).*$/\1/p" "report.$1.txt" | head -n1; }
# FILE is closed and consistent for admesh, in PARTS parts.
expect_sound_solid() {
  local file=$1 parts=$2 name value
  admesh_report "$file"
  for name in "Total disconnected facets" "Edges fixed" "Facets reversed" "Backwards edges" \
    "Normals fixed" "Degenerate facets"; do
    value=$(field "$file" "$name")
    [ "$value" = 0 ] || check "$file: $name is '$value', expected 0"
  done
  value=$(field "$file" "Number of parts")
  [ "$value" = "$parts" ] || check "$file: $value parts, expected $parts"
}
volume() { sed -n 's/^.*Volume *: *\([-0-9.]*\).*$/\1/p' "report.$1.txt"; }
# |A - B| <= TOLERANCE * |B|
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; if (b < 0) b = -b; exit !(d <= t * b) }'; }

# --- 1. The torus in three formats -------------------------------------
for ext in obj stl ply; do
  "$WEFTGEN" -q "${torus[@]}" -n 40x20 -c 14,9 "torus.$ext" u v >out.txt 2>err.txt ||
    check "torus.$ext: status $?: $(cat err.txt)"
  [ ! -s out.txt ] && [ ! -s err.txt ] || check "torus.$ext: -q said: $(cat out.txt err.txt)"
done
read -r vertices faces quads < <(awk '/^v / { v++ } /^f / { f++; if (NF == 5) q++ }
  END { print v + 0, f + 0, q + 0 }' torus.obj)
[ "$vertices $faces $quads" = "800 800 800" ] ||
  check "torus.obj: $vertices vertices, $faces faces of which $quads quads; expected 800 800 800"
[ "$(grep -c '^vn ' torus.obj)" = 800 ] || check "torus.obj: not one normal per vertex"
# A closed quad mesh facing one way: every directed edge once, its reverse once.
awk '/^v / { n++ } /^f / { for (k = 2; k <= NF; k++) { split($k, a, "/"); c[k] = a[1] }
       for (k = 2; k <= NF; k++) { nx = k < NF ? k + 1 : 2; e[c[k] " " c[nx]]++ } }
     END { for (x in e) { split(x, p, " "); if (e[x] != 1 || e[p[2] " " p[1]] != 1) bad++ }
           exit bad > 0 }' torus.obj || check "torus.obj: edges not each shared once each way"

expect_sound_solid torus.stl 1
[ "$(field torus.stl "Number of facets")" = 1600 ] || check "torus.stl: $(field torus.stl "Number of facets") facets"
# The polygonal torus: a 20-gon of area 10 sin(18 deg) swept around radius 2
# through 40 wedges of sin(9 deg) each.
polygonal=$(awk 'BEGIN { pi = atan2(0, -1); print 40 * sin(2 * pi / 40) * 10 * sin(2 * pi / 20) * 2 }')
near "$(volume torus.stl)" "$polygonal" 1e-5 ||
  check "torus.stl: volume $(volume torus.stl), the polygonal torus has $polygonal"

header=$(head -c 400 torus.ply | awk '{ print } /^end_header/ { exit }')
for line in "format binary_little_endian 1.0" "element vertex 800" "property uchar red" \
  "element face 1600" "property list uchar int vertex_indices"; do
  grep -qx "$line" <<<"$header" || check "torus.ply: no '$line' in the header"
done
[ "$(stat -c %s torus.ply)" = $(($(printf '%s\n' "$header" | wc -c) + 800 * 15 + 1600 * 13)) ] ||
  check "torus.ply: $(stat -c %s torus.ply) bytes"

for format in obj stl ply; do
  "$WEFTGEN" -q "${torus[@]}" -n 40x20 -c 14,9 --format "$format" - u v >"piped.$format" 2>err.txt ||
    check "- --format $format: status $?: $(cat err.txt)"
  cmp -s "piped.$format" "torus.$format" || check "- --format $format: not the bytes of torus.$format"
done

# --- 2. Solids -----------------------------------------------------------
"$WEFTGEN" -q "${sphere[@]}" -n 40x20 sphere.stl u v || check "sphere.stl: status $?"
expect_sound_solid sphere.stl 1
near "$(volume sphere.stl)" 4.14 0.01 || check "sphere.stl: volume $(volume sphere.stl)"

"$WEFTGEN" -q "${sheet[@]}" --thickness 0.2 sheet.stl u v 2>err.txt || check "sheet.stl: status $?"
[ ! -s err.txt ] || check "sheet.stl: said $(cat err.txt)"
expect_sound_solid sheet.stl 1
near "$(volume sheet.stl)" 7.2 0.05 || check "sheet.stl: volume $(volume sheet.stl), expected 36 x 0.2"

"$WEFTGEN" -q "${moebius[@]}" -n 40x10 --thickness 0.1 moebius.stl u v || check "moebius: status $?"
expect_sound_solid moebius.stl 1
near "$(volume moebius.stl)" 1.2566 0.05 || check "moebius.stl: volume $(volume moebius.stl)"

# The torus as a shell 0.5 thick: tube radii 1.25 and 0.75, two surfaces.
"$WEFTGEN" -q "${torus[@]}" -n 40x20 --thickness 0.5 shell.stl u v || check "shell: status $?"
expect_sound_solid shell.stl 2
shell=$(awk 'BEGIN { pi = atan2(0, -1); print 2 * pi * pi * 2 * (1.25^2 - 0.75^2) }')
near "$(volume shell.stl)" "$shell" 0.03 || check "shell.stl: volume $(volume shell.stl), about $shell"

# Thicker than the tube: told once, written all the same.
"$WEFTGEN" -q "${torus[@]}" -n 40x20 --thickness 2.5 folded.obj u v >out.txt 2>err.txt
rc=$?
[ $rc -eq 0 ] || check "folded: status $rc"
[ "$(wc -l <err.txt)" = 1 ] && grep -q "^weftgen: --thickness 2.5 .*folds" err.txt ||
  check "folded: standard error: $(cat err.txt)"
[ -s folded.obj ] || check "folded: no file"

# --- 3. Bad input ----------------------------------------------------------
printf 'older\n' >older.stl
cp older.stl keep.stl
bad=(
  "--thickness 0 older.stl"
  "--thickness -0.2 older.stl"
  "--thickness abc older.stl"
  "--thickness 1 plain"
  "--format xyz older.stl"
  "--format dxf -"
  "--format obj older.stl"
)
for args in "${bad[@]}"; do
  read -r -a words <<<"$args"
  mkdir -p bad && cp older.stl bad/ && (cd bad && "$WEFTGEN" -1 u -2 v "${words[@]}" u v >out.txt 2>err.txt)
  rc=$?
  [ $rc -eq 1 ] || check "$args: status $rc, expected 1"
  [ "$(wc -l <bad/err.txt)" = 1 ] || check "$args: standard error: $(cat bad/err.txt)"
  [ ! -s bad/out.txt ] || check "$args: standard output: $(head -c 200 bad/out.txt)"
  [ "$(cd bad && ls)" = "err.txt
older.stl
out.txt" ] || check "$args: the folder holds $(cd bad && ls -A | tr '\n' ' ')"
  cmp -s bad/older.stl keep.stl || check "$args: older.stl changed"
  rm -rf bad
done

# The dialogue writes scenes only: refused before any question.
mkdir dialogue
(cd dialogue && printf 'u\nv\n0\n' | "$WEFTGEN" surf.stl u v >out.txt 2>err.txt)
rc=$?
[ $rc -eq 1 ] || check "dialogue surf.stl: status $rc"
[ "$(wc -l <dialogue/err.txt)" = 1 ] || check "dialogue surf.stl: $(cat dialogue/err.txt)"
[ ! -s dialogue/out.txt ] || check "dialogue surf.stl: asked: $(head -c 200 dialogue/out.txt)"
[ ! -e dialogue/surf.stl ] || check "dialogue surf.stl: written"

# --- 4. The safe path ----------------------------------------------------------
cp torus.stl kept.stl
(ulimit -f 8 && "$WEFTGEN" -q "${torus[@]}" -n 40x20 --thickness 0.3 kept.stl u v 2>err.txt)
rc=$?
[ $rc -eq 4 ] || check "file-size limit: status $rc, expected 4"
grep -q "the unfinished file was removed" err.txt || check "file-size limit: $(cat err.txt)"
cmp -s kept.stl torus.stl || check "file-size limit: the older mesh was changed"
[ -z "$(ls -A | grep '^\.')" ] || check "file-size limit: left $(ls -A | grep '^\.')"

printf '%s\n' "-1 u -2 v -3 'u*v' -n 10 saddle.ply u v" >list.txt
"$WEFTGEN" --batch list.txt >out.txt 2>err.txt || check "batch: status $?: $(cat err.txt)"
[ "$(cat out.txt)" = "list.txt:1: saddle.ply written" ] || check "batch: $(cat out.txt)"
head -c 3 saddle.ply | grep -q ply || check "batch: saddle.ply is no PLY file"

[ $failures -eq 0 ] || exit 1
echo "PASS: torus $(volume torus.stl), sheet $(volume sheet.stl), shell $(volume shell.stl)"
