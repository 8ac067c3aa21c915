#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows and packs it as a zip and an MSI.
#
#   scripts/windows-build.sh [step...]    steps: deps qt xlsxwriter program dist msi
#                                         (all of them, in this order, when none is given)
#                                         and sources (only the deb-src entries)
#
# Qt base for Windows is built once from Debian's source of the host's own Qt version
# (its tools, moc, rcc and uic, run from the host's Qt), libxlsxwriter from Debian's
# source as well, both into a cache outside the tree that later runs reuse:
#
#   ALLOC_WINDOWS_CACHE   the cache, default ~/.cache/allocation-checker-windows
#
# A library is rebuilt when the stamp of its configuration (version, options) differs
# from the one it was built with; delete the cache to force it. Qt's source needs no
# patch: Debian's tarball, configured as below, builds as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cache=${ALLOC_WINDOWS_CACHE:-$HOME/.cache/allocation-checker-windows}
export ALLOC_WINDOWS_CACHE=$cache
triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

log() { printf '%s windows-build: %s\n' "$(date -u +%H:%M:%S)" "$*"; }

# Runs "$@" and says how long it took, and how much CPU time (on a shared machine the
# better measure).
timed() {
    local TIMEFORMAT
    TIMEFORMAT="windows-build: $1 took %0R s, CPU %0U s user + %0S s sys"
    shift
    time "$@"
}

# --- packages and Debian's sources ---------------------------------------------------

# Debian's source packages come from deb-src entries. When apt has none, one is added
# for each Debian archive entry, in the format of the file it goes into: one-line
# entries from sources.list into sources.list.d/debian-src.list, deb822 stanzas from
# sources.list.d/debian.sources into sources.list.d/debian-src.sources. apt must then
# read them and update, or they are removed again. The paths are apt's own, so that a
# test can point this at a tree of its own (APT_CONFIG).
ensure_deb_src() {
    local list parts sudo="" written=()
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
    parts=${parts%/}
    [ -w "$parts" ] || [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # An older version of this script wrote one-line entries into a .sources file,
    # which apt cannot read.
    if [ -f "$parts/debian-src.sources" ] &&
        ! grep -qi '^Types:' "$parts/debian-src.sources"; then
        log "removing $parts/debian-src.sources: one-line entries that apt cannot read"
        $sudo rm -f "$parts/debian-src.sources"
    fi
    if grep -Eqs '^[[:space:]]*deb-src[[:space:]]' "$list" "$parts"/*.list ||
        grep -Eiqs '^Types:.*[[:space:]]deb-src([[:space:]]|$)' "$parts"/*.sources; then
        return
    fi
    if [ -f "$list" ] && grep -Eq '^[[:space:]]*deb[[:space:]]' "$list"; then
        sed -En 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$list" |
            $sudo tee "$parts/debian-src.list" >/dev/null
        written+=("$parts/debian-src.list")
    fi
    if [ -f "$parts/debian.sources" ]; then
        sed -E 's/^Types:.*/Types: deb-src/I' "$parts/debian.sources" |
            $sudo tee "$parts/debian-src.sources" >/dev/null
        written+=("$parts/debian-src.sources")
    fi
    if [ ${#written[@]} -eq 0 ]; then
        echo "windows-build: no Debian archive found in $list or $parts/debian.sources;" \
            "add a deb-src entry for it by hand" >&2
        return 1
    fi
    log "added the deb-src entries ${written[*]}"
    if ! $sudo apt-get -o DPkg::Lock::Timeout=600 update -q; then
        $sudo rm -f "${written[@]}"
        echo "windows-build: apt failed with the deb-src entries added; removed them" \
            "again (${written[*]})" >&2
        return 1
    fi
}

step_deps() {
    # The cross compilers (posix threads, for std::thread), zlib for Windows,
    # dpkg-source (apt-get source), the icon, zip and MSI tools, and Wine for the tests
    # and the demo, with its own fonts (Tahoma among them).
    scripts/install-deps.sh g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
        libz-mingw-w64-dev dpkg-dev icoutils zip wixl msitools wine wine64 fonts-wine
}

# Only the deb-src entries (the qt and xlsxwriter steps add them when they need a
# source).
step_sources() { ensure_deb_src; }

# Unpacks Debian's source of package $1 at version $2 under $cache/src, once;
# prints the directory.
debian_source() {
    local pkg=$1 version=$2 dir
    mkdir -p "$cache/src"
    dir=$(find "$cache/src" -maxdepth 1 -type d -name "$pkg-${version%%-*}" -print -quit)
    if [ -z "$dir" ]; then
        ensure_deb_src >&2
        (cd "$cache/src" && apt-get source -q "$pkg=$version" >&2)
        dir=$(find "$cache/src" -maxdepth 1 -type d -name "$pkg-${version%%-*}" -print -quit)
    fi
    echo "$dir"
}

host_version() { dpkg-query -W -f='${Version}' "$1"; }

# True when $1/.stamp holds exactly $2.
stamp_matches() { [ -f "$1/.stamp" ] && [ "$(cat "$1/.stamp")" = "$2" ]; }

# --- Qt base --------------------------------------------------------------------------

# Only what the program and its Windows tests use: Core, Gui, Widgets, Network, Test,
# the windows and minimal platform plug-ins and the Windows style. (The offscreen
# plug-in would need FreeType: the tests run on the Windows one, on a virtual X
# display.)
qt_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_pkg_config=OFF
    # Debian's tarball leaves out the tablet library.
    -DFEATURE_tabletevent=OFF
    # Switched off this way; the feature switches 'opengl' and 'direct2d' break the
    # Windows plug-in's compile and link instead.
    -DINPUT_opengl=no -DFEATURE_directwrite3=OFF
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_icu=OFF -DFEATURE_openssl=OFF -DFEATURE_jpeg=OFF -DFEATURE_freetype=OFF
    -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_vulkan=OFF -DFEATURE_tuiotouch=OFF
    -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF -DFEATURE_system_zlib=OFF
)

step_qt() {
    local version dir stamp
    version=$(host_version qt6-base-dev)
    stamp="qtbase $version ${qt_options[*]}"
    if stamp_matches "$cache/qt" "$stamp"; then
        log "Qt base $version for Windows: reused from $cache/qt"
        return
    fi
    dir=$(debian_source qt6-base "$version")
    rm -rf "$cache/qt" "$cache/build/qt"
    log "configuring Qt base $version for Windows"
    cmake -S "$dir" -B "$cache/build/qt" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$cache/qt" \
        "${qt_options[@]}"
    log "building Qt base (steps: $(ninja -C "$cache/build/qt" -n | grep -c '^\['))"
    cmake --build "$cache/build/qt" -j "$jobs"
    cmake --install "$cache/build/qt" >/dev/null
    echo "$stamp" >"$cache/qt/.stamp"
    rm -rf "$cache/build/qt"
}

# --- libxlsxwriter -----------------------------------------------------------------

# A DLL of its own, with its bundled minizip and MD5 and Debian's zlib for Windows
# (zlib1.dll, package libz-mingw-w64-dev), so that it links with -lxlsxwriter -lz as on
# Linux; pkg-config finds it through the toolchain file.
xlsxwriter_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DUSE_SYSTEM_MINIZIP=OFF -DUSE_OPENSSL_MD5=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
)

step_xlsxwriter() {
    local version dir stamp
    version=$(host_version libxlsxwriter-dev)
    version=${version%+b*}   # the source of a binary-only rebuild
    stamp="libxlsxwriter $version ${xlsxwriter_options[*]}"
    if stamp_matches "$cache/xlsxwriter" "$stamp"; then
        log "libxlsxwriter $version for Windows: reused from $cache/xlsxwriter"
        return
    fi
    dir=$(debian_source libxlsxwriter "$version")
    rm -rf "$cache/xlsxwriter" "$cache/build/xlsxwriter"
    cmake -S "$dir" -B "$cache/build/xlsxwriter" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$cache/xlsxwriter" \
        "${xlsxwriter_options[@]}" >/dev/null
    cmake --build "$cache/build/xlsxwriter" -j "$jobs" >/dev/null
    cmake --install "$cache/build/xlsxwriter" >/dev/null
    echo "$stamp" >"$cache/xlsxwriter/.stamp"
    rm -rf "$cache/build/xlsxwriter"
}

# --- the program ----------------------------------------------------------------------

build_dir=$root/build/windows
dist=$build_dir/dist

step_program() {
    local launcher=()
    ! command -v ccache >/dev/null ||
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake --preset windows "${launcher[@]}" >/dev/null
    cmake --build --preset windows -j "$jobs"
}

version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt"; }

# Where the DLLs the program needs are found: Qt, libxlsxwriter, the compiler's
# runtime (libstdc++, libgcc, winpthread) and zlib.
dll_dirs() {
    echo "$cache/qt/bin"
    echo "$cache/xlsxwriter/bin"
    dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)"
    echo "/usr/$triple/lib"
}

# The DLLs every Windows 10/11 has.
system_dlls=(
    advapi32 'api-ms-win-.*' authz bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 d3d9 dnsapi
    dwmapi dwrite dxgi gdi32 imm32 iphlpapi kernel32 mpr msvcrt ncrypt netapi32 ntdll
    odbc32 ole32 oleaut32 secur32 setupapi shcore shell32 shlwapi user32 userenv uxtheme
    version winhttp winmm ws2_32 wtsapi32
)
system_dll_pattern="^($(IFS='|'; echo "${system_dlls[*]}"))\\.dll\$"

imports() { $triple-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'; }

# Copies into $dist every DLL that a file there imports and that Windows lacks,
# until nothing is missing; fails on a DLL found nowhere.
gather_dlls() {
    local file dll found missing=1 d dirs=()
    mapfile -t dirs < <(dll_dirs)
    while [ "$missing" = 1 ]; do
        missing=0
        while IFS= read -r -d '' file; do
            while read -r dll; do
                [ -e "$dist/$dll" ] && continue
                [[ ${dll,,} =~ $system_dll_pattern ]] && continue
                found=""
                for d in "${dirs[@]}"; do
                    [ -e "$d/$dll" ] && found="$d/$dll" && break
                done
                if [ -z "$found" ]; then
                    echo "windows-build: $file imports $dll, found nowhere" >&2
                    return 1
                fi
                cp "$found" "$dist/"
                missing=1
            done < <(imports "$file")
        done < <(find "$dist" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
    done
}

step_dist() {
    local name
    name=allocation-checker-$(version)-win64
    rm -rf "$dist" "$build_dir/$name.zip"
    mkdir -p "$dist/platforms" "$dist/styles"
    cp "$build_dir/src/allocation-checker.exe" "$dist/"
    cp "$cache/qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
    cp "$cache/qt/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
    gather_dlls
    find "$dist" \( -iname '*.exe' -o -iname '*.dll' \) -exec $triple-strip --strip-unneeded {} +
    log "dist: $(find "$dist" -type f | wc -l) files, $(du -sh "$dist" | cut -f1)"
    (cd "$build_dir" && rm -rf "$name" && cp -r dist "$name" && zip -q -r -9 "$name.zip" "$name" &&
        rm -rf "$name")
    log "$build_dir/$name.zip: $(du -h "$build_dir/$name.zip" | cut -f1)"
}

# --- the installer --------------------------------------------------------------------

step_msi() {
    local version msi work
    version=$(version)
    msi=$build_dir/allocation-checker-$version-win64.msi
    work=$build_dir/msi
    rm -rf "$work" "$msi"
    mkdir -p "$work"
    # wixl takes the files' paths relative to the folder it runs in.
    sed -e "s|@VERSION@|$version|g" -e "s|@ICON@|src/allocation-checker.ico|" \
        packaging/windows/allocation-checker.wxs.in >"$work/product.wxs"
    (cd "$build_dir" && find dist -type f | sort) |
        wixl-heat --prefix dist/ --directory-ref INSTALLDIR --component-group ProgramFiles \
            --var var.Dist --win64 >"$work/files.wxs"
    (cd "$build_dir" && wixl --arch x64 -D Dist=dist -D Win64=yes -o "$msi" \
        "$work/product.wxs" "$work/files.wxs")
    check_msi "$msi" "$version" "$work"
    log "$msi: $(du -h "$msi" | cut -f1)"
}

upgrade_code=B6AE3785-F537-420A-860B-26D9EDCEBB91   # as in the .wxs file: never changes

# Reads the MSI back: its properties, and the files it installs against the folder.
check_msi() {
    local msi=$1 version=$2 work=$3 props wanted
    # Each table is read whole before it is searched: under pipefail, a grep -q that
    # stops at its match would fail the pipe when msiinfo is still writing.
    grep -q '^Template: x64;1033$' <<<"$(msiinfo suminfo "$msi")" ||
        { echo "windows-build: the MSI is not for x64" >&2; return 1; }
    props=$(msiinfo export "$msi" Property | tr -d '\r')
    wanted=$(printf '%s\n' "ProductVersion	$version" "UpgradeCode	{$upgrade_code}" "ALLUSERS	1")
    grep -qvxF -f <(echo "$props") <<<"$wanted" &&
        { echo "windows-build: the MSI's properties are wrong:" >&2; echo "$props" >&2; return 1; }
    grep -q "{$upgrade_code}" <<<"$(msiinfo export "$msi" Upgrade)" ||
        { echo "windows-build: the MSI replaces no older version" >&2; return 1; }
    grep -q 'Allocation Checker' <<<"$(msiinfo export "$msi" Shortcut)" ||
        { echo "windows-build: the MSI has no Start-menu shortcut" >&2; return 1; }
    mkdir -p "$work/extracted"
    (cd "$work/extracted" && msiextract "$msi" >/dev/null)
    diff -r "$dist" "$work/extracted/Allocation Checker" ||
        { echo "windows-build: the MSI's files differ from $dist" >&2; return 1; }
}

main() {
    local steps=("$@")
    [ ${#steps[@]} -gt 0 ] || steps=(deps qt xlsxwriter program dist msi)
    # One build of the cache at a time: another one waits, then reuses what it built.
    if [[ " ${steps[*]} " =~ \ (qt|xlsxwriter)\  ]]; then
        mkdir -p "$cache"
        exec 9>"$cache/.lock"
        flock -n 9 || { log "waiting for another build of $cache"; flock 9; }
    fi
    for s in "${steps[@]}"; do
        timed "$s" "step_$s"
    done
}

main "$@"
