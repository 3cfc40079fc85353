#!/usr/bin/env bash
# Opening, resizing, pressing without moving and closing the editor must tell the host of no value, in a real
# window under Xvfb and openbox, driven by xdotool (OmbriveHost editor --log-parameters). Every continuous
# parameter is set from the host to a normalised value off every grid (the parameters' own steps, the editor's
# knobs, the pixels), as a host's automation leaves it; the bands' handles lie apart from each other and from
# the cut handles. Then: open, resize through the allowed sizes, impose two sizes off the ratio, back to
# 900 x 600, press each band handle and both cut handles without moving, close. Once with SYNC off and once on.
# Fails when the host hears any value change, when a value the host holds is not bit-equal afterwards, or when
# a press began no gesture (it missed its handle). The script waits for the host's lines (each resize, each
# press's gesture), so a busy machine only makes them come later.
#   tools/ci/silent-editor.sh [build folder] [output folder]
set -euo pipefail
build="${1:-build/default}"
out="${2:-$build/silent-editor}"
host="$build/tools/host/OmbriveHost"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
# shellcheck source=SCRIPTDIR/host-log.sh
source "$(dirname "$0")/host-log.sh"

sizes="450x300,600x400,1200x800,1800x1200,1000x600,1300x760,900x600"
values=(
    "WOW=0.123457" "WIDE=0.234568" "NOISE=0.345679" "NOISE TYPE=0.456789" "DRIVE=0.567891" "DRIVE TYPE=0.678912"
    "DELAY=0.389123" "FEEDBACK=0.291234" "PONG=0.712345" "OUTPUT=0.623456" "RANDOM=0.434567" "MIX=0.345671"
    "LOW CUT=0.2345" "HIGH CUT=0.6789"
    "PEAK 1 FREQ=0.31234" "PEAK 1 GAIN=0.62345" "PEAK 1 Q=0.271234"
    # PEAK 2 GAIN at 10.726 dB.
    "PEAK 2 FREQ=0.53217" "PEAK 2 GAIN=0.72345833" "PEAK 2 Q=0.182345"
    "PEAK 3 FREQ=0.81113" "PEAK 3 GAIN=0.41234" "PEAK 3 Q=0.393456"
)

# The equaliser display at 900 x 600 in the editor's own coordinates.
padX=174 padY=343 padW=550 padH=224

# Field <field> (4: the value, 6: the text) of the host's "normalised before" line for <name>.
before() {
    awk -v n="$2" -v field="$3" '$1 == "normalised" && $2 == "before" {
        s = $0; sub(/^normalised before [^ ]* /, "", s); v = s; sub(/ .*/, "", v); sub(/^[^ ]* /, "", s)
        split(s, t, "|"); if (t[1] == n) print (field == 4 ? v : t[2]) }' "$1"
}

# The handles' places in the editor, "NAME|X Y" per line: a band from its normalised frequency and gain, a cut
# handle from its frequency in Hz at three quarters of the display's height.
handles() {
    local log="$1" band f
    for band in 1 2 3; do
        awk -v f="$(before "$log" "PEAK $band FREQ" 4)" -v g="$(before "$log" "PEAK $band GAIN" 4)" \
            -v x="$padX" -v y="$padY" -v w="$padW" -v h="$padH" -v n="PEAK $band" \
            'BEGIN { printf "%s|%d %d\n", n, x + f * w + 0.5, y + h - g * h + 0.5 }'
    done
    for cut in "LOW CUT" "HIGH CUT"; do
        f=$(before "$log" "$cut" 6 | sed 's/[^0-9.].*//')
        awk -v f="$f" -v x="$padX" -v y="$padY" -v w="$padW" -v h="$padH" -v n="$cut" '
            BEGIN { if (f < 20) f = 20; if (f > 20480) f = 20480; p = log(f / 20) / log(2) / 10
                    printf "%s|%d %d\n", n, x + p * w + 0.5, y + 0.75 * h + 0.5 }'
    done
}

now() { date +%s%3N; }

run() {
    local name="$1" sync="$2" log="$out/$1.log"
    : > "$log"
    local sets=() v
    for v in "${values[@]}"; do sets+=(--set-normalised "$v"); done
    # --seconds only ends a hang: the script closes the editor.
    "$host" editor --bundle "$bundle" --signal silence --seconds 300 --on-signals --log-parameters \
        --size "$sizes" --set "SYNC=$sync" "${sets[@]}" >> "$log" 2>&1 &
    local pid=$!
    if ! awaitLine "$log" "window"; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" || true
        return 0
    fi

    local count i
    count=$(tr ',' '\n' <<< "$sizes" | wc -l)
    for i in $(seq "$count"); do
        kill -USR1 "$pid"
        local end=$((SECONDS + 60))
        while [ "$(linesAfter "$log" resized)" -lt "$i" ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
        sleep 0.2
    done

    # The presses go where the handles lie at 900 x 600; at any other size they miss, which the result reports.
    local ex=0 ey=0
    read -r ex ey < <(sed -n 's/^resized 900x600 at \([0-9-]*\),\([0-9-]*\)$/\1 \2/p' "$log" | tail -1) || true
    local handle place x y
    while IFS='|' read -r handle place; do
        read -r x y <<< "$place"
        xdotool mousemove $((ex + x)) $((ey + y))
        sleep 0.1
        local press
        press="press $(now) $handle"
        echo "$press" >> "$log"
        xdotool mousedown 1
        sleep 0.1
        xdotool mouseup 1
        # The release has reached the editor; a press that missed its handle leaves no gesture, and its wait
        # gives up sooner.
        awaitLine "$log" gesture-end "$press" 20 || true
    done < <(handles "$log")

    echo "closing $(now)" >> "$log"
    local status=0
    kill -USR2 "$pid" 2>/dev/null || true
    wait "$pid" || status=$?
    echo "host-exit $status" >> "$log"
}

if [ "${3:-}" = "--inside-display" ]; then
    startWindowManager
    run sync-off 0
    run sync-on 1
    kill "$wm" 2>/dev/null || true
    exit 0
fi

mkdir -p "$out"
xvfb-run -a -s "-screen 0 1920x1300x24" bash "$0" "$build" "$out" --inside-display || echo "the host or the display failed"

failed=0
result() {
    local name="$1" log="$out/$1.log"
    checkHost "$log" "$name" || return 0
    awk -v name="$name" '
        function named(first) { n = $first; for (i = first + 1; i <= NF; ++i) n = n " " $i; return n }
        function label(s) { sub(/^normalised [a-z]* [^ ]* [^ ]* /, "", s); split(s, t, "|"); return t[1] }
        function shown(s) { split(s, t, "|"); return t[2] }
        $1 == "value" { ++changes; print name ": the host heard " named(4) " -> " $3 }
        $1 == "press" { pressed[named(3)] = 1 }
        $1 == "gesture-begin" { n = named(3); sub(/ (FREQ|GAIN)$/, "", n); begun[n] = 1 }
        $1 == "normalised" && $2 == "before" { k = label($0); before[k] = $3; beforeValue[k] = $4; beforeText[k] = shown($0) }
        $1 == "normalised" && $2 == "after" { k = label($0); after[k] = $3; afterValue[k] = $4; afterText[k] = shown($0) }
        END {
            for (k in before)
                if (after[k] != before[k]) {
                    ++differ
                    printf "%s: %s was %s (%s, %s) and is %s (%s, %s)\n", name, k, beforeValue[k], before[k], beforeText[k], afterValue[k], after[k], afterText[k]
                }
            for (k in pressed) if (! (k in begun)) { ++missed; print name ": the press on " k " began no gesture" }
            printf "%s: %d value changes heard, %d of %d values changed, %d presses\n", name, changes, differ, length(before), length(pressed)
            if (length(before) == 0 || length(after) != length(before)) { print "FAIL " name ": no values read back"; exit 1 }
            if (length(pressed) != 5 || missed > 0) { print "FAIL " name ": a press missed its handle"; exit 1 }
            if (changes > 0 || differ > 0) { print "FAIL " name ": the editor wrote parameters"; exit 1 }
        }' "$log" || failed=1
}

result sync-off
result sync-on
if [ "$failed" != 0 ]; then
    for log in "$out"/*.log; do echo "== $log"; cat "$log"; done
fi
exit "$failed"
