#!/usr/bin/env bash
# Opens the plug-in's editor from the built bundle in a real window under Xvfb (OmbriveHost editor, silent audio
# running) and compares it, pixel by pixel, with the headless render of the same state (OmbriveRenderEditor
# --window-reference), masking only what moves by itself: the delay picture's screen and the spectrum along the
# bottom of the equaliser display. Three states, each set from the host before the editor opens: the defaults,
# a factory preset, and tools/ci/00WindowCheck.txt (SYNC off, a drive and a noise type, EQ and a band off,
# FREEZE on). Each is compared at 900 x 600 as the window opens, and at 450 x 300 after the host has resized
# the window, against a headless editor made at that size. The window is screenshot until it matches, or for
# half a minute: a busy machine only makes it paint later. Any difference left between the two ways of hosting
# the editor fails.
#   tools/ci/editor-window.sh [build folder] [output folder]
set -euo pipefail
build="${1:-build/default}"
out="${2:-$build/editor-window}"
host="$build/tools/host/OmbriveHost"
render="$build/tools/render-editor/OmbriveRenderEditor"
presetTool="$build/tools/presets/OmbrivePresets"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=SCRIPTDIR/host-log.sh
source "$here/host-log.sh"
states=(defaults preset character)
small="450x300"

# The preset file each state loads, in the host and in the headless render alike.
stateFile() {
    case "$1" in
        defaults) ;;
        preset) echo "$bundle/Contents/Resources/Presets/21Bright Shimmer.obv" ;;
        character) echo "$out/00WindowCheck.obv" ;;
    esac
}

# A pixel may differ by this much (ImageMagick's colour distance): the same renderer draws both pictures, so
# only rounding may differ, never a control's value or a colour.
fuzz="2%"

# The number of white pixels in a black-and-white picture.
pixelsSet() {
    convert "$1" -colorspace gray -format "%[fx:round(mean*w*h)]" info:
}

# Compares $out/<shot>-screen.png, cropped where the log's line starting <pattern> places the editor, with the headless
# render at <size>; prints the count and returns 1 on any difference.
compareShot() {
    local name="$1" shot="$2" pattern="$3" size="$4"
    local log="$out/$name.log" found="" place=""
    read -r found place < <(sed -n "s/^$pattern \([0-9]*x[0-9]*\) at \([0-9]*\),\([0-9]*\)$/\1 +\2+\3/p" "$log") || true
    if [ "$found" != "$size" ] || [ ! -f "$out/$shot-screen.png" ]; then
        echo "FAIL $shot: the window showed at ${found:-no size}, not $size"
        return 1
    fi

    if grep -q "FAILED\|JUCE Assertion failure" "$out/$shot-render.log"; then
        cat "$out/$shot-render.log"
        echo "FAIL $shot: the headless render failed"
        return 1
    fi

    convert "$out/$shot-screen.png" -crop "$size$place" +repage -alpha off "$out/$shot-window.png"
    convert "$out/$shot-window.png" "$out/$shot-mask.png" -compose multiply -composite "$out/$shot-window-masked.png"
    # A pixel passes when it matches the headless picture drawn whole or as the window's self-repaints leave it.
    local masks=() reference whole=""
    for reference in headless headless-display headless-spectrum headless-both; do
        convert "$out/$shot-$reference.png" -alpha off "$out/$shot-mask.png" -compose multiply -composite \
            "$out/$shot-$reference-masked.png"
        compare -fuzz "$fuzz" "$out/$shot-window-masked.png" "$out/$shot-$reference-masked.png" -compose src \
            -highlight-color white -lowlight-color black "$out/$shot-$reference-differs.png" 2> /dev/null || true
        masks+=("$out/$shot-$reference-differs.png")
        if [ -z "$whole" ]; then whole=$(pixelsSet "$out/$shot-$reference-differs.png"); fi
    done
    convert "${masks[@]}" -evaluate-sequence min "$out/$shot-difference.png"
    local different
    different=$(pixelsSet "$out/$shot-difference.png")
    echo "$shot ($size): $different pixels differ beyond $fuzz ($whole from the whole picture alone; window" \
         "$out/$shot-window.png, headless $out/$shot-headless.png)"
    if [ "$different" != "0" ]; then
        echo "FAIL $shot: the real window differs from the headless render; see $out/$shot-difference.png"
        return 1
    fi
}

# Takes screenshots until the editor's place in one matches the headless render at <size>, what moves by
# itself masked: the window has painted and settled. Gives up after half a minute, which only a real
# difference reaches, and leaves the last one for the verdict.
settledShot() {
    local name="$1" shot="$2" pattern="$3" size="$4" end=$((SECONDS + 30)) tries=0
    while :; do
        tries=$((tries + 1))
        import -window root "$out/$shot-screen.png"
        if compareShot "$name" "$shot" "$pattern" "$size" > "$out/$shot-compare.txt" 2>&1; then break; fi
        [ "$SECONDS" -lt "$end" ] || break
        sleep 0.5
    done
    echo "$shot: $tries screenshots" >> "$out/$name.log"
}

# Runs the host with the editor open, paced by signals: screenshots once the window shows, then once the host
# has resized it. Writes $out/<name>-screen.png, $out/<name>-small-screen.png and the host's log.
screenshot() {
    local name="$1"
    local log="$out/$name.log" file
    file="$(stateFile "$name")"
    # --seconds only ends a hang: the script closes the editor.
    local args=(editor --bundle "$bundle" --signal silence --seconds 300 --size "$small" --on-signals)
    if [ -n "$file" ]; then args+=(--preset "$file"); fi
    : > "$log"
    "$host" "${args[@]}" >> "$log" 2>&1 &
    local pid=$! status=0
    if awaitLine "$log" window; then
        settledShot "$name" "$name" "window [^ ]*" 900x600
        kill -USR1 "$pid" 2>/dev/null || true
        if awaitLine "$log" resized; then
            settledShot "$name" "$name-small" resized "$small"
        fi
    fi
    kill -USR2 "$pid" 2>/dev/null || true
    wait "$pid" || status=$?
    echo "host-exit $status" >> "$log"
}

# The headless pictures of every state at both sizes, drawn while the window runs.
renderReferences() {
    local name file size shot
    for name in "${states[@]}"; do
        for size in 900x600 "$small"; do
            shot="$name"
            if [ "$size" = "$small" ]; then shot="$name-small"; fi
            file="$(stateFile "$name")"
            local state=()
            if [ -n "$file" ]; then state=("$file"); fi
            "$render" --window-reference "$out/$shot-headless.png" "$out/$shot-mask.png" --size "$size" \
                "${state[@]}" > "$out/$shot-render.log" 2>&1 || echo "FAILED" >> "$out/$shot-render.log"
        done
    done
}

if [ "${3:-}" = "--inside-display" ]; then
    startWindowManager
    # The screenshots are compared with the headless pictures as they are taken.
    end=$((SECONDS + 300))
    while [ ! -e "$out/references.done" ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
    for name in "${states[@]}"; do screenshot "$name"; done
    kill "$wm" 2>/dev/null || true
    exit 0
fi

mkdir -p "$out"
rm -f "$out/references.done" "$out"/*-compare.txt
"$presetTool" "$out" "$here/00WindowCheck.txt"
{ renderReferences; touch "$out/references.done"; } &
renders=$!
# The pointer starts at the screen's centre: outside the window at either size, so no control is hovered.
xvfb-run -a -s "-screen 0 1920x1400x24" bash "$0" "$build" "$out" --inside-display || echo "the host or the display failed"
wait "$renders"

# The comparison of the last screenshot, as made when it was taken (made here when none was taken).
verdict() {
    local shot="$2"
    if [ ! -f "$out/$shot-compare.txt" ]; then
        compareShot "$@"
        return
    fi
    cat "$out/$shot-compare.txt"
    ! grep -q "^FAIL" "$out/$shot-compare.txt"
}

failed=0
for name in "${states[@]}"; do
    log="$out/$name.log"
    cat "$log"
    if ! grep -q "^host-exit 0" "$log"; then
        echo "FAIL $name: the host failed"
        failed=1
        continue
    fi
    if grep -q "JUCE Assertion failure" "$log"; then
        echo "FAIL $name: the framework reported an assertion"
        failed=1
    fi

    verdict "$name" "$name" "window [^ ]*" 900x600 || failed=1
    verdict "$name" "$name-small" resized "$small" || failed=1
done

exit "$failed"
