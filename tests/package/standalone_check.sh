#!/usr/bin/env bash
# A tree without GoogleTest and Google Benchmark configures and builds the
# tool, leaving the tests and the benchmarks out with one line each; asked
# to require them, as the test presets do, it refuses to configure.
#
# Usage: standalone_check.sh CMAKE SOURCE WORK
set -euo pipefail
cmake=$1 source=$2 work=$3
rm -rf "$work"
without=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
         -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
status=0
fail() { echo "$*"; status=1; }

log=$("$cmake" -S "$source" -B "$work/tool" "${without[@]}" 2>&1) ||
  { echo "$log"; exit 1; }
for line in "GTest not found: the tests are left out" \
            "benchmark not found: the benchmarks are left out"; do
  grep -qx -- "-- $line" <<<"$log" || fail "configure did not say: $line"
done
"$cmake" --build "$work/tool" -j4 --target karvo >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; exit 1; }
[ -x "$work/tool/tool/karvo" ] || fail "no karvo in $work/tool/tool"
if "$cmake" -S "$source" -B "$work/required" "${without[@]}" \
     -DYLIB_REQUIRE_TEST_LIBRARIES=ON >"$work/required.log" 2>&1; then
  fail "configured without the test libraries although they were required"
fi
exit $status
