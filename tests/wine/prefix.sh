#!/usr/bin/env bash
# Creates the Wine prefix $1 once and keeps a wineserver (with Wine's own service processes)
# alive for it, so that each later program starts in about 0.1 s. Safe to call concurrently:
# callers serialise on a lock file. Every process started here has its standard streams
# detached, so that no caller (ctest) waits on a pipe held by a long-lived Wine service.
# Environment: VELTRO_DESKTOP_ANCHOR, the anchor program that holds the desktop and its explorer.exe
# for the server's lifetime and names the shell window (tests/fixtures/desktop_anchor.cpp says why;
# set by isolated.sh).
set -euo pipefail
prefix=$1
anchor=${VELTRO_DESKTOP_ANCHOR:-}
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"

server_running() {
  local pid
  for pid in $(pgrep -f '^/usr/lib/wine/wineserver' || true); do
    if tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then return 0; fi
  done
  return 1
}

(
  flock 9
  if [ ! -f "$prefix/.veltro-ready" ]; then
    rm -rf "$prefix"
    wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    # Without a window manager Wine waits 2 s whenever a managed window is hidden: keep windows
    # unmanaged (they draw their own frames anyway).
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    touch "$prefix/.veltro-ready"
  fi
  if ! server_running; then
    setsid wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
    setsid -w wineboot </dev/null >/dev/null 2>&1 9>&- || true
    if [ -n "$anchor" ] && [ -f "$anchor" ]; then
      # Without it, the first test to open a window would start the desktop's explorer.exe, which
      # keeps that test's output pipe open long after the test has ended.
      ready="$prefix.desktop-ready"
      rm -f "$ready"
      setsid wine "$anchor" "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 9>&- &
      for _ in $(seq 300); do [ -e "$ready" ] && break; sleep 0.1; done
      if [ ! -e "$ready" ]; then
        echo "prefix.sh: the desktop anchor did not start within 30 s" >&2
      elif [ -s "$ready" ]; then
        echo "prefix.sh: the desktop has no shell window: $(cat "$ready")" >&2
      fi
    elif [ -n "$anchor" ]; then
      echo "prefix.sh: no desktop anchor at $anchor (build fixture_desktop_anchor)" >&2
    fi
  fi
  # Wine links the user's Desktop, Documents and the like to the host's home folder, which every
  # prefix on the machine shares: a shortcut one test makes would be seen, and swept away, by tests
  # running in other prefixes. Each prefix gets folders of its own (after wineboot, which may link
  # them again when it updates the prefix). Only the link is removed, never what it points to.
  for folder in "$prefix"/drive_c/users/*/*; do
    if [ -L "$folder" ]; then
      rm -f -- "$folder"
      mkdir -p -- "$folder"
    fi
  done
) 9>"$prefix.lock"
