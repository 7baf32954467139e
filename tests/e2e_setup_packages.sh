#!/usr/bin/env bash
# What the README's two commands install on a fresh Debian machine. The real
# scripts run with stand-ins for dpkg-query (nothing is installed), apt-get
# (notes what it is asked to install), sudo and id, first in PATH:
#   - scripts/demo.sh, with no display and no terminal, installs what building
#     and running need, and xvfb with xauth for the xvfb-run hint it then
#     gives; none of the test tools (GoogleTest, Google Benchmark, clang,
#     valgrind, ImageMagick, tmux, xdotool, ccache, chromium);
#   - scripts/deps.sh test (what scripts/test.sh runs) installs all of them;
#   - scripts/deps.sh build installs the build alone.
#
# Environment (from CTest): SOURCE_DIR, WORK_DIR (the current directory, empty).
set -u

fail() { echo "FAIL: $*"; exit 1; }

mkdir fakebin
cat >fakebin/dpkg-query <<'EOF'
#!/bin/sh
exit 1
EOF
cat >fakebin/apt-get <<EOF
#!/bin/sh
echo "\$*" >>"$PWD/apt.log"
EOF
cat >fakebin/sudo <<'EOF'
#!/bin/sh
exec "$@"
EOF
cat >fakebin/id <<'EOF'
#!/bin/sh
echo 1000
EOF
chmod +x fakebin/*
fake_path="$PWD/fakebin:$PATH"

# install COMMAND...: runs COMMAND with the stand-ins, its exit status in
# `status` and the packages it asked apt-get to install in `got`, one a line.
install() {
  rm -f apt.log
  env PATH="$fake_path" "$@" </dev/null >"$task.out" 2>&1
  status=$?
  got=""
  [ -f apt.log ] || return 0
  got=$(grep -E '(^| )install ' apt.log | tr ' ' '\n' | grep -v -E '^(-|install$|$)' | sort -u)
}
want() { grep -qx "$2" <<<"$1" || fail "$task: $2 not installed (asked for: $(tr '\n' ' ' <<<"$1"))"; }
refuse() { grep -qx "$2" <<<"$1" && fail "$task: $2 installed, which $task does not need"; }

build_set="build-essential cmake pkg-config libsdl2-dev libpng-dev"
test_tools="libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format valgrind imagemagick tmux xdotool ccache chromium"

task=demo
install env -u DISPLAY -u WAYLAND_DISPLAY -u WEFT_BUILD_DIR bash "$SOURCE_DIR/scripts/demo.sh"
[ "$status" = 1 ] || fail "demo without display or terminal: status $status, want 1: $(cat demo.out)"
grep -q 'xvfb-run -a bash scripts/demo.sh' demo.out || fail "demo gives no xvfb-run hint: $(cat demo.out)"
for p in $build_set xvfb xauth; do want "$got" "$p"; done
for p in $test_tools; do refuse "$got" "$p"; done
echo "ok: demo installs $(tr '\n' ' ' <<<"$got")"

task=test
install bash "$SOURCE_DIR/scripts/deps.sh" test
[ "$status" = 0 ] || fail "deps.sh test: status $status: $(cat test.out)"
for p in $build_set xvfb xauth $test_tools; do want "$got" "$p"; done
test_got=$got
install bash "$SOURCE_DIR/scripts/deps.sh"
[ "$got" = "$test_got" ] || fail "deps.sh without a task is not the test set"
grep -q 'deps.sh test' "$SOURCE_DIR/scripts/test.sh" || fail "scripts/test.sh does not install the test set"

task=build
install bash "$SOURCE_DIR/scripts/deps.sh" build
for p in $build_set; do want "$got" "$p"; done
for p in xvfb xauth $test_tools; do refuse "$got" "$p"; done

echo "PASS"
