#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined sanitizers) and runs
# each for the given number of seconds (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
each=${1:-60}
names=(fuzz_connstring fuzz_ssrp)   # the targets of tests/fuzz/CMakeLists.txt
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${names[@]}"
targets=("${names[@]/#/build/fuzz/tests/fuzz/}")
for t in "${targets[@]}"; do
    name=$(basename "$t")
    corpus="build/fuzz/corpus/$name"
    log="build/fuzz/$name.log"
    mkdir -p "$corpus"
    dirs=("$corpus")
    [ -d "tests/fuzz/seeds/${name#fuzz_}" ] && dirs+=("tests/fuzz/seeds/${name#fuzz_}")
    echo "== $name for ${each}s"
    if ! "$t" -max_total_time="$each" "${dirs[@]}" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "$name failed"
        exit 1
    fi
    tail -n 1 "$log"
done
