#!/bin/sh
# Makes the extension's icon from icon.a80:
#   make.sh ORBASM SCREEN_PNG [OUT] [ROM]
# ORBASM and SCREEN_PNG are the built programs (build/release/assembler/orbasm
# and build/release/tools/screen_png); OUT is the picture to write, by
# default the extension's icon.png; ROM is the free ROM of Debian's
# opense-basic, whose font the icon is drawn with.
set -eu
absolute() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
here=$(cd "$(dirname "$0")" && pwd)
orbasm=$(absolute "$1") screen_png=$(absolute "$2")
out=${3:-$here/../icon.png} rom=${4:-/usr/share/spectrum-roms/opense.rom}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/icon.a80" "$work/"
(cd "$work" && "$orbasm" icon.a80 >/dev/null)
# Cells 0 to 7 of rows 0 to 7, inside the 32-pixel border, at scale 2.
"$screen_png" "$work/icon.z80" "$out" --rom "$rom" --frames 50 --scale 2 --crop 64,64,128,128
