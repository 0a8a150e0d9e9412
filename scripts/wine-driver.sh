# Sourced by scripts that drive the installer outside the test suite
# (scripts/run-installer.sh, bench/install_bench.sh): the Wine that runs
# here, a driver program, a virtual screen, and the driver as a coprocess.
# The end-to-end tests have their own, stricter version in tests/e2e/lib.sh.

# pick_wine WIDTH SCRIPT ARGS...: the Wine and Windows build to run. WIDTH
# 32 is the shipped 32-bit build, 64 its 64-bit twin, empty the 32-bit build
# where 32-bit Wine starts here (natively, or through qemu) and else the twin.
# Both run under the 64-bit loader in a win64 prefix. Sets wine, arch, build
# (the preset) and route (native or qemu). Where 32-bit Wine starts only
# through qemu, runs SCRIPT ARGS again inside scripts/ns32.sh (with the
# display and the Wine server it starts) and does not return.
pick_wine() {
    local width=$1
    shift
    wine=/usr/lib/wine/wine64 arch=win64 build=windows64 route=native
    [ "$width" = 64 ] && return
    route=$("$repo/scripts/ns32.sh" --route)
    case $route in
    native | qemu) build=windows ;;
    *)
        if [ "$width" = 32 ]; then
            echo "${0##*/}: 32-bit Wine starts neither natively nor through qemu here" >&2
            exit 1
        fi
        route=native
        return
        ;;
    esac
    if [ "$route" = qemu ] && [ -z "${ORVANTA_NS32:-}" ]; then
        echo "${0##*/}: 32-bit Wine through qemu (scripts/ns32.sh)" >&2
        exec "$repo/scripts/ns32.sh" bash "$@"
    fi
}

# pe_width FILE: 32 or 64, from the machine field of a Windows program's PE
# header; fails for anything else.
pe_width() {
    local offset machine
    offset=$(od -An -t u4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ')
    [ -n "$offset" ] && [ "$(od -An -c -j "$offset" -N 2 "$1" 2>/dev/null | tr -d ' ')" = PE ] || return 1
    machine=$(od -An -t x2 -j $((offset + 4)) -N 2 "$1" | tr -d ' ')
    case $machine in
    014c) echo 32 ;;
    8664) echo 64 ;;
    *) return 1 ;;
    esac
}

# driver_program BUILT FALLBACK: BUILT when it exists (a build without tests
# has none); else FALLBACK, compiled from its one source file when missing or
# older than the source. Prints the path.
driver_program() {
    local built=$1 fallback=$2 source_file=$repo/tests/e2e/driver.cpp compiler
    if [ -f "$built" ]; then
        printf '%s' "$built"
        return
    fi
    if [ ! -f "$fallback" ] || [ "$source_file" -nt "$fallback" ]; then
        mkdir -p "$(dirname "$fallback")"
        compiler=x86_64-w64-mingw32-g++
        [ "$build" = windows ] && compiler=i686-w64-mingw32-g++
        "$compiler" -std=c++17 -O2 -static -o "$fallback" "$source_file" \
            -luser32 -lgdi32 -lshell32 >&2
    fi
    printf '%s' "$fallback"
}

# start_display FILE: a virtual screen of 1024x768x24 of our own; sets
# xvfb_pid and DISPLAY. FILE receives the display number and is removed.
start_display() {
    local file=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$file" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 200); do [ -s "$file" ] && break; sleep 0.05; done
    [ -s "$file" ] || { echo "${0##*/}: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$file")"
    rm -f "$file"
}

# drv COMMAND ARGS...: one request to the driver started as the coprocess
# DRIVER; its output on stdout, its status as the function's status.
drv() {
    local IFS=$'\t' line
    printf '%s\n' "$*" >&"${DRIVER[1]}"
    while IFS= read -r line <&"${DRIVER[0]}"; do
        case $line in
        "| "*) printf '%s\n' "${line#| }" ;;
        "= "*) return "${line#= }" ;;
        esac
    done
    echo "${0##*/}: the driver ended" >&2
    exit 1
}
