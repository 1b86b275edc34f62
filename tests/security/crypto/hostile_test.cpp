// Hostile certificate, signature, key and time-stamp bytes: each ends in an engine error or a
// plain "no" quickly and within bounded memory, never in a crash or a hang.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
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

// A SignedData with `signers` minimal signers and `certs` minimal certificate entries.
std::string SignedData(int signers, int certs) {
  const std::string oidSigned("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02", 11);
  const std::string oidData("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01", 11);
  std::string certificates, signerInfos;
  for (int i = 0; i < certs; ++i) certificates += std::string("\x30\x00", 2);
  for (int i = 0; i < signers; ++i) signerInfos += Der(0x30, std::string("\x02\x01\x01", 3));
  std::string body = std::string("\x02\x01\x01", 3) + Der(0x31, "") + Der(0x30, oidData);
  if (certs) body += Der(0xA0, certificates);
  body += Der(0x31, signerInfos);
  return Der(0x30, oidSigned + Der(0xA0, Der(0x30, body)));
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
  EXPECT_LE(took.count(), 2000);
  EXPECT_LE(peak, int64_t(256) << 20);
}

TEST(HostileInput, MessagesWithTooManyPartsAreRefusedBeforeDecoding) {
  for (const auto& entry :
       {std::pair<const char*, std::string>{"10^5 signers", SignedData(100000, 0)},
        {"10^5 certificates", SignedData(1, 100000)}}) {
    const char* what = entry.first;
    const std::string& bytes = entry.second;
    SCOPED_TRACE(what);
    CPkcs7 p7;
    EXPECT_EQ(ErrorOf([&] { p7.LoadDer(Buffer(bytes)); }), ErrorCryptoEngine);
    Bounded(what, [&] { p7.LoadDer(Buffer(bytes)); });
    ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
    EXPECT_EQ(ErrorOf([&] { cert->LoadFromPkcs7(StreamOf(bytes).Get()); }), ErrorInvalidParam);
  }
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
