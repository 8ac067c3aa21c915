#!/usr/bin/env bash
# scripts/check-deps.py on a small tree of this test's own: a CMake project that
# includes <sqlite3.h> and links -lz, a build script that runs xvfb-run, and an
# install list that this test writes for each case. With every package listed the
# check passes; without the header's, the library's or the command's package it fails
# naming the file, the package and where to add it; a package the build script
# installs itself counts for it; a header that no package owns fails it. The packages
# are of the project's own list (scripts/install-deps.sh), so they are installed here.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
repo=$tmp/tree
mkdir -p "$repo/scripts" "$tmp/outside"
cp "$root/scripts/check-deps.py" "$repo/scripts/"
cat >"$repo/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(fixture C)
add_executable(fixture main.c)
target_link_libraries(fixture z)
if(OUTSIDE)
    target_include_directories(fixture PRIVATE ${OUTSIDE})
    target_compile_definitions(fixture PRIVATE WITH_OUTSIDE)
endif()
CMAKE
cat >"$repo/main.c" <<'C'
#include <sqlite3.h>
#ifdef WITH_OUTSIDE
#include "outside.h"
#endif
int main(void) { return SQLITE_OK; }
C
echo "#define OUTSIDE 1" >"$tmp/outside/outside.h"
for build in fixture outside; do
    cmake -S "$repo" -B "$repo/build/$build" -G Ninja -DOUTSIDE="$([ $build = outside ] &&
        echo "$tmp/outside")" >/dev/null
    cmake --build "$repo/build/$build" >/dev/null
done

failures=0
# check CASE PACKAGES BUILD_SCRIPT_INSTALLS [EXPECTED...]: with no EXPECTED, the check
# must pass; else fail with exactly one problem, whose report holds each EXPECTED text.
check() {
    local name=$1 packages=$2 installs=$3 status=0 out
    shift 3
    printf '%s\n' '#!/usr/bin/env bash' "packages=($packages \"\$@\")" \
        >"$repo/scripts/install-deps.sh"
    printf '%s\n' '#!/usr/bin/env bash' "scripts/install-deps.sh $installs" \
        'cmake -S . -B build/fixture -G Ninja' 'cmake --build build/fixture' \
        'xvfb-run -a build/fixture/fixture' >"$repo/scripts/build.sh"
    out=$("$repo/scripts/check-deps.py" "$repo/build/fixture" "${builds[@]}" 2>&1) ||
        status=$?
    if [ $# -eq 0 ]; then
        [ $status -eq 0 ] || { echo "FAIL: $name: $out"; failures=$((failures + 1)); }
        return
    fi
    local problem=true
    [ $status -eq 1 ] && grep -qx 'check-deps: 1 problem(s)' <<<"$out" || problem=false
    for expected in "$@"; do
        grep -qF -- "$expected" <<<"$out" || problem=false
    done
    $problem || { echo "FAIL: $name: $out"; failures=$((failures + 1)); }
}

all="build-essential cmake ninja-build python3 libsqlite3-dev zlib1g-dev xvfb"
builds=()
check "every package listed" "$all" ""
check "a header's package missing" "${all/libsqlite3-dev/}" "" \
    "build/fixture uses files of libsqlite3-dev" "/usr/include/sqlite3.h (compile input)" \
    $'add to the list in scripts/install-deps.sh:\n    libsqlite3-dev'
check "a library's package missing" "${all/zlib1g-dev/}" "" \
    "build/fixture uses files of zlib1g-dev" "libz.so (linked, -lz)" \
    $'add to the list in scripts/install-deps.sh:\n    zlib1g-dev'
check "a command's package missing" "${all/xvfb/}" "" \
    "scripts/build.sh uses files of xvfb" "/usr/bin/xvfb-run (runs xvfb-run)"
check "a command's package installed by its script" "${all/xvfb/}" "xvfb"
builds=("$repo/build/outside")
check "a header of no package" "$all" "" \
    "build/outside uses files that no Debian package owns" "$tmp/outside/outside.h"

[ "$failures" -eq 0 ] && echo "check-deps: all cases passed"
exit $((failures > 0))
