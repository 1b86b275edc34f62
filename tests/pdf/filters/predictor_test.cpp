#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/flate/predictor_decoder.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "tests/pdf/filters/filter_test_util.h"

namespace TQ {
namespace Filters {
namespace {

using TestUtil::Bytes;
using TestUtil::MakeStream;
using TestUtil::ReadAll;

std::string Decode(const std::string& data, int32_t predictor, int32_t columns, int32_t colors,
                   int32_t bits) {
  ISmartPtr<IStream> source = MakeStream(data);
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  PredictorDecoder decoder(source.Get(), predictor, columns, colors, bits);
  decoder.DecodeTo(out.Get());
  EXPECT_EQ(out->GetSize(), out->GetPosition());  // the room made in advance is trimmed
  return ReadAll(out.Get());
}

TEST(PredictorTest, RowsAreRestored) {
  struct Case {
    const char* what;
    int32_t predictor, columns, colors, bits;
    std::string in, out;
  } cases[] = {
      {"png up", 12, 3, 1, 8, Bytes({2, 1, 1, 1, 2, 1, 1, 1}), Bytes({1, 1, 1, 2, 2, 2})},
      {"png none", 10, 2, 1, 8, Bytes({0, 5, 6}), Bytes({5, 6})},
      // The first pixel's left neighbours are the zero prefix.
      {"png sub, 3 colours", 11, 2, 3, 8, Bytes({1, 10, 20, 30, 1, 2, 3}), Bytes({10, 20, 30, 11, 22, 33})},
      {"png average", 13, 2, 1, 8, Bytes({0, 10, 20, 3, 4, 6}), Bytes({10, 20, 9, 20})},
      // Row 2, first byte: a = 0, b = 10, c = 0 picks b; second byte: a = 11, b = 20, c = 10
      // (pb = 1 is the least) picks b.
      {"png paeth", 14, 2, 1, 8, Bytes({0, 10, 20, 4, 1, 1}), Bytes({10, 20, 11, 21})},
      // a = b = c = 5: pa = pb = pc = 0 picks the left byte.
      {"png paeth tie", 14, 2, 1, 8, Bytes({0, 5, 5, 4, 0, 7}), Bytes({5, 5, 5, 12})},
      {"png paeth wraps", 15, 1, 1, 8, Bytes({0, 200, 4, 100}), Bytes({200, 44})},
      {"tag without a method", 15, 3, 1, 8, Bytes({0, 1, 2, 3, 7, 9, 9, 9}), Bytes({1, 2, 3, 9, 9, 9})},
      {"png 16-bit up", 12, 1, 1, 16, Bytes({0, 1, 2, 2, 1, 1}), Bytes({1, 2, 2, 3})},
      {"tiff 8-bit", 2, 3, 1, 8, Bytes({1, 1, 1}), Bytes({1, 2, 3})},
      {"tiff 8-bit, 2 colours", 2, 2, 2, 8, Bytes({1, 2, 1, 2}), Bytes({1, 2, 2, 4})},
      {"tiff 8-bit wraps", 2, 2, 1, 8, Bytes({200, 100}), Bytes({200, 44})},
      // The low byte's carry reaches the high byte.
      {"tiff 16-bit carry", 2, 2, 1, 16, Bytes({0x00, 0xFF, 0x00, 0x01}), Bytes({0x00, 0xFF, 0x01, 0x00})},
      // Nibbles 1 1 1 give 1 2 3; the fourth nibble is padding and keeps its value.
      {"tiff 4-bit padding", 2, 3, 1, 4, Bytes({0x11, 0x1F}), Bytes({0x12, 0x3F})},
      {"tiff 1-bit", 2, 8, 1, 1, Bytes({0xC0}), Bytes({0x80})},
      {"tiff 2-bit, 2 colours", 2, 2, 2, 2, Bytes({0x55}), Bytes({0x5A})},
      {"other predictor only cuts rows", 5, 2, 1, 8, Bytes({1, 1, 1, 1}), Bytes({1, 1, 1, 1})},
      // A row cut short is emitted at full length with the bytes of the row above.
      {"png truncated row", 12, 3, 1, 8, Bytes({0, 4, 5, 6, 2, 1}), Bytes({4, 5, 6, 5, 5, 6})},
      {"tiff truncated row", 2, 3, 1, 8, Bytes({1, 1, 1, 1}), Bytes({1, 2, 3, 1, 3, 6})},
      // A tag byte with no data ends the rows.
      {"png lone tag", 12, 2, 1, 8, Bytes({0, 1, 2, 2}), Bytes({1, 2})},
      {"empty", 12, 2, 1, 8, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.in, c.predictor, c.columns, c.colors, c.bits), c.out);
  }
}

TEST(PredictorTest, RowsSpanningManyChunksComeOutWhole) {
  // Rows far larger than the source buffer and the output chunk.
  const int32_t columns = 100000;
  std::string in, expected;
  for (int row = 0; row < 3; ++row) {
    in.push_back(static_cast<char>(row == 0 ? 0 : 2));  // None, then Up
    for (int32_t i = 0; i < columns; ++i) in.push_back(static_cast<char>(row == 0 ? i : 1));
    for (int32_t i = 0; i < columns; ++i) expected.push_back(static_cast<char>(i + row));
  }
  EXPECT_EQ(Decode(in, 12, columns, 1, 8), expected);
}

TEST(PredictorTest, ParametersOutsideTheirRangeAreInvalidFormat) {
  struct Case {
    const char* what;
    int32_t columns, colors, bits;
  } cases[] = {
      {"colors 0", 1, 0, 8},
      {"colors 33", 1, 33, 8},
      {"bits 0", 1, 1, 0},
      {"bits 17", 1, 1, 17},
      {"columns 0", 0, 1, 8},
      {"columns negative", -5, 1, 8},
      {"row beyond the limit", 0x7FFFFFFF, 32, 16},
      {"row just beyond the limit", static_cast<int32_t>(PredictorDecoder::kMaxRowBytes) + 1, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ISmartPtr<IStream> source = MakeStream(Bytes({0, 1, 2, 3}));
    try {
      PredictorDecoder decoder(source.Get(), 12, c.columns, c.colors, c.bits);
      FAIL() << "accepted";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
    }
  }
  EXPECT_EQ(PredictorDecoder::RowBytes(static_cast<int32_t>(PredictorDecoder::kMaxRowBytes), 1, 8),
            PredictorDecoder::kMaxRowBytes);
  EXPECT_EQ(PredictorDecoder::RowBytes(3, 3, 4), 5u);
}

TEST(PredictorTest, FlateAppliesThePredictorFromItsParameters) {
  const std::string rows = Bytes({2, 1, 1, 1, 2, 1, 1, 1});
  ISmartPtr<IStream> plain = MakeStream(rows);
  ISmartPtr<IStream> packed = TestUtil::EmptyStream();
  TestUtil::FilterHolder flate(CreateFilter(AString("FlateDecode")));
  flate->Encode(plain.Get(), packed.Get());

  struct Case {
    const char* what;
    int32_t predictor, columns, colors;
    std::string out;
  } cases[] = {
      {"predictor 1 bypasses", 1, 3, 1, rows},
      {"png", 12, 3, 1, Bytes({1, 1, 1, 2, 2, 2})},
      {"tiff", 2, 4, 1, Bytes({2, 3, 4, 5, 2, 3, 4, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFilterParams params;
    params.SetInt(AString("Predictor"), c.predictor);
    params.SetInt(AString("Columns"), c.columns);
    params.SetInt(AString("Colors"), c.colors);
    flate->SetParams(&params);
    ISmartPtr<IStream> out = TestUtil::EmptyStream();
    flate->Decode(packed.Get(), out.Get());
    EXPECT_EQ(ReadAll(out.Get()), c.out);
  }

  // Bad parameters are refused before anything is written.
  CFilterParams bad;
  bad.SetInt(AString("Predictor"), 12);
  bad.SetInt(AString("Colors"), 0);
  flate->SetParams(&bad);
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  try {
    flate->Decode(packed.Get(), out.Get());
    FAIL() << "accepted";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
  }
  EXPECT_EQ(out->GetSize(), 0u);
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
