#!/usr/bin/env bash
# Makes the keys, certificates and key files of the certificate and signature tests into OUT, with
# the openssl command line only (no key is kept in the repository):
#   root (RSA-2048) -> inter (EC P-256) -> signer2048, signer4096, expired, encipher (no signing
#   bit); root -> tsa (critical timeStamping), tsa_noeku (no extended key usage); rogue_tsa (a
#   self-signed time-stamping authority that nothing trusts); selfsigned;
#   PKCS#12 files (default, -legacy, empty password, without chain), PVK files (strong, weak,
#   none), PEM keys (PKCS#1, PKCS#8, encrypted), a PKCS#7 certificate bag, two recipients of
#   public-key security (root -> recipient1, recipient2, with PKCS#12 files), time-stamp server
#   configurations, and a PKCS#12 file asking for 2^31-1 key derivation rounds.
# usage: make_pki.sh OUT
set -euo pipefail
out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"
export LC_ALL=C.UTF-8
pw='pässwörd'
mkdir -p ca/new
: > ca/index.txt
echo 1000 > ca/serial
cat > ca.cnf <<CNF
[ ca ]
default_ca = local
[ local ]
dir = $PWD/ca
database = \$dir/index.txt
new_certs_dir = \$dir/new
serial = \$dir/serial
default_md = sha256
policy = any
unique_subject = no
email_in_dn = no
copy_extensions = none
[ any ]
commonName = supplied
organizationName = optional
countryName = optional
[ v3_ca ]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ v3_signer ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ v3_encipher ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,keyEncipherment
[ v3_recipient ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,keyEncipherment,dataEncipherment
subjectKeyIdentifier = hash
[ v3_tsa ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
[ v3_tsa_noeku ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
CNF

ca() {  # name subject issuer extensions start end [key options...]
  local name=$1 subject=$2 issuer=$3 ext=$4 start=$5 end=$6
  shift 6
  openssl genpkey "$@" -out "$name.key" 2>/dev/null
  openssl req -new -key "$name.key" -subj "$subject" -utf8 -out "$name.csr"
  if [ "$issuer" = self ]; then
    openssl ca -batch -config ca.cnf -selfsign -keyfile "$name.key" -in "$name.csr" -out "$name.pem" \
      -extensions "$ext" -startdate "$start" -enddate "$end" -notext 2>/dev/null
  else
    openssl ca -batch -config ca.cnf -cert "$issuer.pem" -keyfile "$issuer.key" -in "$name.csr" -out "$name.pem" \
      -extensions "$ext" -startdate "$start" -enddate "$end" -notext 2>/dev/null
  fi
  openssl x509 -in "$name.pem" -outform DER -out "$name.der"
}
ca root "/CN=Orvane Test Root/O=Orvane Tests" self v3_ca 20150101000000Z 20450101000000Z \
  -algorithm RSA -pkeyopt rsa_keygen_bits:2048
ca inter "/CN=Orvane Test Intermediate/O=Orvane Tests" root v3_ca 20150101000000Z 20440101000000Z \
  -algorithm EC -pkeyopt ec_paramgen_curve:P-256
ca signer2048 "/CN=Signer Zwei/O=Orvane Tests" inter v3_signer 20150101000000Z 20430101000000Z \
  -algorithm RSA -pkeyopt rsa_keygen_bits:2048
ca signer4096 "/CN=Signer Vier/O=Orvane Tests" inter v3_signer 20150101000000Z 20430101000000Z \
  -algorithm RSA -pkeyopt rsa_keygen_bits:4096
ca expired "/CN=Expired Signer/O=Orvane Tests" inter v3_signer 20190101000000Z 20210101000000Z \
  -algorithm RSA -pkeyopt rsa_keygen_bits:2048
ca encipher "/CN=Encipher Only/O=Orvane Tests" inter v3_encipher 20150101000000Z 20430101000000Z \
  -algorithm RSA -pkeyopt rsa_keygen_bits:2048
ca tsa "/CN=Orvane Test TSA/O=Orvane Tests" root v3_tsa 20150101000000Z 20430101000000Z \
  -algorithm RSA -pkeyopt rsa_keygen_bits:2048
ca tsa_noeku "/CN=Orvane Test TSA Without Purpose/O=Orvane Tests" root v3_tsa_noeku 20150101000000Z \
  20430101000000Z -algorithm RSA -pkeyopt rsa_keygen_bits:2048
ca rogue_tsa "/CN=Rogue TSA/O=Elsewhere" self v3_tsa 20150101000000Z 20430101000000Z \
  -algorithm RSA -pkeyopt rsa_keygen_bits:2048
# Recipients of public-key security, with PKCS#12 files under an ASCII password and a friendly
# name (the alias other toolkits ask for).
for r in recipient1 recipient2; do
  ca "$r" "/CN=Orvane Recipient ${r#recipient}/O=Orvane Tests" root v3_recipient 20150101000000Z 20430101000000Z \
    -algorithm RSA -pkeyopt rsa_keygen_bits:2048
  openssl pkcs12 -export -inkey "$r.key" -in "$r.pem" -name "$r" -passout pass:recipient -out "$r.p12"
done
openssl req -x509 -newkey rsa:2048 -nodes -keyout selfsigned.key -subj "/CN=Unlisted Self-Signed" -days 3650 \
  -out selfsigned.pem 2>/dev/null
openssl x509 -in selfsigned.pem -outform DER -out selfsigned.der
cat inter.pem root.pem > chain.pem
openssl x509 -in signer2048.pem -pubkey -noout > signer2048.pub.pem

# PKCS#12 files.
openssl pkcs12 -export -inkey signer2048.key -in signer2048.pem -certfile chain.pem -passout "pass:$pw" \
  -out default.p12
openssl pkcs12 -export -legacy -inkey signer2048.key -in signer2048.pem -certfile chain.pem \
  -passout "pass:$pw" -out legacy.p12
openssl pkcs12 -export -inkey signer2048.key -in signer2048.pem -passout pass: -out empty.p12
openssl pkcs12 -export -inkey signer4096.key -in signer4096.pem -certfile chain.pem -passout "pass:$pw" \
  -out signer4096.p12
openssl pkcs12 -export -inkey expired.key -in expired.pem -certfile chain.pem -passout "pass:$pw" \
  -out expired.p12
openssl pkcs12 -export -inkey root.key -in root.pem -passout "pass:$pw" -out root.p12
openssl pkcs12 -in default.p12 -passin "pass:$pw" -nodes -nocerts 2>/dev/null | openssl pkey -outform DER \
  -out default.key.der
# A key bag and MAC asking for 2^31-1 rounds: made with 2^23 rounds (a four-byte INTEGER), then patched.
openssl pkcs12 -export -inkey signer2048.key -in signer2048.pem -certpbe NONE -iter 8388608 \
  -passout "pass:$pw" -out rounds.p12
python3 - <<'PY'
data = open("rounds.p12", "rb").read()
old = bytes([2, 4, 0, 0x80, 0, 0])
assert data.count(old) >= 1
open("rounds_hostile.p12", "wb").write(data.replace(old, bytes([2, 4, 0x7F, 0xFF, 0xFF, 0xFF])))
PY
rm rounds.p12

# Private-key files.
openssl rsa -in signer2048.key -traditional -out signer2048.pkcs1.pem 2>/dev/null
openssl pkey -in signer2048.key -out signer2048.pkcs8.pem
openssl pkey -in signer2048.key -aes256 -passout "pass:$pw" -out signer2048.encrypted.pem
openssl rsa -in signer2048.key -outform PVK -pvk-strong -passout "pass:$pw" -out strong.pvk \
  -provider legacy -provider default 2>/dev/null
openssl rsa -in signer2048.key -outform PVK -pvk-weak -passout "pass:$pw" -out weak.pvk \
  -provider legacy -provider default 2>/dev/null
openssl rsa -in signer2048.key -outform PVK -pvk-none -out none.pvk -provider legacy -provider default 2>/dev/null
openssl crl2pkcs7 -nocrl -certfile signer2048.pem -certfile inter.pem -outform DER -out certs.p7b

# Time-stamp server configurations.
for t in tsa tsa_noeku rogue_tsa; do
  echo 01 > "$t.serial"
  cat > "$t.cnf" <<CNF
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = $out/$t.serial
crypto_device = builtin
signer_cert = $out/$t.pem
signer_key = $out/$t.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
done

# The same time-stamping authority naming SHA-512 in its ESS identifiers.
sed -e 's/ess_cert_id_alg = sha256/ess_cert_id_alg = sha512/' tsa.cnf > tsa512.cnf

head -c 5000 /dev/urandom > data.bin
rm -f ./*.csr
cd - >/dev/null
rm -rf "$out"
mv "$out.tmp" "$out"
echo ok > "$out/manifest.txt"
