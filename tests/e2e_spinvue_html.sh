#!/usr/bin/env bash
# spinvue --html, with the real binary and the page in a real browser
# (headless chromium driven by tests/lib/browser.py, which fails a run when
# the page throws an error, writes one to its console, opens a dialog or
# asks for anything but a file: or data: address):
#   1. the page at #still (and at #frame=N) is, pixel for pixel, --png of
#      frame 0 (frame N): plain; from a --view; perspective with the depth cue in a window
#      of another size against --size; on a screen of two device pixels a
#      CSS pixel against --png at twice the size; the scene from standard
#      input;
#   2. without #still the picture moves; space freezes it; the first
#      steering input stops it, space starts it again, r leaves it as it is;
#   3. steering: a drag turns the figure, r brings back the start view, p
#      switches the projection, the wheel zooms, h cycles the hidden lines
#      (a surface only);
#   4. the page is self-contained (no address, source or style from outside
#      in it) and small: the 181 x 181 torus's page is at most 0.6 times its
#      scene file plus 40 KB;
#   5. a scene whose name is markup shows the name as text and runs nothing;
#   6. the page is written whole or not at all.
#
# Environment (from CTest): SPINVUE, WEFTGEN, SOURCE_DIR, WORK_DIR (the
# current directory, empty). A missing tool skips, or fails where tools are
# required (tests/lib/tools.sh).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools chromium python3 convert compare identify
[ -n "${SPINVUE:-}" ] && [ -x "$SPINVUE" ] || fail "spinvue not built"
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"
browser_py="$SOURCE_DIR/tests/lib/browser.py"
cp "$SOURCE_DIR/scenes/cube.qmz" "$SOURCE_DIR/scenes/icosahedron.qmz" \
  "$SOURCE_DIR/scenes/helix.qmz" . || fail "no sample scenes"

# browse NAME [--size WxH] [--scale S] URL ACTION...: the page in chromium (see
# tests/lib/browser.py), waiting first until it has drawn; what it prints in
# NAME.out. Fails on any error of the page.
browse() {
  local name=$1 size=()
  shift
  while [ "$1" = --size ] || [ "$1" = --scale ]; do
    size+=("$1" "$2")
    shift 2
  done
  local url=$1
  shift
  timeout 120 python3 "$browser_py" "${size[@]}" "$url" 'until:window.spinvuePage && spinvuePage.ready' \
    "$@" >"$name.out" 2>"$name.err" || fail "$name: $(cat "$name.err")"
}
page_url() { echo "file://$PWD/$1"; }

# same_picture A.png B.png: not one pixel differs (a PNG of the 16 colours
# against the browser's RGB screenshot).
differing() { compare -metric AE "$1" "$2" null: 2>&1; }
same_picture() {
  local differ
  differ=$(differing "$1" "$2")
  [ "$differ" = 0 ] || fail "$3: $differ pixels differ between $1 and $2"
}
other_picture() {
  local differ
  differ=$(differing "$1" "$2")
  [ "$differ" != 0 ] || fail "$3: $1 and $2 are the same picture"
}
lit_pixels() { convert "$1" -fill white +opaque black -format '%[fx:int(mean*w*h+0.5)]' info:; }

# ---- 1. #still and #frame=N against --png ----------------------------------
"$SPINVUE" --html cube.html --seed 3 cube || fail "--html cube: status $?"
"$SPINVUE" --png cube0.png --seed 3 cube && "$SPINVUE" --png cube30.png --frame 30 --seed 3 cube ||
  fail "--png cube"
browse still "$(page_url cube.html)#still" shot:still.png
same_picture still.png cube0.png "#still against --png"
browse frame30 "$(page_url cube.html)#frame=30" shot:frame30.png
same_picture frame30.png cube30.png "#frame=30 against --png --frame 30"
echo "ok: #still and #frame=30 are --png of frames 0 and 30, pixel for pixel"

# --view: the page starts from the same view as the pictures.
"$SPINVUE" --html view.html --seed 3 --view 30,-20,12.5 cube || fail "--html --view: status $?"
"$SPINVUE" --png view0.png --seed 3 --view 30,-20,12.5 cube &&
  "$SPINVUE" --png view9.png --frame 9 --seed 3 --view 30,-20,12.5 cube || fail "--png --view"
other_picture view0.png cube0.png "--view against no --view"
browse viewstill "$(page_url view.html)#still" shot:viewstill.png
same_picture viewstill.png view0.png "--view #still against --png --view"
browse view9 "$(page_url view.html)#frame=9" shot:viewframe9.png
same_picture viewframe9.png view9.png "--view #frame=9 against --png --view --frame 9"
echo "ok: with --view the page's frames 0 and 9 are --png --view's, pixel for pixel"

# Perspective, another size setting, the depth cue, a window of another shape.
printf 'method=1\r\nsize=200\r\nlim2=30\r\n' >look.cfg
"$SPINVUE" --html ico.html --seed 11 --depth-cue icosahedron look.cfg || fail "--html ico"
"$SPINVUE" --png ico12.png --frame 12 --size 800x400 --seed 11 --depth-cue icosahedron look.cfg ||
  fail "--png ico"
browse ico --size 800x400 "$(page_url ico.html)#frame=12" shot:ico.png
same_picture ico.png ico12.png "perspective, depth cue, 800x400"
echo "ok: perspective with the depth cue in an 800x400 window is --png --size 800x400"

# A screen of two device pixels to a CSS pixel: the page draws at the
# device's resolution, as --png does at twice the size.
"$SPINVUE" --png ico12x2.png --frame 12 --size 1280x960 --seed 11 --depth-cue icosahedron look.cfg ||
  fail "--png ico 1280x960"
browse ico2 --scale 2 "$(page_url ico.html)#frame=12" shot:ico2.png
same_picture ico2.png ico12x2.png "two device pixels a CSS pixel"
echo "ok: at two device pixels a CSS pixel the page is --png at twice the size"

# The scene from standard input.
"$SPINVUE" --html stdin.html --seed 3 - <cube.qmz || fail "--html from standard input"
browse stdin "$(page_url stdin.html)#still" shot:stdin.png 'eval:document.title'
same_picture stdin.png cube0.png "the scene from standard input"
[ "$(cat stdin.out)" = '"standard input - spinvue"' ] || fail "standard input's title: $(cat stdin.out)"
echo "ok: a page of the scene on standard input"
# The name is the file's, as the loader found it (case-blind), without its folder.
mkdir -p sub && cp cube.qmz sub/
"$SPINVUE" --html named.html sub/CUBE || fail "--html sub/CUBE"
grep -q '<title>cube.qmz - spinvue</title>' named.html || fail "the title of sub/CUBE: $(grep -o '<title>.*</title>' named.html)"

# ---- 2. The picture moves; space freezes it ----------------------------------
browse moving "$(page_url cube.html)" wait:400 shot:moving1.png wait:600 shot:moving2.png \
  key:Space 'eval:spinvuePage.frozen' wait:200 shot:frozen1.png wait:600 shot:frozen2.png
other_picture moving1.png moving2.png "without #still"
other_picture moving1.png cube0.png "without #still"
[ "$(cat moving.out)" = true ] || fail "space did not freeze the page: $(cat moving.out)"
same_picture frozen1.png frozen2.png "frozen by space"
echo "ok: the page tumbles, and space freezes it"

# The first steering input stops the tumble (an arrow key here, a drag and
# the wheel below); space sets it tumbling again; r leaves it tumbling, or
# frozen.
browse held "$(page_url cube.html)" wait:400 key:ArrowRight 'eval:spinvuePage.frozen' \
  wait:200 shot:held1.png wait:600 shot:held2.png \
  key:Space 'eval:spinvuePage.frozen' wait:600 shot:respin.png \
  key:r 'eval:spinvuePage.frozen' wait:600 shot:after_r.png \
  key:Space key:r 'eval:spinvuePage.frozen' \
  key:Space drag:300,240,380,200 'eval:spinvuePage.frozen' \
  key:Space wheel:320,240,-100 'eval:spinvuePage.frozen'
[ "$(tr '\n' ' ' <held.out)" = "true false false true true true " ] ||
  fail "frozen after an arrow, space, r, space and r, a drag, space and the wheel: $(tr '\n' ' ' <held.out)"
same_picture held1.png held2.png "held by an arrow key"
other_picture held2.png respin.png "tumbling again after space"
other_picture respin.png after_r.png "r while tumbling"
echo "ok: an arrow key, a drag and the wheel stop the tumble; space starts it again; r leaves it as it is"

# ---- 3. Steering ----------------------------------------------------------
browse steer "$(page_url cube.html)#still" wait:300 shot:steer0.png \
  drag:300,240,380,200 shot:dragged.png key:r shot:reset.png \
  key:p shot:perspective.png key:p shot:parallel.png \
  wheel:320,240,-100 shot:zoomed.png key:r shot:reset2.png
same_picture steer0.png cube0.png "#still before steering"
other_picture steer0.png dragged.png "a drag"
same_picture reset.png cube0.png "r after a drag"
other_picture perspective.png cube0.png "p"
same_picture parallel.png cube0.png "p twice"
other_picture zoomed.png cube0.png "the wheel"
[ "$(lit_pixels zoomed.png)" -gt "$(lit_pixels cube0.png)" ] || fail "the wheel towards the page did not zoom in"
same_picture reset2.png cube0.png "r after zooming"
echo "ok: drag, r, p and the wheel"

# Hidden lines: a surface has faces, a helix has none.
"$WEFTGEN" torus u v <"$SOURCE_DIR/scenes/torus.answers" >/dev/null || fail "weftgen torus"
"$SPINVUE" --html torus.html --seed 3 torus || fail "--html torus"
browse hidden "$(page_url torus.html)#frame=6" shot:off.png \
  key:h 'eval:spinvuePage.hiddenMode' shot:hidden.png \
  key:h 'eval:spinvuePage.hiddenMode' shot:faint.png \
  key:h 'eval:spinvuePage.hiddenMode' shot:off2.png
[ "$(tr '\n' ' ' <hidden.out)" = '"hidden" "faint" "off" ' ] || fail "h cycles: $(cat hidden.out)"
hidden_lit=$(lit_pixels hidden.png) off_lit=$(lit_pixels off.png)
[ "$hidden_lit" -gt 0 ] && [ "$hidden_lit" -lt $((off_lit * 9 / 10)) ] ||
  fail "hidden lines hide too little: $hidden_lit lit pixels, $off_lit without"
other_picture faint.png hidden.png "faint against hidden"
other_picture faint.png off.png "faint against all lines"
same_picture off2.png off.png "h three times"
"$SPINVUE" --html helix.html helix || fail "--html helix"
browse helix "$(page_url helix.html)#still" shot:helix0.png key:h 'eval:spinvuePage.hiddenMode' \
  shot:helix1.png
[ "$(cat helix.out)" = '"off"' ] || fail "h on a scene without faces: $(cat helix.out)"
same_picture helix0.png helix1.png "h on a scene without faces"
echo "ok: h cycles all lines, hidden lines and faint hidden lines; a curve has no faces"

# ---- 4. Self-contained and small ---------------------------------------------
# Nothing from outside: no source, link, style address or import in the page
# (the scene's data, one line of base64, is left out of the search).
outside=$(grep -v '^<script id="scene"' cube.html | grep -Eoi '(src|href|action)=|url\(|@import|https?:|//[a-z]' | sort -u)
[ -z "$outside" ] || fail "the page refers to things outside it: $outside"
grep -q '^<script id="scene" type="application/json">{.*}</script>$' cube.html ||
  fail "the scene is not one line of JSON in the page"
"$WEFTGEN" -q -1 "(2+cos(v))*cos(u)" -2 "(2+cos(v))*sin(u)" -3 "sin(v)" -u 0:6.2832 -v 0:6.2832 \
  -n 180 big u v || fail "weftgen big"
[ "$(head -1 big.qmz | tr -d '\r')" = 32761 ] || fail "big.qmz is not 181 x 181 points"
"$SPINVUE" --html big.html big || fail "--html big"
scene_bytes=$(stat -c %s big.qmz) page_bytes=$(stat -c %s big.html)
[ "$page_bytes" -le $((scene_bytes * 6 / 10 + 40960)) ] ||
  fail "the 181 x 181 torus's page has $page_bytes bytes, its scene $scene_bytes"
browse big "$(page_url big.html)" wait:300 shot:big1.png wait:500 shot:big2.png
other_picture big1.png big2.png "the 181 x 181 torus"
echo "ok: self-contained; 181 x 181 torus: page $page_bytes bytes, scene $scene_bytes"

# ---- 5. A name that is markup ------------------------------------------------
evil='<img src=x onerror=alert(1)>'
cp cube.qmz "$evil.qmz"
"$SPINVUE" --html evil.html "$evil.qmz" || fail "--html of $evil.qmz"
! grep -q '<img' evil.html || fail "the name went into the page as markup"
browse evil "$(page_url evil.html)#still" wait:300 'eval:document.title' 'eval:document.images.length' \
  "eval:document.getElementById('caption').textContent.indexOf('$evil.qmz')" \
  'eval:document.querySelectorAll("script").length'
[ "$(sed -n 1p evil.out)" = "\"$evil.qmz - spinvue\"" ] || fail "the title: $(sed -n 1p evil.out)"
[ "$(sed -n 2,4p evil.out | tr '\n' ' ')" = "0 0 2 " ] ||
  fail "images, the name's place in the caption, scripts: $(sed -n 2,4p evil.out | tr '\n' ' ')"
echo "ok: a name of markup is shown as text and runs nothing"

# ---- 6. Written whole or not at all -------------------------------------------
cp cube.html old.html
"$SPINVUE" --html old.html --seed 3 icosahedron || fail "--html over a page"
tail -c 8 old.html | grep -q '</html>' || fail "the page replacing another is not whole"
cmp -s old.html cube.html && fail "the old page was not replaced"
[ -z "$(ls -A | grep '^\.' || true)" ] || fail "temporary files left: $(ls -A | grep '^\.')"
"$SPINVUE" --html no/such/folder/p.html cube 2>err.txt
status=$?
[ "$status" = 4 ] || fail "--html into a missing folder: status $status, want 4"
grep -q '^spinvue: no/such/folder/p.html: cannot be written: ' err.txt || fail "message: $(cat err.txt)"
if [ -w /dev/full ]; then
  "$SPINVUE" --html /dev/full cube 2>err.txt
  status=$?
  [ "$status" = 4 ] || fail "--html /dev/full: status $status, want 4"
fi
cp cube.html kept.html
"$SPINVUE" --html kept.html no-such-scene 2>err.txt
status=$?
[ "$status" = 1 ] || fail "--html of a missing scene: status $status, want 1"
cmp -s kept.html cube.html || fail "a failed run changed the page of that name"
echo "ok: the page is replaced whole; a failure leaves the old one"

echo "PASS"
