#!/usr/bin/env bash
# Runs a command where 32-bit x86 Linux programs (32-bit Wine among them) run
# through qemu's user-mode emulation, for machines whose kernel runs no 32-bit
# user code.
#
# usage: scripts/ns32.sh COMMAND [ARGS...]
#        scripts/ns32.sh --route   prints how 32-bit Wine starts here: native
#                                  (the kernel runs 32-bit code), qemu (only
#                                  through this script) or none;
#                                  $ORVANTA_WIN32_ROUTE, when set, chooses
#                                  (native or qemu) instead of the probe
#
# The command runs in a private user and mount namespace with a binfmt_misc
# of its own (Linux 6.7 and later), where one entry hands i386 ELF programs to
# qemu-i386-static. It is private on purpose: registered in the machine's
# global binfmt_misc, the entry would silently move every other 32-bit
# program of the machine, every other user's Wine included, onto qemu. The
# namespace, and the entry with it, ends with the command.
#
# The F flag opens the interpreter now, so the entry keeps working for
# programs that see another file system view. Everything that talks to the
# same Wine server must run inside the one namespace: start the whole test
# run (display included) through this script, not each program.
set -euo pipefail

qemu=${ORVANTA_QEMU_I386:-/usr/bin/qemu-i386-static}

if [ $# -eq 0 ]; then
    echo "usage: ${0##*/} COMMAND [ARGS...] | --route" >&2
    exit 2
fi

if [ "$1" = --route ]; then
    if [ -n "${ORVANTA_WIN32_ROUTE:-}" ]; then
        echo "$ORVANTA_WIN32_ROUTE"
    elif [ -z "${ORVANTA_NS32:-}" ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
        echo native
    elif "$0" /usr/lib/wine/wine --version >/dev/null 2>&1; then
        echo qemu
    else
        echo none
    fi
    exit 0
fi

# Already inside (a script run through this one calls it again): run as is.
if [ -n "${ORVANTA_NS32:-}" ]; then
    exec "$@"
fi

if [ ! -x "$qemu" ]; then
    echo "${0##*/}: $qemu is missing (Debian package qemu-user-static)" >&2
    exit 1
fi

if [ "${1:-}" != --inside ]; then
    exec unshare --user --map-root-user --mount --fork -- bash "$0" --inside "$@"
fi
shift

binfmt=/proc/sys/fs/binfmt_misc
if ! mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
    echo "${0##*/}: cannot mount a private binfmt_misc (needs Linux 6.7 or later; this is $(uname -r))" >&2
    exit 1
fi
# An ELF header of class 32-bit, little-endian, type executable or shared
# object, machine i386 (the pattern and mask qemu's own setup uses).
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf ':orvanta-i386:M::%s:%s:%s:F' "$magic" "$mask" "$qemu" >"$binfmt/register"

export ORVANTA_NS32=1
exec "$@"
