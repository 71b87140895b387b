#!/usr/bin/env bash
# Builds the project twice, normally and with AddressSanitizer + UndefinedBehaviorSanitizer, and runs every test
# under both; then builds the fuzz targets with clang (only they and what they link) and gives each a short run.
# Beside the sanitizer build and the fuzz run, the armhf cross build (scripts/setup-armhf.sh installs what it needs)
# is made and its tests run under qemu-user-static; its output goes to build-armhf/run-tests.log, which is shown at
# the end when it fails. The script fails when either side fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

for tool in arm-linux-gnueabihf-g++ qemu-arm-static; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup-armhf.sh" >&2; exit 1; }
done

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The armhf build takes the engine directory and the generated tables of the first build (the same bytes; none of
# its own programs runs while it builds) and compares its MRZ reads of the shared photos with the first build's.
mkdir -p build-armhf
(
    # It has time to spare beside the sanitizer side: the sanitizer side gets the processors first.
    renice -n 10 -p "$BASHPID" >/dev/null
    cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/armhf-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DIDCARD_NATIVE_BUILD="$PWD/build" >/dev/null
    cmake --build build-armhf -j"$jobs"
    ctest --test-dir build-armhf --output-on-failure -j"$jobs"
    for side in native target; do
        echo "MRZ reads, $side build:"
        grep -E "lines exact" build-armhf/mrzreads/$side.txt
    done
) >build-armhf/run-tests.log 2>&1 &
armhf=$!

# The sanitizer build takes the character dictionaries the first build trained (the same bytes) instead of training
# them again; its tests still train one and compare. The fuzz targets follow under the same sanitizers (a clang
# build of their own), a fixed number of inputs each, all at once.
(
    # Light optimisation and line tables only: the sanitizers' reports keep their lines, the build costs far less.
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIDCARD_SANITIZE=ON -DIDCARD_BUILD_BENCH=OFF \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DIDCARD_DICTIONARIES_FROM="$PWD/build/engine" >/dev/null
    cmake --build build-asan -j"$jobs"
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
    tests/fuzz/run.sh build-fuzz --runs 5000
) &
sanitized=$!

sanitized_rc=0
wait "$sanitized" || sanitized_rc=$?
armhf_rc=0
wait "$armhf" || armhf_rc=$?
echo "---- armhf build and tests (build-armhf/run-tests.log)"
if ((armhf_rc)); then
    cat build-armhf/run-tests.log
else
    grep -E "tests passed|Total Test time" build-armhf/run-tests.log || true
    grep -A2 "^MRZ reads" build-armhf/run-tests.log || true
fi
echo "sanitizer build, tests and fuzz run: exit $sanitized_rc; armhf build and tests: exit $armhf_rc"
((sanitized_rc == 0 && armhf_rc == 0))
