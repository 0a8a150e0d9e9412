#!/usr/bin/env bash
# Runs PKGDIR/SETUP.EXE under Wine.
#
# With a display (DISPLAY set, not in CI) the installer opens there for you to
# click through. Otherwise, or with --headless, it runs on a virtual screen of
# its own (Xvfb, 1024x768) and is driven through a whole installation: Enter
# takes the default directory, Yes creates the program folder, and the last
# question (run the program?) is answered Yes, or No with --no-run.
# Screenshots of every step are saved as PNG files, and their folder printed.
#
# SETUP.EXE is the stub the package was packed with, 32-bit (the shipped
# build) or 64-bit; --32 or --64 insists on one. A 32-bit one runs under
# 32-bit Wine natively where the kernel runs 32-bit code, else through qemu
# (scripts/ns32.sh).
#
# usage: scripts/run-installer.sh [--32|--64] [--headless] [--no-run] [--shots DIR] PKGDIR
#
# Environment: WINEPREFIX (default: a prefix under build/, made on first use),
# ORVANTA_DRIVER (the driver.exe of a Windows build; found in build/, or
# compiled, when unset).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/scripts/wine-driver.sh"

args=("$@")
width=""
headless=""
run_answer=yes
shots=""
while [ $# -gt 0 ]; do
    case $1 in
    --32 | --64) width=${1#--} ;;
    --headless) headless=1 ;;
    --no-run) run_answer=no ;;
    --shots) shots=${2:?--shots needs a folder}; shift ;;
    -h | --help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run-installer: unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
    shift
done
pkgdir=${1:?usage: scripts/run-installer.sh [--32|--64] [--headless] [--no-run] [--shots DIR] PKGDIR}
pkgdir=$(cd "$pkgdir" && pwd)
width_note() {
    case $build-$route in
    windows-qemu) echo "32-bit Wine through qemu" ;;
    windows-*) echo "32-bit Wine" ;;
    *) echo "64-bit Wine" ;;
    esac
}
[ -f "$pkgdir/SETUP.EXE" ] || { echo "run-installer: no SETUP.EXE in $pkgdir" >&2; exit 2; }
stub_width=$(pe_width "$pkgdir/SETUP.EXE") ||
    { echo "run-installer: $pkgdir/SETUP.EXE is not a Windows program" >&2; exit 2; }
if [ -n "$width" ] && [ "$width" != "$stub_width" ]; then
    echo "run-installer: $pkgdir/SETUP.EXE is a $stub_width-bit program, not $width-bit" >&2
    exit 2
fi
width=$stub_width

pick_wine "$width" "$0" "${args[@]}"
export WINEPREFIX=${WINEPREFIX:-$repo/build/run-installer/wineprefix-$build}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && [ -z "$headless" ]; then
    "$repo/scripts/wine-prefix.sh" "$WINEPREFIX" "$arch" "$wine" >/dev/null
    echo "run-installer: SETUP.EXE opens on $DISPLAY ($(width_note); prefix $WINEPREFIX)"
    status=0
    (cd "$pkgdir" && "$wine" SETUP.EXE) || status=$?
    wineserver -w
    echo "run-installer: SETUP.EXE ended with exit code $status"
    exit $status
fi

driver=${ORVANTA_DRIVER:-$(driver_program "$repo/build/$build/tests/e2e/driver.exe" \
    "$repo/build/run-installer/driver-$build.exe")}
shots=${shots:-$repo/build/run-installer/shots-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)

xvfb_pid="" setup_pid="" driver_pid=""
cleanup() {
    if [ -n "$driver_pid" ]; then printf 'quit\n' >&"${DRIVER[1]}" 2>/dev/null || true; fi
    if [ -n "$setup_pid" ] && kill -0 "$setup_pid" 2>/dev/null; then kill "$setup_pid" || true; fi
    wineserver -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

start_display "$shots/.display"
"$repo/scripts/wine-prefix.sh" "$WINEPREFIX" "$arch" "$wine" >/dev/null
# The driver finds the installer's windows by what they hold; windows left
# from an earlier run of this prefix would confuse it.
wineserver -k 2>/dev/null || true

coproc DRIVER { exec "$wine" "$driver" serve; }
driver_pid=$DRIVER_PID
step=0
shot() {
    step=$((step + 1))
    local name
    name=$(printf '%02d-%s' "$step" "$1")
    local windows_path="Z:${shots//\//\\}\\$name.bmp"
    if drv shot "$windows_path"; then
        convert "$shots/$name.bmp" "$shots/$name.png" && rm -f "$shots/$name.bmp"
    fi
}
unix_path() { # a drive path of the prefix
    local path=$1 drive
    drive=$(printf '%s' "${path:0:2}" | tr 'A-Z' 'a-z')
    rest=${path:2}
    printf '%s%s' "$WINEPREFIX/dosdevices/$drive" "${rest//\\//}"
}

echo "run-installer: SETUP.EXE on a virtual screen ($(width_note); prefix $WINEPREFIX)"
(cd "$pkgdir" && exec "$wine" SETUP.EXE) &
setup_pid=$!

# The installer's dialogs share one caption, which depends on the package;
# their controls tell them apart: MAIN has 104, GROUP 102, the message dialog
# 101 and button 1, the progress dialog 101 and button 2 but no button 1.
message=(-i 101 -i 1 -x 102 '*')
progress=(-i 101 -i 2 -x 1 -x 102 '*')
installed=""
progress_seen=""
while kill -0 "$setup_pid" 2>/dev/null; do
    if drv wait -i 104 '*' 0 >/dev/null; then
        installed=$(drv text -i 104 '*' 104)
        shot main
        echo "run-installer: MAIN: Enter (directory $installed)"
        drv key -i 104 '*' RETURN
        drv gone -i 104 '*' 5000 || true
    elif drv wait -i 102 '*' 0 >/dev/null; then
        shot group
        echo "run-installer: program folder \"$(drv text -i 102 '*' 102)\": Yes"
        drv press -i 102 '*' 1
        drv gone -i 102 '*' 5000 || true
    elif drv wait "${message[@]}" 0 >/dev/null; then
        text=$(drv text "${message[@]}" 101)
        shot message
        if ! drv visible "${message[@]}" 2; then
            echo "run-installer: message \"$text\": OK"
            drv press "${message[@]}" 1
        elif drv wait "${progress[@]}" 0 >/dev/null; then
            # A question during the extraction asks for a volume that is not there.
            echo "run-installer: \"$text\": Cancel (the volume is missing)"
            drv press "${message[@]}" 2
        elif [ $run_answer = yes ]; then
            echo "run-installer: \"$text\": Yes"
            drv press "${message[@]}" 1
        else
            echo "run-installer: \"$text\": No"
            drv press "${message[@]}" 2
        fi
        sleep 0.5
    elif [ -z "$progress_seen" ] && drv wait "${progress[@]}" 0 >/dev/null; then
        # Let the bar move before the picture.
        sleep 1
        shot progress
        progress_seen=1
    elif drv wait -i 0xffff Setup 0 >/dev/null; then
        shot error
        echo "run-installer: error: $(drv text -i 0xffff Setup 0xffff)"
        drv key -i 0xffff Setup RETURN
        sleep 0.5
    else
        sleep 0.1
    fi
done
status=0
wait "$setup_pid" || status=$?
setup_pid=""
echo "run-installer: SETUP.EXE ended with exit code $status"
if [ -n "$installed" ]; then
    echo "run-installer: installed into $installed = $(unix_path "$installed")"
fi
echo "run-installer: screenshots in $shots"
exit $status
