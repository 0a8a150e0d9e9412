#!/bin/sh
# Draws orvanta.ico, the icon of setup.exe and orvanta.exe: a blue box, as the
# installer's backdrop is blue, with a white arrow into it. Sizes 48, 32 and 16
# pixels in 16 colours keep it at a few kilobytes inside the installer.
# Needs ImageMagick 6; run it from anywhere and commit the result.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Drawn once at 48 pixels on a transparent ground; the smaller sizes are scaled from it.
convert -size 48x48 xc:none \
    -fill '#0000A0' -stroke '#000040' -strokewidth 2 -draw 'rectangle 5,20 42,44' \
    -fill '#2A2AD0' -stroke '#000040' -draw 'polygon 5,20 12,12 35,12 42,20' \
    -stroke none -fill '#FFFFFF' -draw 'polygon 19,2 29,2 29,16 35,16 24,28 13,16 19,16' \
    -fill '#FFD000' -draw 'rectangle 10,36 37,39' \
    "$scratch/48.png"
for size in 32 16; do
    convert "$scratch/48.png" -resize ${size}x${size} "$scratch/$size.png"
done
# An icon mask is on or off: alpha is cut at half before the colours are counted.
convert "$scratch/48.png" "$scratch/32.png" "$scratch/16.png" -channel A -threshold 50% +channel \
    +dither -colors 16 "$here/orvanta.ico"
