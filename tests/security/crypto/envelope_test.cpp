// PKCS#7 envelopes of the certificate objects against the openssl command line: ours open with
// `openssl cms -decrypt` for each recipient, and the envelopes openssl makes with its ciphers,
// the old RC2 among them, open with ours.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/crypto/pkcs7_envelope.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "tests/common/engine_error.h"
#include "tests/security/crypto/pki_support.h"

namespace TQ {
namespace {

using namespace Testing;

// Carries one byte string through encryption on one side and decryption on the other, in both
// directions, then gives the encrypt and decrypt calls unusable arguments. Recipient loads a
// certificate together with its private key, and KeyOf borrows that key for decryption. Envelopes
// pass between the engine and the command line as DER files in a scratch folder that each
// round-trip test creates for itself.
ISmartPtr<CCryptoCert> Recipient(int n) {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadPfx(StreamOf(ReadBytes(Pki("recipient" + std::to_string(n) + ".p12"))).Get(), u"recipient");
  return cert;
}

// The returned pointer is borrowed: holder keeps the key referenced, so it must outlive every use
// of the result. A second call with the same holder replaces the reference. The cast is unchecked
// and relies on the certificate handing out a CCryptoKey.
CCryptoKey* KeyOf(CCryptoCert& cert, ISmartPtr<ICryptoKey>& holder) {
  holder = cert.GetPrivateKey();
  return static_cast<CCryptoKey*>(holder.Get());
}

// Content with line ends that a text conversion would change.
const std::string kContent = std::string("seed\r\n\0\x0d\x0a bytes\n\r", 17) + std::string(7, '\xFF');

TEST(Envelopes, OursOpenWithOpensslForEveryRecipient) {
  CTempFolder folder("tq-envelopes");
  ISmartPtr<CCryptoCert> first = Recipient(1), second = Recipient(2);
  ByteBuffer envelope;
  // The 24 bytes of content fill exactly three 8-byte Triple-DES blocks, so the padding takes a
  // whole fourth block that decryption has to strip again.
  ASSERT_TRUE(CCryptoCert::EncryptEnvelope({first.Get(), second.Get()}, Buffer(kContent), envelope));
  const std::string file = folder.Write("envelope.der", Text(envelope));
  for (const char* who : {"recipient1", "recipient2"}) {
    SCOPED_TRACE(who);
    const ProgramResult opened =
        RunProgram({"openssl", "cms", "-decrypt", "-inform", "DER", "-in", file, "-recip",
                    Pki(std::string(who) + ".pem"), "-inkey", Pki(std::string(who) + ".key")},
                   false);
    EXPECT_EQ(opened.status, 0);
    EXPECT_EQ(opened.output, kContent);
  }
  // Triple-DES, as every reader of public-key security knows it.
  const ProgramResult listed =
      RunProgram({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", file});
  EXPECT_NE(listed.output.find("des-ede3-cbc"), std::string::npos) << listed.output;
  // And they open with ours, for each.
  for (ISmartPtr<CCryptoCert> cert : {first, second}) {
    // Declared before the call so that the key outlives the raw pointer KeyOf returns.
    ISmartPtr<ICryptoKey> key;
    ByteBuffer out;
    ASSERT_TRUE(CCryptoCert::DecryptEnvelope(KeyOf(*cert, key), envelope, out));
    EXPECT_EQ(Text(out), kContent);
  }
}

TEST(Envelopes, OpensslEnvelopesOfEachCipherOpenWithOurs) {
  CTempFolder folder("tq-envelopes");
  const std::string content = folder.Write("content.bin", kContent);
  struct Case {
    const char* cipher;
    bool legacy;
  };
  for (const Case& c : {Case{"-aes256", false}, Case{"-des3", false}, Case{"-rc2", true}}) {
    SCOPED_TRACE(c.cipher);
    const std::string file = folder.File("openssl.der");
    // -binary keeps openssl from rewriting line ends as CRLF before it encrypts; without it the
    // lone \n and \r in the content could come back changed.
    std::vector<std::string> args = {"openssl", "cms",   "-encrypt", "-binary", "-outform", "DER",
                                     "-in",     content, "-out",     file,      c.cipher};
    // OpenSSL 3 has RC2 in its legacy provider. Naming any provider turns off the automatic
    // loading of the default one, so both are named.
    if (c.legacy) args.insert(args.end(), {"-provider", "legacy", "-provider", "default"});
    // The recipient's certificate is a positional argument and has to follow all the options,
    // hence it is added last.
    args.push_back(Pki("recipient2.pem"));
    ASSERT_EQ(RunProgram(args).status, 0);
    ISmartPtr<CCryptoCert> cert = Recipient(2);
    ISmartPtr<ICryptoKey> key;
    ByteBuffer out;
    ASSERT_TRUE(CCryptoCert::DecryptEnvelope(KeyOf(*cert, key), Buffer(ReadBytes(file)), out));
    EXPECT_EQ(Text(out), kContent);
    // Only the recipient it names is tried, and another certificate opens nothing.
    ByteBuffer named;
    EXPECT_TRUE(Encoders::Pkcs7DecryptFor(Buffer(ReadBytes(file)), cert->GetParsed(),
                                          KeyOf(*cert, key)->GetParsed(), named));
    EXPECT_EQ(Text(named), kContent);
    ISmartPtr<CCryptoCert> other = Recipient(1);
    ISmartPtr<ICryptoKey> otherKey;
    EXPECT_FALSE(Encoders::Pkcs7DecryptFor(Buffer(ReadBytes(file)), other->GetParsed(),
                                           KeyOf(*other, otherKey)->GetParsed(), named));
    // The same mismatch shows in two ways: Pkcs7DecryptFor returns false, while DecryptEnvelope
    // raises an error.
    EXPECT_EQ(
        ErrorOf([&] { CCryptoCert::DecryptEnvelope(KeyOf(*other, otherKey), Buffer(ReadBytes(file)), out); }),
        ErrorCryptoEngine);
  }
}

TEST(Envelopes, BadArgumentsGiveTheirErrors) {
  ISmartPtr<CCryptoCert> cert = Recipient(1);
  ISmartPtr<ICryptoKey> key;
  ByteBuffer out;
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::EncryptEnvelope({}, Buffer(kContent), out); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] {
              CCryptoCert::EncryptEnvelope({cert.Get(), nullptr}, Buffer(kContent), out);
            }),
            ErrorInvalidUse);
  ISmartPtr<CCryptoCert> empty = CCryptoCert::Create();
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::EncryptEnvelope({empty.Get()}, Buffer(kContent), out); }),
            ErrorInvalidUse);
  // CreateFromDer accepts these bytes without an error; they are refused only when the certificate
  // is needed for encryption.
  ISmartPtr<CCryptoCert> junk = CCryptoCert::CreateFromDer(Buffer("not a certificate"));
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::EncryptEnvelope({junk.Get()}, Buffer(kContent), out); }),
            ErrorCryptoEngine);
  // Empty content is a plain false, not an error, even with a good recipient.
  EXPECT_FALSE(CCryptoCert::EncryptEnvelope({cert.Get()}, ByteBuffer(), out));

  EXPECT_EQ(ErrorOf([&] { CCryptoCert::DecryptEnvelope(nullptr, Buffer("x"), out); }), ErrorInvalidParam);
  // A key object with no key in it gives false, whereas the null pointer above raises an error.
  ISmartPtr<CCryptoKey> none = CCryptoKey::Create();
  EXPECT_FALSE(CCryptoCert::DecryptEnvelope(none.Get(), Buffer("x"), out));
  // Bytes that are no envelope give ErrorInvalidUse, unlike a well-formed envelope for somebody
  // else, which gives ErrorCryptoEngine.
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::DecryptEnvelope(KeyOf(*cert, key), Buffer("no envelope"), out); }),
            ErrorInvalidUse);
  EXPECT_FALSE(Encoders::Pkcs7DecryptFor(Buffer("no envelope"), cert->GetParsed(),
                                         KeyOf(*cert, key)->GetParsed(), out));
}

}  // namespace
}  // namespace TQ
