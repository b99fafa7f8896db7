#!/usr/bin/env bash
# Authenticode-signs a release executable (SHA-256, osslsigncode), verifies the signature against the
# signer's own certificate, and checks that taking the signature off gives back the unsigned bytes,
# which are what a rebuild of the commit is compared with. Prints the signer's SHA-256 thumbprint.
#
# usage: scripts/sign.sh UNSIGNED.exe SIGNED.exe
# The key comes from the environment (paths only; nothing secret on a command line):
#   VELTRO_SIGN_CERT + VELTRO_SIGN_KEY   certificate chain (PEM, the signer first or anywhere) and key (PEM)
#   VELTRO_SIGN_PKCS12                   or one PKCS#12 file with key and chain
#   VELTRO_SIGN_PASSWORD_FILE            optional: the password of the key or PKCS#12 file, in a file
#   VELTRO_SIGN_TIMESTAMP_URL            optional: an RFC 3161 time-stamp server (needs the network)
#   VELTRO_SIGN_TSA_CAFILE               optional: roots (PEM) of that server beyond the system's
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
unsigned=${1:?unsigned executable}
signed=${2:?signed executable}
fail() { echo "sign: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pass=()
passin=()
if [ -n "${VELTRO_SIGN_PASSWORD_FILE:-}" ]; then
  [ -r "$VELTRO_SIGN_PASSWORD_FILE" ] || fail "VELTRO_SIGN_PASSWORD_FILE: cannot read $VELTRO_SIGN_PASSWORD_FILE"
  pass=(-readpass "$VELTRO_SIGN_PASSWORD_FILE")
  passin=(-passin "file:$VELTRO_SIGN_PASSWORD_FILE")
fi

# The signer's certificate (the one whose public key belongs to the private key) and the chain.
if [ -n "${VELTRO_SIGN_PKCS12:-}" ]; then
  [ -r "$VELTRO_SIGN_PKCS12" ] || fail "VELTRO_SIGN_PKCS12: cannot read $VELTRO_SIGN_PKCS12"
  [ ${#passin[@]} -gt 0 ] || passin=(-passin pass:)
  openssl pkcs12 -in "$VELTRO_SIGN_PKCS12" "${passin[@]}" -nokeys -out "$work/chain.pem" 2>"$work/err" ||
    fail "cannot read $VELTRO_SIGN_PKCS12: $(cat "$work/err")"
  openssl pkcs12 -in "$VELTRO_SIGN_PKCS12" "${passin[@]}" -nocerts -nodes -out "$work/key.pem" 2>"$work/err" ||
    fail "cannot read the key of $VELTRO_SIGN_PKCS12: $(cat "$work/err")"
  key_args=(-pkcs12 "$VELTRO_SIGN_PKCS12")
  [ ${#pass[@]} -gt 0 ] || key_args+=(-pass "")
elif [ -n "${VELTRO_SIGN_CERT:-}" ] && [ -n "${VELTRO_SIGN_KEY:-}" ]; then
  [ -r "$VELTRO_SIGN_CERT" ] || fail "VELTRO_SIGN_CERT: cannot read $VELTRO_SIGN_CERT"
  [ -r "$VELTRO_SIGN_KEY" ] || fail "VELTRO_SIGN_KEY: cannot read $VELTRO_SIGN_KEY"
  cp "$VELTRO_SIGN_CERT" "$work/chain.pem"
  openssl pkey -in "$VELTRO_SIGN_KEY" "${passin[@]}" -out "$work/key.pem" 2>"$work/err" ||
    fail "cannot read $VELTRO_SIGN_KEY: $(cat "$work/err")"
  key_args=(-certs "$VELTRO_SIGN_CERT" -key "$VELTRO_SIGN_KEY")
else
  fail "no key: set VELTRO_SIGN_CERT and VELTRO_SIGN_KEY, or VELTRO_SIGN_PKCS12"
fi
openssl pkey -in "$work/key.pem" -pubout -out "$work/key.pub"
awk -v dir="$work" '/-----BEGIN CERTIFICATE-----/ { n++ } n { print > (dir "/cert-" n ".pem") }' "$work/chain.pem"
leaf=
for cert in "$work"/cert-*.pem; do
  [ -f "$cert" ] || continue
  if cmp -s <(openssl x509 -in "$cert" -noout -pubkey) "$work/key.pub"; then leaf=$cert; break; fi
done
[ -n "$leaf" ] || fail "no certificate of the chain belongs to the key"
thumbprint=$(openssl x509 -in "$leaf" -outform der | sha256sum | cut -c1-64)

timestamp=()
if [ -n "${VELTRO_SIGN_TIMESTAMP_URL:-}" ]; then
  timestamp=(-ts "$VELTRO_SIGN_TIMESTAMP_URL")
fi
osslsigncode sign -h sha256 "${key_args[@]}" "${pass[@]}" "${timestamp[@]}" -n "Veltro online installer" \
  -in "$unsigned" -out "$work/signed.exe" >"$work/log" 2>&1 || fail "osslsigncode sign: $(cat "$work/log")"

# Verified against the system's roots plus the given chain (a self-made certificate is its own root),
# and the signer must be the certificate of the key. Revocation lists are not fetched: the check must
# not depend on the network.
cat "$work/chain.pem" >"$work/ca.pem"
[ -r /etc/ssl/certs/ca-certificates.crt ] && cat /etc/ssl/certs/ca-certificates.crt >>"$work/ca.pem"
cp "$work/ca.pem" "$work/tsa-ca.pem"
if [ -n "${VELTRO_SIGN_TSA_CAFILE:-}" ]; then
  cat "$VELTRO_SIGN_TSA_CAFILE" >>"$work/tsa-ca.pem" || fail "VELTRO_SIGN_TSA_CAFILE: cannot read $VELTRO_SIGN_TSA_CAFILE"
fi
osslsigncode verify -in "$work/signed.exe" -CAfile "$work/ca.pem" -TSA-CAfile "$work/tsa-ca.pem" -ignore-cdp \
  -require-leaf-hash "sha256:$thumbprint" >"$work/verify" 2>&1 ||
  fail "the signature does not verify: $(cat "$work/verify")"
if [ ${#timestamp[@]} -gt 0 ] && ! grep -q "^Timestamp Server Signature verification: ok" "$work/verify"; then
  fail "no verified time stamp from $VELTRO_SIGN_TIMESTAMP_URL: $(cat "$work/verify")"
fi

# The signature is added after the build: without it the file is the unsigned release, byte for byte.
python3 "$repo/tools/pe_info.py" unsigned "$work/signed.exe" "$work/back.exe"
cmp -s "$work/back.exe" "$unsigned" || fail "the signed file without its signature differs from the unsigned release"

mv "$work/signed.exe" "$signed"
echo "$thumbprint"
