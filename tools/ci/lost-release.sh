#!/usr/bin/env bash
# A drag whose button release never reaches the editor, in a real window under Xvfb and openbox, driven by
# xdotool (OmbriveHost editor --log-parameters, which prints every gesture and value change of the hosted
# parameters with the time in ms):
#   hidden: press on a control, drag, hide the window under the held button (windowunmap), release, show it
#     again (windowmap) and move the pointer over the control with no button held. The gesture must end
#     before the editor closes (the script waits for its end), and the control's value must not change once
#     the gesture has ended. For FEEDBACK and for PEAK 2's handle on the equaliser display (its gain).
#   reopened: press on FEEDBACK, drag, close the editor under the held button, release, open a new editor
#     and press-drag FEEDBACK there: that drag must reach the parameter.
# The verdicts read the order of the log, where the host and this script both append: a busy machine only
# makes the host's lines come later.
#   tools/ci/lost-release.sh [build folder] [output folder]
set -euo pipefail
build="${1:-build/default}"
out="${2:-$build/lost-release}"
host="$build/tools/host/OmbriveHost"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
# shellcheck source=SCRIPTDIR/host-log.sh
source "$(dirname "$0")/host-log.sh"

# Where the controls lie at 900 x 600, in the editor's own coordinates: FEEDBACK's centre, and PEAK 2's handle
# at its defaults (800 Hz, 0 dB) in the equaliser display (174, 343, 550, 224):
# x = log2(800 / 20) / 10 * 550, y = (1 - (0 + 24) / 48) * 224.
feedbackX=602 feedbackY=210
peak2X=$(awk 'BEGIN { printf "%d", 174 + log(800 / 20) / log(2) / 10 * 550 + 0.5 }')
peak2Y=$((343 + 112))

now() { date +%s%3N; }

# The editor's place on the screen from the host's log line starting <pattern>: "X Y".
placeFrom() {
    sed -n "s/^$2 [0-9]*x[0-9]* at \([0-9-]*\),\([0-9-]*\)$/\1 \2/p" "$1" | tail -1
}

# Presses at (x, y) of the editor at (ex, ey) and drags by (dx, dy) in steps, the button left down.
pressAndDrag() {
    local ex="$1" ey="$2" x="$3" y="$4" dx="$5" dy="$6"
    xdotool mousemove $((ex + x)) $((ey + y))
    sleep 0.2
    xdotool mousedown 1
    for i in 1 2 3 4 5; do
        sleep 0.05
        xdotool mousemove $((ex + x + dx * i / 5)) $((ey + y + dy * i / 5))
    done
    sleep 0.2
}

# Moves the pointer around (x, y) of the editor at (ex, ey) with no button held.
wander() {
    local ex="$1" ey="$2" x="$3" y="$4"
    local dx dy
    for offset in "0 -60" "0 40" "30 -20" "-40 50" "0 -80" "10 10"; do
        read -r dx dy <<< "$offset"
        xdotool mousemove $((ex + x + dx)) $((ey + y + dy))
        sleep 0.1
    done
}

startHost() {
    local log="$1"
    shift
    : > "$log"
    # --seconds only ends a hang: the script closes the editor.
    "$host" editor --bundle "$bundle" --signal silence --seconds 300 --on-signals --log-parameters "$@" >> "$log" 2>&1 &
    hostPid=$!
    awaitLine "$log" "window"
}

stopHost() {
    local log="$1" status=0
    kill -USR2 "$hostPid" 2>/dev/null || true
    wait "$hostPid" || status=$?
    echo "host-exit $status" >> "$log"
}

# hidden <name> <x> <y> <dx> <dy>: the drag from (x, y) by (dx, dy), the window hidden under the held button.
hidden() {
    local name="$1" x="$2" y="$3" dx="$4" dy="$5"
    local log="$out/$name.log"
    startHost "$log" || return 0
    local wid ex ey X Y
    wid=$(sed -n 's/^window 0x\([0-9a-f]*\) .*/\1/p' "$log")
    wid=$((16#$wid))
    read -r ex ey < <(placeFrom "$log" "window [^ ]*")
    # The editor's offset in the window, which a window manager may place elsewhere when it shows again.
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    local offsetX=$((ex - X)) offsetY=$((ey - Y))

    pressAndDrag "$ex" "$ey" "$x" "$y" "$dx" "$dy"
    awaitLine "$log" gesture-begin || true
    xdotool windowunmap --sync "$wid" || true
    echo "released $(now)" >> "$log"
    xdotool mouseup 1
    # The editor notices the lost release by itself; a fault leaves the gesture open until the wait gives up.
    awaitLine "$log" gesture-end released || true
    xdotool windowmap --sync "$wid" || true
    eval "$(xdotool getwindowgeometry --shell "$wid" || echo "X=$X Y=$Y")"
    wander $((X + offsetX)) $((Y + offsetY)) "$x" "$y"
    echo "closing $(now)" >> "$log"
    stopHost "$log"
}

reopened() {
    local log="$out/reopened.log" ex ey
    startHost "$log" --reopen || return 0
    read -r ex ey < <(placeFrom "$log" "window [^ ]*")
    pressAndDrag "$ex" "$ey" "$feedbackX" "$feedbackY" 0 -40
    kill -USR1 "$hostPid"
    awaitLine "$log" closed || true
    xdotool mouseup 1
    sleep 0.3
    kill -USR1 "$hostPid"
    awaitLine "$log" reopened || true
    read -r ex ey < <(placeFrom "$log" reopened)
    sleep 0.3
    echo "pressed $(now)" >> "$log"
    pressAndDrag "$ex" "$ey" "$feedbackX" "$feedbackY" 0 -60
    xdotool mouseup 1
    awaitLine "$log" gesture-end pressed || true
    stopHost "$log"
}

if [ "${3:-}" = "--inside-display" ]; then
    startWindowManager
    hidden feedback "$feedbackX" "$feedbackY" 0 -60
    hidden peak2 "$peak2X" "$peak2Y" 0 -50
    reopened
    kill "$wm" 2>/dev/null || true
    exit 0
fi

mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" "$build" "$out" --inside-display || echo "the host or the display failed"

failed=0

# hiddenResult <name> <parameter name>: whether the gesture ended before the editor closed, and how the value
# moved once it had ended (in the log's order; the times in ms are only printed).
hiddenResult() {
    local name="$1" parameter="$2" log="$out/$1.log"
    checkHost "$log" "$name" || return 0
    awk -v p="$parameter" -v name="$name" '
        function named(first) { n = $first; for (i = first + 1; i <= NF; ++i) n = n " " $i; return n }
        $1 == "released" { released = $2 }
        $1 == "closing" { closing = 1 }
        $1 == "gesture-begin" && named(3) == p && released == "" { begun = 1 }
        $1 == "gesture-end" && named(3) == p && released != "" && ended == "" { ended = $2; endedOpen = ! closing }
        $1 == "value" && named(4) == p && ended == "" { before = $3 }
        $1 == "value" && named(4) == p && ended != "" { ++changes; last = $2; value = $3 }
        END {
            endText = ended == "" ? "never" : (ended - released) " ms after the release"
            if (ended != "" && ! endedOpen) endText = endText " (as the editor closed)"
            printf "%s: %s gesture ended %s; %d value changes after its end", name, p, endText, changes
            if (changes > 0) printf " (the last %d ms after the release, %s -> %s)", last - released, before, value
            printf "\n"
            if (! begun) { print "FAIL " name ": the drag began no gesture"; exit 1 }
            if (ended == "" || ! endedOpen) { print "FAIL " name ": the gesture did not end before the editor closed"; exit 1 }
            if (changes > 0) { print "FAIL " name ": the value changed after the gesture ended"; exit 1 }
        }' "$log" || failed=1
}

reopenedResult() {
    local log="$out/reopened.log"
    checkHost "$log" reopened || return 0
    awk '
        function named(first) { n = $first; for (i = first + 1; i <= NF; ++i) n = n " " $i; return n }
        $1 == "pressed" { pressed = 1 }
        $1 == "gesture-begin" && named(3) == "FEEDBACK" && pressed { ++begins }
        $1 == "value" && named(4) == "FEEDBACK" && pressed { ++changes }
        END {
            printf "reopened: the first press-drag in the new editor began %d FEEDBACK gestures and made %d value changes\n", begins, changes
            if (begins == 0 || changes == 0) { print "FAIL reopened: the first drag in a reopened editor did nothing"; exit 1 }
        }' "$log" || failed=1
}

hiddenResult feedback FEEDBACK
hiddenResult peak2 "PEAK 2 GAIN"
reopenedResult
if [ "$failed" != 0 ]; then
    for log in "$out"/*.log; do echo "== $log"; cat "$log"; done
fi
exit "$failed"
