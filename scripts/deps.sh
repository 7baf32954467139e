#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any of them is missing.
# Safe to run again.
#
#   bash scripts/deps.sh build   building the programs and the tools
#   bash scripts/deps.sh demo    the same, and a virtual display for
#                                `xvfb-run -a bash scripts/demo.sh`
#   bash scripts/deps.sh package the build's, and dpkg-dev for the Debian
#                                package's dependencies (scripts/package.sh)
#   bash scripts/deps.sh [test]  the same, and everything the tests use
#                                (GoogleTest, Google Benchmark, tmux, xterm, xdotool,
#                                ImageMagick, clang, valgrind, ccache, chromium
#                                for the page of --html, ...)
#   bash scripts/deps.sh bench   the same, and the peer programs bench/
#                                compares with (gnuplot)
#   bash scripts/deps.sh --list TASK   only prints that task's packages
set -euo pipefail

build=(build-essential cmake pkg-config libsdl2-dev libpng-dev libgif-dev zlib1g-dev)
# xvfb-run needs xauth, which xvfb only recommends.
demo=("${build[@]}" xvfb xauth)
# CPack's DEB generator finds the run-time dependencies with dpkg-shlibdeps.
package=("${build[@]}" dpkg-dev)
test=("${demo[@]}" dpkg-dev
  libgtest-dev libbenchmark-dev
  xdotool x11-utils x11-apps imagemagick librsvg2-bin libsixel-bin tmux xterm admesh
  clang libclang-rt-14-dev clang-format valgrind groff-base ccache
  chromium python3
)
# Never needed by a test: only bench/compare_gnuplot.sh runs gnuplot.
bench=("${test[@]}" gnuplot-nox)

list_only=""
if [ "${1:-}" = --list ]; then
  list_only=1
  shift
fi
case "${1:-test}" in
  build) packages=("${build[@]}") ;;
  demo) packages=("${demo[@]}") ;;
  package) packages=("${package[@]}") ;;
  test) packages=("${test[@]}") ;;
  bench) packages=("${bench[@]}") ;;
  *) echo "usage: bash scripts/deps.sh [--list] [build|demo|package|test|bench]" >&2; exit 2 ;;
esac
if [ -n "$list_only" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
