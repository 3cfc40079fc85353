# shellcheck shell=bash
# Reading the log of an OmbriveHost run in the background; sourced by the window tests.

# Waits up to ten seconds for a line starting <pattern> in the host's log <file>.
awaitLine() {
    for _ in $(seq 100); do
        grep -q "^$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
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
