#!/usr/bin/env bash
# Demo: repairs a copy of a real worksheet that carries trailing garbage.
set -euo pipefail
karvo=$1 sample=$2 work=$3
mkdir -p "$work"
cp "$sample" "$work/DEMO.WK1"
chmod u+w "$work/DEMO.WK1"
head -c 3000 /dev/urandom >>"$work/DEMO.WK1"
size() { stat -c %s "$work/DEMO.WK1"; }
echo "before: DEMO.WK1 is $(size) bytes (the worksheet and 3000 bytes of garbage)"
(cd "$work" && "$karvo" DEMO)
echo
echo "after:  DEMO.WK1 is $(size) bytes"
if cmp -s "$sample" "$work/DEMO.WK1"; then
  echo "the file is the original worksheet again, byte for byte"
else
  echo "the file differs from the original worksheet" >&2
  exit 1
fi
