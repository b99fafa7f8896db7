#!/usr/bin/env bash
# Screenshots of framework windows drawn from the shipped skin (Japanese texts, Korean and Chinese in
# the message box), taken with ImageMagick's `import` on the private Xvfb display.
# usage: tools/skin_screenshot.sh BUILD_DIR OUT_DIR    (BUILD_DIR absolute; unit_uifw built)
set -euo pipefail
build=$1
out=$2
repo=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
exec "$repo/scripts/isolated.sh" "$build" bash -c '
  set -e
  shot() {
    VELTRO_UIFW_HOLD_MS=6000 "$0/tests/wine/run.sh" "$1/tests/unit_uifw.exe" --gtest_filter="$2" >/dev/null 2>&1 &
    pid=$!
    sleep 5
    import -window root "$3"
    wait $pid || true
  }
  shot "$1" "WindowTest.MainLayoutWindowReactsToMouseAndKeyboard" "$2/mainframe.png"
  shot "$1" "WindowTest.MessageBoxLayoutTakesButtonsBetweenItsSpacers" "$2/messagebox.png"
' "$repo" "$build" "$out"
