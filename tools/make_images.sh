#!/usr/bin/env bash
# Renders the pictures in docs/images/ with spinvue's export: sample scenes
# from scenes/, and the surfaces that weftgen writes from scenes/*.answers.
# Each still is frame N of the tumble with a fixed seed (the turn that shows
# its shape best), 320 x 240, the figure scaled up by a settings file; the
# animation is the torus, depth-cued.
#   bash tools/make_images.sh [BUILD_DIR]     (default: build)
# The build folder must hold spinvue and weftgen.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
spinvue="$build/viewer/spinvue"
weftgen="$build/generator/weftgen"
out="$root/docs/images"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pictures' settings: the figure larger than in the window (size, in
# pixels a unit at 640 x 480), 80 ms a frame in the animation.
printf 'size=260\r\ndelay=80\r\n' >"$work/pictures.cfg"

# still NAME SCENE SEED FRAME [SIZE]: docs/images/NAME.png
still() {
  printf 'size=%s\r\n' "${5:-260}" >"$work/still.cfg"
  "$spinvue" --png "$out/$1.png" --size 320x240 --seed "$3" --frame "$4" "$2" "$work/still.cfg"
}

# Surfaces: weftgen answers the dialogue from the answer file.
for name in torus moebius; do
  (cd "$work" && "$weftgen" "$name" u v <"$root/scenes/$name.answers" >/dev/null)
done
still torus "$work/torus.qmz" 3 6
still moebius "$work/moebius.qmz" 5 5
still curve5 scenes/curve5.qmz 2 4
still cube scenes/cube.qmz 8 5 170
still icosahedron scenes/icosahedron.qmz 6 3 220
still helix scenes/helix.qmz 1 4 300

# The dense torus (181 x 181 points, weftgen's largest grid) plain and with
# hidden lines, side by side in the README.
"$weftgen" -q -1 "(2+cos(v))*cos(u)" -2 "(2+cos(v))*sin(u)" -3 "sin(v)" -u 0:6.2831853 \
  -v 0:6.2831853 -n 180 "$work/torus181.qmz" u v
for kind in plain hidden; do
  option=()
  [ "$kind" = hidden ] && option=(--hidden)
  "$spinvue" "${option[@]}" --png "$out/torus181-$kind.png" --size 400x300 --seed 3 --frame 6 \
    "$work/torus181.qmz" "$work/pictures.cfg"
done

# The animation in the README: 48 frames of the torus tumbling, depth-cued.
"$spinvue" --gif "$out/torus-tumbling.gif" --frames 48 --size 320x240 --seed 3 --depth-cue \
  "$work/torus.qmz" "$work/pictures.cfg"

ls -l "$out"
