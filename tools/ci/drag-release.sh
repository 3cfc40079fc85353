#!/usr/bin/env bash
# A resize drag that pauses before its release, as Ardour under openbox hands it to the view: Vst3Host imposes an
# off-ratio size and, while the mouse button is held (xdotool, on the bare desktop), gives it back after the
# editor's first two answers only, then repeats it at the release and lets the window take the editor's answer.
# The editor's answers may run out under the button; the window must still end at the layout's 3 : 2 size with
# no margin, in a real window under Xvfb and openbox. The script follows the host's events: the button is let go
# once the view has gone quiet under it, and the window is measured once it has gone quiet after the release.
#   tools/ci/drag-release.sh [build folder] [output folder]
set -euo pipefail
build="${1:-build/default}"
out="${2:-$build/drag-release}"
host="$build/tools/vst3-host/Vst3Host"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
# shellcheck source=SCRIPTDIR/host-log.sh
source "$(dirname "$0")/host-log.sh"
# The dragged size and the layout's size it must end at.
drags=("1700x800 1200x800" "1500x700 1050x700" "1300x1000 1300x867")
marginColour=165C34

if [ "${3:-}" = "--inside-display" ]; then
    startWindowManager
    for drag in "${drags[@]}"; do
        read -r dragged _ <<< "$drag"
        log="$out/$dragged.log"
        xdotool mousemove 1900 1250 mousedown 1
        "$host" editor --bundle "$bundle" --size "$dragged" --drag --at 0,0 > "$log" 2>&1 &
        pid=$!
        # The drag pauses: the view has answered what the held button let through.
        awaitLine "$log" quiet || true
        xdotool mouseup 1
        if awaitLine "$log" quiet released; then
            wid=$(sed -n 's/^window \(0x[0-9a-f]*\) .*/\1/p' "$log")
            # Beside the host's log, which the host writes on at its own place.
            xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }' > "$out/$dragged.final"
            # A capture that never returns (the window gone under it) must not outlast the test.
            timeout 30 import -window "$wid" "$out/$dragged.png" 2> /dev/null || true
        fi
        kill -TERM "$pid" 2> /dev/null || true
        status=0
        wait "$pid" || status=$?
        echo "host-exit $status" >> "$log"
    done
    kill "$wm" 2>/dev/null || true
    exit 0
fi

mkdir -p "$out"
rm -f "$out"/*.log "$out"/*.final "$out"/*.png
xvfb-run -a -s "-screen 0 1920x1300x24" bash "$0" "$build" "$out" --inside-display || echo "the display failed"

failed=0
for drag in "${drags[@]}"; do
    read -r dragged layout <<< "$drag"
    log="$out/$dragged.log"
    final=$(cat "$out/$dragged.final" 2> /dev/null || true)
    requests=$(grep -c '^request' "$log" || true)
    # The window's corner: one colour in the margin's green is a margin (beside or above the layout).
    corner=$(convert "$out/$dragged.png" -crop 8x8+0+0 +repage -format "%k %[hex:p{0,0}]" info: 2> /dev/null || echo "none")
    echo "$dragged dragged: the window ends at ${final:-?} after $requests requests; corner '$corner'"
    checkHost "$log" "$dragged" || continue
    grep -q "^released" "$log" || { echo "FAIL $dragged: the host saw no release"; failed=1; }
    lineAfter "$log" quiet released || { echo "FAIL $dragged: the window never went quiet after the release"; failed=1; }
    [ "$final" = "$layout" ] || { echo "FAIL $dragged: the window ends at ${final:-?}, not at $layout"; failed=1; }
    [ "$corner" != "1 $marginColour" ] && [ "$corner" != "none" ] || { echo "FAIL $dragged: the layout is on a margin"; failed=1; }
done

if [ "$failed" != 0 ]; then
    for log in "$out"/*.log; do echo "== $log"; cat "$log"; done
fi
exit "$failed"
