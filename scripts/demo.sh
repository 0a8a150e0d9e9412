#!/usr/bin/env bash
# The main job: builds everything, packs the bundled example, shows what the
# package holds, extracts it with the command-line tool, and runs the
# installer under Wine (on your display, or under Xvfb driven through a whole
# installation when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh

# The shipped installer is the 32-bit build. 32-bit Wine runs it natively
# where the kernel runs 32-bit code, else through qemu (scripts/ns32.sh);
# where neither works, the 64-bit build of the same installer is the one
# that can be run here.
case $(scripts/ns32.sh --route) in
native | qemu) wine_preset=windows ;;
*) wine_preset=windows64 ;;
esac

echo "== building (native tools, Windows installer)"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset windows -DORVANTA_TESTS=OFF >/dev/null
cmake --build --preset windows -j "$jobs"
if [ "$wine_preset" != windows ]; then
    cmake --preset "$wine_preset" -DORVANTA_TESTS=OFF >/dev/null
    cmake --build --preset "$wine_preset" -j "$jobs"
fi

orvanta=$root/build/native/cli/orvanta
stub=$root/build/$wine_preset/app/setup.exe
hello=$root/build/$wine_preset/examples/HELLO.EXE
out=$root/build/demo
rm -rf "$out"
mkdir -p "$out"

echo "== packing examples/hello into $out/package"
"$orvanta" pack examples/hello/package.toml -o "$out/package" --stub "$stub" \
    --define "HELLO_EXE=$hello"
ls -l "$out/package"

echo "== orvanta list"
"$orvanta" list "$out/package/SETUP.EXE"

echo "== orvanta test"
"$orvanta" test "$out/package/SETUP.EXE"

echo "== orvanta extract -d $out/extracted"
"$orvanta" extract "$out/package/SETUP.EXE" -d "$out/extracted"
ls -lR "$out/extracted"

if [ -x scripts/run-installer.sh ]; then
    echo "== running SETUP.EXE under Wine"
    bash scripts/run-installer.sh "$out/package"
fi
