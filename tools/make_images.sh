#!/usr/bin/env bash
# Renders the pictures in docs/images/ with render_png: sample scenes from
# scenes/, and the surfaces that weftgen writes from scenes/*.answers.
#   bash tools/make_images.sh [BUILD_DIR]     (default: build)
# The build folder must hold render_png and weftgen.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
render="$build/tools/render_png"
weftgen="$build/generator/weftgen"
out="$root/docs/images"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Surfaces: weftgen answers the dialogue from the answer file.
for name in torus moebius; do
  (cd "$work" && "$weftgen" "$name" u v <"$root/scenes/$name.answers" >/dev/null)
  "$render" --crop 8 --angles 20,-35,10 "$work/$name.qmz" "$out/$name.png"
done

# Sample scenes, each at an angle that shows its shape.
"$render" --crop 8 --angles 10,-60,0 scenes/curve5.qmz "$out/curve5.png"
"$render" --crop 8 --angles 25,-30,15 scenes/cube.qmz "$out/cube.png"
"$render" --crop 8 --angles 25,-30,15 scenes/icosahedron.qmz "$out/icosahedron.png"
"$render" --crop 8 --angles 30,-70,20 scenes/helix.qmz "$out/helix.png"

ls -l "$out"/*.png
