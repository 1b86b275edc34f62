// Certificate and key objects against the openssl command line and pk12util: files of every kind
// loaded, PKCS#12 files written, and certificates made, on the files of tests/data/make_pki.sh.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "tests/common/engine_error.h"
#include "tests/security/crypto/pki_support.h"

namespace TQ {
namespace {

using namespace Testing;

std::string KeyDer(CCryptoCert& cert) {
  ISmartPtr<ICryptoKey> key = cert.GetPrivateKey();
  return key ? Text(static_cast<CCryptoKey*>(key.Get())->GetEncodedRef()) : std::string();
}

// The key's DER as openssl gives it (PKCS#1 for RSA).
std::string OpensslKeyDer(const std::string& pemFile) {
  return RunProgram({"openssl", "rsa", "-in", pemFile, "-traditional", "-outform", "DER"}, false).output;
}

std::string DateText(const DateRecord& d) {
  char text[32];
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", d.year, d.month, d.day, d.hour, d.minute,
           d.second);
  return text;
}

TEST(CertificateFiles, Pkcs12FilesGiveTheKeyCertificateAndChainOfOpenssl) {
  const std::string keyDer = OpensslKeyDer(Pki("signer2048.key"));
  ASSERT_FALSE(keyDer.empty());
  struct Case {
    const char* file;
    const char16_t* password;
    size_t chain;
  };
  const Case cases[] = {
      {"default.p12", kPasswordWide, 2},
      {"legacy.p12", kPasswordWide, 2},  // RC2-40 and Triple-DES
      {"empty.p12", nullptr, 0},
      {"empty.p12", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
    cert->LoadPfx(StreamOf(ReadBytes(Pki(c.file))).Get(), c.password);
    EXPECT_EQ(Text(cert->GetEncodedRef()), ReadBytes(Pki("signer2048.der")));
    EXPECT_EQ(KeyDer(*cert), keyDer);
    tq_vector<ByteBuffer> chain;
    cert->GetChain(chain);
    ASSERT_EQ(chain.size(), c.chain);
    if (c.chain) {
      EXPECT_EQ(Text(chain[0]), ReadBytes(Pki("inter.der")));
      EXPECT_EQ(Text(chain[1]), ReadBytes(Pki("root.der")));
      ISmartPtr<ICryptoCert> issuer = cert->GetIssuerCertificate();
      ASSERT_TRUE(issuer);
      EXPECT_EQ(GetRefStringText(issuer->GetSubjectName().Get()), WString(u"Orvane Test Intermediate"));
    } else {
      EXPECT_FALSE(cert->GetIssuerCertificate());
    }
  }
  // A wrong password or damaged bytes leave the object empty.
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  EXPECT_EQ(ErrorOf([&] { cert->LoadPfx(StreamOf(ReadBytes(Pki("default.p12"))).Get(), u"wrong"); }),
            ErrorInvalidParam);
  std::string torn = ReadBytes(Pki("default.p12"));
  torn.resize(torn.size() / 2);
  EXPECT_EQ(ErrorOf([&] { cert->LoadPfx(StreamOf(torn).Get(), kPasswordWide); }), ErrorInvalidParam);
  EXPECT_EQ(cert->GetBackend(), CryptoBackendNone);
  EXPECT_EQ(ErrorOf([&] { cert->GetPrivateKey(); }), ErrorInvalidUse);
  // No certificate store of the system stands behind platform certificates here.
  EXPECT_EQ(ErrorOf([&] { cert->AttachPlatformCertificate(1); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { cert->DuplicatePlatformHandle(); }), ErrorInvalidUse);
  EXPECT_EQ(cert->GetBackend(), CryptoBackendNone);
}

TEST(CertificateFiles, KeysAndCertificateBagsLoadAsOpensslReadsThem) {
  const std::string keyDer = OpensslKeyDer(Pki("signer2048.key"));
  struct Case {
    const char* file;
    bool pvk;
    const char16_t* password;
  };
  const Case cases[] = {
      {"signer2048.pkcs1.pem", false, nullptr},
      {"signer2048.pkcs8.pem", false, nullptr},
      {"strong.pvk", true, kPasswordWide},
      {"weak.pvk", true, kPasswordWide},
      {"none.pvk", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
    const EngineErrorCode error = ErrorOf([&] {
      if (c.pvk)
        key->LoadPvk(StreamOf(ReadBytes(Pki(c.file))).Get(), c.password);
      else
        key->LoadPem(StreamOf(ReadBytes(Pki(c.file))).Get());
    });
    ASSERT_EQ(error, 0);
    EXPECT_EQ(Text(key->GetEncodedRef()), keyDer);
    EXPECT_EQ(ErrorOf([&] { key->LoadPem(StreamOf("again").Get()); }), ErrorInvalidUse);
  }
  ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
  EXPECT_EQ(ErrorOf([&] { key->LoadPvk(StreamOf(ReadBytes(Pki("strong.pvk"))).Get(), u"wrong"); }),
            ErrorCryptoEngine);
  EXPECT_EQ(ErrorOf([&] { key->LoadPem(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(key->GetBackend(), CryptoBackendNone);

  // The first certificate of a PKCS#7 bag made by openssl crl2pkcs7.
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadFromPkcs7(StreamOf(ReadBytes(Pki("certs.p7b"))).Get());
  EXPECT_EQ(Text(cert->GetEncodedRef()), ReadBytes(Pki("signer2048.der")));
  ISmartPtr<CCryptoCert> other = CCryptoCert::Create();
  EXPECT_EQ(ErrorOf([&] { other->LoadFromPkcs7(StreamOf(ReadBytes(Pki("signer2048.der"))).Get()); }),
            ErrorInvalidParam);
}

// An encrypted PEM key opened with its password is the key openssl decrypts; a wrong password
// fails, and an unencrypted key loads through the same member.
TEST(CertificateFiles, EncryptedPemKeysOpenWithTheirPassword) {
  const std::string clear = OpensslKeyDer(Pki("signer2048.key"));
  ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
  key->LoadPemWithPassword(StreamOf(ReadBytes(Pki("signer2048.encrypted.pem"))).Get(), u"p\u00e4ssw\u00f6rd");
  EXPECT_EQ(Text(key->GetEncodedRef()), clear);
  EXPECT_EQ(ErrorOf([&] {
              CCryptoKey::Create()->LoadPemWithPassword(
                  StreamOf(ReadBytes(Pki("signer2048.encrypted.pem"))).Get(), u"wrong");
            }),
            ErrorCryptoEngine);
  ISmartPtr<CCryptoKey> plain = CCryptoKey::Create();
  plain->LoadPemWithPassword(StreamOf(ReadBytes(Pki("signer2048.pkcs8.pem"))).Get(), nullptr);
  EXPECT_EQ(Text(plain->GetEncodedRef()), clear);
}

// An encrypted PEM key would make the library ask on the terminal; without one to ask on, the
// load must fail at once instead of waiting.
TEST(CertificateFiles, AnEncryptedPemKeyFailsWithoutATerminal) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
    const EngineErrorCode code =
        ErrorOf([&] { key->LoadPem(StreamOf(ReadBytes(Pki("signer2048.encrypted.pem"))).Get()); });
    _exit(code == ErrorCryptoEngine ? 0 : 1);
  }
  int status = 0;
  for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(50000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the load waited for a password";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CertificateFiles, SavedPkcs12UsesModernAlgorithmsAndImportsIntoPeers) {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadPfx(StreamOf(ReadBytes(Pki("default.p12"))).Get(), kPasswordWide);
  ISmartPtr<CSmartStream> saved = StreamOf("old content that is longer than nothing");
  cert->SavePfx(saved.Get(), kPasswordWide);
  CTempFolder folder("tq-pfx");
  const std::string file = folder.Write("saved.p12", StreamText(saved.Get()));
  const ProgramResult info = RunProgram(
      {"openssl", "pkcs12", "-info", "-noout", "-in", file, "-passin", std::string("pass:") + kPassword});
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("MAC: sha256, Iteration 10000"), std::string::npos) << info.output;
  EXPECT_NE(
      info.output.find("Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC, Iteration 10000, PRF hmacWithSHA256"),
      std::string::npos)
      << info.output;
  EXPECT_NE(info.output.find("PKCS7 Encrypted data: PBES2, PBKDF2, AES-256-CBC, Iteration 10000"),
            std::string::npos)
      << info.output;
  // The chain went with it.
  const ProgramResult certs = RunProgram(
      {"openssl", "pkcs12", "-in", file, "-nokeys", "-passin", std::string("pass:") + kPassword}, false);
  EXPECT_NE(certs.output.find("Orvane Test Intermediate"), std::string::npos);
  EXPECT_NE(certs.output.find("Orvane Test Root"), std::string::npos);

  const std::string db = folder.File("nssdb");
  ASSERT_EQ(RunProgram({"mkdir", "-p", db}).status, 0);
  ASSERT_EQ(RunProgram({"certutil", "-N", "-d", "sql:" + db, "--empty-password"}).status, 0);
  const ProgramResult imported =
      RunProgram({"pk12util", "-i", file, "-d", "sql:" + db, "-W", kPassword, "-K", ""});
  EXPECT_EQ(imported.status, 0) << imported.output;

  // And it opens again, key and chain included.
  ISmartPtr<CCryptoCert> again = CCryptoCert::Create();
  again->LoadPfx(saved.Get(), kPasswordWide);
  EXPECT_EQ(KeyDer(*again), KeyDer(*cert));
  tq_vector<ByteBuffer> chain;
  again->GetChain(chain);
  EXPECT_EQ(chain.size(), 2u);
  ISmartPtr<CCryptoCert> empty = CCryptoCert::Create();
  EXPECT_EQ(ErrorOf([&] { empty->SavePfx(saved.Get(), kPasswordWide); }), ErrorInvalidUse);
}

class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* old = getenv("TZ");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool m_had = false;
  std::string m_old;
};

TEST(CertificateCreation, MadeCertificatesAreWhatOpensslReads) {
  const DateRecord from = MakeDate(2024, 3, 31, 1, 30, 0);
  const DateRecord to = MakeDate(2034, 10, 27, 23, 59, 59);
  CTempFolder folder("tq-create");
  for (const char* zone : {"UTC", "America/New_York", "Pacific/Chatham"}) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
    cert->Create(u"CN=Zo\u00eb Signer,O=Orvane,junk,C", from, to,
                 Encoders::KeyUsageDigitalSignature | Encoders::KeyUsageNonRepudiation, false, nullptr);
    DateRecord validFrom{}, validTo{};
    cert->GetValidFrom(validFrom);
    cert->GetValidTo(validTo);
    EXPECT_EQ(DateText(validFrom), "2024-03-31 01:30:00");
    EXPECT_EQ(DateText(validTo), "2034-10-27 23:59:59");
    const std::string der = folder.Write("made.der", Text(cert->GetEncodedRef()));
    const ProgramResult text = RunProgram({"openssl", "x509", "-inform", "DER", "-in", der, "-text", "-noout",
                                           "-nameopt", "utf8,sep_comma_plus"});
    ASSERT_EQ(text.status, 0) << text.output;
    for (const char* expected :
         {"Version: 3 (0x2)", "Signature Algorithm: sha256WithRSAEncryption", "Public-Key: (2048 bit)",
          "Subject: CN=Zo\xc3\xab Signer,O=Orvane", "Not Before: Mar 31 01:30:00 2024 GMT",
          "Not After : Oct 27 23:59:59 2034 GMT",
          "X509v3 Basic Constraints: critical\n                CA:FALSE",
          "X509v3 Key Usage: critical\n                Digital Signature, Non Repudiation\n",
          "X509v3 Subject Key Identifier"})
      EXPECT_NE(text.output.find(expected), std::string::npos) << expected << "\n" << text.output;
    EXPECT_EQ(GetRefStringText(cert->GetSubjectName().Get()), WString(u"Zo\u00eb Signer"));
    EXPECT_EQ(ErrorOf([&] { cert->Create(u"CN=Again", from, to, 1, false, nullptr); }), ErrorInvalidUse);
  }
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  EXPECT_EQ(ErrorOf([&] { cert->Create(u"CN=No usage", from, to, 0, false, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { cert->Create(nullptr, from, to, 1, false, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(cert->GetBackend(), CryptoBackendNone);
}

TEST(CertificateCreation, IssuedCertificatesChainUpToTheRoot) {
  ISmartPtr<CCryptoCert> root = CCryptoCert::Create();
  root->LoadPfx(StreamOf(ReadBytes(Pki("root.p12"))).Get(), kPasswordWide);
  const DateRecord from = MakeDate(2020, 1, 1, 0, 0, 0), to = MakeDate(2040, 1, 1, 0, 0, 0);
  ISmartPtr<CCryptoCert> inter = CCryptoCert::Create();
  inter->Create(u"CN=Made Intermediate", from, to, Encoders::KeyUsageKeyCertSign | Encoders::KeyUsageCrlSign,
                true, root.Get());
  ISmartPtr<CCryptoCert> leaf = CCryptoCert::Create();
  leaf->Create(u"CN=Made Leaf", from, to, Encoders::KeyUsageDigitalSignature, false, inter.Get());
  EXPECT_EQ(GetRefStringText(leaf->GetIssuerName().Get()), WString(u"Made Intermediate"));
  CTempFolder folder("tq-issued");
  const auto pem = [&](CCryptoCert& c, const std::string& name) {
    const std::string der = folder.Write(name + ".der", Text(c.GetEncodedRef()));
    RunProgram({"openssl", "x509", "-inform", "DER", "-in", der, "-out", folder.File(name + ".pem")});
    return folder.File(name + ".pem");
  };
  const std::string interPem = pem(*inter, "inter"), leafPem = pem(*leaf, "leaf");
  const ProgramResult verified =
      RunProgram({"openssl", "verify", "-CAfile", Pki("root.pem"), "-untrusted", interPem, leafPem});
  EXPECT_EQ(verified.status, 0) << verified.output;
  // An issuer without a key cannot sign.
  ISmartPtr<CCryptoCert> bare = CCryptoCert::Create();
  bare->LoadEncoded(StreamOf(ReadBytes(Pki("root.der"))).Get());
  ISmartPtr<CCryptoCert> orphan = CCryptoCert::Create();
  EXPECT_EQ(ErrorOf([&] { orphan->Create(u"CN=Orphan", from, to, 1, false, bare.Get()); }), ErrorInvalidUse);
  EXPECT_EQ(orphan->GetBackend(), CryptoBackendNone);
}

TEST(CertificateChains, SignersVerifyThroughTheirChainAtTheCheckTime) {
  const auto load = [](Encoders::CX509& holder, const char* name) {
    const std::string der = ReadBytes(Pki(name));
    return holder.LoadDer(der.data(), der.size());
  };
  Encoders::CX509 root, inter, signer, expired, encipher, self;
  ASSERT_TRUE(load(root, "root.der") && load(inter, "inter.der") && load(signer, "signer2048.der") &&
              load(expired, "expired.der") && load(encipher, "encipher.der") && load(self, "selfsigned.der"));
  const DateRecord in2020 = MakeDate(2020, 6, 1, 12, 0, 0);
  struct Case {
    const char* what;
    const Encoders::CX509* cert;
    tq_vector<const Encoders::CX509*> trusted, untrusted;
    const DateRecord* at;
    bool verified;
  };
  const Case cases[] = {
      {"root trusted, intermediate carried", &signer, {&root}, {&inter}, nullptr, true},
      {"only the intermediate trusted", &signer, {&inter}, {}, nullptr, true},
      {"root trusted, intermediate missing", &signer, {&root}, {}, nullptr, false},
      {"expired now", &expired, {&root}, {&inter}, nullptr, false},
      {"expired, checked in 2020", &expired, {&root}, {&inter}, &in2020, true},
      {"an unlisted self-signed certificate", &self, {&root}, {&inter}, nullptr, false},
      {"a key usage without signing", &encipher, {&root}, {&inter}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.cert->VerifyChain(c.trusted, c.untrusted, c.at), c.verified);
  }
  EXPECT_EQ(signer.GetSubjectLine(), "/CN=Signer Zwei/O=Orvane Tests");
  EXPECT_EQ(signer.GetIssuerLine(), "/CN=Orvane Test Intermediate/O=Orvane Tests");
}

}  // namespace
}  // namespace TQ
