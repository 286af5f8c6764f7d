#!/usr/bin/env bash
# The whole test suite once under valgrind's memcheck.
#
# Each test program runs all of its tests in one process, which is far
# faster than one valgrind start for every test case. Memcheck follows the
# program lives that the tests fork and, through --trace-children, the tool
# that the tool tests start; host programs (under /usr, /bin, /sbin) run
# untraced. Every process writes its reports to a log of its own, and any
# report fails the run: an error in a child whose exit code a test expects
# to be 1 anyway is not lost.
#
# Left out: Killed (tests/tool/kill_test.cpp) kills runs of the tool at
# moments spread over a measured whole run. Under memcheck a run is some
# fifty times slower, so the test would take many minutes to exercise no
# memory behaviour that the other tool tests, whose tool processes memcheck
# traces, do not.
#
# Usage: tests/valgrind.sh [build directory]   (default build-valgrind; an
# existing build of the default configuration is used as it is)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-valgrind}
skip='Killed.*'
jobs=$(nproc)
export VALGRIND_LOGS=$build/valgrind VALGRIND_SKIP=$skip

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYLIB_BENCH=OFF \
    >/dev/null
fi
if grep -q '^YLIB_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "$build is built with the sanitizers, which memcheck cannot run" >&2
  exit 2
fi
cmake --build "$build" -j"$jobs"
rm -rf "$VALGRIND_LOGS"
mkdir -p "$VALGRIND_LOGS"

memcheck() { # test program
  local name
  name=$(basename "$1")
  if timeout 1200 valgrind -q --error-exitcode=1 --leak-check=full \
    --trace-children=yes --trace-children-skip='/usr/*,/bin/*,/sbin/*' \
    --log-file="$VALGRIND_LOGS/$name.%p.log" \
    "$1" --gtest_filter="-$VALGRIND_SKIP" >"$VALGRIND_LOGS/$name.out" 2>&1; then
    echo "clean  $name"
  else
    echo "FAILED $name: $VALGRIND_LOGS/$name.out"
    return 1
  fi
}
export -f memcheck

start=$SECONDS
status=0
find "$build/tests" -maxdepth 1 -type f -executable -name '*_test' | sort |
  xargs -P "$jobs" -I{} bash -c 'memcheck {}' || status=1

for log in $(find "$VALGRIND_LOGS" -name '*.log' -size +0 | sort); do
  echo "== $log"
  cat "$log"
  status=1
done
echo "memcheck of the suite: $((SECONDS - start)) s, $([ $status = 0 ] &&
  echo clean || echo FAILED)"
exit $status
