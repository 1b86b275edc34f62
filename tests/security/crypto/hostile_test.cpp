// Hostile certificate, signature, key and time-stamp bytes: each ends in an engine error or a
// plain "no" quickly and within bounded memory, never in a crash or a hang.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/crypto/der_reader.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/timestamps.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/security/crypto/pki_support.h"

namespace TQ {
namespace {

using namespace Testing;
using namespace Encoders;

std::string Der(uint8_t tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  const size_t n = content.size();
  if (n < 128) {
    out += static_cast<char>(n);
  } else {
    std::string size;
    for (size_t v = n; v; v >>= 8) size.insert(size.begin(), static_cast<char>(v & 0xFF));
    out += static_cast<char>(0x80 | size.size());
    out += size;
  }
  return out + content;
}

// A DER header whose length takes the long form with eight octets, leading zeros included, as
// BER allows and the cryptography library reads.
std::string LongDer(uint8_t tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  out += '\x88';
  for (int i = 7; i >= 0; --i) out += static_cast<char>((content.size() >> (8 * i)) & 0xFF);
  return out + content;
}

std::string Element(const DerElement& e) {
  return std::string(reinterpret_cast<const char*>(e.start), e.Size());
}

// A real detached CAdES signature of `kSignedData` taken apart, so that messages can repeat its
// valid entries: without a limit the library would decode every copy.
constexpr char kSignedData[] = "hostile input";

struct SignatureParts {
  std::string head;  // version, digest algorithms and encapsulated content info
  std::string certificate, signerInfo;
};

SignatureParts SplitSignature() {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadPfx(StreamOf(ReadBytes(Pki("default.p12"))).Get(), kPasswordWide);
  ByteBuffer digest, signature;
  DigestByNid(kSignedData, sizeof kSignedData - 1, digest, DigestNidOf(DigestSha256));
  CCryptoCert::SignPkcs7(digest, cert.Get(), signature, SubFilterCadesDetached, DigestSha256);
  SignatureParts parts;
  DerElement info, field;
  CDerReader top(signature.Data(), signature.Size());
  top.Next(info);
  CDerReader inInfo = CDerReader::Inside(info);
  inInfo.Next(field);  // the type
  inInfo.Next(field);  // [0]
  CDerReader inExplicit = CDerReader::Inside(field);
  inExplicit.Next(field);  // SignedData
  CDerReader fields = CDerReader::Inside(field);
  while (fields.Next(field)) {
    DerElement first;
    CDerReader children = CDerReader::Inside(field);
    if (field.Is(0xA0) && children.Next(first))
      parts.certificate = Element(first);
    else if (field.Is(0x31) && !parts.certificate.empty() && children.Next(first))
      parts.signerInfo = Element(first);
    else
      parts.head += Element(field);
  }
  return parts;
}

const SignatureParts& Parts() {
  static const SignatureParts parts = SplitSignature();
  return parts;
}

// A SignedData of the signature's entries: its certificate and `extraCertificates` copies of
// another valid one, `signers` copies of its signer; `content` replaces its encapsulated content
// info when given (a message nested in another).
std::string Repeated(int extraCertificates, int signers, bool longLengths, const std::string& content = {}) {
  const SignatureParts& parts = Parts();
  static const std::string other = ReadBytes(Pki("inter.der"));
  const auto der = [&](uint8_t tag, const std::string& bytes) {
    return longLengths ? LongDer(tag, bytes) : Der(tag, bytes);
  };
  std::string certificates = parts.certificate, signerInfos;
  certificates.reserve(certificates.size() + other.size() * static_cast<size_t>(extraCertificates));
  for (int i = 0; i < extraCertificates; ++i) certificates += other;
  signerInfos.reserve(parts.signerInfo.size() * static_cast<size_t>(signers));
  for (int i = 0; i < signers; ++i) signerInfos += parts.signerInfo;
  std::string head = parts.head;
  if (!content.empty()) {
    // version and digest algorithms stay; the content info is the nested message.
    CDerReader fields(reinterpret_cast<const uint8_t*>(head.data()), head.size());
    DerElement version, algorithms;
    fields.Next(version);
    fields.Next(algorithms);
    head = Element(version) + Element(algorithms) + content;
  }
  const std::string oidSigned("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02", 11);
  return der(0x30, oidSigned + der(0xA0, der(0x30, head + der(0xA0, certificates) + der(0x31, signerInfos))));
}

std::string Deep(int depth, bool indefinite) {
  if (indefinite) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += std::string("\x30\x80", 2);
    for (int i = 0; i < depth; ++i) out += std::string("\x00\x00", 2);
    return out;
  }
  std::string out = std::string("\x05\x00", 2);
  for (int i = 0; i < depth; ++i) out = Der(0x30, out);
  return out;
}

// A PVK header claiming a key of 2^31 bits, in the clear.
std::string HugePvk() {
  std::string file(24 + 8 + 12 + 64, '\0');
  const auto le32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  le32(0, 0xB0B5F11E);
  le32(8, 2);
  le32(20, 8 + 12 + 64);
  file[24] = 7;
  file[25] = 2;
  std::memcpy(&file[32], "RSA2", 4);
  le32(36, 0x80000000u);
  le32(40, 65537);
  return file;
}

void Bounded(const char* what, const std::function<void()>& action) {
  SCOPED_TRACE(what);
  const auto start = std::chrono::steady_clock::now();
  const int64_t peak = HeapPeak::Of([&] {
    try {
      action();
    } catch (const IException&) {
    }
  });
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The memory cap is the check; the time is only a guard against a runaway loop, loose enough
  // for a loaded machine and the sanitizers (their speed is the benchmarks' business).
  EXPECT_LE(took.count(), 30000);
  EXPECT_LE(peak, int64_t(256) << 20);
}

TEST(HostileInput, MessagesWithTooManyValidPartsAreRefusedByTheLimits) {
  struct Case {
    const char* what;
    std::string bytes;
    bool refused;
    int certificates, signers;  // of a message that loads
  };
  const int certs = kMaxPkcs7Certificates, signers = kMaxPkcs7Signers;
  const Case cases[] = {
      {"certificates at the limit", Repeated(certs - 1, 1, false), false, certs, 1},
      {"one certificate more", Repeated(certs, 1, false), true, 0, 0},
      {"signers at the limit", Repeated(0, signers, false), false, 1, signers},
      {"one signer more", Repeated(0, signers + 1, false), true, 0, 0},
      {"signers at the limit, long-form lengths", Repeated(0, signers, true), false, 1, signers},
      {"one signer more, long-form lengths", Repeated(0, signers + 1, true), true, 0, 0},
      {"nested certificates at the limit", Repeated(0, 1, false, Repeated(certs - 2, 1, false)), false, 1, 1},
      {"nested, one certificate more", Repeated(0, 1, false, Repeated(certs - 1, 1, false)), true, 0, 0},
      {"nested, one signer more", Repeated(0, 1, false, Repeated(0, signers, true)), true, 0, 0},
      {"10^5 certificates", Repeated(99999, 1, false), true, 0, 0},
      {"10^5 signers", Repeated(0, 100000, false), true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ByteBuffer bytes = Buffer(c.bytes);
    CPkcs7 p7;
    int32_t error = -1;
    Bounded(c.what, [&] { error = ErrorOf([&] { p7.LoadDer(bytes); }); });
    if (c.refused) {
      EXPECT_EQ(error, ErrorCryptoEngine);
      ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
      EXPECT_EQ(ErrorOf([&] { cert->LoadFromPkcs7(StreamOf(c.bytes).Get()); }), ErrorInvalidParam);
      continue;
    }
    // Below the limits the copies are decoded, and every signer holds.
    ASSERT_EQ(error, 0);
    tq_vector<ByteBuffer> found;
    GetCertificates(p7, found);
    EXPECT_EQ(found.size(), static_cast<size_t>(c.certificates));
    ByteBuffer signer;
    EXPECT_TRUE(GetSignerCertificate(p7, signer, c.signers - 1));
    EXPECT_FALSE(GetSignerCertificate(p7, signer, c.signers));
    EXPECT_TRUE(VerifyPkcs7Signature(p7, kSignedData, sizeof kSignedData - 1));
  }
  // The token of a time-stamp reply is held to the same limits before the reply is decoded.
  const ByteBuffer reply =
      Buffer(Der(0x30, Der(0x30, std::string("\x02\x01\x00", 3)) + Repeated(99999, 1, false)));
  Bounded("a reply whose token has 10^5 certificates", [&] {
    TimestampQuery query;
    ByteBuffer token;
    DateRecord date{};
    EXPECT_FALSE(AcceptTimestampReply(reply, query, token, date, nullptr));
  });
}

TEST(HostileInput, DeepTornAndOversizedBytesEndInAnErrorOrFalse) {
  const std::string signature = [] {
    ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
    cert->LoadPfx(StreamOf(ReadBytes(Pki("default.p12"))).Get(), kPasswordWide);
    ByteBuffer digest;
    digest.Resize(32);
    ByteBuffer out;
    CCryptoCert::SignPkcs7(digest, cert.Get(), out, 4, 3);
    return Text(out);
  }();
  std::string pastTheEnd = signature;
  pastTheEnd[2] = '\x7f';  // the outer length claims far more than there is
  const std::string inputs[] = {Deep(10000, false), Deep(10000, true),
                                signature.substr(0, signature.size() / 2), pastTheEnd,
                                std::string("\x30\x84\xff\xff\xff\xff", 6)};
  int n = 0;
  for (const std::string& bytes : inputs) {
    const std::string what = "input " + std::to_string(n++);
    Bounded(what.c_str(), [&] {
      CPkcs7 p7;
      EXPECT_NE(ErrorOf([&] { p7.LoadDer(Buffer(bytes)); }), 0);
    });
    Bounded(what.c_str(),
            [&] { EXPECT_FALSE(ParsePkcs12(Buffer(bytes), nullptr, nullptr, nullptr, nullptr)); });
    Bounded(what.c_str(), [&] {
      TimestampQuery query;
      ByteBuffer token;
      DateRecord date{};
      EXPECT_FALSE(AcceptTimestampReply(Buffer(bytes), query, token, date, nullptr));
    });
    Bounded(what.c_str(), [&] {
      CX509 cert;
      EXPECT_FALSE(cert.LoadDer(bytes.data(), bytes.size()));
    });
    Bounded(what.c_str(), [&] {
      ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
      EXPECT_NE(ErrorOf([&] { key->LoadPvk(StreamOf(bytes).Get(), nullptr); }), 0);
    });
  }
}

TEST(HostileInput, HugeKeysAndRoundCountsAreRefused) {
  Bounded("a 2^31-bit PVK key", [] {
    ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
    EXPECT_EQ(ErrorOf([&] { key->LoadPvk(StreamOf(HugePvk()).Get(), nullptr); }), ErrorCryptoEngine);
  });
  Bounded("2^31-1 PKCS#12 rounds", [] {
    ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
    EXPECT_EQ(
        ErrorOf([&] { cert->LoadPfx(StreamOf(ReadBytes(Pki("rounds_hostile.p12"))).Get(), kPasswordWide); }),
        ErrorInvalidParam);
  });
}

}  // namespace
}  // namespace TQ
