#!/usr/bin/env bash
# The build tree's throw-away code-signing certificate for tests and the demo, made once with openssl:
# DIR/key.pem, DIR/cert.pem, DIR/signer.der and DIR/signer.sha256 (SHA-256 thumbprint of the DER
# certificate, upper-case hex). An existing complete set is kept, so the thumbprint that the build
# trusts and the signatures made later agree. Usage: make_test_signer.sh DIR
set -euo pipefail
dir=$1
if [ -s "$dir/key.pem" ] && [ -s "$dir/cert.pem" ] && [ -s "$dir/signer.der" ] && [ -s "$dir/signer.sha256" ]; then
  exit 0
fi
mkdir -p "$dir"
work=$(mktemp -d "$dir/.new.XXXXXX")
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj "/CN=Veltro Test Package Signer" \
  -keyout "$work/key.pem" -out "$work/cert.pem" \
  -addext "keyUsage=critical,digitalSignature,keyCertSign" -addext "extendedKeyUsage=codeSigning" \
  >/dev/null 2>&1
openssl x509 -in "$work/cert.pem" -outform DER -out "$work/signer.der"
sha256sum "$work/signer.der" | cut -d' ' -f1 | tr 'a-f' 'A-F' > "$work/signer.sha256"
for f in key.pem cert.pem signer.der signer.sha256; do mv -f "$work/$f" "$dir/$f"; done
