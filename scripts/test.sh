#!/usr/bin/env bash
# Runs the tests, stage by stage, and prints each stage's time:
#   native     GoogleTest under the sanitizers, the command-line tool's tests
#   fuzz       a short run of every fuzz target (clang, libFuzzer)
#   windows    the shipped 32-bit build: its unit tests and every installer
#              walk-through, under Wine on a virtual screen
#   windows64  the same for the 64-bit twin under 64-bit Wine
#   install    the release build installed into a scratch prefix and packed
#              as a Debian package, each used to pack the example without
#              --stub (scripts/check-install.sh)
#
# usage: scripts/test.sh [STAGE...]    (no stage: all of them, in this order)
#
# The windows stage runs 32-bit Wine natively where the kernel runs 32-bit
# code, else through qemu in a private namespace (scripts/ns32.sh); it says
# which. ORVANTA_WIN32_ROUTE=native or =qemu chooses instead.
# Every stage configures the options it needs, whatever an earlier configure
# left in the cache, and fails when it finds no test to run.
# Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

all_stages=(native fuzz windows windows64 install)
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
    case " ${all_stages[*]} " in
    *" $stage "*) ;;
    *)
        echo "test.sh: unknown stage '$stage' (stages: ${all_stages[*]})" >&2
        exit 2
        ;;
    esac
done

jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh

# Wine wants an X display even for console programs that open no window; the
# installer walk-throughs start screens of their own.
with_display() {
    if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1024x768x24" "$@"
    fi
}

# The installer walk-throughs pack their packages with the Linux tool.
native_tool() {
    cmake --preset native -DORVANTA_TESTS=ON >/dev/null
    cmake --build --preset native -j "$jobs" --target orvanta
    export ORVANTA_NATIVE_BIN="$root/build/native/cli/orvanta"
}

stage_native() {
    cmake --preset native -DORVANTA_TESTS=ON >/dev/null
    cmake --build --preset native -j "$jobs"
    ctest --preset native -j "$jobs" --no-tests=error
}

stage_fuzz() {
    cmake --preset fuzz -DORVANTA_TESTS=ON -DORVANTA_FUZZ=ON >/dev/null
    cmake --build --preset fuzz -j "$jobs"
    ctest --preset fuzz --no-tests=error
}

stage_windows() {
    local route
    route=$(scripts/ns32.sh --route)
    case $route in
    native) echo "== windows: 32-bit Wine runs natively on this kernel" ;;
    qemu) echo "== windows: this kernel runs no 32-bit code; 32-bit Wine runs through qemu (scripts/ns32.sh)" ;;
    *)
        echo "test.sh: 32-bit Wine starts neither natively nor through qemu (scripts/ns32.sh);" \
            "the shipped build cannot be tested here" >&2
        return 1
        ;;
    esac
    cmake --preset windows -DORVANTA_TESTS=ON >/dev/null
    cmake --build --preset windows -j "$jobs"
    native_tool
    if [ "$route" = qemu ]; then
        # Under emulation a test program now and then dies in Wine's own
        # client code, and a dialog driven from a second thread now and then
        # hangs (tests/e2e/README.md); a test that fails gets up to five
        # more tries. Wine, its server, the display and every test in the
        # one namespace.
        scripts/ns32.sh bash -c '
            "$@"; status=$?
            WINEPREFIX=$PWD/build/windows/wineprefix wineserver -k 2>/dev/null
            exit $status' ns32 \
            xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset windows --no-tests=error \
            --repeat until-pass:6
    else
        with_display ctest --preset windows --no-tests=error
    fi
}

stage_windows64() {
    cmake --preset windows64 -DORVANTA_TESTS=ON >/dev/null
    cmake --build --preset windows64 -j "$jobs"
    native_tool
    with_display ctest --preset windows64 --no-tests=error
}

stage_install() {
    bash scripts/check-install.sh -j "$jobs"
}

times=()
current=""
started=$SECONDS
trap 'status=$?; [ $status -ne 0 ] && [ -n "$current" ] &&
    echo "== stage $current FAILED after $((SECONDS - started)) s" >&2' EXIT
for stage in "${stages[@]}"; do
    echo "== stage $stage"
    current=$stage
    started=$SECONDS
    "stage_$stage"
    current=""
    times+=("$stage $((SECONDS - started)) s")
    echo "== stage $stage passed in $((SECONDS - started)) s"
done
echo "== all passed: $(IFS=','; echo "${times[*]}" | sed 's/,/, /g')"
