#!/usr/bin/env bash
# `orvanta extract` against `orvanta test` on one package with an integrity
# record: extract proves the volumes by their hashes and each file by its CRC
# before its rename, so it decodes the stream once, as test does. Prints the
# median of each (processor time, user + system of the child, which a busy
# machine changes less; wall time in brackets) and their ratio; the target is
# at most 1.15.
#
# usage: bench/extract_bench.sh [--runs N] [--size MB] [ORVANTA]
#   ORVANTA   the tool to time (default: build/release/cli/orvanta)
# The package (about SIZE MB of files: libraries of this machine, text and
# random bytes, in volumes of 8 MB) is made once under build/extract-bench and
# kept for later runs of the same size; the two commands take turns, starting
# with a different one each round.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

runs=5
size_mb=40
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=${2:?}; shift 2 ;;
    --size) size_mb=${2:?}; shift 2 ;;
    -*) echo "extract_bench: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
orvanta=${1:-$repo/build/release/cli/orvanta}
[ -x "$orvanta" ] || { echo "extract_bench: $orvanta is missing; build it first" >&2; exit 2; }

work=$repo/build/extract-bench
pkg=$work/pkg-$size_mb
if [ ! -f "$pkg/SETUP.EXE" ]; then
    rm -rf "$work"
    mkdir -p "$work/src"
    # A third each: shared libraries, text, random bytes. head ends the
    # pipes early on purpose.
    third=$((size_mb * 1024 * 1024 / 3))
    set +o pipefail
    find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -size -4M -print0 |
        sort -z | xargs -0 cat 2>/dev/null | head -c "$third" >"$work/src/LIBS.BIN"
    find /usr/share/doc /usr/include -type f ! -name '*.gz' -print0 2>/dev/null | sort -z |
        xargs -0 cat 2>/dev/null | head -c "$third" >"$work/src/TEXT.TXT"
    set -o pipefail
    head -c "$third" /dev/urandom >"$work/src/RANDOM.BIN"
    python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import pkgref
open(sys.argv[2], "wb").write(pkgref.minimal_pe())' "$repo/tests/tools" "$work/stub.exe"
    cat >"$work/src/package.toml" <<'EOF'
name = "Bench"
volumeSize = 8388608
[[files]]
source = "LIBS.BIN"
[[files]]
source = "TEXT.TXT"
subdir = "DOC"
[[files]]
source = "RANDOM.BIN"
EOF
    "$orvanta" pack -q "$work/src/package.toml" -o "$pkg" --stub "$work/stub.exe" >/dev/null
fi

# Seconds of processor time and of wall time, "CPU WALL", for one command.
timed() {
    local TIMEFORMAT='%U %S %R' line
    line=$({ time "$@" >/dev/null 2>"$work/err"; } 2>&1) ||
        { cat "$work/err" >&2; echo "extract_bench: $* failed" >&2; exit 1; }
    awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' <<<"$line"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/test.times"
: >"$work/extract.times"
for ((i = 0; i < runs; i++)); do
    order=(test extract)
    [ $((i % 2)) -eq 1 ] && order=(extract test)
    for command in "${order[@]}"; do
        if [ "$command" = test ]; then
            timed "$orvanta" test -q "$pkg/SETUP.EXE" >>"$work/test.times"
        else
            rm -rf "$work/out"
            timed "$orvanta" extract -q "$pkg/SETUP.EXE" -d "$work/out" >>"$work/extract.times"
        fi
    done
done
rm -rf "$work/out"

test_cpu=$(cut -d' ' -f1 "$work/test.times" | median)
test_wall=$(cut -d' ' -f2 "$work/test.times" | median)
extract_cpu=$(cut -d' ' -f1 "$work/extract.times" | median)
extract_wall=$(cut -d' ' -f2 "$work/extract.times" | median)
echo "package: $(du -sm "$pkg" | cut -f1) MB packed, $size_mb MB of files; $runs runs each"
echo "test:    ${test_cpu} s (${test_wall} s)"
echo "extract: ${extract_cpu} s (${extract_wall} s)"
awk -v e="$extract_cpu" -v t="$test_cpu" -v ew="$extract_wall" -v tw="$test_wall" \
    'BEGIN { printf "extract / test: %.2f (%.2f); target at most 1.15\n", e / t, ew / tw }'
