#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer + UndefinedBehaviorSanitizer and runs all of them, then with
# ThreadSanitizer and runs the tests that start threads of their own. Any sanitizer report fails the run.
# The ASan build is a debug build, the only one whose framework assertions are live: it also builds the VST3
# bundle, the host tool and the editor renderer, and runs the bundle and renderer tests, where an assertion
# printed by the plug-in inside the bundle fails the test that printed it.
# Usage: tools/ci/sanitizers.sh [asan|tsan]   (both when no argument)
set -euo pipefail

cd "$(dirname "$0")/../.."
root="$PWD"
suppressions="$root/tools/ci/sanitizer-suppressions"
if [ $# -eq 0 ]; then set -- asan tsan; fi

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"

for run in "$@"; do
    case "$run" in
        asan) filter="*"
              targets=(OmbriveTests OmbriveBundleTests OmbriveRenderEditor) ;;
        # Every test that runs threads of its own.
        tsan) filter="Threading*:AnalyserFeedTest.EnablingWhilePushesRunIsSafe:BandTest.ReadersSeeWholeSetsWhileTwoThreadsWrite:BandTest.PreparingWhileAnotherThreadMovesTheCutFilters:Editor.OpenAndCloseWhileTheAudioThreadProcesses:Editor.EveryControlIsBoundToItsParameter:FrequencyCurveTest.ChangesOffTheMessageThreadNeverWaitForAPaint"
              targets=(OmbriveTests) ;;
        *) echo "unknown run '$run' (asan or tsan)" >&2; exit 2 ;;
    esac

    echo "== $run: configure and build"
    cmake --preset "$run" > /dev/null
    cmake --build --preset "$run" --target "${targets[@]}"

    echo "== $run: tests $filter"
    "$root/build/$run/tests/OmbriveTests" --gtest_filter="$filter" --gtest_brief=1

    if [ "$run" = asan ]; then
        # Through ctest, whose check for an assertion's text comes on top of the test main's. The real-window and
        # emulated-processor checks stay in the default build: under qemu's user-mode emulation ASan's shadow
        # reservation is backed for real (the run was killed for want of memory), and a sanitized host in a real
        # window reports libX11's leaks from its title and a framework assertion as the bundle shuts down its
        # copy of the framework (the image cache's timer, stopped on a thread that is not the bundle's message
        # thread).
        echo "== asan: bundle and editor renderer tests"
        ctest --preset asan -R '^(Bundle|DelayBundle|FactoryPresetsBundleTest)\.|^RenderEditor' \
            -E '^Bundle\.(EditorWindowMatchesHeadlessRender|LostReleaseEndsTheDrag|EditorWritesNoParameterUnasked|HeldSizeSettlesCentred|PausedDragEndsAtTheLayoutSize|ReadmeHostExamplesRunAsWritten|RenderIsTheSameOnOlderProcessors)$'
    fi
done

echo "== sanitizers clean"
