#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined sanitizers) and runs
# each for the given number of seconds (default 60), starting from its seeds
# (tests/fuzz/seeds/<target>, written by hand) and its kept corpus
# (tests/fuzz/corpus/<target>, what earlier runs found). New finds collect in
# build/fuzz/corpus/<target>.
#   scripts/fuzz.sh [--keep] [SECONDS]
# --keep: afterwards, rewrite each kept corpus as the smallest set of inputs
# (libFuzzer -merge=1) that reaches what seeds, kept corpus and new finds reach
# beyond the seeds alone; commit it so that later runs start from there.
set -euo pipefail
cd "$(dirname "$0")/.."
keep=false
if [ "${1:-}" = --keep ]; then
    keep=true
    shift
fi
each=${1:-60}
names=(fuzz_connstring fuzz_ssrp)   # the targets of tests/fuzz/CMakeLists.txt
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${names[@]}"

# Rewrites tests/fuzz/corpus/$1: the seeds go first into the merge, so that only
# inputs that add to them are taken, and are then left out of the result.
keep_corpus() {
    local name=$1 seeds=$2 kept=$3 found=$4
    local merged
    merged=$(mktemp -d)
    cp "$seeds"/* "$merged"/
    "build/fuzz/tests/fuzz/$name" -merge=1 "$merged" "$kept" "$found" \
        >"build/fuzz/$name.merge.log" 2>&1
    for seed in "$seeds"/*; do
        rm "$merged/$(basename "$seed")"
    done
    rm -rf "$kept"
    mkdir -p "$kept"
    cp "$merged"/* "$kept"/ 2>/dev/null || true
    rm -rf "$merged"
    echo "$name: kept corpus now $(find "$kept" -type f | wc -l) inputs"
}

for name in "${names[@]}"; do
    seeds="tests/fuzz/seeds/${name#fuzz_}"
    kept="tests/fuzz/corpus/${name#fuzz_}"
    found="build/fuzz/corpus/$name"
    log="build/fuzz/$name.log"
    mkdir -p "$found" "$kept"
    echo "== $name for ${each}s"
    # -fork=1: the inputs run in a child process replaced every few minutes. One
    # process for a long run grows by about a kilobyte an input (freed memory that
    # AddressSanitizer holds back to catch late use) until libFuzzer's 2 GB limit
    # reports it as a finding.
    if ! "build/fuzz/tests/fuzz/$name" -fork=1 -max_total_time="$each" "$found" "$seeds" "$kept" \
        >"$log" 2>&1; then
        tail -n 80 "$log"   # the failed check or sanitizer report, the input
        echo "$name failed"
        exit 1
    fi
    grep -E '^#[0-9]+' "$log" | tail -n 1 || true
    tail -n 1 "$log"
    if $keep; then
        keep_corpus "$name" "$seeds" "$kept" "$found"
    fi
done
