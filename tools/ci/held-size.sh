#!/usr/bin/env bash
# A window that keeps the size it imposes, as Ardour's plug-in window does when maximised (here in a 1300 x 760
# work area) or under a tiling window manager: Vst3Host, a host on the VST3 SDK alone, opens the real bundle's
# editor under Xvfb and openbox and answers each request as Ardour does (onSize with the size asked for at once,
# then with the size its window kept). Beside it a second host imposes the layout's exact size, 1140 x 760.
#   settling: a few requests at most after the size is imposed, none after the first 3 s, and the layout
#     kept centred with margins (both 80 px strips beside it in the margin colour only);
#   cost: the held window's GUI thread takes at most 10 % more CPU time than the exact one's. Both run side by
#     side over the same seconds, so a busy machine slows both alike; five rounds, and each side's least
#     time is compared (other work on the machine only ever adds to a thread's time; with three, a busy
#     machine left one side without a quiet round now and then).
#   tools/ci/held-size.sh [build folder] [output folder]
set -euo pipefail
build="${1:-build/default}"
out="${2:-$build/held-size}"
host="$build/tools/vst3-host/Vst3Host"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
# shellcheck source=SCRIPTDIR/host-log.sh
source "$(dirname "$0")/host-log.sh"
held=1300x760 exact=1140x760 seconds=6.5 measureFrom=3
marginColour=165C34
rounds=(1 2 3 4 5)

if [ "${3:-}" = "--inside-display" ]; then
    # The framework expects a window manager's atoms; a bare X server has none.
    openbox > /dev/null 2>&1 &
    wm=$!
    sleep 1
    for round in "${rounds[@]}"; do
        "$host" editor --bundle "$bundle" --size "$held" --hold --at 0,0 --seconds "$seconds" --measure-from "$measureFrom" \
            > "$out/held-$round.log" 2>&1 &
        heldPid=$!
        "$host" editor --bundle "$bundle" --size "$exact" --at 1320,0 --seconds "$seconds" --measure-from "$measureFrom" \
            > "$out/exact-$round.log" 2>&1 &
        exactPid=$!
        if awaitLine "$out/held-$round.log" window; then
            sleep 4
            wid=$(sed -n 's/^window \(0x[0-9a-f]*\) .*/\1/p' "$out/held-$round.log")
            # A capture that never returns (the window gone under it) must not outlast the test.
            timeout 5 import -window "$wid" "$out/held-$round.png" 2>> "$out/held-$round.log" || true
        fi
        wait "$heldPid" || echo "host-exit $?" >> "$out/held-$round.log"
        wait "$exactPid" || echo "host-exit $?" >> "$out/exact-$round.log"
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

heldCpu="" exactCpu=""
for round in "${rounds[@]}"; do
    heldLog="$out/held-$round.log" exactLog="$out/exact-$round.log"
    for log in "$heldLog" "$exactLog"; do
        grep -q "^closed" "$log" || fail "round $round: $(basename "$log" .log) did not run to its end"
    done
    read -r imposedAt < <(sed -n 's/^imposed \([0-9]*\) .*/\1/p' "$heldLog") || imposedAt=0
    answers=$(awk -v t="$imposedAt" '$1 == "request" && $2 >= t' "$heldLog" | wc -l)
    late=$(awk -v t="$((measureFrom * 1000))" '$1 == "request" && $2 >= t' "$heldLog" | wc -l)
    left=$(strip "$out/held-$round.png" 80x760+0+0)
    right=$(strip "$out/held-$round.png" 80x760+1220+0)
    heldMs=$(sed -n 's/^gui-cpu \([0-9.]*\) in .*/\1/p' "$heldLog")
    exactMs=$(sed -n 's/^gui-cpu \([0-9.]*\) in .*/\1/p' "$exactLog")
    echo "round $round: $held held: $answers requests after the size was imposed, $late after ${measureFrom} s;" \
        "strips left '$left' right '$right'; GUI thread ${heldMs:-?} ms, at $exact exact ${exactMs:-?} ms" \
        "from ${measureFrom} s to ${seconds} s"
    [ "$answers" -le 3 ] || fail "round $round: the held size was answered $answers times"
    [ "$late" -eq 0 ] || fail "round $round: the editor still asked after ${measureFrom} s"
    [ "$left" = "1 $marginColour" ] && [ "$right" = "1 $marginColour" ] \
        || fail "round $round: the layout is not centred with margins"
    heldCpu="$heldCpu ${heldMs:-0}"
    exactCpu="$exactCpu ${exactMs:-0}"
done

least() { tr ' ' '\n' <<< "$1" | awk 'NF { if (m == "" || $1 < m) m = $1 } END { print m + 0 }'; }
awk -v h="$(least "$heldCpu")" -v e="$(least "$exactCpu")" 'BEGIN {
    printf "GUI thread CPU, least of the rounds: held %.1f ms, exact %.1f ms, ratio %.3f\n", h, e, (e > 0 ? h / e : 0)
    exit !(e > 0 && h <= 1.10 * e) }' || fail "the held size costs more than 10 % over the exact size"

if [ "$failed" != 0 ]; then
    for log in "$out"/*.log; do echo "== $log"; head -40 "$log"; done
fi
exit "$failed"
