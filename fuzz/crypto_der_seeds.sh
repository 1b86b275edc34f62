#!/usr/bin/env bash
# Seeds of the certificate and signature fuzzer: signatures, time-stamp replies, PKCS#12 and PVK
# files made by the openssl command line, each behind the selector byte of its reader.
#   crypto_der_seeds.sh OUT
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/tests/data/make_pki.sh" "$work/pki" >/dev/null
pki=$work/pki
mkdir -p "$out"
seed() { { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$out/$3"; }
printf 'signed data' > "$work/data"
openssl cms -sign -binary -cades -md sha256 -in "$work/data" -signer "$pki/signer2048.pem" -inkey "$pki/signer2048.key" \
  -certfile "$pki/inter.pem" -outform DER -out "$work/cades.der"
openssl cms -sign -binary -md sha1 -in "$work/data" -signer "$pki/signer2048.pem" -inkey "$pki/signer2048.key" \
  -outform DER -out "$work/plain.der"
openssl ts -query -data "$work/data" -sha256 -cert -out "$work/q.tsq" 2>/dev/null
openssl ts -reply -config "$pki/tsa.cnf" -queryfile "$work/q.tsq" -out "$work/r.tsr" 2>/dev/null
seed 0 "$work/cades.der" cms_cades
seed 0 "$work/plain.der" cms_plain
seed 1 "$work/cades.der" ess_cades
seed 2 "$work/r.tsr" tsa_reply
seed 3 "$pki/default.p12" p12_default
seed 3 "$pki/legacy.p12" p12_legacy
seed 4 "$pki/strong.pvk" pvk_strong
seed 4 "$pki/none.pvk" pvk_none
