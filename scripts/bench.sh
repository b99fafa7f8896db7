#!/usr/bin/env bash
# Builds what the benchmarks need, then runs them all inside the loopback-only namespace and prints one
# table of figures and ratios measured in the same run (size, download speed, start-up, memory, UI CPU).
# usage: scripts/bench.sh [BUILD_DIR]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-${VELTRO_BUILD_DIR:-$repo/build}}")

bash "$repo/scripts/setup.sh" >/dev/null
[ -f "$build/build.ninja" ] ||
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target veltro_installer bench_net start_probe minimal_window \
  veltro_fixtures >/dev/null
exec "$repo/scripts/isolated.sh" "$build" python3 "$repo/tests/bench/run_bench.py" "$build"
