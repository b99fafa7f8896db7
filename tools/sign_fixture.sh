#!/usr/bin/env bash
# Build-time signing of a test program with the build tree's test signer (tools/make_test_signer.sh,
# made on first use): osslsigncode, SHA-256 Authenticode. Next to the signed program go the
# certificate in DER form and its SHA-256 thumbprint as upper-case hex text.
# Usage: sign_fixture.sh <unsigned.exe> <signed.exe> <signer.der> <signer.sha256> <signer dir>
#                        [<unsigned2.exe> <signed2.exe>]   (a second program, same signer)
set -euo pipefail
in=$1 out=$2 der=$3 thumb=$4 signer=$5 in2=${6:-} out2=${7:-}
"$(dirname "$0")/make_test_signer.sh" "$signer"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
osslsigncode sign -certs "$signer/cert.pem" -key "$signer/key.pem" -h sha256 -n "Veltro test package" \
  -in "$in" -out "$work/signed.exe" >/dev/null
if [ -n "$in2" ]; then
  osslsigncode sign -certs "$signer/cert.pem" -key "$signer/key.pem" -h sha256 -n "Veltro test package" \
    -in "$in2" -out "$work/signed2.exe" >/dev/null
  mv -f "$work/signed2.exe" "$out2"
fi
mv -f "$work/signed.exe" "$out"
cp -f "$signer/signer.der" "$der"
cp -f "$signer/signer.sha256" "$thumb"
