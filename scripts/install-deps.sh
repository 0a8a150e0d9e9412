#!/usr/bin/env bash
# Installs everything the project builds and tests with, from Debian's packages.
# Idempotent: a machine that has it all is left as it is.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libcli11-dev libtomlplusplus-dev libfmt-dev libssl-dev
    clang libclang-rt-14-dev
    g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
    wine wine32:i386 wine64
    # 32-bit Wine through qemu where the kernel runs no 32-bit code
    # (scripts/ns32.sh); without the preloader, Wine's address-space
    # reservation under qemu takes minutes and fails.
    qemu-user-static wine32-preloader:i386
    xvfb x11-utils imagemagick
    gzip xxd python3 man-db
    # signing a package in the tests and in docs/packages.md
    osslsigncode openssl
)

need=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        need+=("$p")
    fi
done

if [ "${#need[@]}" -eq 0 ]; then
    echo "install-deps: everything is installed"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
echo "install-deps: installed ${need[*]}"
