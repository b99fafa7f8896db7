#!/usr/bin/env bash
# The main job: sets the machine up, builds the installer and runs a full install under Wine on a
# virtual display against the local vendor simulator (loopback only). Screenshots of each page, the
# installer's log and the simulator's request record land in out/demo/ (or $1).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VELTRO_BUILD_DIR:-$repo/build}
out=$(realpath -m "${1:-$repo/out/demo}")

bash "$repo/scripts/setup.sh"
# The test signer: the stand-in package is signed with it and the installer checks that signature.
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DVELTRO_TEST_SIGNER=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target veltro_installer veltro_fixtures
# A fresh Wine prefix of its own, so the demo starts from a machine without the emulator.
export VELTRO_WINEPREFIX="$build/demo-wineprefix"
"$repo/tests/wine/stop.sh" "$VELTRO_WINEPREFIX"
rm -rf "$VELTRO_WINEPREFIX" "$VELTRO_WINEPREFIX.lock"
exec "$repo/scripts/isolated.sh" "$build" python3 "$repo/tests/scenarios/demo.py" "$build" "$out"
