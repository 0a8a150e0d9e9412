#!/usr/bin/env bash
# Makes (once) a Wine prefix for the tests at $1, set up to run
# dialogs quickly without a window manager.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX [win32|win64] [WINE-LOADER]}
arch=${2:-win32}
wine=${3:-wine}
export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    "$wine" wineboot -i >/dev/null 2>&1
    wineserver -w
fi
# A win64 prefix runs 32-bit programs from its 32-bit half, which wineboot
# installs only where it can start 32-bit Wine: natively, or through qemu
# inside scripts/ns32.sh. A prefix made elsewhere lacks it; update it here.
if [ "$arch" = win64 ] && [ ! -f "$prefix/drive_c/windows/syswow64/kernel32.dll" ] &&
    /usr/lib/wine/wine --version >/dev/null 2>&1; then
    "$wine" wineboot -u >/dev/null 2>&1
    wineserver -w
    if [ ! -f "$prefix/drive_c/windows/syswow64/kernel32.dll" ]; then
        echo "wine-prefix: $prefix still has no 32-bit half after wineboot -u" >&2
        exit 1
    fi
fi
# Without a window manager Wine waits about 2 s at every dialog change for
# one to answer; unmanaged windows skip that.
if ! grep -q '"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
fi
echo "wine prefix ready: $prefix"
