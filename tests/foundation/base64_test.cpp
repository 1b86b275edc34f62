// Base64 coding: the RFC 4648 vectors both ways, decoding that skips what is no alphabet
// character, and the stream entries.

#include "engine/foundation/text/base64.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace {

// Reads without rewinding, so it also relies on the decoder returning its stream positioned at the
// start. Empty output skips the read.
std::string Decoded(const std::string& text) {
  ISmartPtr<CMemoryStream> stream = Base64DecodeToMemoryStream(text.data(), text.size());
  std::string bytes(stream->GetSize(), '\0');
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Lengths are passed explicitly both ways, so NUL bytes in the input are encoded rather than
// ending it.
std::string Encoded(const std::string& bytes) {
  const AString text = Base64EncodeString(AString(bytes.data(), bytes.size()));
  return std::string(text.data(), text.size());
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const char* vectors[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"},
                              {"abc", "YWJj"},
                              {"ab", "YWI="},
                              {"a", "YQ=="}};
  for (const auto& v : vectors) {
    const std::string bytes = v[0];
    SCOPED_TRACE(v[1]);
    EXPECT_EQ(Encoded(bytes), v[1]);
    EXPECT_EQ(Decoded(v[1]), bytes);
  }
}

// The 24 bits of FF FE 00 split into 63, 63, 56 and 0, which are "/", "/", "4" and "A".
TEST(Base64, BytesAboveSevenBitsUseTheLastCharacters) {
  EXPECT_EQ(Encoded(std::string("\xff\xfe\0", 3)), "//4A");
  EXPECT_EQ(Decoded("//4A"), std::string("\xff\xfe\0", 3));
}

TEST(Base64, DecodingSkipsForeignCharactersAndKeepsPartialGroups) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  // A partial group yields its whole bytes: "QQ" carries 12 bits and gives one byte, while "Q"
  // carries only 6 and gives none. Padding in the middle does not end the text: in "QUJD=RA" the
  // "=" is skipped and "RA" adds the "D".
  const Case cases[] = {
      {"Y W\r\nJ\tj", "abc"},
      {"QQ", "A"},
      {"QUJD=RA", "ABCD"},
      // A NUL where a group would start ends the text; inside a group it is skipped.
      {std::string("YWJj\0YWJj", 9), "abc"},
      {std::string("YW\0Jj", 5), "abc"},
      {"Q", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Decoded(c.text), c.bytes);
  }
}

TEST(Base64, StreamsAreEncodedWholeAndDecodedThroughAWriter) {
  ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
  // 100000 is 3 * 33333 + 1, so the text ends in a padded group. As 7 is odd, i * 7 runs through
  // all 256 byte values.
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  source->Write(big.data(), static_cast<uint32_t>(big.size()));
  const AString text = Base64EncodeStream(source.Get());
  EXPECT_EQ(std::string(text.data(), text.size()), Encoded(big));
  ISmartPtr<CMemoryStream> target = CMemoryStream::Create();
  Base64DecodeToStream(text.data(), text.size(), target.Get());
  std::string back(target->GetSize(), '\0');
  // Decoding leaves the target positioned after the last byte written.
  target->Rewind();
  target->Read(back.data(), static_cast<uint32_t>(back.size()));
  EXPECT_EQ(back, big);
  EXPECT_EQ(Testing::ErrorOf([] { Base64EncodeStream(nullptr); }), ErrorInvalidParam);
}

}  // namespace
}  // namespace TQ
