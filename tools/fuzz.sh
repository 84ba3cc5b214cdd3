#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and fuzzes one of them.
#   tools/fuzz.sh NAME [seconds]     e.g. tools/fuzz.sh json_fuzz 60
# New crashing inputs go to tests/fuzz/corpus/NAME/ once fixed, so CI replays them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
name=${1:?harness name, e.g. json_fuzz}
secs=${2:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DGEMVANE_FUZZ=ON -DGEMVANE_SANITIZE=ON -DGEMVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "$name"
mkdir -p build-fuzz/corpus/"$name"
# The decoder library's known leaks are suppressed as in the sanitizer test run.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tools/lsan.supp}
# An input slower than FUZZ_TIMEOUT seconds is reported as a finding.
./build-fuzz/tests/fuzz/"$name" -max_total_time="$secs" -timeout="${FUZZ_TIMEOUT:-2}" \
  build-fuzz/corpus/"$name" tests/fuzz/corpus/"$name"
