/*
 * Feeds known and generated messages to the MD5 and SHA encoders and compares the digests with
 * published answers, with a second encoder fed in pieces, or with the crypto library. Table cases
 * reach either encoder through IHasher, which Make picks by size. The order of calls matters:
 * Update, then Final, and for SHA an Init before the next message, while MD5 starts anew after
 * Final.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/security/crypto/encoder_sha.h"
#include "platform/crypto/crypto_api.h"
#include "tests/security/test_helpers.h"

namespace TQ {
namespace {

using Encoders::CEncoderMD5;
using Encoders::CEncoderSHA;
using Encoders::IHasher;
using Test::ErrorOf;
using Test::ToHex;

struct DigestCase {
  int32_t size;  // 0: MD5
  const char* input;
  const char* digest;
};

// Published answers for "abc" and the empty message.
const DigestCase kDigests[] = {
    {0, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {0, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
     "454d4423643ce80e2a9ac94fa54ca49f"},
};

// The result points either at md5 or at the object placed in sha, so it is borrowed and both
// arguments must outlive it. Size 0 leaves sha empty.
IHasher* Make(int32_t size, CEncoderMD5& md5, std::unique_ptr<CEncoderSHA>& sha) {
  if (size == 0) return &md5;
  sha = std::make_unique<CEncoderSHA>(size);
  return sha.get();
}

TEST(HashTest, DigestsMatchPublishedAnswersFedWholeOrByteByByte) {
  for (const DigestCase& c : kDigests) {
    SCOPED_TRACE(std::to_string(c.size) + " " + c.input);
    CEncoderMD5 md5;
    std::unique_ptr<CEncoderSHA> sha;
    IHasher* hasher = Make(c.size, md5, sha);
    ByteBuffer whole, pieces;
    hasher->UpdateString(AString(c.input));
    hasher->Final(whole);
    EXPECT_EQ(ToHex(whole), c.digest);

    // SHA refuses input after Final until Init is called; MD5 could do without, but the shared
    // path calls it for both.
    hasher->Init();
    for (const char* p = c.input; *p; ++p) hasher->UpdateBuffer(ByteBuffer(p, 1));
    // An empty buffer must not change the digest. For the empty message the loop above runs zero
    // times, so this is the sole update before Final.
    hasher->UpdateBuffer(ByteBuffer());
    hasher->Final(pieces);
    EXPECT_EQ(ToHex(pieces), c.digest);
  }
}

TEST(HashTest, LongInputAcrossManyUpdatesEqualsOneUpdate) {
  std::string data(100000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  CEncoderSHA one(512), many(512);
  one.Update(data.data(), data.size());
  // 977 is odd, so the pieces start at shifting places within SHA-512's 128-byte blocks. The 103rd
  // and last piece has 100000 - 102 * 977 = 346 bytes, hence the min.
  for (size_t i = 0; i < data.size(); i += 977)
    many.Update(data.data() + i, std::min<size_t>(977, data.size() - i));
  ByteBuffer a, b;
  one.Final(a);
  many.Final(b);
  EXPECT_EQ(a.Size(), 64u);
  EXPECT_TRUE(a == b);
}

TEST(HashTest, MD5RestartsAfterFinalWhileSHANeedsInit) {
  CEncoderMD5 md5;
  md5.UpdateString(AString("abc"));
  AString first, second;
  md5.FinalString(first);
  md5.FinalString(second);
  EXPECT_EQ(ToHex(first), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(ToHex(second), "d41d8cd98f00b204e9800998ecf8427e");

  CEncoderSHA sha(256);
  ByteBuffer digest;
  sha.Final(digest);
  EXPECT_EQ(ErrorOf([&] { sha.Update("x", 1); }), ErrorInvalidUse);
  sha.Init();
  sha.UpdateString(AString("abc"));
  sha.Final(digest);
  EXPECT_EQ(ToHex(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// MD5 comes from the small hashing library; the full crypto library's answer is the reference.
// Lengths around the block size and its 56-byte padding limit, fed whole and in two pieces split
// anywhere.
TEST(HashTest, MD5AgreesWithTheCryptoLibraryAcrossBlockBoundaries) {
  const Platform::CryptoApi* ssl = Platform::Crypto();
  ASSERT_NE(ssl, nullptr);
  std::string data(300, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 151 + 13);
  EVP_MD_CTX* reference = ssl->EVP_MD_CTX_new();
  ASSERT_NE(reference, nullptr);
  CEncoderMD5 md5;
  // Length 55 is the last whose padding byte and 8-byte length fit in one 64-byte block (55 + 1 +
  // 8); 56 needs a second. The same edge recurs after 119, 183 and 247.
  for (size_t length = 0; length <= data.size(); ++length) {
    SCOPED_TRACE(length);
    uint8_t expected[16];
    unsigned int size = 0;
    ASSERT_EQ(ssl->EVP_DigestInit_ex(reference, ssl->EVP_md5(), nullptr), 1);
    ASSERT_EQ(ssl->EVP_DigestUpdate(reference, data.data(), length), 1);
    ASSERT_EQ(ssl->EVP_DigestFinal_ex(reference, expected, &size), 1);
    const std::string want = ToHex(expected, sizeof(expected));
    EXPECT_EQ(ToHex(CEncoderMD5::Digest(data.data(), length)), want);
    for (size_t split : {size_t{1}, size_t{55}, size_t{63}, size_t{64}, length / 2}) {
      // Otherwise length - split would wrap around to a huge size_t. At length 0 just the split
      // length / 2 = 0 remains.
      if (split > length) continue;
      // One md5 object serves all splits and lengths without Init, relying on the restart in
      // Final.
      md5.Update(data.data(), split);
      md5.Update(data.data() + split, length - split);
      ByteBuffer digest;
      md5.Final(digest);
      EXPECT_EQ(ToHex(digest), want) << "split at " << split;
    }
  }
  ssl->EVP_MD_CTX_free(reference);
}

// 160 is refused although SHA-1 gives 160 bits, since SHA-1 is selected by 1; 0 means MD5 to Make
// but is no size for CEncoderSHA.
TEST(HashTest, UnknownSHASizesAreRefused) {
  for (int32_t size : {0, 2, 160, 257, 1024}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(ErrorOf([&] { CEncoderSHA sha(size); }), ErrorInvalidParam);
  }
}

}  // namespace
}  // namespace TQ
