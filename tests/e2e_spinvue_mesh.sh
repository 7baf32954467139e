#!/usr/bin/env bash
# spinvue --mesh, the real binary, read back by admesh: the sample cube and
# icosahedron and a torus that weftgen wrote as a scene come out closed,
# facing outward, with their volumes in the file's units; a scene without
# faces gives an empty mesh and says so; a bad name is refused before any
# file is made; --mesh goes with --png.
#
# Environment (from CTest): SPINVUE, WEFTGEN, SOURCE_DIR, WORK_DIR (the
# current directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"
require_tools admesh awk

failures=0
check() {  # MESSAGE: counts a failure and goes on
  echo "FAIL: $*"
  failures=$((failures + 1))
}
field() { sed -n "s/^.*$2 *: *\([-0-9.]*\).*$/\1/p" "$1" | head -n1; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; if (b < 0) b = -b; exit !(d <= t * b) }'; }

# NAME SCENE FACETS VOLUME: spinvue SCENE --mesh NAME.stl, closed and sound.
expect_solid() {
  local name=$1 scene=$2 facets=$3 volume=$4 field_name value
  "$SPINVUE" "$scene" --mesh "$name.stl" >out.txt 2>err.txt || check "$name: status $?: $(cat err.txt)"
  [ ! -s out.txt ] && [ ! -s err.txt ] || check "$name: said $(cat out.txt err.txt)"
  admesh "$name.stl" >"$name.txt" 2>&1 || check "$name: admesh status $?"
  for field_name in "Total disconnected facets" "Edges fixed" "Facets reversed" "Backwards edges" \
    "Normals fixed" "Degenerate facets"; do
    value=$(field "$name.txt" "$field_name")
    [ "$value" = 0 ] || check "$name: $field_name is '$value'"
  done
  [ "$(field "$name.txt" "Number of parts")" = 1 ] || check "$name: not one part"
  [ "$(field "$name.txt" "Number of facets")" = "$facets" ] ||
    check "$name: $(field "$name.txt" "Number of facets") facets, expected $facets"
  value=$(sed -n 's/^.*Volume *: *\([-0-9.]*\).*$/\1/p' "$name.txt")
  near "$value" "$volume" 0.001 || check "$name: volume $value, expected $volume"
}

expect_solid cube "$SOURCE_DIR/scenes/cube.qmz" 12 8
# The regular icosahedron of edge 2 (corners at (0, +-1, +-1.618) and turns).
ico=$(awk 'BEGIN { a = 2; print 5 / 12 * (3 + sqrt(5)) * a^3 }')
expect_solid icosahedron "$SOURCE_DIR/scenes/icosahedron.qmz" 20 "$ico"

# A scene weftgen wrote: the seams' repeated points are welded.
"$WEFTGEN" -q -1 '(2+cos(v))*cos(u)' -2 '(2+cos(v))*sin(u)' -3 'sin(v)' -u 0:6.2831853 \
  -v 0:6.2831853 -n 40x20 torus.qmz u v || check "weftgen torus: status $?"
polygonal=$(awk 'BEGIN { pi = atan2(0, -1); print 40 * sin(2 * pi / 40) * 10 * sin(2 * pi / 20) * 2 }')
expect_solid torus torus.qmz 1600 "$polygonal"
"$SPINVUE" torus.qmz --mesh torus.obj || check "torus.obj: status $?"
read -r vertices quads < <(awk '/^v / { v++ } /^f / && NF == 5 { q++ } END { print v + 0, q + 0 }' torus.obj)
[ "$vertices $quads" = "800 800" ] || check "torus.obj: $vertices vertices, $quads quads"

# No faces: an empty mesh, and one line that says so.
"$SPINVUE" "$SOURCE_DIR/scenes/helix.qmz" --mesh helix.ply >out.txt 2>err.txt ||
  check "helix: status $?"
[ "$(wc -l <err.txt)" = 1 ] && grep -q "no faces" err.txt || check "helix: $(cat err.txt)"
grep -aqx "element face 0" helix.ply || check "helix.ply: not an empty mesh"

# A name of no mesh format: refused, status 3, nothing made.
"$SPINVUE" "$SOURCE_DIR/scenes/cube.qmz" --mesh cube.dat >out.txt 2>err.txt
rc=$?
[ $rc -eq 3 ] || check "cube.dat: status $rc"
[ "$(wc -l <err.txt)" = 1 ] || check "cube.dat: $(cat err.txt)"
[ ! -e cube.dat ] || check "cube.dat: written"

# With a picture: both files.
"$SPINVUE" "$SOURCE_DIR/scenes/cube.qmz" --mesh both.ply --png both.png || check "both: status $?"
[ -s both.ply ] && [ -s both.png ] || check "both: $(ls)"

[ $failures -eq 0 ] || exit 1
echo "PASS"
