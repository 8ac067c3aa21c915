#!/usr/bin/env bash
# Builds the Debian package (build/package/allocation-checker_<version>_<arch>.deb)
# with Debian's hardening flags, building only the program, then checks what a
# person installing it gets: the file list, the dependencies, the desktop entry,
# the AppStream metadata and lintian's findings. Exits non-zero on the first problem.
set -euo pipefail
cd "$(dirname "$0")/.."
# file: CPack finds the binaries to work out dependencies for with it.
scripts/install-deps.sh file lintian desktop-file-utils appstream

dir=build/package
id=org.allocationchecker.AllocationChecker
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache
                                         -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DALLOC_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
rm -f "$dir"/allocation-checker_*.deb
(cd "$dir" && cpack)
deb=$(echo "$dir"/allocation-checker_*.deb)
echo "== $deb"

fail() { echo "package check failed: $*" >&2; exit 1; }

expected="./usr/bin/allocation-checker
./usr/share/allocation-checker/freetds.conf
./usr/share/applications/$id.desktop
./usr/share/doc/allocation-checker/README.md
./usr/share/doc/allocation-checker/changelog.gz
./usr/share/doc/allocation-checker/copyright
./usr/share/icons/hicolor/128x128/apps/$id.png
./usr/share/icons/hicolor/16x16/apps/$id.png
./usr/share/icons/hicolor/24x24/apps/$id.png
./usr/share/icons/hicolor/256x256/apps/$id.png
./usr/share/icons/hicolor/32x32/apps/$id.png
./usr/share/icons/hicolor/48x48/apps/$id.png
./usr/share/icons/hicolor/64x64/apps/$id.png
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/allocation-checker.1.gz
./usr/share/metainfo/$id.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "files differ from the expected list:
$(diff <(echo "$expected") <(echo "$files"))"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for wanted in libqt6widgets6 libqt6network6 libodbc2 libxlsxwriter4 libgnutls30 tdsodbc \
              ca-certificates; do
    [[ ", $depends," == *", $wanted"[\ ,]* ]] || fail "Depends lacks $wanted"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$id.metainfo.xml"

# What "apt install ./<the .deb>" would do, from the package lists at hand.
apt-get install --simulate --no-install-recommends "./$deb" >/dev/null \
    || fail "apt cannot install it"
# Informational findings are shown but accepted.
lintian --info --pedantic --fail-on error,warning "$deb"
echo "== package checks passed"
