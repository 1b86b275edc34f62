// Feeds arbitrary bytes to the certificate and signature readers; the first byte chooses one:
// 0 a PKCS#7 signature verified over fixed data with its attributes read, 1 the ESS check of a
// signature, 2 a time-stamp reply checked against a fixed query and a signature's time stamp,
// 3 a PKCS#12 file, 4 a PVK key file. Engine errors and "false" are acceptable answers; a crash,
// hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/timestamps.h"
#include "engine/security/crypto/x509_toolkit.h"

using namespace TQ;
using namespace TQ::Encoders;

namespace {

void Signature(const ByteBuffer& bytes, bool ess) {
  CPkcs7 p7;
  p7.LoadDer(bytes);
  if (ess) {
    CheckSigningCertificate(p7);
    return;
  }
  static const char kData[] = "signed data";
  VerifyPkcs7Signature(p7, kData, sizeof kData - 1);
  ByteBuffer out;
  DateRecord date{};
  GetSignerAttributeBytes(p7, out, 51, true);
  GetSignerAttributeDer(p7, out, 225, false);
  GetSignerCertificate(p7, out, 0);
  GetTokenSigningTime(p7, date);
  VerifySignatureTimestamp(p7, date, &out);
  GetSignerDigestCode(p7);
}

void Reply(const ByteBuffer& bytes) {
  TimestampQuery query;
  query.digestNid = 672;
  query.imprint.Resize(32);
  const uint8_t nonce[8] = {0x41, 2, 3, 4, 5, 6, 7, 8};
  query.nonce.Assign(nonce, sizeof nonce);
  ByteBuffer token, cert;
  DateRecord date{};
  AcceptTimestampReply(bytes, query, token, date, &cert);
  VerifyDocumentTimestamp(bytes, "x", 1, date, &cert);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const ByteBuffer bytes(data + 1, static_cast<uint32_t>(size - 1));
  try {
    switch (data[0] % 5) {
      case 0:
        Signature(bytes, false);
        break;
      case 1:
        Signature(bytes, true);
        break;
      case 2:
        Reply(bytes);
        break;
      case 3: {
        const AString password("p\xc3\xa4ssw\xc3\xb6rd");
        ByteBuffer key, cert;
        tq_vector<ByteBuffer> chain;
        ParsePkcs12(bytes, &password, &key, &cert, &chain);
        break;
      }
      default: {
        const AString password("p\xc3\xa4ssw\xc3\xb6rd");
        ByteBuffer key;
        ImportPrivateKey(bytes, 1, &password, key);
        break;
      }
    }
  } catch (const IException&) {
  }
  return 0;
}
