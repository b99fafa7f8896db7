#!/usr/bin/env bash
# screens.sh [BUILD_DIR] [OUT_DIR]: photographs the installer's windows in their states, at 96 and
# 192 DPI, in English, Arabic and Farsi (OUT_DIR/dpi<N>/<locale>/NN_state.png). Runs the window walk
# of unit_ui.exe under the isolated display (loopback only, private Xvfb) and takes a picture of the
# root window with ImageMagick whenever the walk announces a state. The pictures are for people to
# look at (kept as artefacts), not compared pixel by pixel.
# Each DPI has a Wine prefix of its own (BUILD_DIR/wineprefix-screens-<N>) whose LogPixels value makes
# Wine report that DPI to every program: the windows are created at it as on a monitor of that scale.
# VELTRO_SCREENS_DPIS and VELTRO_SCREENS_LOCALES narrow the sets (for example "192" and "ar_IL").
# Default BUILD_DIR: build-ui; default OUT_DIR: BUILD_DIR/screens.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build-ui}" && pwd)
out=${2:-$build/screens}
dpis=${VELTRO_SCREENS_DPIS:-96 192}
locales=${VELTRO_SCREENS_LOCALES:-en_US ar_IL fa_IR}

if [ -z "${VELTRO_SCREENS_INNER:-}" ]; then
  cmake --build "$build" --target unit_ui veltro_skin_archive veltro_fonts_archive fixture_desktop_anchor >/dev/null
  for dpi in $dpis; do
    mkdir -p "$out/dpi$dpi"
    # Room for the main window at this DPI (640 x 400 layout units) and its boxes.
    screen=$((1280 * dpi / 96))x$((1024 * dpi / 96))x24
    VELTRO_SCREENS_INNER=$dpi VELTRO_WINEPREFIX="$build/wineprefix-screens-$dpi" VELTRO_XVFB_SCREEN=$screen \
      "$repo/scripts/isolated.sh" "$build" "$0" "$build" "$out/dpi$dpi"
  done
  exit 0
fi

# Inside the isolated display, in the prefix of this DPI. No window manager, so windows stay
# unmanaged (no 2 s unmap waits). LogPixels is read when a program starts.
dpi=$VELTRO_SCREENS_INNER
export WINEPREFIX=$VELTRO_WINEPREFIX WINEDEBUG=-all
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
for locale in $locales; do
  dir="$out/$locale"
  mkdir -p "$dir"
  rm -f "$dir"/*.png
  exchange=$(mktemp -d)
  VELTRO_SCREENS_DIR=$exchange VELTRO_SCREENS_LOCALE=$locale \
    "$repo/tests/wine/run.sh" "$build/tests/unit_ui.exe" --gtest_also_run_disabled_tests \
    --gtest_filter='Screens.DISABLED_WalkForScreenshots' >"$exchange/run.log" 2>&1 &
  walker=$!
  taken=0
  while kill -0 "$walker" 2>/dev/null; do
    for ready in "$exchange"/*.ready; do
      [ -e "$ready" ] || continue
      name=$(basename "$ready" .ready)
      import -window root "$dir/$name.png"
      rm -f "$ready"
      touch "$exchange/$name.done"
      taken=$((taken + 1))
    done
    sleep 0.1
  done
  wait "$walker" || { cat "$exchange/run.log"; rm -rf "$exchange"; exit 1; }
  rm -rf "$exchange"
  echo "$taken screenshots in $dir ($dpi DPI)"
done
