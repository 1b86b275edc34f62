#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/security/crypto/encoder_aes.h"
#include "engine/security/crypto/encoder_rc4.h"
#include "tests/security/test_helpers.h"

namespace TQ {
namespace {

using Encoders::AesModeCBC;
using Encoders::AesModeECB;
using Encoders::CEncoderAES;
using Encoders::CEncoderRC4;
using Test::AStr;
using Test::Buffer;
using Test::ErrorOf;
using Test::FromHex;
using Test::HexBuffer;
using Test::ToHex;

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 13 + 1);
  return s;
}

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return ISmartPtr<IStream>(s);
}

std::string ReadAll(IStream* stream) {
  std::string out(static_cast<size_t>(stream->GetSize() - stream->GetPosition()), '\0');
  if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
  return out;
}

std::string RunStream(Encoders::ICrypter& crypter, const std::string& input, const ByteBuffer& key) {
  ISmartPtr<IStream> in = StreamOf(input);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  crypter.ProcessStream(in.Get(), out.Get(), key);
  EXPECT_EQ(out->GetPosition(), 0u);
  return ReadAll(out.Get());
}

struct AesCase {
  const char* name;
  int32_t mode;
  const char* key;
  const char* iv;
  const char* plain;
  const char* cipher;
};

// Published block-cipher answers (the AES standard's examples and the CBC example of the modes
// recommendation).
const AesCase kAesCases[] = {
    {"ecb-128", AesModeECB, "000102030405060708090a0b0c0d0e0f", "", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"ecb-256", AesModeECB, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"cbc-128", AesModeCBC, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
};

TEST(CipherTest, AesBufferMatchesPublishedAnswersBothWays) {
  for (const AesCase& c : kAesCases) {
    SCOPED_TRACE(c.name);
    const ByteBuffer key = HexBuffer(c.key);
    const std::string iv = FromHex(c.iv);
    for (bool encrypt : {true, false}) {
      CEncoderAES aes(encrypt, c.mode);
      if (!iv.empty()) aes.SetIV(reinterpret_cast<const uint8_t*>(iv.data()), 16);
      ByteBuffer data = HexBuffer(encrypt ? c.plain : c.cipher);
      aes.ProcessBuffer(data, key);
      EXPECT_EQ(ToHex(data), encrypt ? c.cipher : c.plain);
    }
  }
}

TEST(CipherTest, AesBufferCallsNeverInheritAnEarlierVector) {
  const ByteBuffer key = HexBuffer("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
  CEncoderAES aes(true, AesModeCBC);
  aes.SetIV(reinterpret_cast<const uint8_t*>(iv.data()), 16);
  ByteBuffer first = HexBuffer("6bc1bee22e409f96e93d7e117393172a");
  aes.ProcessBuffer(first, key);
  EXPECT_EQ(ToHex(first), "7649abac8119b246cee98e9b12e9197d");

  // The next call starts from a zero vector, exactly like a fresh object.
  ByteBuffer second = HexBuffer("6bc1bee22e409f96e93d7e117393172a");
  aes.ProcessBuffer(second, key);
  CEncoderAES fresh(true, AesModeCBC);
  ByteBuffer expected = HexBuffer("6bc1bee22e409f96e93d7e117393172a");
  fresh.ProcessBuffer(expected, key);
  EXPECT_TRUE(second == expected);
  EXPECT_FALSE(second == first);
}

TEST(CipherTest, AesBufferIsExtendedWithZerosAndKeepsItsSizeOtherwise) {
  const ByteBuffer key = HexBuffer("000102030405060708090a0b0c0d0e0f");
  CEncoderAES enc(true, AesModeECB), dec(false, AesModeECB);
  ByteBuffer data = Buffer("twelve bytes");
  enc.ProcessBuffer(data, key);
  ASSERT_EQ(data.Size(), 16u);
  dec.ProcessBuffer(data, key);
  EXPECT_EQ(data.ToString(), AStr(std::string("twelve bytes\0\0\0\0", 16)));
}

TEST(CipherTest, AesStringsCarryAFreshVectorAndPaddingAndRoundTrip) {
  const ByteBuffer key = HexBuffer("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  CEncoderAES enc(true, AesModeCBC), dec(false, AesModeCBC);
  for (size_t size : {1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
    SCOPED_TRACE(size);
    const AString plain = AStr(Pattern(size));
    AString a = plain, b = plain;
    enc.ProcessString(a, key);
    enc.ProcessString(b, key);
    EXPECT_EQ(a.size(), 16 + (size / 16 + 1) * 16);
    EXPECT_NE(a, b);  // a new random vector each time
    dec.ProcessString(a, key);
    dec.ProcessString(b, key);
    EXPECT_EQ(a, plain);
    EXPECT_EQ(b, plain);
  }
}

TEST(CipherTest, AesDecryptionOfTooShortDataIsEmpty) {
  const ByteBuffer key = HexBuffer("000102030405060708090a0b0c0d0e0f");
  CEncoderAES dec(false, AesModeCBC);
  AString text = AStr(Pattern(16));
  dec.ProcessString(text, key);
  EXPECT_TRUE(text.empty());
  for (size_t size : {16u, 20u, 31u}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(RunStream(dec, Pattern(size), key).empty());
  }
}

TEST(CipherTest, OnlyPadValuesOneToSixteenAreRemovedFromStringsAndStreams) {
  const ByteBuffer key = HexBuffer("000102030405060708090a0b0c0d0e0f");
  const std::string iv(16, '\x42');
  struct Case {
    uint8_t last;
    size_t kept;
  } cases[] = {{0, 32}, {1, 31}, {16, 16}, {17, 32}, {0xFF, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.last));
    // Two blocks of plain text whose last byte is the pad value under test.
    std::string plain = Pattern(32);
    plain[31] = static_cast<char>(c.last);
    CEncoderAES raw(true, AesModeCBC);
    raw.SetIV(reinterpret_cast<const uint8_t*>(iv.data()), 16);
    ByteBuffer body = Buffer(plain);
    raw.ProcessBuffer(body, key);
    const std::string stored = iv + std::string(reinterpret_cast<const char*>(body.Data()), body.Size());

    CEncoderAES dec(false, AesModeCBC);
    AString text = AStr(stored);
    dec.ProcessString(text, key);
    EXPECT_EQ(std::string(text.data(), text.size()), plain.substr(0, c.kept));
    EXPECT_EQ(RunStream(dec, stored, key), plain.substr(0, c.kept));
  }
}

TEST(CipherTest, AesStreamsMatchStringsAcrossChunkBoundaries) {
  const ByteBuffer key = HexBuffer("000102030405060708090a0b0c0d0e0f");
  const uint32_t chunk = Encoders::Detail::CipherChunkSize();
  CEncoderAES enc(true, AesModeCBC), dec(false, AesModeCBC);
  for (size_t size : {size_t{0}, size_t{15}, size_t{16}, size_t{1000}, size_t{chunk}, size_t{2 * chunk + 16},
                      size_t{chunk + 7}}) {
    SCOPED_TRACE(size);
    const std::string plain = Pattern(size);
    const std::string encrypted = RunStream(enc, plain, key);
    // A whole padding block follows data that ends on a block boundary.
    EXPECT_EQ(encrypted.size(), 16 + (size / 16 + 1) * 16);
    EXPECT_EQ(RunStream(dec, encrypted, key), plain);
    AString text = AStr(encrypted);
    dec.ProcessString(text, key);
    EXPECT_EQ(std::string(text.data(), text.size()), plain);
  }
}

TEST(CipherTest, RaggedCipherTextDecryptsAlikeAsStringAndStream) {
  // Damaged data whose length is no multiple of the block size: the last block is completed with
  // zero bytes in both forms.
  const ByteBuffer key = HexBuffer("000102030405060708090a0b0c0d0e0f");
  CEncoderAES dec(false, AesModeCBC);
  for (size_t size : {33u, 40u, 47u, 100u}) {
    SCOPED_TRACE(size);
    const std::string damaged = Pattern(size);
    AString text = AStr(damaged);
    dec.ProcessString(text, key);
    EXPECT_EQ(RunStream(dec, damaged, key), std::string(text.data(), text.size()));
    EXPECT_LE(text.size(), (size - 16 + 15) / 16 * 16);
  }
}

TEST(CipherTest, StreamsAreReadFromTheirPositionAndWrittenWhereTheOutputStands) {
  const ByteBuffer key = HexBuffer("0102030405");
  CEncoderRC4 rc4;
  ISmartPtr<IStream> in = StreamOf("skip-this:payload");
  in->Seek(10, SeekFromStart);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  out->Write("head", 4);
  rc4.ProcessStream(in.Get(), out.Get(), key);
  EXPECT_EQ(out->GetPosition(), 4u);
  EXPECT_EQ(out->GetSize(), 11u);
  AString expected = AStr("payload");
  rc4.ProcessString(expected, key);
  EXPECT_EQ(ReadAll(out.Get()), std::string(expected.data(), expected.size()));
}

TEST(CipherTest, EcbStringsAreExtendedWithZeros) {
  const ByteBuffer key = HexBuffer("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  CEncoderAES enc(true, AesModeECB), dec(false, AesModeECB);
  AString text = AStr("0123456789ab");
  enc.ProcessString(text, key);
  ASSERT_EQ(text.size(), 16u);
  dec.ProcessString(text, key);
  EXPECT_EQ(text, AStr(std::string("0123456789ab\0\0\0\0", 16)));
}

TEST(CipherTest, AesRefusesBadVectorsAndKeysAndLeavesDataWithoutKeyAlone) {
  CEncoderAES aes(true, AesModeCBC);
  const uint8_t eight[8] = {};
  EXPECT_EQ(ErrorOf([&] { aes.SetIV(eight, 8); }), ErrorLibrary);
  ByteBuffer data = Buffer("data");
  EXPECT_EQ(ErrorOf([&] { aes.ProcessBuffer(data, HexBuffer("0102030405")); }), ErrorInvalidParam);
  AString text = AStr("text");
  aes.ProcessString(text, ByteBuffer());
  EXPECT_EQ(text, AStr("text"));
  EXPECT_EQ(RunStream(aes, "stream data", ByteBuffer()), "stream data");
  EXPECT_EQ(ErrorOf([] { CEncoderAES bad(true, 3); }), ErrorInvalidParam);
}

TEST(CipherTest, Rc4MatchesPublishedKeystreamAndUndoesItself) {
  // The first 16 keystream bytes for the 40-bit key 0102030405.
  const ByteBuffer key = HexBuffer("0102030405");
  CEncoderRC4 rc4;
  ByteBuffer zeros;
  zeros.Resize(16);
  rc4.ProcessBuffer(zeros, key);
  EXPECT_EQ(ToHex(zeros), "b2396305f03dc027ccc3524a0a1118a8");

  const std::string plain = Pattern(3 * Encoders::Detail::CipherChunkSize() / 2 + 5);
  AString text = AStr(plain);
  rc4.ProcessString(text, key);
  EXPECT_NE(std::string(text.data(), text.size()), plain);
  // The stream form runs the keystream on across its chunks: the same bytes as the string form.
  EXPECT_EQ(RunStream(rc4, plain, key), std::string(text.data(), text.size()));
  rc4.ProcessString(text, key);
  EXPECT_EQ(std::string(text.data(), text.size()), plain);
}

}  // namespace
}  // namespace TQ
