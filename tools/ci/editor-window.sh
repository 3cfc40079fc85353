#!/usr/bin/env bash
# Opens the plug-in's editor from the built bundle in a real window under Xvfb while audio runs,
# resizes it, takes a screenshot and fails when the picture is blank.
set -euo pipefail
build="${1:-build/default}"
shot="${2:-$build/editor-window.png}"
host="$build/tools/host/OmbriveHost"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
log="$build/editor-window.log"

if [ "${3:-}" = "--inside-display" ]; then
    # The framework expects a window manager's atoms; a bare X server has none.
    openbox > /dev/null 2>&1 &
    wm=$!
    sleep 1
    "$host" editor --bundle "$bundle" --seconds 4 --size 1200x800 > "$log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        grep -q "^window" "$log" 2>/dev/null && break
        sleep 0.1
    done
    sleep 2.5
    import -window root "$shot"
    wait "$pid"
    kill "$wm" 2>/dev/null || true
    exit 0
fi

xvfb-run -a -s "-screen 0 1400x1000x24" bash "$0" "$build" "$shot" --inside-display
cat "$log"
grep -q "^resized 1200x800" "$log"
deviation=$(convert "$shot" -crop 1200x800+0+0 -colorspace Gray -format "%[fx:standard_deviation]" info:)
echo "screenshot $shot, grey deviation $deviation"
awk -v d="$deviation" 'BEGIN { exit (d > 0.02) ? 0 : 1 }'
