// A large Flate content stream is read through a window as it is inflated: whatever straddles
// the edges of the window (long strings and comments, dictionaries, inline images, syntax
// errors, damaged data) must give the operators the whole decoded data gives.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/pdf/content/model/content_stream.h"
#include "tests/common/deflate_bytes.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;

// Path and text operators with strings, names and arrays of every width, so that their ends
// fall at every offset of a window edge.
std::string Operators(int count, int seed) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const int k = (i * 7 + seed) % 11;
    const std::string n = std::to_string(i % 997) + "." + std::to_string(i % 13);
    switch (k) {
      case 0:
        out += n + " " + n + " m ";
        break;
      case 1:
        out += n + " -" + n + " l\n";
        break;
      case 2:
        out += "(p\\) " + std::string(i % 17, 'x') + "\\053) Tj ";
        break;
      case 3:
        out += "[(a) -" + n + " (b\\(c) " + n + "] TJ\r\n";
        break;
      case 4:
        out += "/F#20" + std::to_string(i % 5) + " 12 Tf ";
        break;
      case 5:
        out += "/OC <</MCID " + std::to_string(i) + " /N <</K (v)>>>> BDC EMC ";
        break;
      case 6:
        out += "% note " + std::string(i % 29, '-') + "\n";
        break;
      case 7:
        out += "<48656C6C6F" + std::string(i % 6, '0') + "> Tj ";
        break;
      default:
        out += n + " " + n + " " + n + " " + n + " re f\n";
        break;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string content;
  // The compressed data is cut to this share of its length (damaged data): 0 keeps it whole.
  double cut = 0;
};

std::vector<Case> Cases() {
  const std::string ops = Operators(20000, 0);
  // Inline image data holding "EI" and operator-like bytes, whose end the reader looks for.
  const std::string image =
      "BI /W 8 /H 8 /BPC 8 /CS /G ID " + std::string(30, '\xff') + " EI q" + std::string(34, 'Q') + "\nEI Q ";
  // JPEG data larger than the window whose coded part holds "EI" after a line feed: only its end
  // marker ends it, which the reader finds by looking ahead over the whole of it.
  std::string jpeg = "BI /W 8 /H 8 /BPC 8 /CS /G /F /DCT ID \xff\xd8\xff\xe0";
  jpeg += std::string("\x00\x06", 2) + "JFIF" + std::string("\xff\xda\x00\x04\x01\x02", 6);
  for (int i = 0; i < 16000; ++i) jpeg += "\nEI 0 0 m " + std::to_string(i);
  jpeg += "\xff\xd9\nEI ";
  std::string jpegs;
  for (int i = 0; i < 3; ++i) jpegs += Operators(5000 + 3000 * i, i) + jpeg;
  std::vector<Case> cases = {
      {"operators", ops},
      {"a string longer than the window", ops + "(" + std::string(700 << 10, 's') + ") Tj " + ops},
      {"a comment longer than the window", ops + "%" + std::string(900 << 10, 'c') + "\n0 g " + ops},
      {"blanks longer than the window", ops + std::string(1 << 20, ' ') + "0 g " + ops},
      {"an inline image late in the stream", ops + image + ops + image},
      {"inline images found by their end marker", jpegs + ops},
      {"a dictionary without its end", ops + "/P <</MCID 3 /K [1 2 3] BDC " + ops},
      {"an unclosed array", ops + "[(x) 5 " + Operators(200, 3)},
      {"an array nested too deep", ops + std::string(20000, '[') + std::string(20000, ']') + " 1 w " + ops},
      {"damaged data", ops + ops, 0.6},
  };
  return cases;
}

TEST(ContentWindowTest, WindowedReadingGivesTheOperatorsOfTheWholeData) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string packed = Testing::DeflateBytes(c.content);
    if (c.cut > 0) packed.resize(static_cast<size_t>(packed.size() * c.cut));
    // The same data once inflated as it is read (a lone Flate filter) and once decoded whole
    // first (the filter given as an array).
    const std::string pdf = MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents 5 0 R>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents 6 0 R>>",
        StreamObject(packed, "/Filter/FlateDecode"),
        StreamObject(packed, "/Filter[/FlateDecode]"),
    });
    std::unique_ptr<CDom> dom = OpenPdf(pdf);
    ISmartPtr<CContentStream> windowed = MakeRef<CContentStream>(4u);
    ISmartPtr<CContentStream> whole = MakeRef<CContentStream>(4u);
    IDictionary* first = PageDictionary(*dom, 0);
    IDictionary* second = PageDictionary(*dom, 1);
    const bool windowedValid = windowed->Parse(first->GetResolved("Contents"), nullptr);
    const bool wholeValid = whole->Parse(second->GetResolved("Contents"), nullptr);
    EXPECT_EQ(windowedValid, wholeValid);
    EXPECT_EQ(windowed->HasMismatchedOperands(), whole->HasMismatchedOperands());
    ASSERT_GT(whole->GetOperators()->Count(), 1000u);
    ASSERT_EQ(windowed->GetOperators()->Count(), whole->GetOperators()->Count());
    EXPECT_TRUE(DescribeAll(*windowed) == DescribeAll(*whole));
    EXPECT_TRUE(WriteContent(*windowed) == WriteContent(*whole));
  }
}

// Content read a part at a time for drawing gives, part after part, the operators of the whole
// parse and its verdict; every part but the last is full, and each part's operators stay readable
// until the next part is read (the sanitizer build reports a use of a freed part).
TEST(ContentWindowTest, ContentReadInPartsGivesTheOperatorsOfTheWholeData) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string packed = Testing::DeflateBytes(c.content);
    if (c.cut > 0) packed.resize(static_cast<size_t>(packed.size() * c.cut));
    std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents 4 0 R>>",
        StreamObject(packed, "/Filter/FlateDecode"),
    }));
    IObject* contents = PageDictionary(*dom, 0)->GetResolved("Contents");
    ISmartPtr<CContentStream> whole = MakeRef<CContentStream>(4u);
    const bool wholeValid = whole->Parse(contents, nullptr);
    ISmartPtr<CStreamedContent> parts = CStreamedContent::Open(contents, nullptr, 0);
    ASSERT_NE(parts, nullptr);
    std::string described;
    std::vector<uint32_t> sizes;
    do {
      sizes.push_back(parts->GetOperators()->Count());
      for (IOperator* op : *parts->GetOperators()) described += Describe(op) + "\n";
    } while (parts->ReadOn());
    EXPECT_EQ(parts->GetOperators()->Count(), 0u);
    EXPECT_FALSE(parts->ReadOn());
    ASSERT_GT(sizes.size(), 1u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], CStreamedContent::kPartOperators) << i;
    EXPECT_EQ(parts->IsValid(), wholeValid);
    EXPECT_EQ(parts->HasMismatchedOperands(), whole->HasMismatchedOperands());
    EXPECT_TRUE(described == DescribeAll(*whole));
  }
}

// Only one Flate stream of the size asked for is read in parts; other content is read whole.
TEST(ContentWindowTest, OnlyALargeFlateStreamIsReadInParts) {
  const std::string ops = Operators(3000, 1);
  const std::string packed = Testing::DeflateBytes(ops);
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Contents 4 0 R>>",
      StreamObject(packed, "/Filter/FlateDecode"),
      StreamObject(ops),
      StreamObject(packed, "/Filter/FlateDecode/DecodeParms<</Predictor 12>>"),
      "[4 0 R 4 0 R]",
  }));
  const struct {
    const char* name;
    uint32_t object;
    uint64_t minRaw;
    bool inParts;
  } cases[] = {
      {"a Flate stream", 4, 0, true},
      {"the same below the size", 4, packed.size() + 1, false},
      {"a stream without filters", 5, 0, false},
      {"a Flate stream with a predictor", 6, 0, false},
      {"an array of streams", 7, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IObject* contents = dom->LoadObject(c.object, 0);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(CStreamedContent::Open(contents, nullptr, c.minRaw) != nullptr, c.inParts);
  }
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
