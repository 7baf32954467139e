#!/usr/bin/env bash
# The demo: installs what is missing, builds spinvue and weftgen, lets
# weftgen write a torus from the scripted answers in scenes/torus.answers,
# and shows it tumbling with spinvue: in a window when a display can be
# opened, else in the terminal. Any key freezes the picture, ESC ends it.
#
#   bash scripts/demo.sh
#
# WEFT_BUILD_DIR=DIR uses the programs already built in DIR (DIR/viewer/
# spinvue, DIR/generator/weftgen) and neither installs nor builds anything;
# the tests run the demo that way. The torus is written to DIR/demo/, the
# build folder being build/ by default.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)

say() { echo "demo: $*"; }

# Where can the picture go? A window needs a display; the terminal needs
# standard input and output to be a terminal. The display is not probed with
# a connection of its own: a bare X server resets itself when its last client
# leaves and may then drop spinvue as it connects. If the display does not
# open after all, spinvue ends with status 2 and we say so below.
display_opens() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }
terminal_usable() { [ -t 0 ] && [ -t 1 ] && [ "${TERM:-}" != dumb ]; }
no_screen() {
  say "no display to open a window on and no terminal to draw in; run it in a virtual display with 'xvfb-run -a bash scripts/demo.sh', or from a terminal"
  exit 1
}

# What building and running need, and a virtual display (xvfb, xauth) for
# the xvfb-run hint below; the test tools are left to scripts/test.sh.
if [ -z "${WEFT_BUILD_DIR:-}" ]; then
  bash scripts/deps.sh demo || { say "could not install the packages it needs (see above)"; exit 1; }
fi

if display_opens; then
  where="a window"
elif terminal_usable; then
  where="this terminal"
else
  no_screen
fi

if [ -n "${WEFT_BUILD_DIR:-}" ]; then
  build=$(cd "$WEFT_BUILD_DIR" 2>/dev/null && pwd) || { say "WEFT_BUILD_DIR=$WEFT_BUILD_DIR is not a folder"; exit 1; }
  for program in viewer/spinvue generator/weftgen; do
    [ -x "$build/$program" ] || { say "$build/$program is not built"; exit 1; }
  done
else
  build="$root/build"
  say "building spinvue and weftgen in build/ (the first time takes a minute or two)"
  mkdir -p "$build"
  # A fresh folder is configured without the tests, whose libraries the demo
  # does not install; a folder configured before keeps its choice.
  testing=()
  [ -f "$build/CMakeCache.txt" ] || testing=(-DBUILD_TESTING=OFF)
  if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}" &&
         cmake --build "$build" -j"$(nproc)" --target spinvue weftgen; } >"$build/demo-build.log" 2>&1; then
    tail -n 30 "$build/demo-build.log"
    say "the build failed; the whole log is in build/demo-build.log"
    exit 1
  fi
fi

# weftgen answers its dialogue from the answer file, one answer a line.
demo="$build/demo"
mkdir -p "$demo" && rm -f "$demo/torus.qmz"
if ! (cd "$demo" && "$build/generator/weftgen" torus u v <"$root/scenes/torus.answers" >weftgen.log 2>&1); then
  cat "$demo/weftgen.log"
  say "weftgen could not write the torus"
  exit 1
fi
shown=${demo#"$root/"}
points=$(head -n 1 "$demo/torus.qmz" | tr -d '\r')
say "weftgen wrote $shown/torus.qmz ($points points) from scenes/torus.answers"
say "showing it in $where: any key freezes it, the next one lets it tumble again, ESC ends"

status=0
(cd "$demo" && "$build/viewer/spinvue" torus) || status=$?
case $status in
  0) say "done; to see it again: (cd $shown && ../viewer/spinvue torus)" ;;
  2) no_screen ;;
  *) say "spinvue ended with status $status" ;;
esac
exit "$status"
