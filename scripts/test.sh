#!/usr/bin/env bash
# Builds the program, the demo server and the benchmarks as users build them (the
# default preset); builds every test with AddressSanitizer, LeakSanitizer and UBSan
# (the sanitize preset); runs each fuzz target for a short while (FUZZ_SECONDS each,
# default 60), then every test on the sanitized build, where any sanitizer report
# fails it. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh AllocationChecker tdsserver benchmarks
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$(nproc)"
scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
ctest --preset sanitize -j "$(nproc)"
