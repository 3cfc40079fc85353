#!/usr/bin/env bash
# Renders the same session through the built bundle natively and under qemu's user-mode emulation of two older
# x86-64 processors (Nehalem: SSE4.2, no AVX; Core 2: SSSE3, no SSE4.1), and fails unless all three give the
# same bytes: a mix bounced on one machine must null against the same session bounced on another.
#   tools/ci/cpu-bits.sh [build folder] [output folder]
set -euo pipefail
build="${1:-build/default}"
out="${2:-$build/cpu-bits}"
render="$build/tools/render-raw/OmbriveRenderRaw"
bundle="$build/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
mkdir -p "$out"

command -v qemu-x86_64 > /dev/null || { echo "qemu-x86_64 missing (tools/setup/install-deps.sh installs qemu-user)"; exit 1; }

"$render" "$bundle" "$out/native.raw"
status=0
for cpu in Nehalem core2duo; do
    qemu-x86_64 -cpu "$cpu" "$render" "$bundle" "$out/$cpu.raw"
    echo "native against $cpu:"
    "$render" compare "$out/native.raw" "$out/$cpu.raw" || status=1
done
exit $status
