#!/usr/bin/env bash
# scripts/windows-build.sh's deb-src entries, against apt trees of this test's own (an
# APT_CONFIG that moves Dir::Etc, Dir::State and Dir::Cache into a temporary folder)
# and a local file: archive, so that neither the machine's apt nor the network is
# touched: the installer's one-line sources.list, the deb822 debian.sources, both at
# once, an archive without sources (the entries are removed again and apt still
# works), entries already there, and the unreadable file older versions wrote.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $case: $*"; failures=$((failures + 1)); }

# An archive with one suite; $1: whether its Release names a source index it lacks.
make_archive() {
    local dir=$tmp/archive/dists/bookworm
    rm -rf "$tmp/archive"
    mkdir -p "$dir/main/binary-amd64" "$dir/main/source"
    printf '%s\n' "Package: hello" "Version: 1" "Architecture: amd64" \
        "Filename: pool/hello_1_amd64.deb" "Size: 1" >"$dir/main/binary-amd64/Packages"
    printf '%s\n' "Package: hello" "Version: 1" "Binary: hello" "Directory: pool" \
        >"$dir/main/source/Sources"
    {
        echo "Date: $(LC_ALL=C date -u -R)"
        echo "Suite: bookworm"
        echo "Codename: bookworm"
        echo "Architectures: amd64"
        echo "Components: main"
        echo "SHA256:"
        (cd "$dir" && for f in main/binary-amd64/Packages main/source/Sources; do
            echo " $(sha256sum "$f" | cut -d' ' -f1) $(stat -c %s "$f") $f"
        done)
    } >"$dir/Release"
    [ "$1" = complete ] || rm "$dir/main/source/Sources"
}

# A fresh apt tree; the machine's sources are given as files below etc/apt.
make_tree() {
    rm -rf "$tmp/apt"
    mkdir -p "$tmp/apt/etc/apt/sources.list.d" "$tmp/apt/etc/apt/apt.conf.d" \
        "$tmp/apt/etc/apt/preferences.d" "$tmp/apt/etc/apt/trusted.gpg.d" \
        "$tmp/apt/state/lists/partial" "$tmp/apt/cache/archives/partial"
    : >"$tmp/apt/status"
    cat >"$tmp/apt/apt.conf" <<CONF
Dir::Etc "$tmp/apt/etc/apt";
Dir::State "$tmp/apt/state";
Dir::State::status "$tmp/apt/status";
Dir::Cache "$tmp/apt/cache";
APT::Sandbox::User "root";
Debug::NoLocking "true";
CONF
}
one_line="deb [trusted=yes] file:$tmp/archive bookworm main"
deb822="Types: deb
URIs: file:$tmp/archive
Suites: bookworm
Components: main
Trusted: yes"

export APT_CONFIG=$tmp/apt/apt.conf
sources() { "$root/scripts/windows-build.sh" sources >"$tmp/out" 2>&1; }
apt_reads() { apt-get update >/dev/null 2>&1 && apt-cache policy >/dev/null 2>&1; }
etc=$tmp/apt/etc/apt
parts=$etc/sources.list.d

case="one-line sources.list"
make_archive complete
make_tree
echo "$one_line" >"$etc/sources.list"
sources || fail "$(cat "$tmp/out")"
[ "$(cat "$parts/debian-src.list" 2>/dev/null)" = "deb-src [trusted=yes] file:$tmp/archive bookworm main" ] ||
    fail "debian-src.list: $(cat "$parts/debian-src.list" 2>&1)"
[ ! -e "$parts/debian-src.sources" ] || fail "a .sources file was written"
apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources ||
    fail "apt knows no source index"
apt_reads || fail "apt cannot read its sources"

case="deb822 debian.sources"
make_tree
printf '%s\n' "$deb822" >"$parts/debian.sources"
sources || fail "$(cat "$tmp/out")"
[ "$(cat "$parts/debian-src.sources" 2>/dev/null)" = "${deb822/Types: deb/Types: deb-src}" ] ||
    fail "debian-src.sources: $(cat "$parts/debian-src.sources" 2>&1)"
[ ! -e "$parts/debian-src.list" ] || fail "a .list file was written"
apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources ||
    fail "apt knows no source index"
apt_reads || fail "apt cannot read its sources"

case="both layouts"
make_tree
echo "$one_line" >"$etc/sources.list"
printf '%s\n' "$deb822" >"$parts/debian.sources"
sources || fail "$(cat "$tmp/out")"
[ -s "$parts/debian-src.list" ] && [ -s "$parts/debian-src.sources" ] ||
    fail "not both written: $(ls "$parts")"
apt_reads || fail "apt cannot read its sources"

case="archive without sources"
make_archive incomplete
for layout in list sources; do
    make_tree
    if [ $layout = list ]; then
        echo "$one_line" >"$etc/sources.list"
    else
        printf '%s\n' "$deb822" >"$parts/debian.sources"
    fi
    apt_reads || fail "$layout: apt fails before the change"
    ! sources || fail "$layout: succeeded"
    grep -q 'removed them again' "$tmp/out" || fail "$layout: $(cat "$tmp/out")"
    [ ! -e "$parts/debian-src.list" ] && [ ! -e "$parts/debian-src.sources" ] ||
        fail "$layout: left behind: $(ls "$parts")"
    apt_reads || fail "$layout: apt cannot read its sources afterwards"
done

case="entries already there"
make_archive complete
make_tree
printf '%s\n' "$one_line" "deb-src [trusted=yes] file:$tmp/archive bookworm main" \
    >"$etc/sources.list"
sources || fail "$(cat "$tmp/out")"
[ "$(ls "$parts")" = "" ] || fail "wrote $(ls "$parts")"

case="an older version's one-line .sources file"
make_tree
echo "$one_line" >"$etc/sources.list"
echo "deb-src [trusted=yes] file:$tmp/archive bookworm main" >"$parts/debian-src.sources"
! apt_reads || fail "apt reads the older file"
sources || fail "$(cat "$tmp/out")"
[ ! -e "$parts/debian-src.sources" ] && [ -s "$parts/debian-src.list" ] ||
    fail "left: $(ls "$parts")"
apt_reads || fail "apt cannot read its sources"

[ "$failures" -eq 0 ] && echo "deb-src entries: all cases passed"
exit $((failures > 0))
