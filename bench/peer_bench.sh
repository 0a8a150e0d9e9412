#!/usr/bin/env bash
# Installs one payload with NSIS and with our installer under the same Wine,
# and compares the times.
#
# The payload (bench/peer_payload.py, fixed seed): about 4,300 files, 93 MB
# of text, code-like binaries and incompressible data in nested folders. It
# is packed four ways:
#   nsis-zlib   makensis, SetCompressor /SOLID zlib, installed with /S
#   nsis-lzma   makensis, SetCompressor /SOLID lzma, installed with /S
#   setup       orvanta pack; SETUP.EXE driven through its dialogs (Enter
#               in MAIN; the package asks nothing else)
#   install     the same package with `orvanta.exe install --no-group`, no
#               window
# Each round installs with all four, in an order that turns by one from
# round to round, into the same Wine prefix on a virtual screen; every
# installed file is compared byte for byte with the payload. Prints each
# run with the processor time of the installer's 32-bit Wine processes, then
# the medians and the ratios to NSIS (each the median of the ratios within
# the rounds), of the wall time and of the processor time.
#
# NSIS is the yardstick only: Debian's nsis package is installed here when
# makensis is missing (apt-get, as root), and nothing we ship needs it.
#
# usage: bench/peer_bench.sh [--runs N] [--scale F] [--only LIST] [--volume-size BYTES]
#                            [--trace DIR] [--phases] [--baseline [NAME=]DIR]... [WINDOWS-BUILD-DIR]
#   --runs N           rounds (default 3)
#   --scale F          F times the full payload (0.1: 430 files, about 9 MB)
#   --only LIST        a comma-separated subset of nsis-zlib,nsis-lzma,setup,install
#                      (and setup-NAME,install-NAME with --baseline)
#   --volume-size B    our package in volumes of B bytes (default: one volume)
#   --trace DIR        each install under strace (every process, every system
#                      call, timed): DIR/KIND-RUN.PID, for bench/peer_trace.py
#   --phases           for setup and install, also when the driver saw the
#                      first dialog (setup) and when the staging file
#                      appeared, got its first bytes, held the whole stream
#                      and was gone: the seconds until the dialog, before the
#                      staging file, of the volume hash, of the decode, of the
#                      split and after it (looked at every 20 ms)
#   --baseline [NAME=]DIR  also setup-NAME and install-NAME (NAME: base when
#                      not given): the same package with DIR/app/setup.exe
#                      as its stub, installed by DIR/cli/orvanta.exe (another
#                      build, for before/after ratios of interleaved rounds);
#                      may be given more than once
#   WINDOWS-BUILD-DIR  holds app/setup.exe and cli/orvanta.exe (default:
#                      build/windows, the shipped 32-bit build)
# Packs with a Linux orvanta: $ORVANTA_NATIVE_BIN, build/release or
# build/native. Where 32-bit Wine starts only through qemu, everything runs
# through qemu (scripts/ns32.sh), NSIS included.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/scripts/wine-driver.sh"

args=("$@")
runs=3
scale=1
only=""
volume_size=0
trace=""
phases=""
declare -A baselines
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    --scale) scale=${2:?}; shift 2 ;;
    --only) only=${2:?}; shift 2 ;;
    --volume-size) volume_size=${2:?}; shift 2 ;;
    --trace) trace=${2:?}; shift 2 ;;
    --phases) phases=1; shift ;;
    --baseline)
        case ${2:?} in
        *=*) baselines[${2%%=*}]=$(cd "${2#*=}" && pwd) ;;
        *) baselines[base]=$(cd "$2" && pwd) ;;
        esac
        shift 2
        ;;
    -h | --help) sed -n '2,48p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "peer_bench: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [ -z "$only" ]; then
    only=nsis-zlib,nsis-lzma,setup,install
    for name in "${!baselines[@]}"; do only=$only,setup-$name,install-$name; done
fi
builddir=$(cd "${1:-$repo/build/windows}" && pwd)
setup=$builddir/app/setup.exe
orvanta_exe=$builddir/cli/orvanta.exe
for file in "$setup" "$orvanta_exe"; do
    [ -f "$file" ] || { echo "peer_bench: $file is missing; build $builddir first" >&2; exit 2; }
done
packer=${ORVANTA_NATIVE_BIN:-}
for candidate in "$repo/build/release/cli/orvanta" "$repo/build/native/cli/orvanta"; do
    [ -z "$packer" ] && [ -x "$candidate" ] && packer=$candidate
done
[ -n "$packer" ] || { echo "peer_bench: no Linux orvanta; build the release preset" >&2; exit 2; }
for name in "${!baselines[@]}"; do
    for file in "${baselines[$name]}/app/setup.exe" "${baselines[$name]}/cli/orvanta.exe"; do
        [ -f "$file" ] || { echo "peer_bench: $file is missing" >&2; exit 2; }
    done
done
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

# --- payload and packages (once per scale and stub; kept between calls) --------
work=${PEER_BENCH_WORK:-$repo/build/peer-bench}
[ -n "$trace" ] && mkdir -p "$trace" && trace=$(cd "$trace" && pwd)
stamp="scale=$scale volume=$volume_size setup=$(cksum <"$setup") packer=$(cksum <"$packer")"
for name in "${!baselines[@]}"; do
    stamp="$stamp $name=$(cksum <"${baselines[$name]}/app/setup.exe")"
done
if [ "$(cat "$work/stamp" 2>/dev/null)" != "$stamp" ]; then
    if ! command -v makensis >/dev/null; then
        echo "peer_bench: installing Debian's nsis (the yardstick)" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q nsis >/dev/null
    fi
    rm -rf "$work"
    mkdir -p "$work/pkg"
    echo "peer_bench: payload: $("$python" "$repo/bench/peer_payload.py" "$work/src" --scale "$scale")" >&2
    for compressor in zlib lzma; do
        cat >"$work/nsis-$compressor.nsi" <<EOF
Unicode false
Name "Peer benchmark"
OutFile "$work/nsis-$compressor.exe"
SetCompressor /SOLID $compressor
RequestExecutionLevel user
SilentInstall silent
InstallDir "C:\\bench\\nsis-$compressor"
Section
SetOutPath "\$INSTDIR"
File /r "$work/src/*.*"
SectionEnd
EOF
        makensis -V1 "$work/nsis-$compressor.nsi" >&2
    done
    package() { # KIND STUB: the package that SETUP.EXE installs into C:\bench\KIND
        {
            printf 'name = "Peer benchmark"\nmainProgram = ""\n'
            [ "$volume_size" -gt 0 ] && printf 'volumeSize = %s\n' "$volume_size"
            printf '[texts]\ndefaultDirectory = "C:\\\\bench\\\\%s"\ndefaultFolder = ""\n' "$1"
            printf '[[files]]\nfolder = "%s"\n' "$work/src"
        } >"$work/$1.toml"
        mkdir -p "$work/pkg${1#setup}"
        "$packer" pack "$work/$1.toml" -o "$work/pkg${1#setup}" --stub "$2" >/dev/null
    }
    package setup "$setup"
    for name in "${!baselines[@]}"; do
        package "setup-$name" "${baselines[$name]}/app/setup.exe"
    done
    printf '%s' "$stamp" >"$work/stamp"
fi

pick_wine 32 "$0" "${args[@]}"
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8
winpath() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
now() { date +%s.%N; }
elapsed() { "$python" -c 'import sys; print(f"{float(sys.argv[2]) - float(sys.argv[1]):.2f}")' "$@"; }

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
drv list >/dev/null # the driver and the Wine server are up before any timing

target() { printf '%s/drive_c/bench/%s' "$WINEPREFIX" "$1"; }
verify() { # KIND
    diff -r -q "$work/src" "$(target "$1")" >&2 ||
        { echo "peer_bench: $1 installed something other than the payload" >&2; exit 1; }
}
traced=(env)
install() { # KIND
    case $1 in
    nsis-*) "${traced[@]}" "$wine" "$work/$1.exe" /S ;;
    setup | setup-*)
        (cd "$work/pkg${1#setup}" && exec "${traced[@]}" "$wine" SETUP.EXE) &
        setup_pid=$!
        drv wait -i 104 '*' 120000 >/dev/null
        dialog_seen=$(now)
        drv key -i 104 '*' RETURN
        wait "$setup_pid"
        setup_pid=""
        ;;
    install | install-*)
        local tool=$orvanta_exe package=$work/pkg/SETUP.EXE
        [ "$1" = install ] || tool=${baselines[${1#install-}]}/cli/orvanta.exe package=$work/pkg${1#install}/SETUP.EXE
        "${traced[@]}" "$wine" "$tool" install "$(winpath "$package")" -d "C:\\bench\\$1" \
            --no-group >/dev/null
        ;;
    esac
}

# watch_install DIR BYTES STOP: until the file STOP exists, follows the
# emulated or 32-bit Wine processes (those of the qemu route, or of the 32-bit
# loader) other than the driver, and, when DIR is not empty, the staging file
# (*.$$$) in DIR. Prints the processor time (user + system) the processes
# took, as last seen every 20 ms, then when the staging file appeared, when it
# got its first bytes, when it held BYTES bytes and when it was gone (seconds
# since the epoch; - where not seen).
watch_install() {
    "$python" - "$@" <<'EOF_WATCH'
import os, sys, time
folder, total, stop = sys.argv[1], int(sys.argv[2]), sys.argv[3]
tick = os.sysconf('SC_CLK_TCK')
seen, cpu, mine, first = {}, {}, {}, {}
def installer(pid):
    try:
        with open(f'/proc/{pid}/cmdline', 'rb') as f:
            words = f.read().split(b'\0')
    except OSError:
        return False
    loader = any(w.endswith((b'qemu-i386-static', b'/wine/wine')) for w in words[:2])
    return loader and not any(b'driver.exe' in w for w in words)
while not os.path.exists(stop):
    time.sleep(0.02)
    for pid in filter(str.isdigit, os.listdir('/proc')):
        # A new process may still exec the loader: looked at again for 2 s.
        first.setdefault(pid, time.time())
        if not mine.get(pid) and time.time() - first[pid] < 2:
            mine[pid] = installer(pid)
        if mine[pid]:
            try:
                with open(f'/proc/{pid}/stat') as f:
                    fields = f.read().rsplit(')', 1)[1].split()
                cpu[pid] = (int(fields[11]) + int(fields[12])) / tick
            except (OSError, IndexError, ValueError):
                pass
    if not folder or 'gone' in seen:
        continue
    try:
        names = [n for n in os.listdir(folder) if n.endswith('.$$$')]
    except OSError:
        names = []
    now = time.time()
    if names:
        seen.setdefault('appeared', now)
        try:
            size = os.stat(os.path.join(folder, names[0])).st_size
        except OSError:
            size = 0
        if size > 0:
            seen.setdefault('written', now)
        if size >= total:
            seen.setdefault('full', now)
    elif 'appeared' in seen:
        seen['gone'] = now
print(f'{sum(cpu.values()):.2f}', ' '.join(str(seen.get(k, '-')) for k in ('appeared', 'written', 'full', 'gone')))
EOF_WATCH
}
payload_bytes=$(find "$work/src" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')

IFS=, read -r -a kinds <<<"$only"
declare -A times cpus
for run in $(seq "$runs"); do
    line="run $run:"
    for i in "${!kinds[@]}"; do
        kind=${kinds[$(((i + run - 1) % ${#kinds[@]}))]}
        rm -rf "$(target "$kind")"
        [ -n "$trace" ] && traced=(strace -ff -ttt -T -yy -o "$trace/$kind-$run")
        staging="" dialog_seen=-
        [ -n "$phases" ] && [ "${kind#nsis}" = "$kind" ] && staging=$(target "$kind")
        rm -f "$work/watch.stop"
        watch_install "$staging" "$payload_bytes" "$work/watch.stop" >"$work/watch.out" &
        watching=$!
        start=$(now)
        install "$kind"
        end=$(now)
        took=$(elapsed "$start" "$end")
        touch "$work/watch.stop"
        wait "$watching" || true
        read -r cpu appeared written full gone <"$work/watch.out" || true
        if [ -n "$staging" ]; then
            took="$took ($("$python" -c '
import sys
start, end = float(sys.argv[1]), float(sys.argv[2])
marks = [start] + [float(m) if m != "-" else None for m in sys.argv[3:]] + [end]
words = ("dialog", "before", "hash", "decode", "split", "after")
if marks[1] is None:  # no dialog: install
    words, marks = words[1:], marks[:1] + marks[2:]
print(", ".join(f"{w} {b - a:.2f}" if a is not None and b is not None else f"{w} -"
                for w, a, b in zip(words, marks, marks[1:])))' "$start" "$end" "$dialog_seen" "$appeared" "$written" "$full" "$gone"))"
        fi
        verify "$kind"
        times[$kind]="${times[$kind]:-} ${took%% *}"
        cpus[$kind]="${cpus[$kind]:-} $cpu"
        line="$line $kind $took s (cpu $cpu s),"
    done
    echo "${line%,}"
done

size() { # KIND
    case $1 in
    nsis-*) stat -c %s "$work/$1.exe" ;;
    *) du -cb "$work"/pkg/SETUP.EXE "$work"/pkg/DISK*.CMP | tail -n1 | cut -f1 ;; # both stubs alike
    esac
}
files=$(find "$work/src" -type f | wc -l)
bytes=$payload_bytes
how="32-bit Wine $([ "$route" = qemu ] && echo through qemu || echo natively), $(wine --version 2>/dev/null || true)"
echo "payload: $files files, $bytes bytes ($how)"
results=()
for kind in "${kinds[@]}"; do
    results+=("$kind" "$(size "$kind")" "${times[$kind]}" "${cpus[$kind]}")
done
# Ratios are taken round by round (both installers ran in the same round,
# close in time) and their median printed; the seconds are medians too.
"$python" - "$runs" "${results[@]}" <<'EOF_TABLE'
import statistics, sys
runs, rest = sys.argv[1], sys.argv[2:]
rows = [(rest[i], int(rest[i + 1]), [float(t) for t in rest[i + 2].split()],
         [float(t) for t in rest[i + 3].split()]) for i in range(0, len(rest), 4)]
times = {kind: walls for kind, _, walls, _ in rows}
cpus = {kind: cpu for kind, _, _, cpu in rows}
def median(values):
    return sorted(values)[(len(values) - 1) // 2]  # the lower one of an even count
def ratio(table, kind, peer):
    return median([a / b for a, b in zip(table[kind], table[peer])])
print(f'median of {runs} rounds (ratios: median of the ratios within each round):')
print(f'{"":14} {"package bytes":>14} {"seconds":>8} {"/ nsis-zlib":>12} {"/ nsis-lzma":>12}'
      f' {"cpu s":>7} {"cpu / zlib":>11} {"cpu / lzma":>11}')
for kind, size, walls, cpu in rows:
    line = f'{kind:14} {size:14} {median(walls):8.2f} '
    line += ''.join(f'{ratio(times, kind, peer):12.2f} ' if peer in times else f'{"":12} '
                    for peer in ('nsis-zlib', 'nsis-lzma'))
    line += f'{median(cpu):7.2f} '
    line += ''.join(f'{ratio(cpus, kind, peer):11.2f} ' if peer in cpus else f'{"":11} '
                    for peer in ('nsis-zlib', 'nsis-lzma'))
    print(line.rstrip())
EOF_TABLE
