#!/usr/bin/env bash
# Builds the Debian package of spinvue and weftgen (CPack, from the install
# rules; see cmake/WeftPackage.cmake) and prints its path as the last line.
#
#   bash scripts/package.sh            builds into build-package/ (Release,
#                                      no tests), the package in
#                                      build-package/package/
#   sudo apt-get install ./build-package/package/weft_*.deb
#
# WEFT_BUILD_DIR=DIR packs the programs already built in DIR (configured
# from this source tree) without configuring or building; the tests use it
# so. The package is then written to DIR/package/, or to WEFT_PACKAGE_DIR
# when that is set.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${WEFT_BUILD_DIR:-}" ]; then
  build=$(cd "$WEFT_BUILD_DIR" && pwd)
else
  bash scripts/deps.sh package
  build=$(pwd)/build-package
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi
out=${WEFT_PACKAGE_DIR:-$build/package}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out"/weft_*.deb "$out/_CPack_Packages"
# CPack builds whatever is not built yet, then installs the project into its
# staging folder. Its messages go to a log, shown only when it fails.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "package.sh: cpack failed" >&2
  exit 1
fi
rm -rf "$out/_CPack_Packages"
deb=$(ls "$out"/*.deb)
[ "$(wc -l <<<"$deb")" = 1 ] || { echo "package.sh: not one package: $deb" >&2; exit 1; }
echo "$deb"
