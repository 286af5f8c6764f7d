#!/usr/bin/env bash
# Builds the examples against the installed package, from outside the tree,
# and checks what they write on the fixture.
#
# Usage: examples/check.sh BUILD WORK [cmake options for the examples...]
#   BUILD  a built tree of the library, installed to WORK/prefix
#   WORK   where the prefix, the examples' builds and their runs go
# CMAKE names the cmake to use (default: cmake on the PATH).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
# Absolute: the runs change directory.
work=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
cmake=${CMAKE:-cmake}
prefix=$work/prefix run=$work/run

rm -rf "$prefix" "$run"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
# Both at once: most of the time goes into linking the library into each.
buildexample() { # example, options...
  local example=$1
  shift
  { "$cmake" -S "$here/$example" -B "$work/$example" \
    -DCMAKE_PREFIX_PATH="$prefix" "$@" && "$cmake" --build "$work/$example"; } \
    >"$work/$example.log" 2>&1 || { cat "$work/$example.log"; return 1; }
}
buildexample dirlist "$@" &
dirlist=$!
buildexample textcopy "$@" &
textcopy=$!
buildexample pager "$@" &
pager=$!
built=0
wait "$dirlist" || built=1
wait "$textcopy" || built=1
wait "$pager" || built=1
[ $built = 0 ] || exit 1

# The fixture as drive C:, with fixed times (git keeps none) and a file
# larger than 64 KB, made here rather than kept in the repository.
mkdir -p "$run"
cp -R "$here/fixture" "$run/FIXTURE"
truncate -s 100000 "$run/FIXTURE/BIG.DAT"
# Sixty numbered lines for the pager, beside the fixture.
seq -f 'line %g' 60 >"$run/PAGES.TXT"
export TZ=UTC
touch -d '1992-06-09 14:30:08' "$run/FIXTURE/LINES.TXT"
touch -d '1999-12-31 23:59:58' "$run/FIXTURE/changelog.text"
touch -d '2000-02-29 12:00:00' "$run/FIXTURE/BIG.DAT"
touch -d '2024-05-01 08:00:00' "$run/FIXTURE/DOCS/INDEX.TXT" \
  "$run/FIXTURE/DOCS"
touch -d '2024-05-02 09:10:00' "$run/FIXTURE" "$run"

status=0
# Runs the example in the fixture's drive and compares its standard output
# and exit code with examples/expected/NAME.txt (LF there, CR LF on DOS).
check() { # name, expected exit code, example, arguments...
  local name=$1 code=$2 example=$3 got=0
  shift 3
  (cd "$run" && "$work/$example/$example" "$@") >"$work/$name.out" || got=$?
  if [ "$got" != "$code" ]; then
    echo "FAILED $name: exit code $got, expected $code"
    status=1
  elif ! sed 's/$/\r/' "$here/expected/$name.txt" | cmp -s - "$work/$name.out"; then
    echo "FAILED $name: output differs from examples/expected/$name.txt:"
    sed 's/$/\r/' "$here/expected/$name.txt" | diff - "$work/$name.out" || true
    status=1
  else
    echo "ok     $name"
  fi
}
check dirlist 0 dirlist 'FIXTURE\'
check dirlist-missing 1 dirlist 'NOWHERE\'
check textcopy 0 textcopy 'fixture\lines.txt'
check textcopy-missing 1 textcopy 'FIXTURE\NONE.TXT'
# Types keys at the pager on a pseudo-terminal ("|" a pause, "\e" Esc) and
# compares the screen it leaves with examples/expected/NAME.txt.
checkscreen() { # name, keys
  local name=$1
  rm -f "$work/$name.screen"
  if ! (cd "$run" && YPC_SCREENDUMP="$work/$name.screen" \
    python3 "$here/ptykeys.py" "$2" "$work/pager/pager" PAGES.TXT); then
    echo "FAILED $name: the pager failed"
    status=1
  elif ! cmp -s "$here/expected/$name.txt" "$work/$name.screen"; then
    echo "FAILED $name: screen differs from examples/expected/$name.txt:"
    diff "$here/expected/$name.txt" "$work/$name.screen" || true
    status=1
  else
    echo "ok     $name"
  fi
}
# A page down, two lines down in one piece, one up in the other cursor mode.
checkscreen pager '\e[6~|\e[B\e[B|\eOA|\e'
# End, up, Home, then pages down past the end, which stop at the last page.
checkscreen pager-ends '\e[F|\e[A|\e[H|\e[6~\e[6~|\e[6~|\e'
exit $status
