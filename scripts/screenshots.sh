#!/usr/bin/env bash
# Makes the screenshots of the connection dialog and the main, scan and allocations
# windows in docs/: each window drawn offscreen against the demo server on 127.0.0.1,
# on a 1024×768 screen and on the same screen at 2× scale (2048×1536 pixels); and the
# first page of the whole server's findings workbook as LibreOffice prints it
# (docs/findings-workbook.png); then optimises the PNGs (optipng). Run it in a
# private network namespace
# (as root: unshare -n sh -c 'ip link set lo up; exec scripts/screenshots.sh').
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh screenshots
# The demo's names are also in Chinese, Japanese and Korean; LibreOffice's Calc and
# pdftoppm print the workbook; optipng shrinks the PNGs.
scripts/install-deps.sh fonts-noto-cjk optipng libreoffice-calc-nogui poppler-utils

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shoot SUFFIX WIDTH HEIGHT SCALE [WORKBOOK]
shoot() {
    cat >"$work/screen.json" <<JSON
{"screens": [{"name": "screen", "x": 0, "y": 0, "width": $2, "height": $3,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": $4}]}
JSON
    # A message box (a refused connection) waits for a click no one gives: time out.
    # Qt's own file dialog keeps its history under XDG_CONFIG_HOME: the throw-away folder.
    XDG_CONFIG_HOME="$work/config" \
        QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" timeout 300 \
        build/default/tests/screenshots/screenshots docs "$1" ${5:+"$5"}
}
shoot "" 1024 768 1 "$work/findings.xlsx"
shoot "-2x" 1024 768 2

# The workbook prints landscape, one page wide; its long findings make the print small,
# so its first page is drawn at 200 dpi (at 80 dpi the text is a few pixels high).
# LibreOffice keeps its profile in the throw-away folder, not in the home folder.
soffice -env:UserInstallation="file://$work/lo" --headless --convert-to pdf \
    --outdir "$work" "$work/findings.xlsx" >/dev/null
pdftoppm -png -r 200 -f 1 -l 1 -singlefile "$work/findings.pdf" docs/findings-workbook

optipng -quiet -o2 docs/connection-dialog*.png docs/main-window*.png docs/scan-window*.png \
    docs/allocations-window*.png docs/findings-workbook.png
