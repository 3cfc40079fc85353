#!/usr/bin/env bash
# Opens the plug-in's editor from the built bundle in a real window under Xvfb (OmbriveHost editor, silent audio
# running) and compares it at 900 x 600, pixel by pixel, with the headless render of the same state
# (OmbriveRenderEditor --window-reference), masking only what moves by itself: the delay picture's screen and the
# spectrum along the bottom of the equaliser display. Once at the defaults, once with a factory preset set from
# the host before the editor opens; that run then resizes the window. Any difference between the two ways of
# hosting the editor fails.
#   tools/ci/editor-window.sh [build folder] [output folder]
set -euo pipefail
build="${1:-build/default}"
out="${2:-$build/editor-window}"
host="$build/tools/host/OmbriveHost"
render="$build/tools/render-editor/OmbriveRenderEditor"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
preset="$bundle/Contents/Resources/Presets/21Bright Shimmer.obv"

# A pixel may differ by this much (ImageMagick's colour distance): the same renderer draws both pictures, so
# only rounding may differ, never a control's value or a colour.
fuzz="2%"

# Runs the host with the editor open and takes a screenshot two seconds after the window shows, before any
# resize (the host resizes halfway through). Writes $out/<name>-screen.png and the host's log.
screenshot() {
    local name="$1" seconds="$2"
    shift 2
    local log="$out/$name.log"
    "$host" editor --bundle "$bundle" --signal silence --seconds "$seconds" "$@" > "$log" 2>&1 &
    local pid=$!
    for _ in $(seq 100); do
        grep -q "^window" "$log" 2>/dev/null && break
        sleep 0.1
    done
    # Long enough for the spectrum of silence to settle at the bottom edge.
    sleep 2
    import -window root "$out/$name-screen.png"
    local resizedBeforeShot=no status=0
    grep -q "^resized" "$log" && resizedBeforeShot=yes
    wait "$pid" || status=$?
    echo "host-exit $status" >> "$log"
    echo "shot-before-resize $([ $resizedBeforeShot = no ] && echo yes || echo no)" >> "$log"
}

if [ "${3:-}" = "--inside-display" ]; then
    # The framework expects a window manager's atoms; a bare X server has none.
    openbox > /dev/null 2>&1 &
    wm=$!
    sleep 1
    screenshot defaults 4
    screenshot preset 8 --preset "$preset" --size 1200x800
    kill "$wm" 2>/dev/null || true
    exit 0
fi

mkdir -p "$out"
# The pointer starts at the screen's centre: outside the 900 x 600 window, so no control is hovered.
xvfb-run -a -s "-screen 0 1920x1400x24" bash "$0" "$build" "$out" --inside-display || echo "the host or the display failed"

failed=0
for name in defaults preset; do
    log="$out/$name.log"
    cat "$log"
    if ! grep -q "^host-exit 0" "$log"; then
        echo "FAIL $name: the host failed"
        failed=1
        continue
    fi
    if ! grep -q "^shot-before-resize yes" "$log"; then
        echo "FAIL $name: the screenshot came after the resize (a loaded machine?)"
        failed=1
        continue
    fi

    # "window 0x... 900x600 at X,Y": where the editor lies on the screen.
    size="" place=""
    read -r size place < <(sed -n 's/^window [^ ]* \([0-9]*x[0-9]*\) at \([0-9]*\),\([0-9]*\)$/\1 +\2+\3/p' "$log") || true
    if [ "$size" != "900x600" ]; then
        echo "FAIL $name: the window opened at ${size:-no size}, not 900x600"
        failed=1
        continue
    fi

    state=()
    if [ "$name" = "preset" ]; then state=("$preset"); fi
    "$render" --window-reference "$out/$name-headless.png" "$out/$name-mask.png" "${state[@]}" > /dev/null

    convert "$out/$name-screen.png" -crop "900x600${place}" +repage -alpha off "$out/$name-window.png"
    for picture in window headless; do
        convert "$out/$name-$picture.png" -alpha off "$out/$name-mask.png" -compose multiply -composite \
            "$out/$name-$picture-masked.png"
    done
    different=$(compare -metric AE -fuzz "$fuzz" "$out/$name-window-masked.png" "$out/$name-headless-masked.png" \
                    "$out/$name-difference.png" 2>&1 || true)
    echo "$name: $different pixels differ beyond $fuzz (window $out/$name-window.png, headless $out/$name-headless.png)"
    if [ "$different" != "0" ]; then
        echo "FAIL $name: the real window differs from the headless render; see $out/$name-difference.png"
        failed=1
    fi
done

grep -q "^resized 1200x800" "$out/preset.log" || { echo "FAIL: the window was not resized to 1200x800"; failed=1; }
exit "$failed"
