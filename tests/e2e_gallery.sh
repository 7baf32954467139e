#!/usr/bin/env bash
# The gallery (scenes/gallery.batch), with the real programs:
#   1. weftgen --batch writes every surface of it, status 0, one scene per
#      surface line, each with the grid its line asks for;
#   2. spinvue draws each: the PNG of the picture's own frame has lit pixels,
#      in the two colours the line gives, and enough of them to be a surface
#      rather than a stray line;
#   3. docs/gallery.md shows each surface with its command line and its
#      picture, and nothing else: the page is in step with the batch file.
# The gallery's own grids (up to 150 x 8 and 60 x 40): a few seconds.
#
# Environment (from CTest): SPINVUE, WEFTGEN, SOURCE_DIR, WORK_DIR (the
# current directory, empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools convert
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"

batch="$SOURCE_DIR/scenes/gallery.batch"
page="$SOURCE_DIR/docs/gallery.md"
failures=0
check() {  # MESSAGE: counts a failure and goes on
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- 1. The batch writes every surface ------------------------------------
mkdir scenes
(cd scenes && "$WEFTGEN" --batch "$batch" >../written.txt 2>../err.txt)
status=$?
[ "$status" = 0 ] || check "weftgen --batch: status $status: $(cat err.txt)"
[ ! -s err.txt ] || check "weftgen --batch wrote on standard error: $(cat err.txt)"
surfaces=$(grep -c -v -e '^#' -e '^$' "$batch")
[ "$surfaces" -ge 24 ] || check "the gallery has $surfaces surfaces, fewer than 24"
[ "$(wc -l <written.txt)" = "$surfaces" ] ||
  check "$surfaces surface lines, $(wc -l <written.txt) scenes written"
[ "$(ls scenes | wc -l)" = "$surfaces" ] || check "scenes/ holds $(ls scenes)"

# --- 2. Each scene draws --------------------------------------------------
# "FILE:N: NAME written" for the surface on line N of the batch file.
n=0 frame=6
drawn=0
while IFS= read -r text; do
  n=$((n + 1))
  case $text in
    '#% '*) read -r _ frame _ <<<"${text#'#% '}" ;;
    '#'* | '') ;;
    *)
      name=$(sed -n "s|^$batch:$n: \(.*\)\.qmz written\$|\1|p" written.txt)
      if [ -z "$name" ] || [ ! -f "scenes/$name.qmz" ]; then
        check "line $n: no scene written"
        continue
      fi
      # The grid the line asks for: N1xN2 subdivisions give (N1+1)(N2+1) points.
      grid=$(sed -n 's/.* -n \([0-9x]*\) .*/\1/p' <<<"$text")
      grid=${grid:-25}
      n1=${grid%x*} n2=${grid#*x}
      [ "$(head -n1 "scenes/$name.qmz" | tr -d '\r')" = $(((n1 + 1) * (n2 + 1))) ] ||
        check "$name: not $((n1 + 1)) x $((n2 + 1)) points"
      # The two colours of the line, as RRGGBB.
      colors=$(sed -n 's/.* -c \([0-9]*\),\([0-9]*\) .*/\1 \2/p' <<<"$text")
      read -r c1 c2 <<<"${colors:-4 8}"
      env -u DISPLAY -u WAYLAND_DISPLAY "$SPINVUE" --png "$name.png" --seed 3 --frame "$frame" \
        "scenes/$name.qmz" </dev/null 2>"$name.err" ||
        check "$name: spinvue --png failed: $(cat "$name.err")"
      # Pixels per colour: "COUNT: ... #RRGGBB ...".
      histogram=$(convert "$name.png" -format %c histogram:info:- 2>/dev/null)
      count_of() {
        sed -n "s/^ *\([0-9]*\):.*#$1\( .*\)\{0,1\}\$/\1/p" <<<"$histogram" | head -n1
      }
      lit1=$(count_of "${kPalette[$c1]}") lit2=$(count_of "${kPalette[$c2]}")
      [ "${lit1:-0}" -ge 200 ] && [ "${lit2:-0}" -ge 200 ] ||
        check "$name: ${lit1:-0} pixels of colour $c1 and ${lit2:-0} of colour $c2"
      drawn=$((drawn + 1))
      frame=6
      # --- 3. ... and its place on the page
      grep -qxF "weftgen $text" "$page" || check "$name: docs/gallery.md lacks its command line"
      grep -qF "](images/gallery/$name.png)" "$page" ||
        check "$name: docs/gallery.md does not show its picture"
      [ -f "$SOURCE_DIR/docs/images/gallery/$name.png" ] || check "$name: no picture in docs/images/gallery"
      ;;
  esac
done <"$batch"
[ "$(grep -c '^weftgen ' "$page")" = "$surfaces" ] ||
  check "docs/gallery.md shows $(grep -c '^weftgen ' "$page") command lines for $surfaces surfaces"
[ "$(ls "$SOURCE_DIR/docs/images/gallery" | wc -l)" = "$surfaces" ] ||
  check "docs/images/gallery holds other pictures than the gallery's"

[ "$failures" = 0 ] || fail "$failures failures"
echo "ok: $drawn gallery surfaces written, drawn in their colours, shown in docs/gallery.md"
