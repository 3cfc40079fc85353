#!/usr/bin/env bash
# Regenerates the fuzz targets' seed corpora in tests/fuzz/corpus/ from valid states and host scripts.
# Run it after a change to the parameters or the state format, then commit the corpus.
set -euo pipefail

cd "$(dirname "$0")/../.."
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz --target FuzzCorpusGenerator
rm -rf tests/fuzz/corpus
ASAN_OPTIONS=detect_leaks=0 build/fuzz/tests/fuzz/FuzzCorpusGenerator tests/fuzz/corpus
find tests/fuzz/corpus -type f | sort
