#!/usr/bin/env bash
# Build-time signing of a test fixture: a throw-away self-signed code-signing certificate made with
# openssl, the program signed with it by osslsigncode (SHA-256 Authenticode), and next to the signed
# program the certificate in DER form and its SHA-256 thumbprint as upper-case hex text.
# Usage: sign_fixture.sh <unsigned.exe> <signed.exe> <signer.der> <signer.sha256> [<unsigned2.exe> <signed2.exe>]
# (the optional second program is signed with the same certificate).
set -euo pipefail
in=$1 out=$2 der=$3 thumb=$4 in2=${5:-} out2=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj "/CN=Veltro Test Package Signer" \
  -keyout "$work/key.pem" -out "$work/cert.pem" \
  -addext "keyUsage=critical,digitalSignature,keyCertSign" -addext "extendedKeyUsage=codeSigning" \
  >/dev/null 2>&1
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 -n "Veltro test package" \
  -in "$in" -out "$work/signed.exe" >/dev/null
if [ -n "$in2" ]; then
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 -n "Veltro test package" \
    -in "$in2" -out "$work/signed2.exe" >/dev/null
  mv -f "$work/signed2.exe" "$out2"
fi
openssl x509 -in "$work/cert.pem" -outform DER -out "$work/cert.der"
sha256sum "$work/cert.der" | cut -d' ' -f1 | tr 'a-f' 'A-F' > "$work/thumb.txt"
mv -f "$work/signed.exe" "$out"
mv -f "$work/cert.der" "$der"
mv -f "$work/thumb.txt" "$thumb"
