#!/usr/bin/env bash
# Sets up the machine (idempotent), builds everything for Windows and runs every test under Wine.
# Tests run inside a network namespace with loopback only, so nothing can leave the machine, and
# with a private virtual display for the tests that open windows.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VELTRO_BUILD_DIR:-$repo/build}

bash "$repo/scripts/setup.sh"
# The test signer: the stand-in package is signed with it and the installer checks that signature.
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DVELTRO_TEST_SIGNER=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# Each test runs once: a test that fails sometimes has found a fault (scripts/stress.sh N finds them).
exec "$repo/scripts/isolated.sh" "$build" bash -c 'cd "$1" && ctest --output-on-failure -j2 "${@:2}"' _ "$build" "$@"
