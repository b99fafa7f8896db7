#!/usr/bin/env bash
# Builds what the benchmarks need, then runs them all inside the loopback-only namespace and prints one
# table of figures and ratios measured in the same run (size, download speed, start-up, memory, UI CPU).
# usage: scripts/bench.sh [BUILD_DIR] [PART...]   PART: net, start or run (default: all; size always)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  net | start | run | "") build_arg= ;;
  *) build_arg=$1; shift ;;
esac
build=$(realpath -m "${build_arg:-${VELTRO_BUILD_DIR:-$repo/build}}")

bash "$repo/scripts/setup.sh" >/dev/null
# The download figures are taken from nginx as well, in case the Python simulator is the limit. The
# benchmark runs its own nginx on loopback; the package's system service must not start.
if ! command -v nginx >/dev/null; then
  own_policy=
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
    own_policy=1
    trap 'rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nginx-light >/dev/null
  if [ -n "$own_policy" ]; then rm -f /usr/sbin/policy-rc.d; trap - EXIT; fi
fi
[ -f "$build/build.ninja" ] ||
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DVELTRO_TEST_SIGNER=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target veltro_installer bench_net bench_authenticode start_probe minimal_window system_floor_window \
  veltro_fixtures >/dev/null
exec "$repo/scripts/isolated.sh" "$build" python3 "$repo/tests/bench/run_bench.py" "$build" "$@"
