#!/usr/bin/env bash
# Builds the project twice, normally and with AddressSanitizer + UndefinedBehaviorSanitizer, and runs every test
# under both; then builds the fuzz targets with clang (only they and what they link) and gives each a short run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The sanitizer build takes the character dictionaries the first build trained (the same bytes) instead of training
# them again; its tests still train one and compare.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIDCARD_SANITIZE=ON -DIDCARD_BUILD_BENCH=OFF \
    -DIDCARD_DICTIONARIES_FROM="$PWD/build/engine" >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The fuzz targets under the same sanitizers (a clang build of their own), a fixed number of inputs each, all at once.
tests/fuzz/run.sh build-fuzz --runs 5000
