# Sourced by scripts that drive the installer outside the test suite
# (scripts/run-installer.sh, bench/install_bench.sh): the Wine that runs
# here, a driver program, a virtual screen, and the driver as a coprocess.
# The end-to-end tests have their own, stricter version in tests/e2e/lib.sh.

# 32-bit Wine where the machine runs it (the shipped 32-bit build); else the
# 64-bit loader, which runs the 64-bit Windows build only. Sets wine, arch
# and build (the preset whose programs this Wine runs).
pick_wine() {
    if wine --version >/dev/null 2>&1; then
        wine=wine arch=win32 build=windows
    else
        wine=/usr/lib/wine/wine64 arch=win64 build=windows64
    fi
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
        [ "$arch" = win32 ] && compiler=i686-w64-mingw32-g++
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
