#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang, address + undefined) and runs each for a bounded time,
# all at once, from the seed corpus in tests/fuzz/corpus/<target>. A crash, a sanitizer report or a broken
# property fails the run; the input that caused it is left in build/fuzz/findings/<target>/.
# Usage: tools/ci/fuzz.sh [seconds per target, default 60]
set -euo pipefail

cd "$(dirname "$0")/../.."
root="$PWD"
seconds="${1:-60}"
targets=(StateFuzzer PresetFuzzer OperationsFuzzer)

# Per-input limits. Inputs may be as large as a state or preset the processor reads. A valid state or preset
# runs in about 10 ms under the sanitizers, the widest tree the reader accepts in about 0.3 s and the slowest
# legit operation script (eight prepares at rising rates up to 384 kHz and a full sample budget) in about
# 0.5 s, and several times that on a busy machine: only a hang fails the run on time. An input over 1 s (as
# one that stalls the reader would be: the framework's takes seconds over tens of thousands of property names
# in one tree) is printed and kept as slow-unit-*; the reader's limits are unit tests that count allocations.
declare -A limits=(
    [StateFuzzer]="-max_len=1048576"
    [PresetFuzzer]="-max_len=1048576"
    [OperationsFuzzer]="-max_len=8192"
)

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$root/tools/ci/sanitizer-suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/tools/ci/sanitizer-suppressions/lsan.supp:print_suppressions=0"

echo "== fuzz: configure and build"
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz --target OmbriveFuzzers

declare -A pids
for target in "${targets[@]}"; do
    findings="$root/build/fuzz/findings/$target"
    work="$root/build/fuzz/corpus/$target"   # new inputs land here, never in the repository's seeds
    mkdir -p "$findings" "$work"
    echo "== fuzz: $target for ${seconds}s"
    # shellcheck disable=SC2086 # the limits are separate words
    "$root/build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" ${limits[$target]} -rss_limit_mb=4096 \
        -timeout=60 -report_slow_units=1 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work" "$root/tests/fuzz/corpus/$target" > "$root/build/fuzz/$target.log" 2>&1 &
    pids[$target]=$!
done

status=0
for target in "${targets[@]}"; do
    if wait "${pids[$target]}"; then
        log="$root/build/fuzz/$target.log"
        runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
        slowest=$(grep -m1 -o 'stat::slowest_unit_time_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
        if [ "${slowest:-0}" -ge 1 ]; then
            slow="slowest input ${slowest} s, kept in build/fuzz/findings/$target/slow-unit-*"
        else
            slow="every input under 1 s"
        fi
        echo "-- $target: clean ($runs runs, $slow)"
    else
        echo "-- $target: FAILED, see build/fuzz/$target.log and build/fuzz/findings/$target/"
        tail -n 60 "$root/build/fuzz/$target.log"
        status=1
    fi
done

exit $status
