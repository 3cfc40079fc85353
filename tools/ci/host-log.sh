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
