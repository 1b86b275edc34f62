#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/color_record.h"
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
  content->AddOp_gs(std::string_view("A B\xE9", 4));
  content->AddOp_Tf("F1", 12);
  content->AddOp_Tj("(\n");
  content->AddOp_q_1("x");
  content->AddOp_TJ({{"A", 0}, {"B", -120}, {"C", 0}});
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
  content->AddOp_ri(9);
  ColorRecord colour{};
  colour.tag = ColorTagCMYKFloat;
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
  ISmartPtr<CContentStream> content =
      ParseContent("BI /W 10 /H 1 /CS /RGB /BPC 8 ID\n" + data + "\nEI /Span <</MCID 0 /Alt (a)>> BDC");
  EXPECT_EQ(WriteContent(*content),
            "BI /BPC 8/CS/RGB/H 1/W 10 ID\n" + data + "\nEI\n/Span<</Alt(a)/MCID 0>> BDC\n ");
}

TEST(OperatorWriterTest, AnOperatorWithoutAWriterRaisesNotImplemented) {
  class COperatorWithoutWriter final : public Operator<OpId_n> {};
  ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
  content->AddOperator(new (content->GetArena()) COperatorWithoutWriter);
  EXPECT_EQ(Testing::ErrorOf([&] { WriteContent(*content); }), ErrorNotImplemented);
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
