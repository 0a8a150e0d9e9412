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
# Without a window manager Wine waits about 2 s at every dialog change for
# one to answer; unmanaged windows skip that.
if ! grep -q '"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
fi
echo "wine prefix ready: $prefix"
