#!/usr/bin/env bash
# private_display.sh DIR: starts a private Xvfb display, writes its process id to DIR/xvfb.pid and
# prints the display (":N") once the server accepts connections. Xvfb picks a free number itself
# (-displayfd), so concurrent runs never share a display.
# Waits as long as a loaded machine needs (VELTRO_XVFB_WAIT_S, default 120 s) and fails loudly: on a
# busy machine the server once took more than the few seconds allowed, every program of the run then
# started without a display, and every window failed with ERROR_INVALID_WINDOW_HANDLE.
# VELTRO_XVFB_SCREEN sets the screen (default 1280x1024x24).
set -euo pipefail
dir=$1
wait_s=${VELTRO_XVFB_WAIT_S:-120}
screen=${VELTRO_XVFB_SCREEN:-1280x1024x24}  # larger for screenshots at high DPI
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
pid=$!
echo "$pid" >"$dir/xvfb.pid"
for _ in $(seq $((wait_s * 20))); do
  # Xvfb writes the number and a newline when it is ready; a partial write is not a display yet.
  if [ "$(tail -c 1 "$dir/display" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ]; then
    echo ":$(tr -d '\n' <"$dir/display")"
    exit 0
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "private_display.sh: Xvfb ended before it offered a display" >&2
    exit 1
  fi
  sleep 0.05
done
echo "private_display.sh: Xvfb offered no display within ${wait_s} s" >&2
kill "$pid" 2>/dev/null || true
exit 1
