#!/usr/bin/env bash
# Runs a Windows program under Wine with the build tree's own prefix (created once, under a lock)
# and the persistent wineserver. Used by ctest as the cross-compiling emulator, and by scripts.
# Environment: VELTRO_WINEPREFIX (default: <build>/wineprefix, found from the program's path) and
# VELTRO_DESKTOP_ANCHOR (default: the anchor fixture of that build tree), both set by isolated.sh.
set -euo pipefail
exe=$1; shift
if [ -z "${VELTRO_WINEPREFIX:-}" ]; then
  d=$(cd "$(dirname "$exe")" && pwd)
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  [ "$d" = / ] && d=$(cd "$(dirname "$exe")" && pwd)
  VELTRO_WINEPREFIX="$d/wineprefix"
  export VELTRO_DESKTOP_ANCHOR="${VELTRO_DESKTOP_ANCHOR:-$d/tests/fixtures/desktop_anchor.exe}"
fi
export WINEPREFIX=$VELTRO_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
"$(dirname "$0")/prefix.sh" "$WINEPREFIX"
exec wine "$exe" "$@"
