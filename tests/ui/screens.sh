#!/usr/bin/env bash
# screens.sh [BUILD_DIR] [OUT_DIR]: photographs the installer's windows in their states. Runs the
# window walk of unit_ui.exe under the isolated display (loopback only, private Xvfb) and takes a
# picture of the root window with ImageMagick whenever the walk announces a state.
# Default BUILD_DIR: build-ui; default OUT_DIR: BUILD_DIR/screens.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build-ui}" && pwd)
out=${2:-$build/screens}

if [ -z "${VELTRO_SCREENS_INNER:-}" ]; then
  cmake --build "$build" --target unit_ui veltro_skin_archive >/dev/null
  mkdir -p "$out"
  rm -f "$out"/*.png
  export VELTRO_SCREENS_INNER=1
  exec "$repo/scripts/isolated.sh" "$build" "$0" "$build" "$out"
fi

# Inside the isolated display: no window manager, so windows stay unmanaged (no 2 s unmap waits).
WINEPREFIX="$build/wineprefix" WINEDEBUG=-all wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
  >/dev/null 2>&1 || true
exchange=$(mktemp -d)
export VELTRO_SCREENS_DIR=$exchange
"$repo/tests/wine/run.sh" "$build/tests/unit_ui.exe" --gtest_also_run_disabled_tests \
  --gtest_filter='Screens.DISABLED_WalkForScreenshots' >"$exchange/run.log" 2>&1 &
walker=$!
taken=0
while kill -0 "$walker" 2>/dev/null; do
  for ready in "$exchange"/*.ready; do
    [ -e "$ready" ] || continue
    name=$(basename "$ready" .ready)
    import -window root "$out/$name.png"
    rm -f "$ready"
    touch "$exchange/$name.done"
    taken=$((taken + 1))
  done
  sleep 0.1
done
wait "$walker" || { cat "$exchange/run.log"; rm -rf "$exchange"; exit 1; }
rm -rf "$exchange"
echo "$taken screenshots in $out"
