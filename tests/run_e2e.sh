#!/usr/bin/env bash
# Runs one end-to-end script in a fresh, empty work folder.
set -u
script=$1
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR" || exit 1
exec bash "$script"
