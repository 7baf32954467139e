#!/usr/bin/env bash
# How fast the page of --html draws in headless chromium: frames a second,
# measured in the page with requestAnimationFrame timings, with the pause
# between frames at 0 so that every animation frame turns and draws the
# figure. Two scenes: the largest the loader accepts (the torus of 255 x 257
# points, 65535 points and 65535 steps, drawn ring by ring, as
# tests/support/torus_scene.h makes it) with all lines, and the largest grid
# (weftgen's 181 x 181 torus, 32400 faces) with all lines and with hidden
# lines (h). Prints the figures; asserts nothing.
#
# Usage: bash bench/html_page_fps.sh BUILD_DIR [SECONDS]   (default 5 s a run)
# Needs chromium and python3 (scripts/deps.sh test).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: html_page_fps.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

awk 'BEGIN {
  pi = 3.14159265358979323846; rows = 255; columns = 257
  for (r = 0; r < rows; ++r) for (c = 0; c < columns; ++c) {
    u = 2 * pi * r / rows; v = 2 * pi * c / columns
    printf "point %.17g %.17g %.17g\n", (3 + cos(v)) * cos(u), (3 + cos(v)) * sin(u), sin(v)
  }
  for (r = 0; r < rows; ++r) for (c = 0; c < columns; ++c)
    printf "step %d %d\n", r * columns + c + 1, c == 0 ? 0 : r % 15 + 1
}' | "$build/tools/qmztool" write largest.qmz
printf 'delay=0\r\n' >fast.cfg
"$build/generator/weftgen" -q -1 "(2+cos(v))*cos(u)" -2 "(2+cos(v))*sin(u)" -3 "sin(v)" \
  -u 0:6.2832 -v 0:6.2832 -n 180 grid u v
"$build/viewer/spinvue" --html largest.html --seed 1 largest.qmz fast.cfg
"$build/viewer/spinvue" --html grid.html --seed 1 grid.qmz fast.cfg
echo "largest scene: $(stat -c %s largest.qmz) bytes, its page $(stat -c %s largest.html) bytes"
echo "181 x 181 grid: $(stat -c %s grid.qmz) bytes, its page $(stat -c %s grid.html) bytes"

# Animation frames and drawn frames over the run, and the mean time a
# drawing takes (projection, lines, hidden faces, putImageData).
measure() { # LABEL
  echo "eval:new Promise(function (done) {
  var first = null, frames = 0, drawn = spinvuePage.framesDrawn, ms = spinvuePage.drawMilliseconds;
  function tick(now) {
    if (first === null) first = now; else ++frames;
    if (now - first < $seconds * 1000) { requestAnimationFrame(tick); return; }
    var n = spinvuePage.framesDrawn - drawn;
    done('$1 (' + spinvuePage.hiddenMode + '): animation frames/s ' +
         (frames * 1000 / (now - first)).toFixed(1) +
         ', drawn frames/s ' + (n * 1000 / (now - first)).toFixed(1) +
         ', ms a drawing ' + ((spinvuePage.drawMilliseconds - ms) / n).toFixed(1));
  }
  requestAnimationFrame(tick);
})"
}
ready='until:window.spinvuePage && spinvuePage.ready'
python3 "$source_dir/tests/lib/browser.py" "file://$work/largest.html" "$ready" \
  "$(measure 'largest scene')" | tr -d '"'
python3 "$source_dir/tests/lib/browser.py" "file://$work/grid.html" "$ready" \
  "$(measure '181 x 181 grid')" key:h "$(measure '181 x 181 grid')" | tr -d '"'
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
