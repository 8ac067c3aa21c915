#!/usr/bin/env bash
# Installs what is missing, configures the default preset and builds the given
# targets, or every target when none is given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build --preset default -j "$(nproc)" "${targets[@]}"
