#!/usr/bin/env bash
# The install components of a built tree: "karvo" is the tool, its manual
# page and its licence; "ylib" the headers, the archives, the CMake
# package and the reference when it is built, and nothing of the tool; together they are the whole install.
#
# Usage: components_check.sh CMAKE BUILD WORK
set -euo pipefail
cmake=$1 build=$2 work=$3
rm -rf "$work"
installed() { # prefix, install options...
  local prefix=$work/$1
  shift
  "$cmake" --install "$build" --prefix "$prefix" "$@" >/dev/null
  (cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
}
tool=$(installed karvo --component karvo)
library=$(installed ylib --component ylib)
whole=$(installed whole)
status=0
fail() { echo "$*"; status=1; }

expected=$'bin/karvo\nshare/doc/karvo/LICENSE\nshare/man/man1/karvo.1'
[ "$tool" = "$expected" ] || fail "component karvo installs:"$'\n'"$tool"
grep -qx 'include/ylib/io/y_io.h' <<<"$library" || fail "ylib lacks io/y_io.h"
grep -qx 'lib/ylib/libylib.a' <<<"$library" || fail "ylib lacks libylib.a"
grep -qx 'lib/cmake/Ylib/YlibConfig.cmake' <<<"$library" ||
  fail "ylib lacks its CMake package"
if grep -E '^(bin|share)/' <<<"$library" | grep -qv '^share/doc/ylib/'; then
  fail "component ylib installs files of the tool"
fi
# The library's reference, once built, goes with the library.
if [ -f "$build/docs/html/index.html" ]; then
  grep -qx 'share/doc/ylib/index.html' <<<"$library" ||
    fail "ylib lacks its reference"
fi
both=$(printf '%s\n%s\n' "$tool" "$library" | sort)
[ "$whole" = "$both" ] ||
  fail "the whole install is not the two components:"$'\n'"$(diff <(echo "$both") <(echo "$whole"))"
exit $status
