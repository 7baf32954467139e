#!/usr/bin/env bash
# Renders the pictures in docs/images/ with spinvue's export: sample scenes
# from scenes/, the surfaces that weftgen writes from scenes/*.answers, and
# the gallery (scenes/gallery.batch): its pictures in docs/images/gallery/
# and its page, docs/gallery.md, written from the batch file.
# Each still is frame N of the tumble with a fixed seed (the turn that shows
# its shape best), 320 x 240, the figure scaled up by a settings file; the
# animation is the torus, depth-cued; page.png is the torus's page of
# --html in headless chromium.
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

# The page of --html in headless chromium, driven by the tests' driver
# (tests/lib/browser.py): the torus frozen, turned by a drag from its start
# view, hidden lines on, the caption showing.
if command -v chromium >/dev/null && command -v python3 >/dev/null; then
  printf 'size=200\r\n' >"$work/page.cfg"
  "$spinvue" --html "$work/torus.html" --seed 3 "$work/torus.qmz" "$work/page.cfg"
  python3 "$root/tests/lib/browser.py" --size 480x320 "file://$work/torus.html" \
    'until:window.spinvuePage && spinvuePage.ready' key:Space key:r drag:240,160,300,100 key:h \
    wait:200 "shot:$out/page.png"
else
  echo "make_images.sh: chromium or python3 missing: docs/images/page.png not made" >&2
fi

# The gallery: every surface of the batch file, its picture (hidden lines
# left out) and its page.
hidden=(--hidden)
batch=scenes/gallery.batch
mkdir -p "$work/gallery" "$out/gallery"
rm -f "$out"/gallery/*.png
# "scenes/gallery.batch:N: NAME written" for each line N that is a surface.
declare -A scene_of
while read -r where name _; do
  line=${where#"$batch:"}
  scene_of[${line%:}]=$name
done < <(cd "$work/gallery" && "$weftgen" --batch "$root/$batch" | sed "s|^$root/||")
page="$root/docs/gallery.md"
count=${#scene_of[@]}
{
  cat <<EOT
# Gallery

$count well-known parametric surfaces, each one line of
[scenes/gallery.batch](../scenes/gallery.batch). \`weftgen --batch
scenes/gallery.batch\` writes them all into the current folder; each command
below writes one. The ranges use constant expressions (\`-u 0:2*pi\`), see
[weftgen.md](weftgen.md#ranges-as-constant-expressions).

The pictures are frames of spinvue's tumble with hidden lines left out
(\`spinvue --hidden --png NAME.png --size 320x240 --seed 3 --frame F NAME\`,
the figure drawn larger by a settings file), made by
\`tools/make_images.sh\` from the batch file, which also writes this page.
EOT
  n=0 title="" frame=6 size=260
  while IFS= read -r text; do
    n=$((n + 1))
    case $text in
      '## '*) title=${text#'## '} ;;
      '#% '*) read -r _ frame _ size _ <<<"${text#'#% '} _ 260" ;;
      '#'* | '') ;;
      *)
        name=${scene_of[$n]%.qmz}
        printf 'size=%s\r\n' "$size" >"$work/still.cfg"
        "$spinvue" --png "$out/gallery/$name.png" --size 320x240 --seed 3 --frame "$frame" \
          "${hidden[@]}" "$work/gallery/$name.qmz" "$work/still.cfg"
        printf '\n## %s\n\n![%s](images/gallery/%s.png)\n\n' "$title" "$title" "$name"
        printf '```\nweftgen %s\nspinvue --hidden %s\n```\n' "$text" "$name"
        title="" frame=6 size=260
        ;;
    esac
  done <"$batch"
} >"$page"

ls -l "$out" "$out/gallery"
