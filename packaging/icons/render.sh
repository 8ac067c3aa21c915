#!/usr/bin/env bash
# Renders the program's icon at the sizes the desktop's icon theme and the window
# use. Run after changing the SVG (needs librsvg2-bin); the PNGs are kept in git so
# that building needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
id=org.allocationchecker.AllocationChecker
for size in 16 24 32 48 64 128 256; do
    dir="hicolor/${size}x${size}/apps"
    mkdir -p "$dir"
    rsvg-convert -w "$size" -h "$size" "hicolor/scalable/apps/$id.svg" -o "$dir/$id.png"
done
