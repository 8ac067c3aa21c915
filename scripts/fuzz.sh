#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined sanitizers) and runs
# each for the given number of seconds in all (default 60), split over the targets.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mapfile -t targets < <(find build/fuzz/tests/fuzz -maxdepth 1 -type f -name 'fuzz_*' -executable | sort)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built"; exit 0; }
each=$(( total / ${#targets[@]} ))
[ "$each" -ge 5 ] || each=5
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
