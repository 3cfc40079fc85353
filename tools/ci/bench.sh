#!/usr/bin/env bash
# The benchmarks: each unit in ns per stereo frame at 48 kHz, then the whole chain through the real
# bundle in four settings (defaults, a plain delay, every section active, every section active and automated).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/default
cmake --preset default > /dev/null
cmake --build --preset default --target OmbriveBenchmarks OmbriveHost OmbriveDemo_VST3 > /dev/null

# One core, the last: the budget is for one core, and a pinned run does not wander between caches.
pin=()
if command -v taskset > /dev/null; then pin=(taskset -c "$(( $(nproc) - 1 ))"); fi

"${pin[@]}" "$build/tests/benchmarks/OmbriveBenchmarks" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

host="$build/tools/host/OmbriveHost"
plain=(--set MIX=50 --set FEEDBACK=50 --set SYNC=0 --set DELAY=500 --set RANDOM=30)
everything=(--set WOW=50 --set WIDE=50 --set NOISE=30 --set "NOISE TYPE=1" --set DRIVE=60 --set "DRIVE TYPE=2"
            --set PONG=50 --set RANDOM=50 --set FEEDBACK=70 --set "PEAK 1 GAIN=6" --set "PEAK 2 GAIN=-4"
            --set "PEAK 3 GAIN=3")
echo "chain through the bundle, 20 s of 48 kHz stereo in 512-sample blocks:"
"${pin[@]}" "$host" bench --seconds 20 | sed 's/^static/defaults/'
"${pin[@]}" "$host" bench --seconds 20 "${plain[@]}" | sed 's/^static/plain delay/'
"${pin[@]}" "$host" bench --seconds 20 "${everything[@]}" | sed 's/^static/every section active/'
"${pin[@]}" "$host" bench --seconds 20 --automate "${everything[@]}" | sed 's/^automated/every section active, automated/'
