#!/bin/sh
# Makes the wine prefix of a test run afresh: stops its server, removes it
# and lets wineboot build it again (WINEPREFIX and WINEARCH come from ctest).
set -eu
case "$WINEPREFIX" in
    */wineprefix) ;;
    *) echo "wine_prefix.sh: WINEPREFIX ($WINEPREFIX) is not a build's prefix" >&2; exit 1 ;;
esac
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
wineboot -i
