#!/usr/bin/env bash
# The main job: installs what is missing, builds, and shows a sample scene
# tumbling in a window. Run from anywhere; ESC (or closing the window) ends it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); on a machine without one run it in a virtual screen: xvfb-run -a bash scripts/demo.sh (Ctrl-C ends it)" >&2
  exit 1
fi

bash scripts/deps.sh
bash scripts/build.sh

# From inside scenes/, so that its ORVELKA.CFG applies: it names the scene
# shown when none is given, curve5.qmz.
cd scenes
status=0
../build/viewer/spinvue || status=$?
if [ "$status" -eq 2 ]; then
  echo "demo: spinvue could not open a window on display ${DISPLAY:-${WAYLAND_DISPLAY:-}}" >&2
fi
exit "$status"
