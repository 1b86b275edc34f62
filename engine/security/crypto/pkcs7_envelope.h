#pragma once
// PKCS#7 (CMS) EnvelopedData: bytes encrypted for the keys of recipient certificates, and opened
// again with one recipient's private key. Envelopes made here use Triple-DES in CBC mode; those
// of other programs may use any cipher the library knows, the old ones (RC2, DES) included.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"

namespace TQ::Encoders {

class CPrivateKey;
class CX509;

// An envelope of `data` for every recipient (DER certificates), the content carried as binary
// bytes without any line-end conversion. False for empty data or no recipient; a recipient that
// does not parse, or an envelope the library cannot make, raises ErrorCryptoEngine.
bool Pkcs7EncryptFor(const ByteBuffer& data, const tq_vector<ByteBuffer>& recipients, ByteBuffer& out);

// The content of an envelope, opened with an RSA private key (DER) tried against its recipients.
// Bytes that are no envelope raise ErrorInvalidUse; a key that does not parse, a key that opens
// nothing or an empty content raise ErrorCryptoEngine.
bool Pkcs7DecryptWith(const ByteBuffer& p7, const ByteBuffer& key, ByteBuffer& out);

// The content of an envelope for the holder of `recipient` and its key: only the recipients
// that name the certificate (issuer and serial number, or subject key identifier) cost a key
// operation. False when the bytes are no envelope, when no recipient names the certificate,
// when the key does not open the one that does, or when the content is empty; nothing raises.
// `named`, when given, tells whether a recipient named the certificate (a key operation ran).
bool Pkcs7DecryptFor(const ByteBuffer& p7, const CX509& recipient, const CPrivateKey& key, ByteBuffer& out,
                     bool* named = nullptr);

}  // namespace TQ::Encoders
