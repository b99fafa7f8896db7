#!/usr/bin/env bash
# Builds the release a vendor ships, from the committed tree, and writes out/release/: the executable
# (signed when a key is given), its SHA-256 sums, the size report from the link map, the bill of
# materials and what it takes to rebuild it (commit, time, configuration).
#
# usage: scripts/release.sh [--check-reproducible]
#   --check-reproducible  also builds the commit a second time, later and in another folder, and fails
#                         unless both unsigned executables are identical; then rebuilds the dependency
#                         cache in a scratch folder and fails unless it is identical too.
# environment:
#   VELTRO_RELEASE_CONFIG  (required) a CMake initial-cache file with this vendor's configuration: the
#                          package signers, hosts, pages and GA4 ids (cmake/release-example.cmake shows
#                          the form; config/CMakeLists.txt lists every variable)
#   VELTRO_SIGN_CERT, VELTRO_SIGN_KEY, VELTRO_SIGN_PKCS12, VELTRO_SIGN_PASSWORD_FILE,
#   VELTRO_SIGN_TIMESTAMP_URL, VELTRO_SIGN_TSA_CAFILE
#                          the signing key and time-stamp server (scripts/sign.sh); without a key
#                          the release is unsigned and says so
#   VELTRO_BUILD_DIR       the test tree whose fixtures run the suite against the release (default build/)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
check_reproducible=0
for arg in "$@"; do
  case $arg in
    --check-reproducible) check_reproducible=1 ;;
    *) echo "usage: scripts/release.sh [--check-reproducible]" >&2; exit 2 ;;
  esac
done
fail() { echo "release: $*" >&2; exit 1; }
step() { echo "== $*"; }

# Nothing of the builder's environment may reach the bytes.
export TZ=UTC LC_ALL=C.UTF-8
umask 022

config=${VELTRO_RELEASE_CONFIG:-}
[ -n "$config" ] || fail "set VELTRO_RELEASE_CONFIG to your configuration (cmake/release-example.cmake shows the form)"
config=$(realpath "$config")
[ -r "$config" ] || fail "VELTRO_RELEASE_CONFIG: cannot read $config"

bash "$repo/scripts/setup.sh"
cache=$repo/.cache
out=$repo/out/release
work=$repo/out/release-work
testbuild=$(realpath -m "${VELTRO_BUILD_DIR:-$repo/build}")

# A release is built from a commit: what is not committed would be in no published source.
cd "$repo"
[ -z "$(git status --porcelain --untracked-files=no)" ] || fail "the tree has uncommitted changes; commit them first"
commit=$(git rev-parse HEAD)
epoch=$(git log -1 --format=%ct "$commit")
version=$(git show "$commit:VERSION" | tr -d ' \r\n')
for tag in $(git tag --points-at "$commit" 'v*'); do
  [ "$tag" = "v$version" ] || fail "tag $tag names another version than VERSION ($version)"
done
step "release $version of $commit (time $epoch)"

rm -rf "$work" "$out"
mkdir -p "$work" "$out"

build_release() { # $1 = folder: the commit exported into $1/src, built in $1/build
  local dir=$1
  mkdir -p "$dir/src"
  git -C "$repo" archive "$commit" | tar -x -C "$dir/src"
  SOURCE_DATE_EPOCH=$epoch cmake -S "$dir/src" -B "$dir/build" -G Ninja -C "$config" \
    -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DVELTRO_RELEASE=ON -DVELTRO_SOURCE_DATE_EPOCH="$epoch" -DVELTRO_CACHE="$cache" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log" >&2; fail "configuring the release failed"; }
  SOURCE_DATE_EPOCH=$epoch cmake --build "$dir/build" -j"$(nproc)" --target veltro_installer >"$dir/build.log" 2>&1 ||
    { tail -50 "$dir/build.log" >&2; fail "building the release failed"; }
}

step "build"
first=$work/first
build_release "$first"
exe=$first/build/bin/veltro-installer.exe
sha=$(sha256sum "$exe" | cut -c1-64)
echo "unsigned executable: $sha"

if [ "$check_reproducible" = 1 ]; then
  # Another folder (another path length too) and a later time: neither may show in the bytes.
  step "second build elsewhere"
  second=$work/second/elsewhere
  build_release "$second"
  other=$(sha256sum "$second/build/bin/veltro-installer.exe" | cut -c1-64)
  if [ "$other" != "$sha" ]; then
    python3 "$repo/tools/pe_info.py" diff "$exe" "$second/build/bin/veltro-installer.exe" >&2 || true
    fail "not reproducible: $sha in $first, $other in $second"
  fi
  echo "reproducible: both builds are $sha"

  # Both builds used the same dependency cache; a cache made again from the same Debian source
  # packages, in another folder, must hold the same bytes (the sources already fetched are reused).
  step "dependency cache rebuilt elsewhere"
  scratch=$work/cache-check
  mkdir -p "$scratch"
  cp -a "$cache/src" "$scratch/src"
  bash "$repo/scripts/build-deps.sh" "$scratch" >"$work/cache-check.log" 2>&1 ||
    { tail -30 "$work/cache-check.log" >&2; fail "rebuilding the dependency cache failed"; }
  for piece in curl/lib/libcurl.a curl/include lzma pugixml curl/debian-source; do
    diff -r "$cache/$piece" "$scratch/$piece" >/dev/null || fail "dependency cache not reproducible: $piece differs"
  done
  rm -rf "$scratch"
  echo "reproducible: the dependency cache"
fi

step "checks of the executable"
# The version resource says VERSION, the link time is the commit's, the checksum is right, and no
# folder of this machine shows in the file.
python3 "$repo/tools/pe_info.py" check "$exe" "$version" "$epoch" "$repo" "$work" "$(realpath "$cache")" ||
  fail "the executable is not the release of VERSION $version made at $epoch"
python3 "$repo/tools/check_imports.py" i686-w64-mingw32-objdump "$exe" >/dev/null || fail "the import table names more than KnownDLLs"

step "bill of materials and size report"
/usr/bin/python3 "$repo/tools/bom.py" --build "$first/build" --cache "$cache" --version "$version" --epoch "$epoch" \
  --out "$out/bom.cdx.json" || fail "no bill of materials"
bash "$repo/scripts/size-report.sh" "$first/build" >"$out/size-report.txt"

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

if [ -n "${VELTRO_SIGN_PKCS12:-}${VELTRO_SIGN_CERT:-}" ]; then
  step "sign"
  thumbprint=$(bash "$repo/scripts/sign.sh" "$exe" "$work/signed.exe") || fail "signing failed"
  start_up_tests "$work/signed.exe" 'InstallerExe.StartsLogsTheRunMarkerAndExitsWithZero:InstallerExe.LogsTheVersionOfItsVersionResource' ||
    fail "the signed executable does not start"
  cp "$work/signed.exe" "$out/veltro-installer.exe"
  signature="signed, signer SHA-256 $thumbprint${VELTRO_SIGN_TIMESTAMP_URL:+, time-stamped by $VELTRO_SIGN_TIMESTAMP_URL}"
else
  cp "$exe" "$out/veltro-installer.exe"
  signature="UNSIGNED: no key given (VELTRO_SIGN_CERT and VELTRO_SIGN_KEY, or VELTRO_SIGN_PKCS12)"
  echo "release: $signature" >&2
fi

cp "$config" "$out/release-config.cmake"
(cd "$out" && sha256sum veltro-installer.exe bom.cdx.json size-report.txt release-config.cmake >SHA256SUMS)
cat >"$out/BUILDINFO" <<EOF
version: $version
commit: $commit
SOURCE_DATE_EPOCH: $epoch
unsigned SHA-256: $sha
signature: $signature
rebuild: VELTRO_RELEASE_CONFIG=release-config.cmake scripts/release.sh at this commit, with the build
  tools and source packages that bom.cdx.json names, gives an unsigned executable of the SHA-256 above;
  the signed one gives it after "tools/pe_info.py unsigned veltro-installer.exe unsigned.exe".
EOF
step "out/release: $signature"
ls -l "$out"
