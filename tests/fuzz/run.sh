#!/usr/bin/env bash
# Builds the fuzz targets with clang in <build> (only the targets and what they link), then runs every target, all at
# once, one process each, over its seeds in tests/fuzz/corpus/<name> (or corpus/fuzz_<name>) and what earlier runs
# added in <build>/fuzz-corpus/<name>:
#   tests/fuzz/run.sh <build> --runs N       a fixed number of inputs per target (the test run)
#   tests/fuzz/run.sh <build> --seconds S    S seconds per target (the long run)
# Every committed seed runs first, whatever the limit. Besides AddressSanitizer and clang's undefined-behaviour
# group, float-to-integer overflow is named on its own, so that it stays checked whatever the group holds.
# The targets that read built dictionaries and models take them from the engine folder of a native build of these
# sources, $IDCARD_FUZZ_ENGINE (default build/engine); without it they stop at start and the run fails.
# An input taking more than five seconds or 2 GB, a crash or a sanitizer report fails the run (a recognition call
# scales even a tiny frame to its template's working size: under the sanitizers at -O1 one such call takes about two
# seconds, more while the other targets run beside it); the input is kept in
# <build>/fuzz-artifacts/. Prints each target's executions per second and coverage at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$1
case ${2:-} in
--runs) limit=(-runs="$3") ;;
--seconds) limit=(-max_total_time="$3") ;;
*)
    echo "usage: $0 <build> --runs N | --seconds S" >&2
    exit 2
    ;;
esac

launcher=()
command -v ccache >/dev/null 2>&1 &&
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
flags="-O1 -g1 -DNDEBUG -fsanitize=float-cast-overflow"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DIDCARD_FUZZ=ON -DIDCARD_BUILD_TESTS=OFF -DIDCARD_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz_all -j"$(nproc)"
export IDCARD_FUZZ_ENGINE=${IDCARD_FUZZ_ENGINE:-$PWD/build/engine}

artifacts=$build/fuzz-artifacts
logs=$build/fuzz-logs
mkdir -p "$artifacts" "$logs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside the system's libraries, not ours, are listed there.
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan-suppressions.txt

pids=()
names=()
for target in "$build"/bin/fuzz_*; do
    name=${target##*/fuzz_}
    work=$build/fuzz-corpus/$name
    mkdir -p "$work"
    seeds=()
    for dir in "tests/fuzz/corpus/$name" "tests/fuzz/corpus/fuzz_$name"; do
        [[ -d $dir ]] && seeds+=("$dir")
    done
    "$target" "${limit[@]}" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$name-" "$work" "${seeds[@]}" >"$logs/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done
if ((${#pids[@]} == 0)); then
    echo "no fuzz targets in $build/bin" >&2
    exit 1
fi

failed=0
for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs/$name.log" | tail -1)
    cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$logs/$name.log" | tail -1 || true)
    printf '%-20s %-6s %8s runs %6s exec/s  %s\n' "$name" "$status" "${runs:-?}" "${speed:-?}" "${cov:-}"
    if [[ $status == FAILED ]]; then
        grep -E '^==.*ERROR|SUMMARY|runtime error|Test unit written' "$logs/$name.log" | head -5 | sed 's/^/    /' || true
    fi
done
exit $failed
