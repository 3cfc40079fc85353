#!/usr/bin/env bash
# Fresh Debian 12 machine, as root: install, build, install the VST3 into ~/.vst3, render a demo.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash tools/setup/install-deps.sh
# Lets ccache share results between clones in different folders (debug info keeps the clone's own paths).
export CCACHE_BASEDIR="$(cd .. && pwd)" CCACHE_NOHASHDIR=1
cmake --preset default
cmake --build --preset default --target OmbriveDemo_VST3 OmbriveHost

bundle="build/default/OmbriveDemo_artefacts/RelWithDebInfo/VST3/Ombrive Demo.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Ombrive Demo.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/Ombrive Demo.vst3"

mkdir -p out
build/default/tools/host/OmbriveHost render --bundle "$HOME/.vst3/Ombrive Demo.vst3" \
    --signal clicks --seconds 6 --set SYNC=0 --set DELAY=375 --set FEEDBACK=55 --set MIX=50 \
    --set PONG=60 --set WOW=30 --set DRIVE=40 --set NOISE=15 --set WIDE=40 \
    --out out/demo.wav
echo "demo rendered through the installed bundle: $(pwd)/out/demo.wav"
