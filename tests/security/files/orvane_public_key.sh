#!/usr/bin/env bash
# The host's certificate options: a file saved for two recipients (the second may only print)
# opens for each with --pfx or --cert/--key, refuses a certificate that is no recipient, and
# option mistakes are usage errors.
# usage: orvane_public_key.sh ORVANE SECURITY_FIXTURES PKI_FIXTURES
set -uo pipefail
orvane=$1 plain=$2/plain.pdf pki=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

"$orvane" save "$plain" "$work/out.pdf" --encrypt-for "$pki/recipient1.der" \
  --encrypt-for "$pki/recipient2.der:modify,copy" --encrypt aes-128 || fail "save"
"$orvane" walk "$work/out.pdf" --pfx "$pki/recipient2.p12" --pfx-password recipient | grep -q '"failed": 0' ||
  fail "walk with the second recipient's PKCS#12 file"
"$orvane" walk "$work/out.pdf" --cert "$pki/recipient1.der" --key "$pki/recipient1.key" | grep -q '"failed": 0' ||
  fail "walk with the first recipient's certificate and key"
"$orvane" info "$work/out.pdf" --cert "$pki/selfsigned.der" --key "$pki/selfsigned.key" 2>"$work/err"
[ $? -eq 1 ] && grep -q '^ErrorDocSecurity!' "$work/err" || fail "a stranger's certificate"
# Saved again unchanged, a certificate file is refused: its security must be chosen anew.
"$orvane" save "$work/out.pdf" "$work/again.pdf" --pfx "$pki/recipient1.p12" --pfx-password recipient 2>"$work/err"
[ $? -eq 1 ] && grep -q '^ErrorDocSecurity!' "$work/err" || fail "an unchanged save"
"$orvane" save "$work/out.pdf" "$work/again.pdf" --pfx "$pki/recipient1.p12" --pfx-password recipient \
  --encrypt-for "$pki/recipient2.der" || fail "a save for a new recipient"
"$orvane" walk "$work/again.pdf" --pfx "$pki/recipient2.p12" --pfx-password recipient | grep -q '"failed": 0' ||
  fail "walk of the file saved for the new recipient"
for wrong in "--pfx-password recipient" "--cert $pki/recipient1.der" "--pfx $pki/recipient1.p12 --cert $pki/recipient1.der --key $pki/recipient1.key"; do
  # shellcheck disable=SC2086
  "$orvane" walk "$work/out.pdf" $wrong >/dev/null 2>&1
  [ $? -eq 2 ] || fail "usage error for: $wrong"
done
"$orvane" save "$plain" "$work/bad.pdf" --encrypt-for "$pki/recipient1.der" --user-password u >/dev/null 2>&1
[ $? -eq 2 ] || fail "usage error for --encrypt-for with a password"
# A PEM certificate serves as well; a file that is neither DER nor PEM is named in the error.
"$orvane" save "$plain" "$work/pem.pdf" --encrypt-for "$pki/recipient1.pem" || fail "save for a PEM certificate"
"$orvane" walk "$work/pem.pdf" --pfx "$pki/recipient1.p12" --pfx-password recipient | grep -q '"failed": 0' ||
  fail "walk of the file saved for a PEM certificate"
"$orvane" save "$plain" "$work/bad.pdf" --encrypt-for "$pki/recipient1.key" 2>"$work/err"
[ $? -eq 1 ] && grep -q "recipient1.key is no certificate" "$work/err" || fail "a key file as a certificate"
echo "the host opens and writes public-key files"
