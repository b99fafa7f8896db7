#!/usr/bin/env bash
# The build tree's throw-away certificate authority for the TLS tests, made once with openssl, and the
# server certificates the harness serves with it (the simulator, nginx). Usage: make_test_ca.sh DIR
#
#   ca.pem, ca.der            "Veltro Test Root CA": the tests trust it in their Wine prefixes' machine
#                             root store (tests/fixtures/trust_signer.cpp)
#   good.pem, good.key        issued by it for 127.0.0.1, 127.0.0.2 and localhost: trusted, right name
#   wrong_name.pem, .key      issued by it for wrong-name.example only
#   expired.pem, .key         issued by it for the right names, valid only in 2020
#   untrusted.pem, .key       the right names, issued by a second CA that nobody trusts
#   self_signed.pem, .key     the right names, signed by its own key (what a re-signing proxy shows)
#   untrusted_ca.der          the second CA, never trusted
#   user_root.pem, .key       the right names, issued by a third CA that the tests put into the current
#                             user's root store (user_ca.der): what a user without administrator rights
#                             can make their own programs trust, and the elevated installer must not
#   constrained.pem, .key     the right names (as DNS names), issued by a sub-authority of the test
#                             root that may issue for allowed.test only (its name constraints); the
#                             file holds the sub-authority's certificate too, which the server sends
#
# Keys never leave the build tree and are never committed. An existing complete set is kept, so that a
# prefix trusting the CA keeps matching the certificates served later.
set -euo pipefail
dir=$(realpath -m "$1")
files=(ca.pem ca.der good.pem good.key wrong_name.pem wrong_name.key expired.pem expired.key untrusted.pem
       untrusted.key self_signed.pem self_signed.key untrusted_ca.der user_root.pem user_root.key user_ca.der
       constrained.pem constrained.key)
complete=1
for f in "${files[@]}"; do [ -s "$dir/$f" ] || complete=0; done
[ "$complete" = 1 ] && exit 0

mkdir -p "$dir"
work=$(mktemp -d "$dir/.new.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The right names as common names and no alternative names: Wine's SSL policy matches a host against
# the DNS names of the alternative names only (never their IP addresses), and against the common names
# where there are none; the tests reach the servers by IP address.
right_names="/CN=127.0.0.1/CN=127.0.0.2/CN=localhost"

make_ca() {  # NAME SUBJECT
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj "$2" -keyout "$1.key" -out "$1.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" >/dev/null 2>&1
  mkdir -p "$1.db/new"
  : >"$1.db/index.txt"
  echo 1000 >"$1.db/serial"
}

# issue CA NAME CN SUBJECT_ALT_NAMES START END: a server certificate from CA, valid from START to END
# (openssl ca's YYYYMMDDHHMMSSZ form), so that an expired one needs no clock games.
issue() {
  local ca=$1 name=$2 subject=$3 san=$4 start=$5 end=$6
  cat >"$name.cnf" <<EOF
[ca]
default_ca = this
[this]
dir = $ca.db
database = \$dir/index.txt
new_certs_dir = \$dir/new
serial = \$dir/serial
certificate = $ca.pem
private_key = $ca.key
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[anything]
commonName = supplied
[server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
${san:+subjectAltName = $san}
EOF
  openssl req -newkey rsa:2048 -nodes -subj "$subject" -keyout "$name.key" -out "$name.csr" >/dev/null 2>&1
  openssl ca -batch -config "$name.cnf" -extensions server -startdate "$start" -enddate "$end" \
    -preserveDN -in "$name.csr" -out "$name.pem" -notext >/dev/null 2>&1
}

now=$(date -u -d "-1 day" +%Y%m%d%H%M%SZ)
later=$(date -u -d '+3650 days' +%Y%m%d%H%M%SZ)
make_ca ca "/CN=Veltro Test Root CA"
make_ca other_ca "/CN=Veltro Untrusted Test CA"
make_ca user_ca "/CN=Veltro Test User Root CA"
issue ca good "$right_names" "" "$now" "$later"
issue ca wrong_name "/CN=wrong-name.example" "DNS:wrong-name.example" "$now" "$later"
issue ca expired "$right_names" "" 20200101000000Z 20200201000000Z
issue other_ca untrusted "$right_names" "" "$now" "$later"
issue user_ca user_root "$right_names" "" "$now" "$later"
openssl req -newkey rsa:2048 -nodes -subj "/CN=Veltro Test Constrained CA" -keyout constrained_ca.key \
  -out constrained_ca.csr >/dev/null 2>&1
printf '%s\n' "basicConstraints=critical,CA:TRUE" "keyUsage=critical,keyCertSign,cRLSign" \
  "nameConstraints=critical,permitted;DNS:allowed.test" >constrained_ca.ext
openssl x509 -req -in constrained_ca.csr -CA ca.pem -CAkey ca.key -set_serial 4242 -days 3650 -sha256 \
  -extfile constrained_ca.ext -out constrained_ca.pem >/dev/null 2>&1
mkdir -p constrained_ca.db/new
: >constrained_ca.db/index.txt
echo 1000 >constrained_ca.db/serial
issue constrained_ca constrained "$right_names" "DNS:127.0.0.1,DNS:127.0.0.2,DNS:localhost" "$now" "$later"
cat constrained_ca.pem >>constrained.pem
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj "$right_names" -keyout self_signed.key \
  -out self_signed.pem -addext "extendedKeyUsage=serverAuth" >/dev/null 2>&1
openssl x509 -in ca.pem -outform DER -out ca.der
openssl x509 -in other_ca.pem -outform DER -out untrusted_ca.der
openssl x509 -in user_ca.pem -outform DER -out user_ca.der
for f in "${files[@]}"; do mv -f "$f" "$dir/$f"; done
# The CA's key is kept beside the others (not listed above: nothing serves with it).
mv -f ca.key "$dir/ca.key"
