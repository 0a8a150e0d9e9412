#!/usr/bin/env bash
# Runs every test: the native build (GoogleTest under the sanitizers) and the
# Windows build (the same unit tests, then the installer's end-to-end tests,
# through Wine under a virtual display). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh

echo "== native build"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
echo "== native tests"
ctest --preset native -j "$jobs"

echo "== fuzz build (clang, libFuzzer) and a short run of every fuzz target"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz

# The shipped installer is the 32-bit build. 32-bit Wine needs a kernel that
# runs 32-bit programs; where it cannot start, the same code is tested in a
# 64-bit build under 64-bit Wine instead, and the 32-bit build is only built.
if wine --version >/dev/null 2>&1; then
    wine_preset=windows
    echo "== windows build (32-bit, tested under 32-bit Wine)"
else
    wine_preset=windows64
    echo "== windows build (32-bit; this kernel runs no 32-bit programs, so it is built only)"
    cmake --preset windows -DORVANTA_TESTS=OFF >/dev/null
    cmake --build --preset windows -j "$jobs"
    echo "== windows64 build (tested under 64-bit Wine)"
fi
cmake --preset "$wine_preset" >/dev/null
cmake --build --preset "$wine_preset" -j "$jobs"
# The installer walk-throughs pack their packages with the Linux tool built above.
export ORVANTA_NATIVE_BIN="$PWD/build/native/cli/orvanta"
echo "== $wine_preset tests (Wine)"
# Wine wants an X display even for console programs that open no window.
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
    ctest --preset "$wine_preset"
else
    xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset "$wine_preset"
fi
