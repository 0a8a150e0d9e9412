#!/usr/bin/env bash
# Installs one ~20 MB package in two volumes under Wine twice over: with
# SETUP.EXE, driven through its dialogs on a virtual screen, and with the
# Windows build of `orvanta extract` under the same Wine. Prints the median
# time of each and their ratio; the installer's target is at most 1.25 times
# the command-line tool's time.
#
# With --record, SETUP.EXE installs the package packed with its integrity
# record and packed with --no-integrity, in turn (which goes first changes
# from run to run, so that a change of the machine's load falls on both); it
# prints the median of each and what the record's checks cost (target: at
# most 10 %), in wall time and, where the installer is a child of this
# script, in processor time (user + system) of the installer's process, which
# other work on a busy machine changes less.
#
# usage: bench/install_bench.sh [--32|--64] [--runs N] [--size MB] [--record] [WINDOWS-BUILD-DIR]
#   --32               the shipped 32-bit build (build/windows) under 32-bit
#                      Wine: natively where the kernel runs 32-bit code, else
#                      through qemu (scripts/ns32.sh)
#   --64               the 64-bit twin (build/windows64) under 64-bit Wine
#   WINDOWS-BUILD-DIR  holds app/setup.exe and cli/orvanta.exe (default: the
#                      build of --32 or --64; without either, the 32-bit one
#                      where 32-bit Wine starts here, else the 64-bit one)
# Packs with a Linux orvanta: $ORVANTA_NATIVE_BIN, build/release or
# build/native; without one, with orvanta.exe through Wine.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/scripts/wine-driver.sh"

args=("$@")
width=""
runs=5
size_mb=20
record=""
while [ $# -gt 0 ]; do
    case $1 in
    --32 | --64) width=${1#--}; shift ;;
    --record) record=1; shift ;;
    --runs) runs=${2:?}; shift 2 ;;
    --size) size_mb=${2:?}; shift 2 ;;
    -*) echo "install_bench: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done

if [ -n "${1:-}" ] && [ -z "$width" ]; then
    # The width of the build given.
    width=$(pe_width "$1/app/setup.exe") ||
        { echo "install_bench: no Windows app/setup.exe in $1" >&2; exit 2; }
fi
pick_wine "$width" "$0" "${args[@]}"
builddir=$(cd "${1:-$repo/build/$build}" && pwd)
setup=$builddir/app/setup.exe
orvanta_exe=$builddir/cli/orvanta.exe
needed=("$setup")
[ -z "$record" ] && needed+=("$orvanta_exe") # --record runs SETUP.EXE alone
for file in "${needed[@]}"; do
    [ -f "$file" ] || { echo "install_bench: $file is missing; build $builddir first" >&2; exit 2; }
done
work=$repo/build/install-bench-$build
rm -rf "$work"
mkdir -p "$work"
driver=$(driver_program "$builddir/tests/e2e/driver.exe" "$work/driver.exe")
packer=${ORVANTA_NATIVE_BIN:-}
for candidate in "$repo/build/release/cli/orvanta" "$repo/build/native/cli/orvanta"; do
    [ -z "$packer" ] && [ -x "$candidate" ] && packer=$candidate
done

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8
winpath() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
elapsed() { "$python" -c 'import sys; print(f"{float(sys.argv[2]) - float(sys.argv[1]):.2f}")' "$@"; }
now() { date +%s.%N; }

# --- the package: nine files of three kinds, two volumes ------------------------
file_size=$((size_mb * 1000000 / 9))
"$python" "$repo/tests/e2e/e2e_tool.py" corpus "$work/src" 9 "$file_size" 2024
pack() { # VOLUME-SIZE OUTDIR [PACK-OPTION...]
    local volume_size=$1 outdir=$2
    shift 2
    {
        printf 'name = "Install benchmark"\nmainProgram = ""\n'
        [ "$volume_size" -gt 0 ] && printf 'volumeSize = %s\n' "$volume_size"
        printf '[texts]\ndefaultDirectory = "C:\\\\bench\\\\gui"\ndefaultFolder = ""\n'
        for file in "$work"/src/*; do
            printf '[[files]]\nsource = "%s"\n' "$file"
        done
    } >"$work/package.toml"
    if [ -n "$packer" ]; then
        "$packer" pack "$work/package.toml" -o "$outdir" --stub "$setup" "$@" >/dev/null
    else
        "$wine" "$orvanta_exe" pack "$(winpath "$work/package.toml")" -o "$(winpath "$outdir")" \
            --stub "$(winpath "$setup")" "$@" >/dev/null
    fi
}
pack 0 "$work/one"
stream=$(stat -c %s "$work/one/DISK1.CMP")
pack $((stream / 2 + 1)) "$work/pkg"
[ -n "$record" ] && pack $((stream / 2 + 1)) "$work/plain" --no-integrity
rm -rf "$work/one"
[ -f "$work/pkg/DISK2.CMP" ] && [ ! -f "$work/pkg/DISK3.CMP" ] || {
    echo "install_bench: want two volumes" >&2
    exit 1
}

# --- display, prefix, driver ------------------------------------------------------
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
drv list >/dev/null # the driver and the Wine server are up before any timing

gui_dir=$WINEPREFIX/drive_c/bench/gui
cli_dir=$WINEPREFIX/drive_c/bench/cli
verify() { # DIR
    for file in "$work"/src/*; do
        cmp -s "$file" "$1/$(basename "$file")" || { echo "install_bench: $1 differs" >&2; exit 1; }
    done
}

# A 32-bit SETUP.EXE started by the 64-bit loader runs in a process that is
# not this script's child, so that its processor time cannot be had; the
# 32-bit loader, where it runs natively, starts it as a child.
setup_wine=$wine
[ "$build" = windows ] && [ "$route" = native ] && [ -x /usr/lib/wine/wine ] && setup_wine=/usr/lib/wine/wine
took="" cpu=""
install_gui() { # PKGDIR: the seconds SETUP.EXE took go to $took, its processor seconds to $cpu
    local start
    rm -rf "$gui_dir" "$work/times"
    start=$(now)
    # times: the user and system time of this subshell's children, on its second line.
    (cd "$1" && "$setup_wine" SETUP.EXE && times >"$work/times") &
    setup_pid=$!
    drv wait -i 104 '*' 60000 >/dev/null
    drv key -i 104 '*' RETURN
    wait "$setup_pid"
    setup_pid=""
    took=$(elapsed "$start" "$(now)")
    cpu=$(sed -n 2p "$work/times" | "$python" -c '
import re, sys
parts = re.findall(r"(\d+)m([\d.]+)s", sys.stdin.read())
print(f"{sum(int(m) * 60 + float(s) for m, s in parts):.2f}")')
    verify "$gui_dir"
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

if [ -n "$record" ]; then
    with_times=() without_times=() with_cpu=() without_cpu=()
    for run in $(seq "$runs"); do
        for pkg in $([ $((run % 2)) = 1 ] && echo pkg plain || echo plain pkg); do
            install_gui "$work/$pkg"
            if [ "$pkg" = pkg ]; then
                with_times+=("$took") with_cpu+=("$cpu")
            else
                without_times+=("$took") without_cpu+=("$cpu")
            fi
        done
        echo "run $run: SETUP.EXE with record ${with_times[-1]} s (processor ${with_cpu[-1]} s)," \
            "without ${without_times[-1]} s (processor ${without_cpu[-1]} s)"
    done
    with=$(median "${with_times[@]}")
    without=$(median "${without_times[@]}")
    echo "package: $(du -cb "$work"/pkg/DISK*.CMP | tail -n1 | cut -f1) bytes in 2 volumes ($build under $setup_wine)"
    echo "median of $runs: with record $with s, without $without s;" \
        "processor $(median "${with_cpu[@]}") s and $(median "${without_cpu[@]}") s"
    "$python" - "$with" "$without" "$(median "${with_cpu[@]}")" "$(median "${without_cpu[@]}")" <<'EOF_COST'
import sys
with_wall, without_wall, with_cpu, without_cpu = map(float, sys.argv[1:])
cost = with_wall / without_wall - 1
verdict = 'met' if cost <= 0.10 else 'missed'
print(f'cost of the record: {cost * 100:+.1f} % of the wall time (target at most +10 %: {verdict})')
if without_cpu > 0.05:
    print(f'cost of the record: {(with_cpu / without_cpu - 1) * 100:+.1f} % of the processor time')
EOF_COST
    exit 0
fi

gui_times=() cli_times=()
for run in $(seq "$runs"); do
    rm -rf "$cli_dir"
    install_gui "$work/pkg"
    gui_times+=("$took")

    start=$(now)
    "$wine" "$orvanta_exe" extract "$(winpath "$work/pkg/SETUP.EXE")" -d 'C:\bench\cli' >/dev/null
    cli_times+=("$(elapsed "$start" "$(now)")")
    verify "$cli_dir"
    echo "run $run: SETUP.EXE ${gui_times[-1]} s, orvanta.exe extract ${cli_times[-1]} s"
done

gui=$(median "${gui_times[@]}")
cli=$(median "${cli_times[@]}")
total=$(du -cb "$work"/src/* | tail -n1 | cut -f1)
volumes=$(du -cb "$work"/pkg/DISK*.CMP | tail -n1 | cut -f1)
how="$build under $wine"
[ "$build" = windows ] && how="$how, 32-bit Wine $([ "$route" = qemu ] && echo through qemu || echo natively)"
echo "package: $total bytes in 9 files, $volumes bytes in 2 volumes ($how)"
echo "median of $runs: SETUP.EXE $gui s, orvanta.exe extract $cli s"
"$python" - "$gui" "$cli" <<'EOF_RATIO'
import sys
ratio = float(sys.argv[1]) / float(sys.argv[2])
verdict = 'met' if ratio <= 1.25 else 'missed'
print(f'ratio SETUP.EXE / orvanta.exe extract: {ratio:.2f} (target at most 1.25: {verdict})')
EOF_RATIO
