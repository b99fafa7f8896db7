#!/usr/bin/env bash
# Builds the release a vendor ships, from the committed tree, and writes out/release/: the executable
# (signed when a key is given), the third-party notices, the bill of materials, the size report, the
# published part of the configuration, what it takes to rebuild it (BUILDINFO) and the SHA-256 sums.
# Or rebuilds a published release and compares it, file by file.
#
# usage: scripts/release.sh [--check-reproducible]
#        scripts/release.sh --verify DIR
#   --check-reproducible  after building, verifies the new release as --verify does (another folder,
#                         a later time, the dependency cache rebuilt from the sources it names) before
#                         it replaces out/release
#   --verify DIR          rebuilds the release that DIR describes (its BUILDINFO: commit, time, source
#                         package versions; its release-config.cmake; the vendor's secrets where it was
#                         built with some) in out/verify-work and fails unless every file has the same
#                         SHA-256 as in DIR (a signed executable: its unsigned bytes). DIR is only read.
# environment:
#   VELTRO_RELEASE_CONFIG  (required to build) a CMake initial-cache file with what may be published of
#                          this vendor's configuration: package signers, vendor name, hosts, pages, GA4
#                          measurement ids (cmake/release-example.cmake shows the form; config/CMakeLists.txt
#                          lists every variable). It is copied into the release.
#   VELTRO_RELEASE_SECRETS a file of the same form with the vendor's secrets only (VELTRO_GA4_SECRET_*,
#                          VELTRO_UPLOAD_SIGN_PREFIX): never copied into the release; --verify of a
#                          release built with secrets needs the same file
#   VELTRO_SIGN_CERT, VELTRO_SIGN_KEY, VELTRO_SIGN_PKCS12, VELTRO_SIGN_PASSWORD_FILE,
#   VELTRO_SIGN_TIMESTAMP_URL, VELTRO_SIGN_TSA_CAFILE
#                          the signing key and time-stamp server (scripts/sign.sh); without a key
#                          the release is unsigned and says so
#   VELTRO_BUILD_DIR       the test tree whose fixtures run the suite against the release (default build/)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: scripts/release.sh [--check-reproducible] | --verify DIR" >&2; exit 2; }
check_reproducible=0
verify_dir=
while [ $# -gt 0 ]; do
  case $1 in
    --check-reproducible) check_reproducible=1 ;;
    --verify) [ $# -ge 2 ] || usage; verify_dir=$2; shift ;;
    *) usage ;;
  esac
  shift
done
[ -z "$verify_dir" ] || [ "$check_reproducible" = 0 ] || usage
fail() { echo "release: $*" >&2; exit 1; }
step() { echo "== $*"; }

# Nothing of the builder's environment may reach the bytes.
export TZ=UTC LC_ALL=C.UTF-8
umask 022
python=/usr/bin/python3 # the system's, with fontTools
cache=$repo/.cache
pieces=(curl lzma pugixml) # the dependency cache's folders, each stamped with its Debian source package

# --- pieces shared by a release and a rebuild -------------------------------------------------------

# Checks that the published configuration $1 holds no secret and the secrets file $2 (may be empty)
# nothing else, and writes their facts (example=..., secrets=...) to $3.
config_facts() {
  cmake -DPUBLIC="$1" ${2:+-DSECRETS="$2"} -DOUT="$3" -P "$repo/cmake/release_config.cmake" >&2 ||
    fail "the release configuration is refused (above)"
}
fact() { sed -n "s/^$1=//p" "$2"; } # $1 key, $2 facts file

# The initial cache of a build: the published configuration, then the secrets ($1 folder holding
# release-config.cmake and, when kept, secrets.cmake).
write_initial_cache() {
  {
    echo "include(\"$1/release-config.cmake\")"
    [ ! -f "$1/secrets.cmake" ] || echo "include(\"$1/secrets.cmake\")"
  } >"$1/initial-cache.cmake"
}

build_release() { # $1 = folder: the commit exported into $1/src, built in $1/build; $2 = dependency cache; $3 = config folder
  local dir=$1
  mkdir -p "$dir/src"
  git -C "$repo" archive "$commit" | tar -x -C "$dir/src"
  SOURCE_DATE_EPOCH=$epoch cmake -S "$dir/src" -B "$dir/build" -G Ninja -C "$3/initial-cache.cmake" \
    -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DVELTRO_RELEASE=ON -DVELTRO_SOURCE_DATE_EPOCH="$epoch" -DVELTRO_CACHE="$2" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log" >&2; fail "configuring the release failed"; }
  SOURCE_DATE_EPOCH=$epoch cmake --build "$dir/build" -j"$(nproc)" --target veltro_installer >"$dir/build.log" 2>&1 ||
    { tail -50 "$dir/build.log" >&2; fail "building the release failed"; }
}

# The checks of a built executable $1: the version resource and the manifest say VERSION, the link time
# is the commit's, the checksum is right, the hardening flags are set, no folder of this machine shows
# in the file ($2... = the folders), and the import table names KnownDLLs only.
check_executable() {
  local exe=$1
  shift
  "$python" "$repo/tools/pe_info.py" check "$exe" "$version" "$epoch" "$@" ||
    fail "the executable is not the hardened release of VERSION $version made at $epoch"
  "$python" "$repo/tools/check_imports.py" i686-w64-mingw32-objdump "$exe" >/dev/null ||
    fail "the import table names more than KnownDLLs"
}

# Writes the published files into $1 from the build in $2 with dependency cache $3: the executable $4,
# the signature line $5, the configuration folder $6 and its facts file $7.
write_release() {
  local out=$1 build=$2 deps=$3 exe=$4 signature=$5 configs=$6 facts=$7 piece package pversion phash
  mkdir -p "$out"
  cp "$exe" "$out/veltro-installer.exe"
  "$python" "$repo/tools/bom.py" --build "$build" --cache "$deps" --version "$version" --epoch "$epoch" \
    --out "$out/bom.cdx.json" || fail "no bill of materials"
  "$python" "$repo/tools/notices.py" --build "$build" --cache "$deps" --out "$out/THIRD-PARTY-NOTICES.txt" ||
    fail "no third-party notices"
  bash "$repo/scripts/size-report.sh" "$build" >"$out/size-report.txt"
  cp "$configs/release-config.cmake" "$out/release-config.cmake"
  local secrets example
  secrets=$(fact secrets "$facts")
  example=$(fact example "$facts")
  {
    echo "version: $version"
    echo "commit: $commit"
    echo "SOURCE_DATE_EPOCH: $epoch"
    echo "unsigned SHA-256: $(sha256sum "$build/bin/veltro-installer.exe" | cut -c1-64)"
    echo "signature: $signature"
    echo "configuration: release-config.cmake, SHA-256 $(sha256sum "$out/release-config.cmake" | cut -c1-64)"
    if [ "$secrets" = none ]; then
      echo "secrets: none"
    else
      echo "secrets: ${secrets%% *} values kept by the vendor (VELTRO_RELEASE_SECRETS), digest SHA-256 ${secrets#* }"
    fi
    [ "$example" != ON ] ||
      echo "example: yes; placeholder hosts, ids and secrets, a signer no certificate has: never distribute it"
    for piece in "${pieces[@]}"; do
      read -r package pversion phash <"$deps/$piece/debian-source"
      echo "source: $package $pversion sha256:$phash"
    done
    cat <<EOF
toolchain: the Debian packages bom.cdx.json names (metadata.tools, and the components' sources)
rebuild: scripts/release.sh --verify <this folder>, in a clone that holds the commit, on Debian 12 with
  that toolchain (and VELTRO_RELEASE_SECRETS=<the vendor's file> where secrets are counted above), rebuilds
  the release elsewhere from the source packages above and compares every file's SHA-256; a signed
  executable is compared by its unsigned bytes ("tools/pe_info.py unsigned veltro-installer.exe out.exe").
EOF
  } >"$out/BUILDINFO"
  (cd "$out" && sha256sum veltro-installer.exe THIRD-PARTY-NOTICES.txt bom.cdx.json size-report.txt \
    release-config.cmake BUILDINFO >SHA256SUMS)
}

buildinfo() { sed -n "s/^$1: //p" "$2" | head -1; } # $1 key, $2 BUILDINFO

# Rebuilds the release of folder $1 in out/verify-work and compares; never writes into $1.
verify_release() {
  local dir vwork before
  dir=$(realpath "$1")
  vwork=$repo/out/verify-work
  [ -f "$dir/BUILDINFO" ] || fail "$dir has no BUILDINFO: not a release folder"
  case "$dir/" in "$vwork/"*) fail "$dir lies inside the rebuild's own folder $vwork" ;; esac
  before=$("$python" "$repo/tools/release_compare.py" snapshot "$dir")
  step "verify $dir"
  "$python" "$repo/tools/release_compare.py" sums "$dir" || fail "$dir does not match its own SHA256SUMS"

  commit=$(buildinfo commit "$dir/BUILDINFO")
  epoch=$(buildinfo SOURCE_DATE_EPOCH "$dir/BUILDINFO")
  version=$(buildinfo version "$dir/BUILDINFO")
  local published_sha signature secrets_line
  published_sha=$(buildinfo "unsigned SHA-256" "$dir/BUILDINFO")
  signature=$(buildinfo signature "$dir/BUILDINFO")
  secrets_line=$(buildinfo secrets "$dir/BUILDINFO")
  [[ "$commit" =~ ^[0-9a-f]{40}$ && "$epoch" =~ ^[0-9]+$ && -n "$version" && -n "$signature" ]] ||
    fail "$dir/BUILDINFO lacks its commit, SOURCE_DATE_EPOCH, version or signature"
  git -C "$repo" cat-file -e "$commit^{commit}" 2>/dev/null ||
    fail "commit $commit is not in this clone ($repo): fetch it first"
  [ "$(git -C "$repo" show "$commit:VERSION" | tr -d ' \r\n')" = "$version" ] ||
    fail "BUILDINFO says version $version, but VERSION at $commit says otherwise"

  rm -rf "$vwork"
  mkdir -p "$vwork/config"
  chmod 700 "$vwork/config"
  cp "$dir/release-config.cmake" "$vwork/config/release-config.cmake"
  local secrets_file=
  if [ "$secrets_line" != none ]; then
    [ -n "${VELTRO_RELEASE_SECRETS:-}" ] ||
      fail "the release was built with the vendor's secrets ($secrets_line): set VELTRO_RELEASE_SECRETS to that file"
    cp "$VELTRO_RELEASE_SECRETS" "$vwork/config/secrets.cmake"
    secrets_file=$vwork/config/secrets.cmake
  fi
  config_facts "$vwork/config/release-config.cmake" "$secrets_file" "$vwork/config/facts.txt"
  if [ "$secrets_line" != none ]; then
    local given
    given=$(fact secrets "$vwork/config/facts.txt")
    [ "${secrets_line##* }" = "${given#* }" ] ||
      fail "VELTRO_RELEASE_SECRETS holds other secrets than the release was built with (digest ${given#* }, BUILDINFO ${secrets_line##* })"
  fi
  write_initial_cache "$vwork/config"

  # The source packages BUILDINFO names, fetched again (or taken from this machine's cache, whose files
  # apt checks against the suites' indexes and build-deps.sh against the pinned .dsc hash).
  sed -n 's/^source: \([^ ]*\) \([^ ]*\) sha256:\([0-9a-f]*\)$/\1 \2 \3/p' "$dir/BUILDINFO" >"$vwork/sources.pins"
  [ "$(wc -l <"$vwork/sources.pins")" = "${#pieces[@]}" ] || fail "$dir/BUILDINFO does not name its ${#pieces[@]} source packages"
  mkdir -p "$vwork/cache/src"
  local package pversion phash dsc file
  while read -r package pversion phash; do
    dsc=${package}_${pversion#*:}.dsc
    [ -f "$cache/src/$dsc" ] || continue
    for file in "$dsc" $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* \(.*\)$/\1/p' "$cache/src/$dsc"); do
      [ ! -f "$cache/src/$file" ] || cp "$cache/src/$file" "$vwork/cache/src/"
    done
  done <"$vwork/sources.pins"
  step "dependency cache from the pinned source packages"
  VELTRO_SOURCE_PINS=$vwork/sources.pins bash "$repo/scripts/build-deps.sh" "$vwork/cache" >"$vwork/cache.log" 2>&1 ||
    { cat "$vwork/cache.log" >&2; fail "the dependency cache of the release cannot be made again (above)"; }
  grep '^build-deps: note' "$vwork/cache.log" >&2 || true

  step "rebuild elsewhere"
  # Another folder (another path length too) and a later time: neither may show in the bytes.
  local rebuilt=$vwork/rebuild/elsewhere
  build_release "$rebuilt" "$vwork/cache" "$vwork/config"
  local exe=$rebuilt/build/bin/veltro-installer.exe sha
  sha=$(sha256sum "$exe" | cut -c1-64)
  check_executable "$exe" "$repo" "$vwork" "$(realpath "$cache")"
  # A published signed executable is taken into the rebuilt folder once its unsigned bytes are shown to
  # be the rebuild's: the signature is the one thing a rebuild cannot make.
  local published_exe=$exe
  if "$python" "$repo/tools/pe_info.py" facts "$dir/veltro-installer.exe" | grep -q '"signed": true'; then
    "$python" "$repo/tools/pe_info.py" unsigned "$dir/veltro-installer.exe" "$vwork/published-unsigned.exe"
    if cmp -s "$vwork/published-unsigned.exe" "$exe"; then published_exe=$dir/veltro-installer.exe; fi
  fi
  write_release "$vwork/out" "$rebuilt/build" "$vwork/cache" "$published_exe" "$signature" "$vwork/config" "$vwork/config/facts.txt"

  local result=0
  "$python" "$repo/tools/release_compare.py" compare "$dir" "$vwork/out" || result=1
  [ "$before" = "$("$python" "$repo/tools/release_compare.py" snapshot "$dir")" ] ||
    fail "$dir changed while it was verified"
  if [ "$result" != 0 ]; then
    [ "$sha" = "$published_sha" ] || echo "release: the rebuilt executable is $sha, BUILDINFO says $published_sha" >&2
    fail "$dir is not what its commit, configuration and sources build (rebuild in $vwork/out)"
  fi
  echo "verified: every file of $dir is the rebuild's (executable $sha)"
}

bash "$repo/scripts/setup.sh"
cd "$repo"

if [ -n "$verify_dir" ]; then
  verify_release "$verify_dir"
  exit 0
fi

# --- a release ---------------------------------------------------------------------------------------

config=${VELTRO_RELEASE_CONFIG:-}
[ -n "$config" ] || fail "set VELTRO_RELEASE_CONFIG to your configuration (cmake/release-example.cmake shows the form)"
[ -r "$config" ] || fail "VELTRO_RELEASE_CONFIG: cannot read $config"
secrets=${VELTRO_RELEASE_SECRETS:-}
[ -z "$secrets" ] || [ -r "$secrets" ] || fail "VELTRO_RELEASE_SECRETS: cannot read $secrets"
out=$repo/out/release
work=$repo/out/release-work
testbuild=$(realpath -m "${VELTRO_BUILD_DIR:-$repo/build}")

# A release is built from a commit: what is not committed would be in no published source.
[ -z "$(git status --porcelain --untracked-files=no)" ] || fail "the tree has uncommitted changes; commit them first"
commit=$(git rev-parse HEAD)
epoch=$(git log -1 --format=%ct "$commit")
version=$(git show "$commit:VERSION" | tr -d ' \r\n')
for tag in $(git tag --points-at "$commit" 'v*'); do
  [ "$tag" = "v$version" ] || fail "tag $tag names another version than VERSION ($version)"
done
step "release $version of $commit (time $epoch)"

# The configuration is read before anything is removed: it may be the one kept in out/release, and the
# published folder is replaced only by a finished release.
configs=$(mktemp -d)
trap 'rm -rf "$configs"' EXIT
chmod 700 "$configs"
cp "$config" "$configs/release-config.cmake"
[ -z "$secrets" ] || cp "$secrets" "$configs/secrets.cmake"
rm -rf "$work"
mkdir -p "$work"
mv "$configs" "$work/config"
trap - EXIT
config_facts "$work/config/release-config.cmake" "${secrets:+$work/config/secrets.cmake}" "$work/config/facts.txt"
write_initial_cache "$work/config"

step "build"
first=$work/first
build_release "$first" "$cache" "$work/config"
exe=$first/build/bin/veltro-installer.exe
sha=$(sha256sum "$exe" | cut -c1-64)
echo "unsigned executable: $sha"
step "checks of the executable"
check_executable "$exe" "$repo" "$work" "$(realpath "$cache")"

# The suite where it concerns the executable itself: the test tree's fixtures, simulator and harness,
# with its installer replaced by the release. Its unit tests compiled the same sources into their own
# programs, and the scenarios that install the stand-in package need a build that trusts the test
# signer, which a release never does (run_scenarios.py --release says which run).
step "suite against the release"
cmake -S "$repo" -B "$testbuild" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DVELTRO_TEST_SIGNER=ON >/dev/null
cmake --build "$testbuild" -j"$(nproc)" --target unit_app veltro_fixtures fixture_planted fixture_known_imports_only \
  fixture_desktop_anchor >/dev/null
python3 "$repo/tools/check_imports.py" i686-w64-mingw32-objdump --same "$exe" \
  "$testbuild/tests/fixtures/known_imports_only.exe" || fail "the planted-DLL test's bare program no longer stands for the release's imports"
start_up_tests() { # $1 = executable, $2 = gtest filter
  VELTRO_INSTALLER_UNDER_TEST=$1 "$repo/scripts/isolated.sh" "$testbuild" \
    "$repo/tests/wine/run.sh" "$testbuild/tests/unit_app.exe" --gtest_filter="$2"
}
start_up_tests "$exe" 'InstallerExe.*:PlantedDll.NoneBesideTheInstallerIsLoaded:-InstallerExe.MainWindowThatCannotBeBuiltEndsTheRunCleanly' ||
  fail "start-up tests of the release failed"
VELTRO_INSTALLER_UNDER_TEST=$exe "$repo/scripts/isolated.sh" "$testbuild" \
  python3 "$repo/tests/scenarios/run_scenarios.py" "$testbuild" --release || fail "scenarios of the release failed"

published=$exe
if [ -n "${VELTRO_SIGN_PKCS12:-}${VELTRO_SIGN_CERT:-}" ]; then
  step "sign"
  thumbprint=$(bash "$repo/scripts/sign.sh" "$exe" "$work/signed.exe") || fail "signing failed"
  start_up_tests "$work/signed.exe" 'InstallerExe.StartsLogsTheRunMarkerAndExitsWithZero:InstallerExe.LogsTheVersionOfItsVersionResource' ||
    fail "the signed executable does not start"
  published=$work/signed.exe
  signature="signed, signer SHA-256 $thumbprint${VELTRO_SIGN_TIMESTAMP_URL:+, time-stamped by $VELTRO_SIGN_TIMESTAMP_URL}"
else
  signature="UNSIGNED: no key given (VELTRO_SIGN_CERT and VELTRO_SIGN_KEY, or VELTRO_SIGN_PKCS12)"
  echo "release: $signature" >&2
fi

step "notices, bill of materials, size report, BUILDINFO"
write_release "$work/out" "$first/build" "$cache" "$published" "$signature" "$work/config" "$work/config/facts.txt"
if [ "$check_reproducible" = 1 ]; then
  verify_release "$work/out"
  # The rebuild made its dependency cache from the same source packages in another folder: it must
  # hold the same bytes as the cache the release was built with.
  for piece in curl/lib/libcurl.a curl/include lzma pugixml curl/debian-source; do
    diff -r "$cache/$piece" "$repo/out/verify-work/cache/$piece" >/dev/null ||
      fail "dependency cache not reproducible: $piece differs"
  done
  echo "reproducible: the release and the dependency cache"
fi

rm -rf "$out"
mv "$work/out" "$out"
step "out/release: $signature"
ls -l "$out"
