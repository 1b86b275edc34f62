#pragma once
// orvane cert show|create|sign|verify|timestamp: certificates, keys, signatures of a file's digest
// (as the PDF signatures make them) and time stamps, each reported as one JSON line.
//   cert show FILE [--password PW]
//   cert create --subject "CN=...,O=..." --from D --to D [--usage LIST] [--ca]
//               [--issuer PFX --issuer-password PW] -o OUT.pfx --password PW
//   cert sign FILE (--pfx P --password PW | --cert C --key K.pem|K.pvk [--key-password PW])
//             [--format cades|pkcs7|pkcs7-sha1|x509-sha1] [--digest sha256|sha384|sha512|sha1]
//             [--tsa URL [--tsa-user U --tsa-password P]] -o SIG.der
//   cert verify SIG.der FILE [--trust CA.pem]... [--cert C]
//   cert timestamp FILE --tsa URL [--digest D] -o TOKEN.der
// Dates are UTC ("2024-01-31" or "2024-01-31T12:00:00"). Passwords are never printed.

namespace TQ {
namespace Sample {

// 0 done (verify: valid, and trusted when --trust is given), 1 engine error or a negative
// answer, 2 wrong usage.
int RunCert(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
