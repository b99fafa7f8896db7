#!/usr/bin/env bash
# Builds the third-party pieces that must be compiled for Windows, from Debian source packages,
# into the cache folder given as $1 (git ignores it). A piece is rebuilt when the source package it was
# made from is no longer the newest one the configured suites offer (a security update, a point
# release) and skipped otherwise.
#
# Each piece records where it came from: "package version sha256-of-the-.dsc" in <piece>/debian-source
# (the bill of materials and BUILDINFO name it; apt verified the .dsc against the suite's signed index,
# and the .dsc holds the hashes of every file of the source), and the package's debian/copyright in
# <piece>/debian-copyright (the third-party notices of a release are made from it).
#
# environment:
#   VELTRO_SOURCE_PINS  a file of "package version sha256" lines: build exactly these source packages
#                       (scripts/release.sh --verify rebuilds a published release with the sources it
#                       names); one that can no longer be fetched, or whose .dsc has another hash, stops
#                       the build with its name.
set -euo pipefail
cache=${1:?cache folder}
repo=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$cache/src"
cache=$(cd "$cache" && pwd)
cd "$cache/src"
host=i686-w64-mingw32
pins=${VELTRO_SOURCE_PINS:-}
[ -z "$pins" ] || pins=$(realpath "$pins")
fail() { echo "build-deps: $*" >&2; exit 1; }

# The newest version of source package $1 that the configured suites offer: its source stanzas
# (deb-src) and the stanzas of its binary package $2 (deb), whose security updates a machine without
# the security suite in deb-src would otherwise install while building from the older source.
newest_offered() {
  {
    apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: *//p'
    apt-cache show "$2" 2>/dev/null | awk -v src="$1" '
      /^Version:/ { version = $2 }
      /^Source:/  { source_line = $0 }
      /^$/        { emit() }
      END         { emit() }
      function emit(  m) {
        if (version != "") {
          # "Source: name (version)" when the binary was rebuilt without a new source.
          if (match(source_line, /\(.*\)/)) print substr(source_line, RSTART + 1, RLENGTH - 2); else print version
        }
        version = ""; source_line = ""
      }'
  } | sort -u | {
    local best= v
    while read -r v; do
      [ -n "$v" ] || continue
      if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
    done
    printf '%s\n' "$best"
  }
}

pinned_version() { # $1 = package: the version VELTRO_SOURCE_PINS names, or nothing
  [ -n "$pins" ] || return 0
  awk -v p="$1" '$1 == p { print $2 }' "$pins"
}
pinned_hash() { awk -v p="$1" '$1 == p { print $3 }' "$pins"; }

# The version of source package $1 (binary $2) to build from: the pinned one, else the newest offered.
wanted_version() {
  local version
  version=$(pinned_version "$1")
  if [ -n "$pins" ]; then
    [ -n "$version" ] || fail "$pins names no version of $1"
    local newest
    newest=$(newest_offered "$1" "$2")
    if [ -n "$newest" ] && dpkg --compare-versions "$version" lt "$newest"; then
      echo "build-deps: note: $1 $version as pinned; the configured suites now offer $newest" >&2
    fi
  else
    version=$(newest_offered "$1" "$2")
    [ -n "$version" ] || fail "no suite offers the source package $1 (is deb-src configured? scripts/setup.sh does it)"
  fi
  printf '%s\n' "$version"
}

dsc_of() { printf '%s_%s.dsc' "$1" "${2#*:}"; } # $1 package, $2 version (no epoch in file names)

# Fetches (unless present and whole) and unpacks source package $1 at version $2 into a folder of its
# own, $cache/src/<package>_<version>, and prints that folder.
fetch_source() {
  local package=$1 version=$2 dsc dir
  dsc=$(dsc_of "$package" "$version")
  dir=$cache/src/${dsc%.dsc}
  if [ ! -d "$dir" ]; then
    # apt-get verifies the files against the suite's signed index; files already here with the right
    # hashes are not fetched again.
    if ! apt-get source -qq --download-only "$package=$version" >/dev/null 2>"$cache/src/apt.log"; then
      cat "$cache/src/apt.log" >&2
      fail "$package $version can no longer be fetched from the configured suites (snapshot.debian.org keeps every version: https://snapshot.debian.org/package/$package/${version//+/%2B}/)"
    fi
    rm -rf "$dir.tmp"
    dpkg-source -x --no-check "$dsc" "$dir.tmp" >/dev/null
    mv "$dir.tmp" "$dir"
  fi
  printf '%s\n' "$dir"
}

# Records where cache folder $3 came from: source package $1 at version $2 (unpacked in $4).
stamp_source() {
  local package=$1 version=$2 piece=$3 dir=$4 dsc hash
  dsc=$(dsc_of "$package" "$version")
  hash=$(sha256sum "$cache/src/$dsc" | cut -c1-64)
  if [ -n "$pins" ] && [ "$hash" != "$(pinned_hash "$package")" ]; then
    fail "$dsc has SHA-256 $hash, not $(pinned_hash "$package") as pinned: not the source the release was built from"
  fi
  [ -f "$dir/debian/copyright" ] || fail "$package $version has no debian/copyright"
  cp "$dir/debian/copyright" "$piece/debian-copyright"
  printf '%s %s %s\n' "$package" "$version" "$hash" >"$piece/debian-source"
}

# True when cache folder $1 was made from source package $2 at version $3 (and, pinned, with that hash).
made_from() {
  local fields
  read -r -a fields 2>/dev/null <"$1/debian-source" || return 1
  [ "${#fields[@]}" = 3 ] && [ "${fields[0]}" = "$2" ] && [ "${fields[1]}" = "$3" ] &&
    [ -f "$1/debian-copyright" ] && { [ -z "$pins" ] || [ "${fields[2]}" = "$(pinned_hash "$2")" ]; }
}

# Unpacked by earlier versions of this script into folders named without the Debian revision.
rm -rf "$cache"/src/curl-[0-9]*/ "$cache"/src/7zip-[0-9]*/ "$cache"/src/pugixml-[0-9]*/

# libcurl: static, Schannel TLS, HTTP(S) only, no compression or IDN libraries, and none of the
# features we never call (cookies, authentication, mime/forms, netrc, alt-svc, HSTS, DoH, verbose
# strings, the API that reads back received headers: no CMake option, a define in its C flags),
# built for size. Proxies stay: the user's proxy carries libcurl's requests as it carries WinINet's
# (proxy authentication would add about 13 KB and is left to WinINet). Its few sscanf calls (status
# lines of servers and proxies: "%d", "%1d", "%3d", "%[...]") go to the system's msvcrt: MinGW's own
# C99 stdio, which a C99 compile selects by default, brought a scanf engine and a strtod of about
# 17 KB for them (curl prints through its own printf). It parses every byte a server sends in an
# elevated process: the strong stack protector (about 4.5 KB; the guard is the installer's own,
# app/stack_guard.c). The option set is stamped next to the library so a change of options rebuilds
# it on machines that already have an older build.
curl_options=(
  -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -D__USE_MINGW_ANSI_STDIO=0 -DCURL_DISABLE_HEADERS_API -fstack-protector-strong"
  -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
  -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF
  -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF
  -DCURL_USE_LIBPSL=OFF -DENABLE_UNICODE=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON
  -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_HTTP_AUTH=ON
  -DCURL_DISABLE_CRYPTO_AUTH=ON -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON
  -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_VERBOSE_STRINGS=ON
  -DCURL_DISABLE_GETOPTIONS=ON -DCURL_DISABLE_LIBCURL_OPTION=ON -DCURL_DISABLE_PARSEDATE=ON
  -DCURL_DISABLE_PROGRESS_METER=ON -DCURL_DISABLE_SHUFFLE_DNS=ON -DCURL_DISABLE_SOCKETPAIR=ON
  -DENABLE_UNIX_SOCKETS=OFF -DENABLE_WEBSOCKETS=OFF -DCURL_USE_GSSAPI=OFF
)
curl_stamp="${curl_options[*]}"
version=$(wanted_version curl curl)
if [ ! -f "$cache/curl/lib/libcurl.a" ] || [ "$(cat "$cache/curl/options.stamp" 2>/dev/null)" != "$curl_stamp" ] ||
   ! made_from "$cache/curl" curl "$version"; then
  src=$(fetch_source curl "$version")
  if [ -f "$cache/curl/lib/libcurl.a" ] && [ "$(cat "$cache/curl/options.stamp" 2>/dev/null)" = "$curl_stamp" ] &&
     [ "$(cut -d' ' -f1-2 "$cache/curl/debian-source" 2>/dev/null)" = "curl $version" ]; then
    : # built from this version before its stamp named the .dsc's hash: stamped again below
  else
    echo "build-deps: building libcurl from curl $version" >&2
    rm -rf "$cache/curl-build" "$cache/curl"
    cmake -S "$src" -B "$cache/curl-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DCMAKE_INSTALL_PREFIX="$cache/curl" \
      "${curl_options[@]}" >/dev/null
    cmake --build "$cache/curl-build" -j"$(nproc)" >/dev/null
    cmake --install "$cache/curl-build" >/dev/null
    printf '%s' "$curl_stamp" >"$cache/curl/options.stamp"
  fi
  stamp_source curl "$version" "$cache/curl" "$src"
fi

# Sources compiled by our own build: the folder $3 inside the unpacked source package $1 (binary $2)
# is copied into the cache folder $4.
copied_sources() {
  local package=$1 binary=$2 inside=$3 piece=$4 version src
  version=$(wanted_version "$package" "$binary")
  made_from "$cache/$piece" "$package" "$version" && return 0
  src=$(fetch_source "$package" "$version")
  echo "build-deps: taking ${inside} of $package $version" >&2
  rm -rf "$cache/$piece"; mkdir -p "$cache/$piece"
  cp -r "$src/$inside" "$cache/$piece/$inside"
  stamp_source "$package" "$version" "$cache/$piece" "$src"
}

# LZMA SDK C sources (7z archive reading, LZMA/LZMA2 decoding, CRC-32), carried by the 7zip package.
copied_sources 7zip 7zip C lzma
# pugixml: the XML parser for skin layouts and string bundles (compiled into our build).
copied_sources pugixml libpugixml1v5 src pugixml
echo "third-party cache ready: $cache"
