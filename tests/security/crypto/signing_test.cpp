// Signatures made by the certificate objects, checked by openssl cms and dgst, and signatures made
// by openssl checked here, with the tampered variants that must fail.

#include <gtest/gtest.h>

#include <string>

#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/timestamps.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "tests/common/engine_error.h"
#include "tests/security/crypto/pki_support.h"

namespace TQ {
namespace {

using namespace Testing;
using namespace Encoders;

// Signs digests with fixture certificates and has openssl verify the results, then reverses the
// roles and verifies what openssl signed. Signer supplies the certificate with its key, and the
// digests of the data file come from openssl, so a hashing mistake in the engine can't cancel
// itself out. Signatures travel as DER through scratch files, and CPkcs7 parses them again before
// the engine's own checks run. The later tests alter a single element, such as a data bit, an
// algorithm identifier or a serial number, and expect that change alone to turn the answer to
// false.
ISmartPtr<CCryptoCert> Signer(const char* p12) {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadPfx(StreamOf(ReadBytes(Pki(p12))).Get(), kPasswordWide);
  return cert;
}

// Every code besides the first three gives "sha512", so a new digest needs its own case here:
// DigestMd5, for one, would come out as "sha512". The result doubles as the openssl option name.
const char* DigestName(int32_t code) {
  switch (code) {
    case DigestSha1:
      return "sha1";
    case DigestSha256:
      return "sha256";
    case DigestSha384:
      return "sha384";
    default:
      return "sha512";
  }
}

// LoadDer raises an error on bytes it can't parse, so false from here means that the message was
// readable but its signature did not hold for the data.
bool VerifiesHere(const std::string& signature, const std::string& data) {
  CPkcs7 p7;
  p7.LoadDer(Buffer(signature));
  return VerifyPkcs7Signature(p7, data.data(), data.size());
}

TEST(Signing, Pkcs7SignaturesVerifyWithOpensslCms) {
  CTempFolder folder("tq-sign");
  const std::string data = Pki("data.bin");
  struct Case {
    const char* p12;
    int32_t subFilter, digest;
  };
  const Case cases[] = {
      {"default.p12", SubFilterCadesDetached, DigestSha256},
      {"default.p12", SubFilterCadesDetached, DigestSha384},
      {"default.p12", SubFilterCadesDetached, DigestSha512},
      {"default.p12", SubFilterPkcs7Detached, DigestSha256},
      {"default.p12", SubFilterPkcs7Detached, DigestSha512},
      {"signer4096.p12", SubFilterCadesDetached, DigestSha256},
      {"signer4096.p12", SubFilterPkcs7Detached, DigestSha384},
      {"default.p12", SubFilterPkcs7Sha1, DigestSha1},
      {"signer4096.p12", SubFilterPkcs7Sha1, DigestSha1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.p12) + " " + std::to_string(c.subFilter) + " " + DigestName(c.digest));
    ISmartPtr<CCryptoCert> cert = Signer(c.p12);
    // SignPkcs7 receives the digest and not the data, so the algorithm used here has to be the one
    // passed as c.digest below.
    const ByteBuffer digest = OpensslDigest(DigestName(c.digest), data);
    ByteBuffer signature;
    ASSERT_TRUE(CCryptoCert::SignPkcs7(digest, cert.Get(), signature, c.subFilter, c.digest));
    const std::string file = folder.Write("sig.der", Text(signature));
    // Only the root is given as trusted; any intermediate certificate the chain needs has to come
    // from the signature itself.
    std::vector<std::string> verify = {"openssl", "cms",           "-verify", "-binary",
                                       "-inform", "DER",           "-in",     file,
                                       "-CAfile", Pki("root.pem"), "-out",    folder.File("out.bin")};
    // A detached signature carries no content, so openssl needs the data file to hash. The SHA-1
    // sub-filter embeds its content and must go without this option.
    if (c.subFilter != SubFilterPkcs7Sha1) verify.insert(verify.end(), {"-content", data});
    const ProgramResult verified = RunProgram(verify);
    EXPECT_EQ(verified.status, 0) << verified.output;
    CPkcs7 p7;
    p7.LoadDer(signature);
    EXPECT_EQ(GetSignerDigestCode(p7), c.digest);
    if (c.subFilter == SubFilterPkcs7Sha1) {
      // The content is the file's SHA-1 digest itself.
      EXPECT_EQ(ReadBytes(folder.File("out.bin")), Text(digest));
      // Null data of length zero makes the check use the content embedded in the message.
      EXPECT_TRUE(VerifyPkcs7Signature(p7, nullptr, 0));
    } else {
      // A detached signature is checked by both routes, from the ready digest and from the data,
      // which have to agree.
      EXPECT_TRUE(VerifyPkcs7SignatureDigest(p7, digest));
      // The two ReadBytes results are separate temporaries with equal content; both live until the
      // call has returned, so the pointer stays valid.
      EXPECT_TRUE(VerifyPkcs7Signature(p7, ReadBytes(data).data(), ReadBytes(data).size()));
    }
    const std::string printed =
        RunProgram({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", file}, false).output;
    // Comparing each search result with this flag tests absence as well as presence. For
    // SubFilterPkcs7Detached it is false, so signingTime and the S/MIME capabilities must be
    // listed and signingCertificateV2 must not; for SubFilterCadesDetached all three turn round.
    const bool cades = c.subFilter == SubFilterCadesDetached;
    EXPECT_NE(printed.find("contentType"), std::string::npos);
    EXPECT_NE(printed.find("messageDigest"), std::string::npos);
    EXPECT_EQ(printed.find("id-smime-aa-signingCertificateV2") != std::string::npos, cades) << printed;
    EXPECT_EQ(printed.find("signingTime") != std::string::npos, !cades) << printed;
    EXPECT_EQ(printed.find("S/MIME Capabilities") != std::string::npos, !cades) << printed;
    EXPECT_EQ(CheckSigningCertificate(p7), cades);
    if (cades) {
      // certHash is the SHA-256 of the signer's DER.
      ByteBuffer certHash;
      ASSERT_TRUE(DigestByNid(cert->GetEncodedRef().Data(), cert->GetEncodedRef().Size(), certHash, 672));
      // The hash is stored as one unbroken run of bytes in the DER, so a plain substring search
      // finds it.
      EXPECT_NE(Text(signature).find(Text(certHash)), std::string::npos);
    }
  }
}

TEST(Signing, Pkcs1SignaturesVerifyWithOpensslDgst) {
  CTempFolder folder("tq-pkcs1");
  ISmartPtr<CCryptoCert> cert = Signer("default.p12");
  const ByteBuffer digest = OpensslDigest("sha1", Pki("data.bin"));
  ByteBuffer wrapped;
  ASSERT_TRUE(CCryptoCert::SignPkcs1(digest, cert.Get(), wrapped));
  // Guards the two steps below, which read the first four bytes and cut them off.
  ASSERT_GT(wrapped.Size(), 256u);
  // An OCTET STRING of the 256-byte value: 04 82 01 00.
  EXPECT_EQ(Hex(ByteBuffer(wrapped.Data(), 4)), "04820100");
  // dgst -verify wants the bare RSA value, so the tag and the three length octets are dropped: 260
  // bytes become 256.
  const std::string raw = folder.Write("raw.sig", Text(wrapped).substr(4));
  const ProgramResult verified = RunProgram(
      {"openssl", "dgst", "-sha1", "-verify", Pki("signer2048.pub.pem"), "-signature", raw, Pki("data.bin")});
  EXPECT_EQ(verified.status, 0) << verified.output;
  // The last argument is true because the signature is still wrapped in its OCTET STRING; the
  // DigestInfo test below passes raw signatures with false.
  EXPECT_TRUE(RsaVerifyDigest(cert->GetEncodedRef(), wrapped, digest, true));
  // One flipped bit in the digest shows that the success above depends on the digest and not just
  // on a well-formed signature.
  ByteBuffer other = digest;
  other[0] ^= 1;
  EXPECT_FALSE(RsaVerifyDigest(cert->GetEncodedRef(), wrapped, other, true));
}

TEST(Signing, ArgumentsAndKeysAreChecked) {
  ISmartPtr<CCryptoCert> cert = Signer("default.p12");
  ByteBuffer digest;
  // 32 bytes is the length of a SHA-256 digest. The sub-filter cases are therefore refused for the
  // sub-filter alone, while the DigestSha512 case fails because that digest takes 64.
  digest.Resize(32);
  ByteBuffer out;
  struct Case {
    const char* what;
    int32_t subFilter, digest;
    EngineErrorCode error;
  };
  const Case cases[] = {
      {"sub-filter 1", SubFilterX509RsaSha1, DigestSha256, ErrorInvalidParam},
      {"sub-filter 5", SubFilterRfc3161, DigestSha256, ErrorInvalidParam},
      {"MD5", SubFilterPkcs7Detached, DigestMd5, ErrorInvalidParam},
      {"a digest of the wrong length", SubFilterCadesDetached, DigestSha512, ErrorInvalidParam},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf([&] { CCryptoCert::SignPkcs7(digest, cert.Get(), out, c.subFilter, c.digest); }),
              c.error);
  }
  // Rebuilding the certificate from its DER alone leaves the private key behind, so it is valid
  // but can't sign.
  ISmartPtr<CCryptoCert> keyless = CCryptoCert::CreateFromDer(cert->GetEncodedRef());
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::SignPkcs7(digest, keyless.Get(), out, 4, 3); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::SignPkcs1(digest, keyless.Get(), out); }), ErrorInvalidUse);
  ISmartPtr<CCryptoCert> empty = CCryptoCert::Create();
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::SignPkcs7(digest, empty.Get(), out, 4, 3); }), ErrorInvalidUse);
  // A missing certificate object is ErrorInvalidParam, while one that exists but has no key or no
  // content, as above, is ErrorInvalidUse.
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::SignPkcs7(digest, nullptr, out, 4, 3); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::SignPkcs7(ByteBuffer(), cert.Get(), out, 4, 3); }), ErrorInvalidParam);
  // All the refused calls share this buffer, so one check shows that none of them left partial
  // output.
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_FALSE(CCryptoCert::NeedsRangeBytes(cert.Get(), 4));
}

TEST(Signing, TheEstimateHoldsTheLargestSignature) {
  ISmartPtr<CCryptoCert> small = Signer("default.p12");
  ISmartPtr<CCryptoCert> large = Signer("signer4096.p12");
  EXPECT_EQ(CCryptoCert::EstimateSignatureSize(small.Get()), 4096u);
  // SHA-512 with the 4096-bit key pairs the longest digest with the larger of the two signing
  // keys, which makes this the demanding case for the estimate.
  ByteBuffer digest = OpensslDigest("sha512", Pki("data.bin"));
  ByteBuffer signature;
  ASSERT_TRUE(CCryptoCert::SignPkcs7(digest, large.Get(), signature, SubFilterCadesDetached, DigestSha512));
  const uint32_t estimate = CCryptoCert::EstimateSignatureSize(large.Get());
  // The estimate has to leave at least 1024 bytes to spare: a signature of 3500 bytes would call
  // for 4524 or more. The next check also holds it to the 4096 bytes that the smaller key gets.
  EXPECT_GE(estimate, signature.Size() + 1024);
  EXPECT_GE(estimate, 4096u);
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::EstimateSignatureSize(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { CCryptoCert::EstimateSignatureSize(CCryptoCert::Create().Get()); }),
            ErrorInvalidUse);
}

TEST(Verifying, OpensslSignaturesVerifyAndTamperedOnesDoNot) {
  CTempFolder folder("tq-verify");
  const std::string data = ReadBytes(Pki("data.bin"));
  // Makes a detached signature, as -nodetach is not given, so each verification has to supply the
  // data itself. -certfile adds the intermediate, giving the message two certificates whose order
  // can be tested. The output file is reused, so its bytes are returned before the next call
  // overwrites it.
  const auto opensslSign = [&](const std::string& md, bool cades) {
    std::vector<std::string> args = {"openssl",   "cms",
                                     "-sign",     "-binary",
                                     "-md",       md,
                                     "-in",       Pki("data.bin"),
                                     "-signer",   Pki("signer2048.pem"),
                                     "-inkey",    Pki("signer2048.key"),
                                     "-certfile", Pki("inter.pem"),
                                     "-outform",  "DER",
                                     "-out",      folder.File("s.der")};
    if (cades) args.push_back("-cades");
    const ProgramResult made = RunProgram(args);
    EXPECT_EQ(made.status, 0) << made.output;
    return ReadBytes(folder.File("s.der"));
  };
  for (const char* md : {"sha256", "sha384", "sha512", "sha1"}) {
    for (const bool cades : {false, true}) {
      SCOPED_TRACE(std::string(md) + (cades ? " cades" : ""));
      const std::string signature = opensslSign(md, cades);
      EXPECT_TRUE(VerifiesHere(signature, data));
      CPkcs7 p7;
      p7.LoadDer(Buffer(signature));
      // -cades makes openssl add the attribute that identifies the signing certificate, so the
      // check must succeed with it and fail without it, although the signature itself verifies
      // both times.
      EXPECT_EQ(CheckSigningCertificate(p7), cades);
      // The certificates form a DER set: the shorter EC intermediate comes first, and the
      // signer is still found by issuer and serial number.
      ByteBuffer first;
      GetFirstCertificate(p7, first);
      EXPECT_EQ(Text(first), ReadBytes(Pki("inter.der")));
      std::string flipped = data;
      // Needs a data file of more than 100 bytes; one changed bit there must be enough to break
      // the signature.
      flipped[100] ^= 0x01;
      EXPECT_FALSE(VerifiesHere(signature, flipped));
      // The data is hashed, always: the messageDigest's own bytes are no substitute for it.
      ByteBuffer messageDigest;
      ASSERT_TRUE(GetSignerAttributeBytes(p7, messageDigest, 51, true));
      EXPECT_FALSE(VerifiesHere(signature, Text(messageDigest)));
    }
  }
  // MD5 never verifies.
  const std::string md5 = opensslSign("md5", false);
  if (!md5.empty()) EXPECT_FALSE(VerifiesHere(md5, data));
}

TEST(Verifying, Pkcs1DigestInfoMustNameSha1Exactly) {
  CTempFolder folder("tq-digestinfo");
  const ByteBuffer digest = OpensslDigest("sha1", Pki("data.bin"));
  const std::string sha1 = std::string("\x06\x05\x2b\x0e\x03\x02\x1a", 7);
  const std::string sha256 = std::string("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 11);
  const std::string null = std::string("\x05\x00", 2);
  // Writes the length as a single octet, which is right only for content below 128 bytes. The
  // first case stays well under: 9 bytes of algorithm make an 11-byte inner sequence, and with the
  // 22 bytes of hashed the outer content is 33, for a DigestInfo of 35.
  const auto sequence = [](const std::string& content) {
    return std::string("\x30", 1) + static_cast<char>(content.size()) + content;
  };
  // The length octet 0x14 is 20, the size of a SHA-1 digest.
  const std::string hashed = std::string("\x04\x14", 2) + Text(digest);
  struct Case {
    const char* what;
    std::string digestInfo;
    bool verified;
  };
  // Each case holds the correct digest, so a refusal can only come from the algorithm identifier
  // or the extra byte at the end. Both accepted forms are needed, since signers differ on whether
  // they write the NULL parameters.
  const Case cases[] = {
      {"SHA-1 with NULL parameters", sequence(sequence(sha1 + null) + hashed), true},
      {"SHA-1 without parameters", sequence(sequence(sha1) + hashed), true},
      {"SHA-256 around a SHA-1 digest", sequence(sequence(sha256 + null) + hashed), false},
      {"trailing bytes", sequence(sequence(sha1 + null) + hashed) + std::string("\x00", 1), false},
      {"non-NULL parameters", sequence(sequence(sha1 + std::string("\x02\x01\x00", 3)) + hashed), false},
  };
  ISmartPtr<CCryptoCert> cert = Signer("default.p12");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string& digestInfo = c.digestInfo;
    const std::string input = folder.Write("info.der", digestInfo);
    // Without a digest option pkeyutl pads and signs its input as it stands, which lets a
    // malformed DigestInfo get a mathematically valid RSA signature.
    const ProgramResult made = RunProgram({"openssl", "pkeyutl", "-sign", "-inkey", Pki("signer2048.key"),
                                           "-in", input, "-out", folder.File("raw.sig")});
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(
        RsaVerifyDigest(cert->GetEncodedRef(), Buffer(ReadBytes(folder.File("raw.sig"))), digest, false),
        c.verified);
  }
}

TEST(Verifying, TheEssIdentifierMustNameTheSignerCertificate) {
  ISmartPtr<CCryptoCert> cert = Signer("default.p12");
  const ByteBuffer digest = OpensslDigest("sha256", Pki("data.bin"));
  ByteBuffer signature;
  ASSERT_TRUE(CCryptoCert::SignPkcs7(digest, cert.Get(), signature, SubFilterCadesDetached, DigestSha256));
  ByteBuffer certHash, otherHash;
  DigestByNid(cert->GetEncodedRef().Data(), cert->GetEncodedRef().Size(), certHash, 672);
  const std::string other = ReadBytes(Pki("signer4096.der"));
  // Both hashes come from the same algorithm and so have equal length; the swap below therefore
  // leaves every DER length in the message correct.
  DigestByNid(other.data(), other.size(), otherHash, 672);
  std::string bytes = Text(signature);
  const size_t hashAt = bytes.find(Text(certHash));
  ASSERT_NE(hashAt, std::string::npos);

  std::string foreign = bytes;
  foreign.replace(hashAt, certHash.Size(), Text(otherHash));
  // The serial number after the hash, inside issuerSerial: its last byte changed.
  std::string serialChanged = bytes;
  // Looks for the INTEGER tag of the serial number, starting 20 bytes past the hash to get beyond
  // the first part of the issuer's name. This relies on the rest of that name in the fixture
  // containing no 0x02 byte, which would be taken for the tag.
  const size_t ess = bytes.find(std::string("\x02", 1), hashAt + certHash.Size() + 20);
  ASSERT_NE(ess, std::string::npos);
  // The content starts two bytes after the tag, past a single length octet. With a length of 20 it
  // runs from ess + 2 to ess + 21, and the latter is the byte to change. The cast keeps the length
  // from being read as a negative char.
  const size_t serialEnd = ess + 2 + static_cast<uint8_t>(bytes[ess + 1]) - 1;
  serialChanged[serialEnd] ^= 0x01;
  struct Case {
    const char* what;
    std::string signature;
    bool matches;
  };
  const Case cases[] = {{"the signer's own", bytes, true},
                        {"the hash of another certificate", foreign, false},
                        {"another serial number", serialChanged, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPkcs7 p7;
    p7.LoadDer(Buffer(c.signature));
    // The edits fall inside the signed attributes, but the signature is not verified here: only
    // the match between the identifier and the signer's certificate is tested. Both altered
    // messages still have to load, or LoadDer would raise an error before this line.
    EXPECT_EQ(CheckSigningCertificate(p7), c.matches);
  }
}

}  // namespace
}  // namespace TQ
