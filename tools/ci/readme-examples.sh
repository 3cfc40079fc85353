#!/usr/bin/env bash
# Runs the host tool's examples as README.md shows them (the indented lines under "## The host tool"), each typed
# as it stands in a fresh folder of its own with the built OmbriveHost on the PATH, as a user would after the
# set-up. An input an example reads (--in FILE) is made there first with sox; an optional part ([...]) is run
# both without and with it; the editor runs in a real window under Xvfb with a window manager, as the window
# tests do. Any example that exits non-zero, or does not write the file it names with --out, fails.
#   tools/ci/readme-examples.sh [build folder] [output folder]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
readme="$here/../../README.md"
build="$(cd "${1:-build/default}" && pwd)"
out="${2:-$build/readme-examples}"
hostDir="$build/tools/host"
# shellcheck source=SCRIPTDIR/host-log.sh
source "$here/host-log.sh"

if [ "${3:-}" = "--inside-display" ]; then
    # The framework expects a window manager's atoms; a bare X server has none.
    startWindowManager
    status=0
    bash -c "$4" || status=$?
    kill "$wm" 2>/dev/null || true
    exit "$status"
fi

# The indented lines of the section, from its heading to the next one.
examples=()
while IFS= read -r line; do examples+=("$line"); done < <(
    awk '/^## / { inside = ($0 == "## The host tool") } inside && /^    [^ ]/ { sub(/^    /, ""); print }' "$readme")
if [ ${#examples[@]} -eq 0 ]; then
    echo "FAIL: no examples found under \"## The host tool\" in $readme"
    exit 1
fi

# Each example, and a second one with its optional parts when it has any.
runs=()
for line in "${examples[@]}"; do
    runs+=("$(sed -E 's/ *\[[^]]*\]//g' <<< "$line")")
    if [[ "$line" == *"["*"]"* ]]; then runs+=("$(sed -E 's/\[([^]]*)\]/\1/g' <<< "$line")"); fi
done

# The words of an example as the shell parses it, one a line, with a stand-in for the tool.
wordsOf() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    bash -c 'OmbriveHost() { printf "%s\n" "$@"; }; '"$1"
}

# The word after each occurrence of <flag> in the example.
valuesOf() {
    wordsOf "$1" | awk -v flag="$2" 'previous == flag { print } { previous = $0 }'
}

rm -rf "$out"
mkdir -p "$out"
export PATH="$hostDir:$PATH"
failed=0
n=0
for line in "${runs[@]}"; do
    n=$((n + 1))
    dir="$out/$n"
    mkdir -p "$dir"
    log="$dir/log"
    echo "== $line" | tee "$log"

    while IFS= read -r input; do
        (cd "$dir" && sox -q -n -r 48000 -c 2 -b 24 "$input" synth 3 pluck 220 gain -6)
    done < <(valuesOf "$line" --in)

    status=0
    if [ "$(wordsOf "$line" | head -n 1)" = editor ]; then
        (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1400x24" bash "$here/readme-examples.sh" "$build" "$out" \
            --inside-display "$line") >> "$log" 2>&1 || status=$?
    else
        (cd "$dir" && bash -c "$line") >> "$log" 2>&1 || status=$?
    fi
    sed '1d' "$log"

    if [ "$status" -ne 0 ]; then
        echo "FAIL: exit status $status"
        failed=1
    fi
    while IFS= read -r written; do
        if [ ! -s "$dir/$written" ]; then
            echo "FAIL: $written was not written"
            failed=1
        fi
    done < <(valuesOf "$line" --out)
done

if [ "$failed" -eq 0 ]; then echo "all ${#runs[@]} runs of the README's ${#examples[@]} host examples passed"; fi
exit "$failed"
