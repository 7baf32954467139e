#!/usr/bin/env bash
# Checks that includes point down: every shipped source file (not a test,
# not a test helper) of a folder includes project headers only from the
# folders that folder may use, as docs/architecture.md draws them. Lists
# each include that points elsewhere and fails when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may_use=(
  [common]="common"
  [scene]="common scene"
  [os]="common os"
  [image]="common os image"
  [screen]="common screen"
  [terminal]="common os image screen terminal"
  [window]="common screen window"
  [console]="common os console"
  [viewer]="common scene os image screen terminal window viewer"
  [generator]="common scene os console generator"
)

bad=0
for folder in "${!may_use[@]}"; do
  while IFS= read -r file; do
    case "$(basename "$file")" in
      *_test.* | *_test_* | test_*) continue ;;
    esac
    while IFS= read -r included; do
      used=${included%%/*}
      if [[ " ${may_use[$folder]} " != *" $used "* ]]; then
        echo "arrows.sh: $file includes \"$included\": $folder/ may not use $used/"
        bad=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done < <(find "$folder" -maxdepth 1 -name "*.cpp" -o -maxdepth 1 -name "*.h")
done
exit $bad
