#!/usr/bin/env bash
# The bash completion of both programs (scripts/completion/), as bash runs
# it: a non-interactive bash sources the script, and the completion function
# is called with COMP_WORDS and COMP_CWORD set as readline sets them; the
# candidates in COMPREPLY are compared with what is expected, in a folder
# with scene files (in both cases), images, a settings file and a folder.
#
# Environment (from CTest): SOURCE_DIR, WORK_DIR (the current directory,
# empty).
set -u

source "$(dirname "$0")/lib/e2e.sh"
completion_dir="$SOURCE_DIR/scripts/completion"
failures=0

mkdir -p scenes sub
touch scenes/torus.qmz CUBE.QMZ curve.qmz notes.txt ORVELKA.CFG shot.png Shot.GIF pic.svg

# complete PROGRAM WORD...: the sorted candidates for the last word.
complete_words() {
  local program=$1
  shift
  bash --norc --noprofile -c '
    source "$1/$2"
    shift 2
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    "_$(basename "${COMP_WORDS[0]}")"
    [ "${#COMPREPLY[@]}" = 0 ] || printf "%s\n" "${COMPREPLY[@]}"
  ' completion "$completion_dir" "$program" "$program" "$@" 2>/dev/null | LC_ALL=C sort | tr '\n' ' '
}

expect() {  # "EXPECTED" PROGRAM WORD...
  local want=$1 got
  shift
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || { echo "FAIL: $* -> '$got', expected '$want'"; failures=$((failures + 1)); }
}

# weftgen
expect "--range1 --range2 " weftgen --ra
expect "--f1 --f2 --f3 --format " weftgen -q --f
expect "--batch --colors --f1 --f2 --f3 --format --help --quiet --range1 --range2 --subdivisions --thickness --version -1 -2 -3 -c -h -n -q -u -v " weftgen -
expect "1 10 11 12 13 14 15 " weftgen -c 1
expect "CUBE.QMZ curve.qmz scenes sub " weftgen -1 u ""
expect "scenes/torus.qmz " weftgen -1 u scenes/
expect "CUBE.QMZ curve.qmz scenes sub " weftgen -q1 u -n 40 ""
expect "" weftgen -1 u surf ""
expect "" weftgen surf -q u ""
expect "" weftgen -1u surf ""
expect "CUBE.QMZ curve.qmz scenes sub " weftgen -1u -qn 40 --f2 v ""
expect "" weftgen -1 ""
expect "" weftgen --range1 ""
expect "notes.txt " weftgen --batch no
expect "notes.txt " weftgen --batch=no
touch -- -x.qmz
expect "-x.qmz " weftgen -- -x
expect "-x.qmz " weftgen -1 u -- -
rm -- -x.qmz
touch ring.OBJ ring.stl ring.ply
expect "ring.OBJ ring.ply ring.stl " weftgen -1 u --format stl r
expect "obj ply qmz stl " weftgen -1 u --format=
expect "" weftgen -1 u --thickness ""
expect "" weftgen -1 u --thickness 0.2 ring.stl ""
# spinvue
expect "CUBE.QMZ curve.qmz scenes sub " spinvue ""
expect "curve.qmz " spinvue c
expect "CUBE.QMZ " spinvue C
expect "ORVELKA.CFG " spinvue cube.qmz O
expect "ORVELKA.CFG " spinvue --seed 4 cube.qmz O
expect "--depth-cue " spinvue --d
expect "--frame --frames " spinvue --fr
expect "--terminal= " spinvue --te
expect "blocks braille " spinvue --terminal=b
expect "auto " spinvue --terminal a
expect "scenes shot.png sub " spinvue --png ""
expect "Shot.GIF " spinvue --gif S
expect "pic.svg " spinvue cube.qmz --svg=p
expect "" spinvue --frames ""
expect "" spinvue --view ""
expect "ORVELKA.CFG " spinvue --view 30,0,0 cube.qmz O
expect "ring.OBJ ring.ply ring.stl " spinvue cube.qmz --mesh r
expect "ring.OBJ " spinvue --mesh=ring.O
expect "--hidden --hidden=faint " spinvue --hi
expect "faint " spinvue --hidden=
expect "--depth-cue --frame --frames --gif --help --hidden --hidden=faint --html --mesh --png --quiet --seed --size --steer --svg --terminal= --version --view " spinvue --

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "PASS: completion of weftgen and spinvue"
