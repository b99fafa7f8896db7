#!/usr/bin/env bash
# isolated.sh BUILD_DIR COMMAND...: runs COMMAND in a network namespace with loopback only and a
# private Xvfb display, with the build tree's Wine prefix ready and its wineserver kept alive for the
# run; stops both afterwards. A wrong URL fails at once instead of leaving the machine.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "$1"); shift
if [ -z "${VELTRO_IN_NETNS:-}" ]; then
  export VELTRO_IN_NETNS=1
  exec unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$build" "$@"
fi
prefix="${VELTRO_WINEPREFIX:-$build/wineprefix}"
export VELTRO_WINEPREFIX="$prefix"
export VELTRO_DESKTOP_ANCHOR="${VELTRO_DESKTOP_ANCHOR:-$build/tests/fixtures/desktop_anchor.exe}"
display_dir=$(mktemp -d)
cleanup() {
  "$repo/tests/wine/stop.sh" "$prefix"
  kill "$(cat "$display_dir/xvfb.pid" 2>/dev/null)" 2>/dev/null || true
  rm -rf "$display_dir"
}
trap cleanup EXIT
DISPLAY=$("$repo/scripts/private_display.sh" "$display_dir")
export DISPLAY
# A server left from an earlier run lives outside this namespace: start afresh inside it.
"$repo/tests/wine/stop.sh" "$prefix"
"$repo/tests/wine/prefix.sh" "$prefix"
"$@"
