#!/bin/sh
# Runs the DOS probe in DOSBox, headless, and prints what DOS answered.
# Needs nasm and dosbox; not part of the tests: the answers are a reference
# for the stand-in's tables of DOS's functions. dosbox-answers.txt holds
# the last run's (DOSBox 0.74-3); DX of a call that takes a path is the
# path's address.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nasm -f bin -o "$work/PROBE.COM" "$here/probe.asm"
printf 'x' >"$work/KEY.TXT"
HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
  dosbox -c "mount c \"$work\"" -c "c:" -c "PROBE < KEY.TXT > ANSWERS.TXT" \
  -c exit >"$work/dosbox.log" 2>&1
tr -d '\r' <"$work/ANSWERS.TXT"
