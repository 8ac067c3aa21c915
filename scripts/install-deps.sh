#!/usr/bin/env bash
# Installs exactly the Debian 12 packages the project builds, runs and tests with,
# and any further ones named as arguments (what a script needs beyond the build: the
# package checkers of package.sh, the Windows tools of windows-build.sh, ...).
# Idempotent: packages already present are left alone and nothing is downloaded.
# scripts/check-deps.py checks that this list names every package the build reads.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev            # Qt 6 Widgets, Network, Test
    fonts-dejavu-core                 # a font for the windows and the offscreen tests
    unixodbc unixodbc-dev tdsodbc     # ODBC driver manager and the FreeTDS driver
    libxlsxwriter-dev                 # the workbook export
    zlib1g-dev                        # libxlsxwriter's link line asks for -lz
    python3-openpyxl                  # the tests' independent reader of workbooks
    libsqlite3-dev                    # the TDS test server's data
    libssl-dev                        # the TDS test server's TLS
    clang libclang-rt-14-dev          # fuzz targets (libFuzzer) and sanitizers
    llvm                              # llvm-symbolizer: sanitizer reports with file and line
    xvfb xauth                        # the demo run without a display
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] ||
        missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg at work (an unattended upgrade) is waited for, not failed on.
$sudo apt-get -o DPkg::Lock::Timeout=600 update -q
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
