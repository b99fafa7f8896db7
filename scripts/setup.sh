#!/usr/bin/env bash
# One-time (and repeatable) machine set-up for building and testing the installer on Debian 12.
# Installs the toolchain, Wine and helpers from Debian's packages, then builds the static Windows
# libraries we need (libcurl, LZMA SDK sources, pugixml) from Debian source packages into .cache/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache="$here/.cache"
mkdir -p "$cache"
export DEBIAN_FRONTEND=noninteractive

need_pkgs=(g++-mingw-w64-i686-posix cmake make ninja-build wine wine64 xvfb xdotool imagemagick x11-apps
           7zip p7zip-full rapidjson-dev googletest python3 python3-fonttools dpkg-dev iproute2 util-linux
           fonts-noto-core fonts-noto-cjk file binutils-mingw-w64-i686 xauth openssl osslsigncode ccache curl
           tinyproxy-bin)
missing=()
for p in "${need_pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  missing+=(wine32:i386)
elif ! dpkg -s wine32:i386 >/dev/null 2>&1; then
  missing+=(wine32:i386)
fi
srcfile=/etc/apt/sources.list.d/veltro-src.sources
if [ ! -f "$srcfile" ]; then
  cat > "$srcfile" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  apt-get update -qq
  updated=1
fi
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# nginx serves packages over TLS in the scenarios (its own instance on loopback, started by them): the
# package's system service must not start.
if ! dpkg -s nginx-light >/dev/null 2>&1; then
  own_policy=
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
    own_policy=1
  fi
  [ -n "${updated:-}" ] || apt-get update -qq
  apt-get install -y -qq --no-install-recommends nginx-light
  if [ -n "$own_policy" ]; then rm -f /usr/sbin/policy-rc.d; fi
fi
# The posix thread model is required (std::thread, std::mutex).
update-alternatives --set i686-w64-mingw32-g++ /usr/bin/i686-w64-mingw32-g++-posix >/dev/null 2>&1 || true
update-alternatives --set i686-w64-mingw32-gcc /usr/bin/i686-w64-mingw32-gcc-posix >/dev/null 2>&1 || true

"$here/scripts/build-deps.sh" "$cache"
