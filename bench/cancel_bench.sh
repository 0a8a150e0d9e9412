#!/usr/bin/env bash
# How promptly SETUP.EXE answers Cancel while it decodes, under Wine.
#
# One package of the peer benchmark's payload (bench/peer_payload.py, at
# --scale, default 0.3: about 28 MB in 1,290 files) is installed through the
# dialogs. While the decode runs, Cancel in the progress dialog is pressed at
# several points of the stream (when the staging file has reached 5, 25, 50,
# 75 and 90 % of it): each time the driver posts the click and measures the
# time until the cancel question is on screen; No lets the decode go on. At
# the last point Yes is pressed instead, and the time until the progress
# dialog is gone (the decode stopped, the dialog ended) is measured too.
# Prints every figure and the largest of each kind.
#
# The driver looks at the screen about every millisecond, each look taking
# longer under emulation, so every figure is an upper bound of the delay.
#
# usage: bench/cancel_bench.sh [--runs N] [--scale F] [WINDOWS-BUILD-DIR]
#   --runs N           installations (default 3)
#   --scale F          F times the peer benchmark's payload (default 0.3)
#   WINDOWS-BUILD-DIR  holds app/setup.exe (default: build/windows)
# Packs with a Linux orvanta: $ORVANTA_NATIVE_BIN, build/release or
# build/native. Where 32-bit Wine starts only through qemu, runs through qemu
# (scripts/ns32.sh).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/scripts/wine-driver.sh"

args=("$@")
runs=3
scale=0.3
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    --scale) scale=${2:?}; shift 2 ;;
    -h | --help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "cancel_bench: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
builddir=$(cd "${1:-$repo/build/windows}" && pwd)
setup=$builddir/app/setup.exe
[ -f "$setup" ] || { echo "cancel_bench: $setup is missing; build $builddir first" >&2; exit 2; }
packer=${ORVANTA_NATIVE_BIN:-}
for candidate in "$repo/build/release/cli/orvanta" "$repo/build/native/cli/orvanta"; do
    [ -z "$packer" ] && [ -x "$candidate" ] && packer=$candidate
done
[ -n "$packer" ] || { echo "cancel_bench: no Linux orvanta; build the release preset" >&2; exit 2; }
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

caption="Cancel bench"
progress_caption="Cancel bench: installing"
work=${CANCEL_BENCH_WORK:-$repo/build/cancel-bench}
stamp="scale=$scale setup=$(cksum <"$setup") packer=$(cksum <"$packer")"
if [ "$(cat "$work/stamp" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$work"
    mkdir -p "$work/pkg"
    echo "cancel_bench: payload: $("$python" "$repo/bench/peer_payload.py" "$work/src" --scale "$scale")" >&2
    {
        printf 'name = "Cancel bench"\nmainProgram = ""\n'
        printf '[texts]\ndefaultDirectory = "C:\\\\bench\\\\cancel"\ndefaultFolder = ""\n'
        printf 'dialogCaption = "%s"\nprogressCaption = "%s"\n' "$caption" "$progress_caption"
        printf '[[files]]\nfolder = "%s"\n' "$work/src"
    } >"$work/package.toml"
    "$packer" pack "$work/package.toml" -o "$work/pkg" --stub "$setup" >/dev/null
    printf '%s' "$stamp" >"$work/stamp"
fi
total=$(find "$work/src" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')

pick_wine 32 "$0" "${args[@]}"
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8

driver=$(driver_program "$builddir/tests/e2e/driver.exe" "$work/driver.exe")
xvfb_pid="" setup_pid=""
cleanup() {
    printf 'quit\n' >&"${DRIVER[1]}" 2>/dev/null || true
    [ -n "$setup_pid" ] && kill "$setup_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
start_display "$work/display"
"$repo/scripts/wine-prefix.sh" "$WINEPREFIX" "$arch" "$wine" >/dev/null
coproc DRIVER { exec "$wine" "$driver" serve; }
drv list >/dev/null

target=$WINEPREFIX/drive_c/bench/cancel
progress=(-i 101 -i 2 -x 1 "$progress_caption")
# The message dialog, told apart from MAIN (104) and GROUP (102) by its
# controls alone: reading a control's text would wait on the busy installer.
question=(-i 101 -x 102 -x 104 "$caption")
staged() { find "$target" -maxdepth 1 -name '*.$$$' -printf '%s\n' 2>/dev/null | head -n1; }

points=(5 25 50 75 90)
asks=() stops=()
for run in $(seq "$runs"); do
    rm -rf "$target"
    (cd "$work/pkg" && exec "$wine" SETUP.EXE) &
    setup_pid=$!
    drv wait -i 104 "$caption" 120000 >/dev/null
    drv key -i 104 "$caption" RETURN
    drv wait "${progress[@]}" 120000 >/dev/null
    line="run $run:"
    for i in "${!points[@]}"; do
        percent=${points[$i]}
        while [ "$(staged || true)" = "" ] || [ "$(staged)" -lt $((total * percent / 100)) ]; do
            sleep 0.05
        done
        ms=$(drv timed "${progress[@]}" 2 wait "${question[@]}" 20000) ||
            { echo "cancel_bench: no cancel question at $percent %" >&2; exit 1; }
        asks+=("$ms")
        line="$line $percent % question ${ms} ms,"
        if [ $((i + 1)) -lt ${#points[@]} ]; then
            drv timed "${question[@]}" 2 gone "${question[@]}" 20000 >/dev/null
        else
            ms=$(drv timed "${question[@]}" 1 gone "${progress[@]}" 20000) ||
                { echo "cancel_bench: the progress dialog stays after Yes" >&2; exit 1; }
            stops+=("$ms")
            line="$line Yes to stop ${ms} ms"
        fi
    done
    echo "$line"
    # The terminated message, then the end.
    drv wait -i 101 -x 102 -x 104 "$caption" 60000 >/dev/null
    drv key -i 101 -x 102 -x 104 "$caption" RETURN
    wait "$setup_pid" || true
    setup_pid=""
    leftover=$(find "$target" -type f 2>/dev/null | head -n3)
    [ -z "$leftover" ] || { echo "cancel_bench: files left after a cancel: $leftover" >&2; exit 1; }
done
largest() { printf '%s\n' "$@" | sort -g | tail -n1; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "payload: $total bytes ($scale of the peer payload), $(wine --version 2>/dev/null || true), route $route"
echo "click to cancel question: ${#asks[@]} presses, median $(median "${asks[@]}") ms, largest $(largest "${asks[@]}") ms"
echo "Yes to decode stopped (progress dialog gone): ${#stops[@]} presses, median $(median "${stops[@]}") ms, largest $(largest "${stops[@]}") ms"
