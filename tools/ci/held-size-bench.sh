#!/usr/bin/env bash
# What a window that keeps the size it imposes costs the editor: the GUI thread's CPU time of Vst3Host holding
# 1300 x 760 (the editor settled centred on its margin) beside one at the layout's exact size, 1140 x 760, both
# measured side by side from the moment each view went quiet, over five rounds; the least of each side, per
# second, is printed with their ratio. A figure, not a verdict: other work on the machine adds to either side
# (on a quiet machine the ratio is near 1). The window test tools/ci/held-size.sh checks that the held size
# settles.
#   tools/ci/held-size-bench.sh [build folder] [seconds per round]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/default}"
seconds="${2:-4}"
if [ "${3:-}" != "--inside-display" ]; then
    cmake --preset default > /dev/null
    cmake --build --preset default --target Vst3Host OmbriveDemo_VST3 > /dev/null
fi
host="$build/tools/vst3-host/Vst3Host"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
out="$build/held-size-bench"
# shellcheck source=SCRIPTDIR/host-log.sh
source tools/ci/host-log.sh
rounds=(1 2 3 4 5)

if [ "${3:-}" = "--inside-display" ]; then
    startWindowManager
    for round in "${rounds[@]}"; do
        "$host" editor --bundle "$bundle" --size 1300x760 --hold --at 0,0 > "$out/held-$round.log" 2>&1 &
        heldPid=$!
        "$host" editor --bundle "$bundle" --size 1140x760 --at 1320,0 > "$out/exact-$round.log" 2>&1 &
        exactPid=$!
        awaitLine "$out/held-$round.log" quiet || true
        awaitLine "$out/exact-$round.log" quiet || true
        sleep "$seconds"
        kill -TERM "$heldPid" "$exactPid" 2> /dev/null || true
        wait "$heldPid" "$exactPid" || true
    done
    kill "$wm" 2> /dev/null || true
    exit 0
fi

mkdir -p "$out"
rm -f "$out"/*.log
xvfb-run -a -s "-screen 0 2600x1800x24" bash "$0" "$build" "$seconds" --inside-display || echo "the display failed"

# The GUI thread's CPU time per second of the span it was measured over, from the host's "gui-cpu" line.
perSecond() { awk '$1 == "gui-cpu" && $4 > 0 { printf "%.1f", $2 * 1000 / $4 }' "$1"; }
heldAll="" exactAll=""
for round in "${rounds[@]}"; do
    h=$(perSecond "$out/held-$round.log") e=$(perSecond "$out/exact-$round.log")
    echo "round $round: GUI thread ${h:-?} ms per second held at 1300 x 760, ${e:-?} ms per second at 1140 x 760"
    heldAll="$heldAll ${h:-}" exactAll="$exactAll ${e:-}"
done
least() { tr ' ' '\n' <<< "$1" | awk 'NF { if (m == "" || $1 < m) m = $1 } END { print m + 0 }'; }
awk -v h="$(least "$heldAll")" -v e="$(least "$exactAll")" 'BEGIN {
    printf "held size, GUI thread CPU per second after the quiet, least of the rounds: held %.1f ms, exact %.1f ms, ratio %s\n",
        h, e, (e > 0 ? sprintf ("%.3f", h / e) : "?") }'
