#include "engine/pdf/content/model/content_stream.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/text/number_text.h"
#include "engine/pdf/content/model/content_limits.h"
#include "tests/common/deflate_bytes.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;

std::string Keywords(CContentStream& content) {
  std::string out;
  for (IOperator* op : *content.GetOperators()) out += std::string(OperatorKeyword(op->GetType())) + " ";
  return out;
}

// What an operand reads back as, the long way: the float spelt in the number form and read as a
// float again.
double ReadBackThroughText(double value) {
  const float kept = static_cast<float>(value);
  if (!std::isfinite(kept)) return 0;
  char text[kNumberTextSize];
  std::string digits(text, FormatNumber(static_cast<double>(kept), text));
  const bool negative = digits[0] == '-';
  if (negative) digits.erase(0, 1);
  digits.insert(0, "0");
  float back = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), back, std::chars_format::fixed);
  return back == 0 ? 0 : negative ? -static_cast<double>(back) : static_cast<double>(back);
}

// Written operands are worked out from millionths where they can be; every float, typed decimal
// and float midpoint must read back as its text does.
TEST(ContentStreamTest, WrittenOperandsReadBackAsTheirText) {
  std::mt19937 random(16);
  std::vector<double> values = {0.1,      0.7,      1e-6,   5e-7, 4.9e-7, 1.5e-6,      16777215.5,
                                16777216, 16777217, 3.4e38, -2.5, 1e39,   std::nan("")};
  for (int i = 0; i < 300000; ++i) {
    // Floats across the range the fast route takes and past it, by their bits.
    uint32_t bits = 0x33000000u + random() % (0x4C000000u - 0x33000000u);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(f);
    // Halfway between two floats, and decimals as a producer types them.
    uint32_t next = bits + 1;
    float g;
    std::memcpy(&g, &next, sizeof g);
    values.push_back((static_cast<double>(f) + static_cast<double>(g)) / 2);
    values.push_back(static_cast<double>(random() % 100000000) / std::pow(10.0, random() % 8));
  }
  for (double value : values) {
    for (double v : {value, -value})
      ASSERT_EQ(WrittenOperand(v), ReadBackThroughText(v)) << std::hexfloat << v;
  }
}

TEST(ContentStreamTest, ParsesEveryKindOfContentsValue) {
  const std::string pdf = MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R]/Count 4>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents[7 0 R 8 0 R 9 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents[10 0 R 11 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents 12 0 R>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>",
      StreamObject("0 0 m "),
      StreamObject("10 10 l"),
      StreamObject("S"),
      StreamObject("q 10"),
      StreamObject("20 0 m Q"),
      StreamObject(""),
  });
  std::unique_ptr<CDom> dom = OpenPdf(pdf);
  struct Case {
    uint32_t page;
    const char* written;
  };
  // A piece boundary is a token boundary: "10" and "20" stay two numbers.
  const Case cases[] = {{0, "0 0 m\n10 10 l\nS\n "}, {1, "q\n10 20 m\nQ\n "}, {2, " "}, {3, " "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ISmartPtr<CContentStream> content = MakeRef<CContentStream>(4u);
    IDictionary* page = PageDictionary(*dom, c.page);
    EXPECT_TRUE(content->Parse(page->GetResolved("Contents"), page->GetDictionary("Resources")));
    EXPECT_EQ(WriteContent(*content), c.written);
  }
  ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
  EXPECT_TRUE(content->Parse(nullptr, nullptr));
  EXPECT_EQ(content->GetOperators()->Count(), 0u);
}

// Content that decodes past the content limit (a compression bomb) is read up to the limit and
// no further: the operators there are kept, the rest is left out and the stream is not whole.
TEST(ContentStreamTest, ContentIsReadUpToTheByteLimit) {
  const std::string padding(3 << 20, ' ');
  const std::string bytes = "0 g 0 0 5 5 re f" + padding + "1 0 0 rg 0 0 20 20 re f";
  const std::string packed = Testing::DeflateBytes(bytes);
  const std::string pdf = MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents 5 0 R>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents[6 0 R 5 0 R]>>",
      StreamObject(packed, "/Filter/FlateDecode"),
      StreamObject("q"),
  });
  std::unique_ptr<CDom> dom = OpenPdf(pdf);
  struct Case {
    uint32_t page;
    uint64_t limit;
    const char* keywords;
    bool whole;
  };
  const Case cases[] = {
      {0, 0, "g re f rg re f ", true},
      {0, 1 << 20, "g re f ", false},
      {1, 0, "q g re f rg re f ", true},
      {1, 1 << 20, "q g re f ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " at " << c.limit);
    SetContentByteLimit(c.limit);
    ISmartPtr<CContentStream> content = MakeRef<CContentStream>(4u);
    IDictionary* page = PageDictionary(*dom, c.page);
    EXPECT_EQ(content->Parse(page->GetResolved("Contents"), nullptr), c.whole);
    EXPECT_EQ(Keywords(*content), c.keywords);
  }
  SetContentByteLimit(0);
  EXPECT_EQ(GetContentByteLimit(), kDefaultContentByteLimit);
}

TEST(ContentStreamTest, InsertMovesOperatorsToTheFrontOrTheEnd) {
  ISmartPtr<CContentStream> target = ParseContent("q 1 w Q");
  ISmartPtr<CContentStream> empty = MakeRef<CContentStream>(2u);
  empty->Insert(*target, true, false);
  EXPECT_FALSE(target->IsModified()) << "nothing to insert leaves the flag alone";

  ISmartPtr<CContentStream> front = ParseContent("BT ET");
  front->Insert(*target, true, false);
  EXPECT_EQ(Keywords(*target), "BT ET q w Q ");
  EXPECT_TRUE(target->IsModified());

  // An importer builds in the target's arena and hands its heap buffers over.
  auto importer = MakeRef<CContentImporter>(target.Get());
  EXPECT_EQ(importer->GetArena(), target->GetArena());
  const std::string text(300, 'x');
  importer->AddOp_Tj("");
  auto* tj = static_cast<Operator_Tj*>((*importer->GetOperators())[0]);
  tj->text = importer->NewBytes(text.data(), text.size());
  EXPECT_EQ(importer->GetHeapBufferCount(), 1u);
  importer->Insert(*target, false, true);
  importer = nullptr;  // the operators live on in the target's arena
  EXPECT_EQ(Keywords(*target), "BT ET q w Q Tj ");
  EXPECT_EQ(target->GetHeapBufferCount(), 1u);
  EXPECT_EQ(WriteContent(*target).substr(0, 20), "BT\nET\nq\n1 w\nQ\n(xxxxx");

  target->Clear();
  EXPECT_EQ(target->GetOperators()->Count(), 0u);
  EXPECT_TRUE(target->IsModified());
  EXPECT_EQ(WriteContent(*target), " ");
}

TEST(ContentStreamTest, APageParsesItsContentOnceWithTheResourcesItInherits) {
  // The colour space of the inline image is in the page tree's Resources; sized by it the data
  // is 2 pixels of 4 components, " EI " inside the data included.
  const std::string pdf = MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/Resources<</ColorSpace<</CS1[/DeviceN[/a/b/c/d]/DeviceCMYK 5 0 "
      "R]>>>>>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents 4 0 R>>",
      StreamObject("q BI /W 2 /H 1 /BPC 8 /CS /CS1 ID\nab EI cd\nEI Q"),
      "<</FunctionType 2/Domain[0 1]/N 1>>",
  });
  std::unique_ptr<CDom> dom = OpenPdf(pdf);
  ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
  IContentStream* content = page->GetContentStream();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(page->GetContentStream(), content) << "parsed once and kept";
  const tq_array<IOperator*>& ops = *content->GetOperators();
  ASSERT_EQ(ops.Count(), 3u);
  const auto* bi = static_cast<const Operator_BI*>(ops[1]);
  EXPECT_EQ(std::string(bi->data.bytes, bi->data.length), "ab EI cd");
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
