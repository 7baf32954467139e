#!/usr/bin/env bash
# The Debian package (scripts/package.sh), built from this build folder:
#   1. package.sh prints the path of one weft_VERSION_ARCH.deb as its last
#      line; the package holds both programs, the man pages, the bash
#      completion, the scenes and README with docs/ under
#      /usr/share/doc/weft, nothing outside /usr; its Depends name SDL2,
#      libpng, giflib and zlib;
#   2. dpkg refuses to configure it where those are missing;
#   3. it installs with dpkg, without forcing anything, where they are
#      present; the installed spinvue and weftgen tell their version, and
#      apt-get would take the file too (apt-get install ./FILE, simulated);
#   4. dpkg removes it and leaves no file behind.
#
# Where it is installed: in a scratch root (dpkg --root), not in this
# machine's /usr. dpkg keeps its own database under the root; for step 3 that
# database starts as a copy of this machine's, so dpkg checks the package's
# dependencies against the packages really installed here, whose libraries
# the installed programs then load. That needs neither network nor a chroot
# (a debootstrap root is minutes of downloads), leaves the machine as it was
# even when the test fails half way, and never waits for dpkg's lock on the
# system database.
#
# Environment (from CTest): WEFTGEN, SOURCE_DIR, BUILD_DIR (built in full),
# WORK_DIR (the current directory, empty). A missing tool skips, or fails
# where tools are required (tests/lib/tools.sh).
set -u

source "$(dirname "$0")/lib/e2e.sh"
require_tools cpack dpkg dpkg-deb dpkg-shlibdeps apt-get
[ -n "${WEFTGEN:-}" ] && [ -x "$WEFTGEN" ] || fail "weftgen not built"
version=$("$WEFTGEN" --version | sed 's/^weftgen //')

# --- 1. The package ---------------------------------------------------------
WEFT_BUILD_DIR="$BUILD_DIR" WEFT_PACKAGE_DIR="$WORK_DIR/out" bash "$SOURCE_DIR/scripts/package.sh" \
  >package.out 2>package.err || fail "package.sh: status $?: $(cat package.err)"
deb=$(tail -n1 package.out)
[ -f "$deb" ] || fail "package.sh's last line is not a file: '$deb'"
[ "$(basename "$deb")" = "weft_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package name: $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = weft ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "control: $(dpkg-deb -f "$deb" Package Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libpng16-16 libgif7 zlib1g; do
  grep -q "\(^\|, \)$library\( (\|,\|$\)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' >contents.txt
expected=(/usr/bin/spinvue /usr/bin/weftgen
  /usr/share/man/man1/spinvue.1 /usr/share/man/man1/weftgen.1 /usr/share/man/man5/qmz.5
  /usr/share/bash-completion/completions/spinvue /usr/share/bash-completion/completions/weftgen
  /usr/share/doc/weft/README.md /usr/share/weft/scenes/ORVELKA.CFG
  /usr/share/weft/scenes/gallery.batch)
for doc in "$SOURCE_DIR"/docs/*.md; do expected+=("/usr/share/doc/weft/docs/$(basename "$doc")"); done
for path in "${expected[@]}"; do
  grep -qx "$path" contents.txt || fail "the package lacks $path"
done
outside=$(grep -v '^/usr\(/\|$\)' contents.txt)
[ -z "$outside" ] || fail "files outside /usr: $outside"
echo "ok: $(basename "$deb"), $(wc -c <"$deb") bytes, $(wc -l <contents.txt) entries; Depends: $depends"

# new_root DIR [STATUS]: an empty root with a dpkg database (STATUS copied in).
new_root() {
  mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates" "$1/var/lib/dpkg/triggers"
  touch "$1/var/lib/dpkg/available" "$1/var/lib/dpkg/status"
  [ -z "${2:-}" ] || cp "$2" "$1/var/lib/dpkg/status"
}

# --- 2. Dependencies missing: refused ---------------------------------------
new_root bare
dpkg --root="$WORK_DIR/bare" -i "$deb" >bare.out 2>&1 && fail "dpkg configured weft without its dependencies"
grep -q "dependency problems" bare.out || fail "dpkg, without the dependencies: $(cat bare.out)"
grep -q "libsdl2-2.0-0" bare.out || fail "dpkg did not miss SDL2: $(cat bare.out)"

# --- 3. Installed where the dependencies are --------------------------------
root="$WORK_DIR/root"
new_root "$root" /var/lib/dpkg/status
# The copied packages' file lists, empty: they own no file in this root.
for package in $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${binary:Package}\n'); do
  : >"$root/var/lib/dpkg/info/$package.list"
done
dpkg --root="$root" -i "$deb" >install.out 2>&1 || fail "dpkg -i: status $?: $(cat install.out)"
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status}' weft)" = "install ok installed" ] ||
  fail "weft is not installed: $(cat install.out)"
for program in spinvue weftgen; do
  [ "$("$root/usr/bin/$program" --version 2>&1)" = "$program $version" ] ||
    fail "installed $program --version: $("$root/usr/bin/$program" --version 2>&1)"
done
(cd "$WORK_DIR/out" && apt-get install --simulate -o Debug::NoLocking=1 "./$(basename "$deb")") \
  >apt.out 2>&1 || fail "apt-get install ./$(basename "$deb") (simulated): $(cat apt.out)"
grep -q "^Inst weft " apt.out || fail "apt-get would not install weft: $(cat apt.out)"
echo "ok: installed in a scratch root with its dependencies checked; both programs say $version"

# --- 4. Removed without a trace ----------------------------------------------
dpkg --root="$root" --purge weft >remove.out 2>&1 || fail "dpkg --purge: status $?: $(cat remove.out)"
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -type d)
[ -z "$left" ] || fail "left after removal: $left"
[ -z "$(cd "$root" && find usr -mindepth 0 2>/dev/null)" ] || fail "folders left under usr"
[ -z "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status}' weft 2>/dev/null)" ] ||
  [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status}' weft)" = "unknown ok not-installed" ] ||
  fail "weft still known: $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status}' weft)"
echo "ok: removed, nothing left in the root"
