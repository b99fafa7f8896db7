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
           tinyproxy-bin python3-jsonschema)
missing=()
for p in "${need_pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  missing+=(wine32:i386)
elif ! dpkg -s wine32:i386 >/dev/null 2>&1; then
  missing+=(wine32:i386)
fi
# Source packages (scripts/build-deps.sh) from the release, its updates and the security suite: without
# the last, apt-get source fetched point-release sources while the machine's own packages carried the
# security fixes. A file written by an earlier version of this script (without the security suite) is
# brought up to date, and a missing index of any suite is fetched.
srcfile=/etc/apt/sources.list.d/veltro-src.sources
src_sources='Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
if [ "$(cat "$srcfile" 2>/dev/null)" != "$src_sources" ]; then
  printf '%s\n' "$src_sources" >"$srcfile.tmp"
  mv "$srcfile.tmp" "$srcfile"
  need_update=1
fi
for suite in debian_dists_bookworm_main debian_dists_bookworm-updates_main debian-security_dists_bookworm-security_main; do
  compgen -G "/var/lib/apt/lists/*_${suite}_source_Sources*" >/dev/null || need_update=1
done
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
# What goes into the executable (the runtime libraries, RapidJSON, the fonts) follows the suites'
# updates as the sources of scripts/build-deps.sh do: the bill of materials names each one's source
# package, which the suites describe only in its current version.
linked_pkgs=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix-runtime mingw-w64-i686-dev binutils-mingw-w64-i686
             rapidjson-dev fonts-noto-core fonts-noto-cjk)
stale=$(apt-cache policy "${linked_pkgs[@]}" | awk '
  /^[^ ]/               { package = $1; sub(/:$/, "", package) }
  /^  Installed: /      { installed = $2 }
  /^  Candidate: /      { if (installed != "(none)" && $2 != "(none)" && $2 != installed) print package }')
if [ -n "$stale" ]; then
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends --only-upgrade $stale
fi
# The posix thread model is required (std::thread, std::mutex).
update-alternatives --set i686-w64-mingw32-g++ /usr/bin/i686-w64-mingw32-g++-posix >/dev/null 2>&1 || true
update-alternatives --set i686-w64-mingw32-gcc /usr/bin/i686-w64-mingw32-gcc-posix >/dev/null 2>&1 || true

# The CycloneDX 1.5 JSON schema that the tests check the bill of materials against, offline. Debian has
# no package of it; the CycloneDX project's own JavaScript library carries the standard's own schema
# files (Apache-2.0), so its package from the npm registry is fetched once and the three files kept,
# each checked against the SHA-256 recorded in tests/release/cyclonedx-schema.sha256.
schema_dir=$cache/cyclonedx-schema
schema_sums=$here/tests/release/cyclonedx-schema.sha256
if ! (cd "$schema_dir" 2>/dev/null && sha256sum --quiet -c "$schema_sums" >/dev/null 2>&1); then
  command -v npm >/dev/null || apt-get install -y -qq --no-install-recommends npm
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  (cd "$scratch" && npm pack --silent @cyclonedx/cyclonedx-library@10.3.0 >/dev/null)
  tar -xzf "$scratch"/cyclonedx-cyclonedx-library-10.3.0.tgz -C "$scratch" package/res/schema
  rm -rf "$schema_dir"; mkdir -p "$schema_dir"
  for f in $(awk '{print $2}' "$schema_sums"); do cp "$scratch/package/res/schema/$f" "$schema_dir/$f"; done
  (cd "$schema_dir" && sha256sum --quiet -c "$schema_sums") || { echo "setup: the CycloneDX schema files differ from $schema_sums" >&2; exit 1; }
  rm -rf "$scratch"; trap - EXIT
fi

"$here/scripts/build-deps.sh" "$cache"
