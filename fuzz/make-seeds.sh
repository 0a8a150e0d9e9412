#!/usr/bin/env bash
# Rewrites the seed corpora in fuzz/corpus/ from the packer and the golden
# LZHUF streams. Uses (and configures when missing) the build folder given as
# the first argument, by default build/native.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2 --target fuzz_make_seeds
rm -rf fuzz/corpus
"$build/fuzz/fuzz_make_seeds" "$PWD"
du -sh fuzz/corpus
