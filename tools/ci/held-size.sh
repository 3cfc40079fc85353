#!/usr/bin/env bash
# A window that keeps the size it imposes, as Ardour's plug-in window does when maximised (here in a 1300 x 760
# work area) or under a tiling window manager: Vst3Host, a host on the VST3 SDK alone, opens the real bundle's
# editor under Xvfb and openbox and answers each request as Ardour does (onSize with the size asked for at once,
# then with the size its window kept). Beside it a second host imposes the layout's exact size, 1140 x 760.
# Each host says when the view has gone quiet (no call, request or size change for a second); the verdicts count
# events, so a busy machine only makes them come later:
#   settling: the held window goes quiet after at most three requests;
#   settled: after its quiet, over the capture and a second more, the held window's editor asks nothing and
#     changes its window's size no more than the exact one's does (none), and the capture shows the layout
#     centred with margins (both 80 px strips beside it in the margin colour only).
# What the held size costs the GUI thread beside the exact size is printed by tools/ci/held-size-bench.sh.
#   tools/ci/held-size.sh [build folder] [output folder]
set -euo pipefail
build="${1:-build/default}"
out="${2:-$build/held-size}"
host="$build/tools/vst3-host/Vst3Host"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
# shellcheck source=SCRIPTDIR/host-log.sh
source "$(dirname "$0")/host-log.sh"
held=1300x760 exact=1140x760
marginColour=165C34
rounds=(1 2)
# Far more requests than settling takes: an editor that asks without end never goes quiet.
endless=30

# Waits until the host's log <file> says the view went quiet, the host ended, or the view asked without end.
awaitQuiet() {
    local end=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$end" ]; do
        lineAfter "$1" quiet && return 0
        lineAfter "$1" closed && return 1
        [ "$(linesAfter "$1" request)" -le "$endless" ] || return 1
        sleep 0.1
    done
    return 1
}

if [ "${3:-}" = "--inside-display" ]; then
    startWindowManager
    for round in "${rounds[@]}"; do
        heldLog="$out/held-$round.log" exactLog="$out/exact-$round.log"
        "$host" editor --bundle "$bundle" --size "$held" --hold --at 0,0 > "$heldLog" 2>&1 &
        heldPid=$!
        "$host" editor --bundle "$bundle" --size "$exact" --at 1320,0 > "$exactLog" 2>&1 &
        exactPid=$!
        awaitQuiet "$exactLog" || true
        if awaitQuiet "$heldLog"; then
            wid=$(sed -n 's/^window \(0x[0-9a-f]*\) .*/\1/p' "$heldLog")
            # A capture that never returns (the window gone under it) must not outlast the test.
            timeout 30 import -window "$wid" "$out/held-$round.png" 2>> "$heldLog" || true
        fi
        # What comes after the quiet is counted over the capture and this second, taken from the quiet on.
        sleep 1
        kill -TERM "$heldPid" "$exactPid" 2> /dev/null || true
        status=0
        wait "$heldPid" || status=$?
        echo "host-exit $status" >> "$heldLog"
        status=0
        wait "$exactPid" || status=$?
        echo "host-exit $status" >> "$exactLog"
    done
    kill "$wm" 2>/dev/null || true
    exit 0
fi

mkdir -p "$out"
rm -f "$out"/*.log "$out"/*.png
xvfb-run -a -s "-screen 0 2600x1800x24" bash "$0" "$build" "$out" --inside-display || echo "the display failed"

failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

# The number of colours in a strip of the held window's picture and the first one: "1 165C34" for a margin.
strip() {
    convert "$1" -crop "$2" +repage -format "%k %[hex:p{0,0}]" info: 2> /dev/null || echo "none"
}

for round in "${rounds[@]}"; do
    heldLog="$out/held-$round.log" exactLog="$out/exact-$round.log"
    checkHost "$heldLog" "round $round: $held held" || continue
    checkHost "$exactLog" "round $round: $exact exact" || continue
    for log in "$heldLog" "$exactLog"; do
        lineAfter "$log" quiet || fail "round $round: $(basename "$log" .log) never went quiet" \
            "($(linesAfter "$log" request) requests)"
    done
    answers=$(linesAfter "$heldLog" request imposed)
    heldLate=$(linesAfter "$heldLog" request quiet) heldLayouts=$(linesAfter "$heldLog" layout quiet)
    exactLate=$(linesAfter "$exactLog" request quiet) exactLayouts=$(linesAfter "$exactLog" layout quiet)
    left=$(strip "$out/held-$round.png" 80x760+0+0)
    right=$(strip "$out/held-$round.png" 80x760+1220+0)
    echo "round $round: $held held: $answers requests after the size was imposed, then $heldLate requests and" \
        "$heldLayouts layout changes after it went quiet ($exact exact: $exactLate and $exactLayouts);" \
        "strips left '$left' right '$right'"
    [ "$answers" -le 3 ] || fail "round $round: the held size was answered $answers times"
    [ "$exactLate" -eq 0 ] && [ "$exactLayouts" -eq 0 ] || fail "round $round: the exact size did not stay settled"
    [ "$heldLate" -le "$exactLate" ] || fail "round $round: the editor still asked after it went quiet"
    [ "$heldLayouts" -le "$exactLayouts" ] || fail "round $round: the layout still changed after it went quiet"
    [ "$left" = "1 $marginColour" ] && [ "$right" = "1 $marginColour" ] \
        || fail "round $round: the layout is not centred with margins"
done

if [ "$failed" != 0 ]; then
    for log in "$out"/*.log; do echo "== $log"; head -40 "$log"; done
fi
exit "$failed"
