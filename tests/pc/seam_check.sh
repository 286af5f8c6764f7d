#!/usr/bin/env bash
# The library reaches the stand-in only through the platform interface: every
# symbol that the library's archive takes from the stand-in's archive is one
# of the platform interface's (PC_), declared in pc.h; none is the terminal
# mirror's or another module's.
#
# Usage: seam_check.sh NM LIBRARY-ARCHIVE STAND-IN-ARCHIVE pc.h
set -euo pipefail
nm=$1 library=$2 standin=$3 header=$4
names() { sed 's/(.*//' | sort -u; }
taken=$("$nm" -u -C "$library" | awk 'NF == 2 && $1 == "U" { print $2 }' | names)
given=$("$nm" -C --defined-only "$standin" | awk 'NF >= 3 { print $3 }' | names)
status=0
for name in $(comm -12 <(echo "$taken") <(echo "$given")); do
  if [[ $name != PC_* ]] || ! grep -qw -- "$name" "$header"; then
    echo "the library takes $name from the stand-in, which is not in pc.h's platform interface"
    status=1
  fi
done
exit $status
