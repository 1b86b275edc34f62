/*
 * Checks how content operators are turned back into PDF text. The tests fill a content stream
 * through AddOp calls, or by parsing a snippet, then pass it to WriteContent and compare the
 * result byte for byte, including the newline and space that end every written stream. Bitmaps go
 * one step further: their data is unpacked and compared with the source pixels, and the written
 * text is parsed and written again. Refusals are checked as error codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;

TEST(OperatorWriterTest, NumbersAreWrittenInTheShortFixedForm) {
  struct Case {
    double value;
    const char* written;
  };
  // At most six decimals are kept, with trailing zeros, a leading zero and the sign of zero
  // dropped. Values pass through single precision: the float nearest to 12345.678 is
  // 12345.677734375, which gives 12345.677734.
  const Case cases[] = {
      {0, "0"},       {-0.0, "0"},          {4e-7, "0"},          {-4e-7, "0"},
      {5e-7, "0"},    {6e-7, ".000001"},    {.000001, ".000001"}, {100, "100"},
      {-1.5, "-1.5"}, {1.0 / 3, ".333333"}, {-.25, "-.25"},       {12345.678, "12345.677734"},
      {0.1, ".1"},    {1.0000004, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
    content->AddOp_w(c.value);
    EXPECT_EQ(WriteContent(*content), std::string(c.written) + " w\n ");
  }
}

TEST(OperatorWriterTest, EmittersWriteOneOperatorPerLine) {
  ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
  content->AddOp_q();
  content->AddOp_cm6(1, 0, 0, 1, 72, 720);
  // Bytes that cannot stand in a name become # and two hex digits: the space turns into #20 and
  // the last byte into #E9.
  content->AddOp_gs(std::string_view("A B\xE9", 4));
  content->AddOp_Tf("F1", 12);
  content->AddOp_Tj("(\n");
  content->AddOp_q_1("x");
  // Each pair is a string and the adjustment after it. The 0 between A and B is written, while the
  // one after the last string is left out.
  content->AddOp_TJ({{"A", 0}, {"B", -120}, {"C", 0}});
  // Entries without text add no empty string: the first gives a bare -50, and just one 0 stands
  // between (A) and (B).
  content->AddOp_TJ({{"", -50}, {"A", 0}, {"", 0}, {"B", 10}});
  content->AddOp_d({3, 2}, 0);
  content->AddOp_d({}, 1.5);
  content->AddOp_BDC("OC", "MC0");
  content->AddOp_BMC("Span");
  content->AddOp_EMC();
  content->AddOp_EMC();
  content->AddOp_rg(1, .5, 0);
  content->AddOp_K(0, 0, 0, 1);
  content->AddOp_re(10, 20, 30.5, -40);
  content->AddOp_m(1, 2);
  content->AddOp_c(1, 2, 3, 4, 5, 6);
  content->AddOp_v(1, 2, 3, 4);
  content->AddOp_y(1, 2, 3, 4);
  content->AddOp_J(2);
  content->AddOp_Tr(7);
  content->AddOp_ri(1);
  // An index without an intent of its own is written as RelativeColorimetric instead of raising.
  content->AddOp_ri(9);
  ColorRecord colour{};
  colour.tag = ColorTagCMYKFloat;
  // Quarters are exact in binary, so the components come out as 0 .25 .5 .75 with no rounding.
  for (int i = 0; i < 4; ++i) colour.SetFloat(i, 0.25f * static_cast<float>(i));
  content->AddOp_scn(colour, "");
  content->AddOp_SCN(ColorRecord{}, "P0");
  content->AddOp_Do("Im1");
  content->AddOp_Q();
  EXPECT_EQ(WriteContent(*content),
            "q\n1 0 0 1 72 720 cm\n/A#20B#E9 gs\n/F1 12 Tf\n(\\(\\n)Tj\n(x)'\n[(A)0(B)-120(C)]TJ\n"
            "[-50(A)0(B)10]TJ\n[3 2] 0 d\n[] 1.5 d\n/OC/MC0 BDC\n/Span BMC\nEMC\nEMC\n1 .5 0 rg\n0 0 0 1 K\n"
            "10 20 30.5 -40 re\n1 2 m\n1 2 3 4 5 6 c\n1 2 3 4 v\n1 2 3 4 y\n2 J\n7 Tr\n/Perceptual ri\n"
            "/RelativeColorimetric ri\n0 .25 .5 .75 scn\n/P0 SCN\n/Im1 Do\nQ\n ");
  EXPECT_FALSE(content->IsModified()) << "writing clears the modified flag";
}

TEST(OperatorWriterTest, InlineImagesAndDictionariesAreWrittenInKeyOrder) {
  const std::string data(30, '\x7f');
  // 10 x 1 RGB pixels of 8 bits need exactly these 30 data bytes. The keys are given out of order
  // so that sorting shows, in the image dictionary as well as in the property list.
  ISmartPtr<CContentStream> content =
      ParseContent("BI /W 10 /H 1 /CS /RGB /BPC 8 ID\n" + data + "\nEI /Span <</MCID 0 /Alt (a)>> BDC");
  EXPECT_EQ(WriteContent(*content),
            "BI /BPC 8/CS/RGB/H 1/W 10 ID\n" + data + "\nEI\n/Span<</Alt(a)/MCID 0>> BDC\n ");
}

ISmartPtr<Graphics::CStreamBitmap> MakeBitmap(uint32_t width, uint32_t height, uint32_t format,
                                              const std::string& pixels) {
  ISmartPtr<IStream> rows = BytesStream(pixels);
  return MakeRef<Graphics::CStreamBitmap>(rows.Get(), width, height, format);
}

// Unpacks with the engine's own filter, chosen by the same short name that the written
// dictionaries carry under /F. The filter is released through Destroy, so it stays a raw pointer.
std::string Inflate(const std::string& packed) {
  Filters::IFilter* flate = Filters::CreateFilter(AString("Fl"));
  ISmartPtr<IStream> in = BytesStream(packed);
  ISmartPtr<IStream> out = BytesStream("");
  flate->Decode(in.Get(), out.Get());
  flate->Destroy();
  return StreamBytes(out.Get());
}

TEST(OperatorWriterTest, BitmapsBecomeInlineImagesDeflatedAbove40Bytes) {
  struct Case {
    const char* name;
    uint32_t width, height, format;
    bool mask;
    std::string head;  // the dictionary as written
    bool deflated;
  };
  // The sizes sit around the limit: 8 x 5 grey is 40 bytes and stays plain, 41 x 1 is deflated,
  // 320 one-bit pixels pack into 40 bytes, and 4 x 3 CMYK takes 48.
  const Case cases[] = {
      {"40 grey bytes stay as they are", 8, 5, Graphics::BitmapGray8, false, "BI /BPC 8/CS/G/H 5/W 8 ID\n",
       false},
      {"41 grey bytes are deflated", 41, 1, Graphics::BitmapGray8, false, "BI /BPC 8/CS/G/F/Fl/H 1/W 41 ID\n",
       true},
      {"a 1-bit mask", 320, 1, Graphics::BitmapGray1, true, "BI /BPC 1/CS/G/H 1/IM true/W 320 ID\n", false},
      {"RGB", 2, 2, Graphics::BitmapRGB, false, "BI /BPC 8/CS/RGB/H 2/W 2 ID\n", false},
      {"CMYK", 4, 3, Graphics::BitmapCMYK, false, "BI /BPC 8/CS/CMYK/F/Fl/H 3/W 4 ID\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t size = Graphics::CStreamBitmap::RowSize(c.format, c.width) * c.height;
    std::string pixels;
    for (uint64_t i = 0; i < size; ++i) pixels.push_back(static_cast<char>(i * 7 % 251));
    ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
    content->AddOp_BI(MakeBitmap(c.width, c.height, c.format, pixels).Get(), c.mask);
    const std::string written = WriteContent(*content);
    ASSERT_EQ(written.compare(0, c.head.size(), c.head), 0) << written;
    ASSERT_EQ(written.substr(written.size() - 5), "\nEI\n ");
    // The data is cut out by length, from the end of the head to the five closing bytes, because
    // binary pixels could themselves contain the letters EI. The two assertions above make these
    // offsets valid.
    const std::string data = written.substr(c.head.size(), written.size() - c.head.size() - 5);
    EXPECT_EQ(c.deflated ? Inflate(data) : data, pixels);
    // What was written reads back as the same image.
    ISmartPtr<CContentStream> again = ParseContent(written);
    // Dictionary, data and EI together count as a single operator.
    ASSERT_EQ(again->GetOperators()->Count(), 1u);
    EXPECT_EQ(WriteContent(*again), written);
  }
}

TEST(OperatorWriterTest, BitmapsWithoutAnInlineFormOrPixelsAreRefused) {
  ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
  // Both refused bitmaps bring all their pixels, 6 bytes for BGR and 2 for Indexed8, so the error
  // comes from the format and not from short data.
  EXPECT_EQ(Testing::ErrorOf(
                [&] { content->AddOp_BI(MakeBitmap(2, 1, Graphics::BitmapBGR, "abcdef").Get(), false); }),
            ErrorInvalidFormat);
  EXPECT_EQ(Testing::ErrorOf(
                [&] { content->AddOp_BI(MakeBitmap(2, 1, Graphics::BitmapIndexed8, "ab").Get(), false); }),
            ErrorInvalidFormat);
  // The format is allowed here but there is no data: the call returns without raising and adds
  // nothing. The count of 0 also covers the two refused calls above, which used the same stream.
  content->AddOp_BI(MakeBitmap(2, 1, Graphics::BitmapRGB, "").Get(), false);
  EXPECT_EQ(content->GetOperators()->Count(), 0u) << "no pixels, no image";
}

TEST(OperatorWriterTest, AnOperatorWithoutAWriterRaisesNotImplemented) {
  class COperatorWithoutWriter final : public Operator<OpId_n> {};
  ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
  // The operator lives in the stream's arena, so nothing here deletes it. Adding it succeeds; the
  // error appears only when the content is written.
  content->AddOperator(new (content->GetArena()) COperatorWithoutWriter);
  EXPECT_EQ(Testing::ErrorOf([&] { WriteContent(*content); }), ErrorNotImplemented);
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
