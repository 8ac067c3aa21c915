#!/usr/bin/env bash
# Builds everything and runs every test; then builds the fuzz targets and runs
# each for a short while. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --preset default -j "$(nproc)"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
