#!/usr/bin/env bash
# The whole test suite once under valgrind's memcheck.
#
# Each test program runs in a few shards (GoogleTest's own sharding), each
# shard one process with its share of the tests: far faster than one
# valgrind start for every test case, and no program's tests hold up the
# end of the run. Memcheck follows the program lives that the tests fork
# and, through --trace-children, the tool that the tool tests start,
# directly or through the shell of popen (/bin/sh); host programs under
# /usr and /sbin (tmux, for one) run untraced. Every process writes a log
# of its own, and an error counted in any of them fails the run: an error
# in a child whose exit code a test expects to be 1 anyway is not lost.
# Reports that are no faults of the system are suppressed in
# tests/valgrind.supp.
#
# Left out: Killed (tests/tool/kill_test.cpp) kills runs of the tool at
# moments spread over a measured whole run. Under memcheck a run is some
# fifty times slower, so the test would take many minutes to exercise no
# memory behaviour that the other tool tests, whose tool processes memcheck
# traces, do not. pc_hostmemory_test makes the host's allocations fail
# through an operator new of its own; memcheck puts its own operator new in
# its place and sees every block freed by the test's operator delete as
# mismatched, and the allocations it is to make fail never fail.
# JobControl (tests/tool/terminal_test.cpp) types Ctrl-Z while the tool
# waits, for a real-time bound, for the terminal's answer; under memcheck
# the test and the tool run so slowly that the wait may be over first, and
# what it checks, there and for the jobs that read keys, is the terminal's
# modes, not memory.
#
# Usage: tests/valgrind.sh [build directory]   (default build-valgrind; an
# existing build of the default configuration is used as it is)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-valgrind}
jobs=$(nproc)
shards=8

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYLIB_BENCH=OFF \
    >/dev/null
fi
if grep -q '^YLIB_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "$build is built with the sanitizers, which memcheck cannot run" >&2
  exit 2
fi
cmake --build "$build" -j"$jobs"

# Absolute paths: the tests run the tool in directories of their own.
export VALGRIND_LOGS=$(cd "$build" && pwd)/valgrind
export VALGRIND_SUPP=$PWD/tests/valgrind.supp VALGRIND_SHARDS=$shards
export VALGRIND_SKIP='Killed.*:JobControl.*'
rm -rf "$VALGRIND_LOGS"
mkdir -p "$VALGRIND_LOGS"

memcheck() { # test program, shard
  local run
  run=$(basename "$1").$2
  if GTEST_TOTAL_SHARDS=$VALGRIND_SHARDS GTEST_SHARD_INDEX=$2 \
    timeout 1200 valgrind --error-exitcode=1 --leak-check=full \
    --suppressions="$VALGRIND_SUPP" \
    --trace-children=yes --trace-children-skip='/usr/*,/sbin/*' \
    --log-file="$VALGRIND_LOGS/$run.%p.log" \
    "$1" --gtest_filter="-$VALGRIND_SKIP" >"$VALGRIND_LOGS/$run.out" 2>&1; then
    echo "clean  $run"
  else
    echo "FAILED $run: $VALGRIND_LOGS/$run.out"
    return 1
  fi
}
export -f memcheck

start=$SECONDS
status=0
for program in $(find "$build/tests" -maxdepth 1 -type f -executable \
  -name '*_test' ! -name pc_hostmemory_test | sort); do
  for ((shard = 0; shard < shards; ++shard)); do
    echo "$program $shard"
  done
done | xargs -P "$jobs" -L 1 bash -c 'memcheck "$0" "$1"' || status=1

# A process that went on as an untraced host program leaves no summary.
for log in $(grep -lE 'ERROR SUMMARY: [1-9]|== FATAL' "$VALGRIND_LOGS"/*.log); do
  echo "== $log"
  cat "$log"
  status=1
done
echo "memcheck of the suite: $((SECONDS - start)) s," \
  "$([ $status = 0 ] && echo clean || echo FAILED)"
exit $status
