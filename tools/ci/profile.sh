#!/usr/bin/env bash
# Instruction counts of the chain through the bundle (callgrind), repeatable on a loaded machine where
# wall-clock timings are not: instructions per stereo frame in each bench setting, then the functions
# that spend them. Usage: tools/ci/profile.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/default
out=${1:-$build/profile}
mkdir -p "$out"
cmake --preset default > /dev/null
cmake --build --preset default --target OmbriveHost OmbriveDemo_VST3 > /dev/null

seconds=2
# The bench runs a warm-up of a tenth of its blocks before the measured ones; both are counted.
frames=$(( (seconds * 48000 / 512) * 11 / 10 * 512 ))
plain=(--set MIX=50 --set FEEDBACK=50 --set SYNC=0 --set DELAY=500 --set RANDOM=30)
everything=(--set WOW=50 --set WIDE=50 --set NOISE=30 --set "NOISE TYPE=1" --set DRIVE=60 --set "DRIVE TYPE=2"
            --set PONG=50 --set RANDOM=50 --set FEEDBACK=70 --set "PEAK 1 GAIN=6" --set "PEAK 2 GAIN=-4"
            --set "PEAK 3 GAIN=3")

profile()
{
    local name=$1; shift
    valgrind --tool=callgrind --callgrind-out-file="$out/$name.callgrind" \
        --toggle-collect='OmbriveProcessor::processBlock*' \
        "$build/tools/host/OmbriveHost" bench --seconds "$seconds" "$@" > /dev/null 2>&1
    local total
    total=$(callgrind_annotate --auto=no "$out/$name.callgrind" 2> /dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    echo "$name: $(( total / frames )) instructions per stereo frame"
    # Self cost per function (inlined code counted with the function it is inlined into), source paths left out.
    callgrind_annotate --auto=no --threshold=100 "$out/$name.callgrind" 2> /dev/null | sed -n '/file:function/,/^$/p' | sed '1,2d' \
        | sed -E 's# \[[^]]*\]$##; s#^ *([0-9,]+) \([ 0-9.]+%\) +[^:]*:#\1 #' | tr -d ',' \
        | awk -v total="$total" '{ ir = $1; $1 = ""; sum[$0] += ir } END { for (f in sum) printf "%6.1f%%%s\n", 100 * sum[f] / total, f }' \
        | sort -rn | head -10
}

profile defaults
profile plain-delay "${plain[@]}"
profile every-section "${everything[@]}"
