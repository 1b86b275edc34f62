/*
 * Checks the crypto filter by itself, without a document around it. Known file keys go in, and the
 * derived object keys are compared with digests the test computes independently. Strings and
 * streams then pass through an encrypting and a decrypting filter that share one key. The last
 * tests cover the identity filter, whose false result means nothing was changed, and the refusals
 * raised when the key is absent or the algorithm is unknown.
 */
#include "engine/security/handlers/crypto_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/streams/memory_stream.h"
#include "tests/security/test_helpers.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AStr;
using Test::ErrorOf;
using Test::FromHex;
using Test::HexBuffer;
using Test::ToHex;

TEST(CryptoFilterTest, ObjectKeysFollowTheNumberGenerationAndMethod) {
  struct Case {
    const char* name;
    int32_t algorithm;
    const char* fileKey;
    uint32_t number, generation;
    // The hashed input is the file key, three low bytes of the number and two of the generation,
    // each low byte first: 0x123456 and 0x789A give 563412 and 9a78. AES with a 16-byte key
    // appends 73416c54; a 32-byte key skips hashing altogether.
    const char* hashed;  // what MD5 is taken over, "" when the file key is used as it is
    // Key length plus 5, capped at the 16 bytes of an MD5 digest: a 5-byte key gives 10, a 16-byte
    // key stays at 16.
    uint32_t size;
  } cases[] = {
      {"rc4-40", CryptRC4, "0102030405", 0x123456, 0x789A, "01020304055634129a78", 10},
      {"rc4-128", CryptRC4, "000102030405060708090a0b0c0d0e0f", 7, 0,
       "000102030405060708090a0b0c0d0e0f0700000000", 16},
      {"high bits dropped", CryptRC4, "0102030405", 0xAB123456, 0x1789A, "01020304055634129a78", 10},
      {"aes-128", CryptAES, "000102030405060708090a0b0c0d0e0f", 7, 1,
       "000102030405060708090a0b0c0d0e0f070000010073416c54", 16},
      {"aes-256", CryptAES, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 9, 0, "", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CCryptoFilter> filter = CCryptoFilter::Create(c.algorithm, true);
    filter->SetKey(HexBuffer(c.fileKey));
    const ByteBuffer key = filter->MakeObjectKey(c.number, c.generation);
    ASSERT_EQ(key.Size(), c.size);
    std::string expected;
    if (*c.hashed) {
      const std::string input = FromHex(c.hashed);
      // Two hex digits stand for one byte, so size 10 keeps the first 20 of the digest's 32
      // digits.
      expected = ToHex(Encoders::CEncoderMD5::Digest(input.data(), input.size())).substr(0, 2 * c.size);
    } else {
      expected = c.fileKey;
    }
    EXPECT_EQ(ToHex(key), expected);
  }
}

TEST(CryptoFilterTest, StringsAndStreamsRoundTripPerObject) {
  for (int32_t algorithm : {CryptRC4, CryptAES}) {
    SCOPED_TRACE(algorithm);
    ISmartPtr<CCryptoFilter> enc = CCryptoFilter::Create(algorithm, true);
    ISmartPtr<CCryptoFilter> dec = CCryptoFilter::Create(algorithm, false);
    enc->SetKey(HexBuffer("000102030405060708090a0b0c0d0e0f"));
    dec->SetKey(enc->GetKey());

    AString text = AStr("a string of object 12");
    EXPECT_TRUE(enc->ProcessString(text, 12, 0));
    // Strings are processed in place, so the ciphertext is copied before the next call turns it
    // back into text.
    AString wrongObject = text;
    EXPECT_TRUE(dec->ProcessString(text, 12, 0));
    EXPECT_EQ(text, AStr("a string of object 12"));
    // Only the resulting text is compared here; the return value for a wrong object number is not
    // part of the check.
    dec->ProcessString(wrongObject, 13, 0);
    EXPECT_NE(wrongObject, AStr("a string of object 12"));

    ISmartPtr<CMemoryStream> in = CMemoryStream::Create(), mid = CMemoryStream::Create(),
                             out = CMemoryStream::Create();
    in->Write("stream bytes of object 5", 24);
    in->Rewind();
    EXPECT_TRUE(enc->ProcessStream(in.Get(), mid.Get(), 5, 2));
    // `mid` goes straight from writer to reader with no rewind, and `out` is read the same way
    // below.
    EXPECT_TRUE(dec->ProcessStream(mid.Get(), out.Get(), 5, 2));
    char buffer[64] = {};
    // Exactly 24 bytes must come back although the buffer holds 64, so AES padding may not leak
    // into the output.
    ASSERT_EQ(out->Read(buffer, sizeof buffer), 24u);
    EXPECT_EQ(std::string(buffer, 24), "stream bytes of object 5");
  }
}

TEST(CryptoFilterTest, IdentityCopiesWholeStreamAndReportsNothingDone) {
  ISmartPtr<CCryptoFilter> identity = CCryptoFilter::CreateIdentity();
  EXPECT_TRUE(identity->IsIdentity());
  AString text = AStr("unchanged");
  EXPECT_FALSE(identity->ProcessString(text, 1, 0));
  EXPECT_EQ(text, AStr("unchanged"));

  ISmartPtr<CMemoryStream> in = CMemoryStream::Create(), out = CMemoryStream::Create();
  in->Write("whole input", 11);  // left at its end: the filter rewinds it
  EXPECT_FALSE(identity->ProcessStream(in.Get(), out.Get(), 1, 0));
  char buffer[16] = {};
  ASSERT_EQ(out->Read(buffer, sizeof buffer), 11u);
  EXPECT_EQ(std::string(buffer, 11), "whole input");
}

TEST(CryptoFilterTest, FiltersWithoutKeyOrWithUnknownAlgorithmRefuse) {
  ISmartPtr<CCryptoFilter> filter = CCryptoFilter::Create(CryptAES, false);
  // 32 characters are two whole AES blocks, so the refusal cannot come from the length.
  AString text = AStr("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(ErrorOf([&] { filter->ProcessString(text, 1, 0); }), ErrorDocSecurity);
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create(), out = CMemoryStream::Create();
  EXPECT_EQ(ErrorOf([&] { filter->ProcessStream(in.Get(), out.Get(), 1, 0); }), ErrorDocSecurity);
  for (int32_t algorithm : {0, 3, -1}) {
    SCOPED_TRACE(algorithm);
    // Create itself must throw, before a key could be set.
    EXPECT_EQ(ErrorOf([&] { CCryptoFilter::Create(algorithm, true); }), ErrorDocSecurity);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
