# shellcheck shell=bash
# Reading the log of a host run in the background; sourced by the window tests.

# Waits for a line starting <pattern> (a grep pattern) in the host's log <file>, after the first line starting
# <after> when that is given: awaitLine <file> <pattern> [<after> [<seconds>]]. Gives up after a minute (or
# <seconds>), which only a hang reaches: a loaded two-core machine shows a window within seconds.
awaitLine() {
    local file="$1" pattern="$2" after="${3:-}" end=$((SECONDS + ${4:-60}))
    while [ "$SECONDS" -lt "$end" ]; do
        lineAfter "$file" "$pattern" "$after" && return 0
        sleep 0.1
    done
    return 1
}

# The number of lines starting <pattern> in the log <file> after the first line starting <after> (in the whole
# log when <after> is empty), and whether there is one.
linesAfter() {
    awk -v p="^$2" -v a="${3:-}" '
        (a == "" || seen) && $0 ~ p { ++n }
        a != "" && ! seen && $0 ~ "^" a { seen = 1 }
        END { print n + 0 }' "$1" 2> /dev/null || echo 0
}
lineAfter() {
    [ "$(linesAfter "$@")" -gt 0 ]
}

# Starts openbox on the display and waits, a minute at most, until it has taken the screen (it names itself on
# the root window): the framework expects a window manager's atoms, and a bare X server has none. Sets wm.
# shellcheck disable=SC2034 # wm is the sourcing script's
startWindowManager() {
    openbox > /dev/null 2>&1 &
    wm=$!
    local end=$((SECONDS + 60))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; do
        [ "$SECONDS" -lt "$end" ] || return 0
        sleep 0.1
    done
}

# Reports a host run whose log <file> (for the case <name>) shows no clean exit or a framework assertion, and
# sets failed=1; returns 1 when the host itself failed, so there is nothing more to read.
# shellcheck disable=SC2034 # failed is the sourcing script's
checkHost() {
    local log="$1" name="$2"
    if ! grep -q "^host-exit 0" "$log" 2>/dev/null; then
        echo "FAIL $name: the host failed"
        failed=1
        return 1
    fi
    if grep -q "JUCE Assertion failure" "$log"; then
        echo "FAIL $name: the framework reported an assertion"
        failed=1
    fi
}
