#!/usr/bin/env bash
# The library reaches the stand-in only through the platform interface: every
# symbol that the library's archive takes from the stand-in's archive is one
# of the platform interface's (PC_), declared in pc.h; none is the terminal
# mirror's or another module's. The stand-in's archive takes nothing from the
# library's.
#
# Usage: seam_check.sh NM LIBRARY-ARCHIVE STAND-IN-ARCHIVE pc.h
set -euo pipefail
nm=$1 library=$2 standin=$3 header=$4
# The names, without their parameters, that an archive takes and gives.
takes() { "$nm" -u -C "$1" | sed -n 's/^ *U //p' | sed 's/(.*//' | sort -u; }
gives() {
  "$nm" -C --defined-only "$1" | sed -n 's/^[0-9a-f]* [A-Za-z] //p' |
    sed 's/(.*//' | sort -u
}
taken=$(takes "$library")
given=$(gives "$standin")
status=0
for name in $(comm -12 <(echo "$taken") <(echo "$given")); do
  if [[ $name != PC_* ]] || ! grep -qw -- "$name" "$header"; then
    echo "the library takes $name from the stand-in, which is not in pc.h's platform interface"
    status=1
  fi
done
for name in $(comm -12 <(takes "$standin") <(gives "$library")); do
  echo "the stand-in takes $name from the library"
  status=1
done
exit $status
