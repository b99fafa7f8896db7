#!/usr/bin/env bash
# stress.sh N [CTEST_ARGS...]: builds if needed, then runs the whole suite N times, two tests at once,
# each pass in its own scripts/isolated.sh (fresh namespace, display and wineserver, as in test.sh).
# A test that outlives its hang limit (0.4 x its ctest TIMEOUT) is reported with a snapshot of what
# was running (processes, holders of its output pipe, Wine backtraces) and then ended. Prints per-test
# runs, failures and durations (min/median/max); exits non-zero if any run failed.
# Output (logs, snapshots): $VELTRO_STRESS_OUT, default <build>/stress.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VELTRO_BUILD_DIR:-$repo/build}
passes=${1:?usage: stress.sh N [CTEST_ARGS...]}
shift
out=${VELTRO_STRESS_OUT:-$build/stress}

bash "$repo/scripts/setup.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DVELTRO_TEST_SIGNER=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

rm -rf "$out"
mkdir -p "$out"
for i in $(seq "$passes"); do
  echo "=== pass $i of $passes ($(date -u +%H:%M:%S) UTC)"
  "$repo/scripts/isolated.sh" "$build" python3 "$repo/scripts/stress.py" pass "$build" "$out/pass-$i" "$@" || true
done
exec python3 "$repo/scripts/stress.py" summary "$out"
