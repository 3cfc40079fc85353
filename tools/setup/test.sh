#!/usr/bin/env bash
# Fresh Debian 12 machine, as root: install, build and run every test, then the sanitizer builds
# and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash tools/setup/install-deps.sh
# Lets ccache share results between clones in different folders (debug info keeps the clone's own paths).
export CCACHE_BASEDIR="$(cd .. && pwd)" CCACHE_NOHASHDIR=1
cmake --preset default
cmake --build --preset default
ctest --preset default

bash tools/ci/sanitizers.sh
bash tools/ci/fuzz.sh 60
