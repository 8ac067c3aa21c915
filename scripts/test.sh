#!/usr/bin/env bash
# Builds everything, runs each fuzz target for a short while (FUZZ_SECONDS each,
# default 60), then every test. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
ctest --preset default -j "$(nproc)"
