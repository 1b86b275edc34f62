#pragma once
// Time stamps (RFC 3161) and the signing-certificate attributes of CAdES signatures (RFC 5035):
// requests with a fresh nonce, the checks a reply's token must pass before it counts, tokens
// embedded in and read back from a signature, and the ESS identifier of the signer certificate.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/records/date_record.h"

namespace TQ::Encoders {

class CPkcs7;

enum TimestampState : int32_t {
  TimestampNone = 1,         // no time stamp
  TimestampNotVerified = 2,  // present, but it does not hold
  TimestampVerified = 3,
};

// What a request asked: the reply's token must answer exactly this.
struct TimestampQuery {
  ByteBuffer der;
  int digestNid = 0;
  ByteBuffer imprint;  // the hashed message
  ByteBuffer nonce;    // the nonce's big-endian bytes
};

// A request over a digest taken with the code's algorithm (SHA-1 to SHA-512; MD5 and a digest of
// another length give false): version 1, certReq, a random 64-bit nonce.
bool BuildTimestampQuery(const ByteBuffer& digest, int32_t digestCode, TimestampQuery& query);
// The same for a digest the caller computed (document time stamps).
bool BuildTimestampRequest(const ByteBuffer& digest, int32_t digestCode, TimestampQuery& query);
// A request over the digest (code's algorithm) of the first signer's signature value.
bool BuildSignatureTimestampRequest(const CPkcs7& p7, int32_t digestCode, TimestampQuery& query);

// The token (DER) of a reply whose status is granted or grantedWithMods; false for any other
// reply. The token is not checked here.
bool ExtractTimestampToken(const ByteBuffer& reply, ByteBuffer& token);
// The token of a reply whose status is granted or grantedWithMods, checked against the query:
// the same imprint algorithm and bytes, the nonce echoed, a valid signature by a certificate the
// token carries that holds the critical timeStamping extended key usage as its only purpose.
// False for anything else. `genTime` receives the token's time (UTC), `tsaCert` its signer.
bool AcceptTimestampReply(const ByteBuffer& reply, const TimestampQuery& query, ByteBuffer& token,
                          DateRecord& genTime, ByteBuffer* tsaCert);

// Adds (or replaces) the token as the first signer's timeStampToken unsigned attribute.
void AddTimestampToken(CPkcs7& p7, const ByteBuffer& token);

// A document time stamp over the data: the imprint, the signature and the signer's key usage
// must hold (else ErrorCryptoEngine); the date is the token's genTime. Returns TimestampVerified.
int32_t VerifyDocumentTimestamp(const ByteBuffer& token, const void* data, size_t size, DateRecord& date,
                                ByteBuffer* tsaCert);
// The same in two steps, for data the caller hashes itself: the DigestCode of the token's
// imprint algorithm (ErrorCryptoEngine for a token without TSTInfo or imprint), then the checks
// with the caller's digest of the data in place of the data.
int32_t GetTimestampImprintDigest(const ByteBuffer& token);
int32_t VerifyDocumentTimestampDigest(const ByteBuffer& token, const ByteBuffer& digest, DateRecord& date,
                                      ByteBuffer* tsaCert);
// The state of the first signer's time stamp; `date` (genTime) and `tsaCert` are written when a
// token is found and read.
int32_t VerifySignatureTimestamp(const CPkcs7& p7, DateRecord& date, ByteBuffer* tsaCert);

// Adds the signingCertificateV2 signed attribute for the certificate (SHA-256 hash, algorithm
// left at its default, issuer and serial number) to a signer (library objects
// PKCS7_SIGNER_INFO and X509).
bool AddSigningCertificateV2(void* signerInfo, void* cert);
// The ESS check of a signed message with one signer: its signingCertificate or
// signingCertificateV2 attribute's first identifier must name the signer's certificate (found by
// issuer and serial number), hashed with the identifier's own algorithm, and its issuer and
// serial when given. False when the attribute is missing or does not match.
bool CheckSigningCertificate(const CPkcs7& p7);
// Whether the first signer has a signingCertificate or signingCertificateV2 attribute (CAdES).
bool HasSigningCertificate(const CPkcs7& p7);

}  // namespace TQ::Encoders
