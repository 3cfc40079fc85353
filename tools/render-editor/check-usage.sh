#!/usr/bin/env bash
# OmbriveRenderEditor's command line: --help prints the usage and succeeds; an unknown option or a malformed
# --window-reference prints the usage and fails; none of them renders anything or reports a framework assertion.
#   tools/render-editor/check-usage.sh <OmbriveRenderEditor>
set -u
tool="$1"
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cd "$here"
failed=0

out=$("$tool" --help 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! grep -q "^usage: OmbriveRenderEditor" <<< "$out"; then
    echo "FAIL --help: exit $status, printed: $out"
    failed=1
fi
assertions="$out"

for args in "--bogus" "-x" "--help extra" "a b" "--window-reference" "--window-reference a.png" \
            "--window-reference a.png b.png --size 450" "--window-reference a.png b.png --size 0x0" \
            "--window-reference a.png b.png --bogus" "--window-reference a.png b.png c d"; do
    # shellcheck disable=SC2086 # the cases are word lists
    err=$("$tool" $args 2>&1 > /dev/null)
    status=$?
    if [ "$status" -eq 0 ] || ! grep -q "^usage: OmbriveRenderEditor" <<< "$err"; then
        echo "FAIL '$args': exit $status, printed on stderr: $err"
        failed=1
    fi
    assertions+="$err"
done

# Debug builds print the framework's assertions and carry on.
if grep -q "JUCE Assertion failure" <<< "$assertions"; then
    echo "FAIL: the framework reported an assertion"
    failed=1
fi

if [ -n "$(ls -A)" ]; then
    echo "FAIL: wrote $(ls -A | tr '\n' ' ')"
    failed=1
fi
exit "$failed"
