#!/usr/bin/env bash
# private_display_test.sh: the private display of a run is there before any program starts, however
# slowly Xvfb comes up, and a display that never comes fails the run loudly instead of leaving it with
# an empty DISPLAY (every window of the run then failed with ERROR_INVALID_WINDOW_HANDLE).
# A stand-in "Xvfb" first on PATH delays (or replaces) the real one.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
real=$(command -v Xvfb)
work=$(mktemp -d)
trap 'for f in "$work"/*/run/xvfb.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null || true; done; rm -rf "$work"' EXIT
status=0

fake() {  # fake NAME BODY: a directory whose "Xvfb" runs BODY
  mkdir -p "$work/$1/bin" "$work/$1/run"
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/$1/bin/Xvfb"
  chmod +x "$work/$1/bin/Xvfb"
}

# Slower than the five seconds the harness once allowed: the display still comes, and it works.
fake slow "sleep 6; exec \"$real\" \"\$@\""
if display=$(PATH="$work/slow/bin:$PATH" "$repo/scripts/private_display.sh" "$work/slow/run"); then
  if [[ "$display" =~ ^:[0-9]+$ ]] && DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "ok: a slow server gives display $display"
  else
    echo "FAIL: a slow server gave '$display', which takes no connection"; status=1
  fi
else
  echo "FAIL: a slow server was not waited for"; status=1
fi

# A server slower than the allowed wait: an error, never an empty display.
fake late "sleep 30; exec \"$real\" \"\$@\""
if out=$(PATH="$work/late/bin:$PATH" VELTRO_XVFB_WAIT_S=1 "$repo/scripts/private_display.sh" "$work/late/run" 2>&1); then
  echo "FAIL: no display within the wait, yet success with '$out'"; status=1
else
  echo "ok: too late is an error ($out)"
fi

# A server that ends at once: an error at once.
fake dead "exit 1"
start=$SECONDS
if out=$(PATH="$work/dead/bin:$PATH" "$repo/scripts/private_display.sh" "$work/dead/run" 2>&1); then
  echo "FAIL: a server that ended gave '$out'"; status=1
elif (( SECONDS - start > 10 )); then
  echo "FAIL: a server that ended was waited for $((SECONDS - start)) s"; status=1
else
  echo "ok: an ended server is an error ($out)"
fi
exit $status
