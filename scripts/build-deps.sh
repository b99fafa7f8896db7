#!/usr/bin/env bash
# Builds the third-party pieces that must be compiled for Windows, from Debian source packages,
# into the cache folder given as $1 (git ignores it). Each piece is skipped when already present.
set -euo pipefail
cache=${1:?cache folder}
repo=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$cache/src"
cd "$cache/src"
host=i686-w64-mingw32

fetch_source() { # $1 = Debian source package, $2 = glob of the unpacked folder
  local dir
  dir=$(ls -d $2 2>/dev/null | head -1 || true)
  if [ -z "$dir" ]; then
    apt-get source -qq --download-only "$1" >/dev/null
    dpkg-source -x --no-check "$(ls ${1}_*.dsc | head -1)" >/dev/null
    dir=$(ls -d $2 | head -1)
  fi
  echo "$cache/src/$dir"
}

# Records "package version" of the Debian source package a cache folder was made from, read from the
# .dsc beside its unpacked sources: the bill of materials names exactly what the build used.
# $1 = Debian source package, $2 = its unpacked folder, $3 = the cache folder made from it.
stamp_source() {
  local upstream=${2##*/$1-} dsc version found=
  for dsc in "$cache/src/$1"_*.dsc; do
    [ -f "$dsc" ] || continue
    version=$(sed -n 's/^Version: *//p' "$dsc" | head -1)
    local plain=${version#*:}
    if [ "${plain%-*}" = "$upstream" ]; then
      if [ -n "$found" ]; then
        echo "build-deps: two source packages unpack to $2; remove $cache/src and run again" >&2
        exit 1
      fi
      found="$1 $version"
    fi
  done
  if [ -z "$found" ]; then
    echo "build-deps: no .dsc of $1 for $2" >&2
    exit 1
  fi
  printf '%s\n' "$found" >"$3/debian-source"
}

# libcurl: static, Schannel TLS, HTTP(S) only, no compression or IDN libraries, and none of the
# features we never call (cookies, authentication, mime/forms, netrc, alt-svc, HSTS, DoH, verbose
# strings), built for size. Proxies stay: the user's proxy carries libcurl's requests as it carries
# WinINet's (proxy authentication would add about 13 KB and is left to WinINet). Its few sscanf calls
# (status lines of servers and proxies: "%d", "%1d", "%3d", "%[...]") go to the system's msvcrt:
# MinGW's own C99 stdio, which a C99 compile selects by default, brought a scanf engine and a strtod
# of about 17 KB for them (curl prints through its own printf). The option set is stamped next to the
# library so a change of options rebuilds it on machines that already have an older build.
curl_options=(
  -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -D__USE_MINGW_ANSI_STDIO=0"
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
if [ ! -f "$cache/curl/lib/libcurl.a" ] || [ "$(cat "$cache/curl/options.stamp" 2>/dev/null)" != "$curl_stamp" ]; then
  src=$(fetch_source curl 'curl-[0-9]*')
  rm -rf "$cache/curl-build" "$cache/curl"
  cmake -S "$src" -B "$cache/curl-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DCMAKE_INSTALL_PREFIX="$cache/curl" \
    "${curl_options[@]}" >/dev/null
  cmake --build "$cache/curl-build" -j"$(nproc)" >/dev/null
  cmake --install "$cache/curl-build" >/dev/null
  printf '%s' "$curl_stamp" >"$cache/curl/options.stamp"
fi
# Caches built before the stamps existed are stamped from the sources they were built from.
[ -f "$cache/curl/debian-source" ] || stamp_source curl "$(fetch_source curl 'curl-[0-9]*')" "$cache/curl"

# LZMA SDK C sources (7z archive reading, LZMA/LZMA2 decoding, CRC-32), carried by the 7zip package.
if [ ! -f "$cache/lzma/C/7zDec.c" ]; then
  src=$(fetch_source 7zip '7zip-[0-9]*')
  rm -rf "$cache/lzma"; mkdir -p "$cache/lzma"
  cp -r "$src/C" "$cache/lzma/C"
fi
[ -f "$cache/lzma/debian-source" ] || stamp_source 7zip "$(fetch_source 7zip '7zip-[0-9]*')" "$cache/lzma"

# pugixml: the XML parser for skin layouts and string bundles (compiled into our build).
if [ ! -f "$cache/pugixml/src/pugixml.cpp" ]; then
  src=$(fetch_source pugixml 'pugixml-[0-9]*')
  rm -rf "$cache/pugixml"; mkdir -p "$cache/pugixml"
  cp -r "$src/src" "$cache/pugixml/src"
fi
[ -f "$cache/pugixml/debian-source" ] || stamp_source pugixml "$(fetch_source pugixml 'pugixml-[0-9]*')" "$cache/pugixml"
echo "third-party cache ready: $cache"
