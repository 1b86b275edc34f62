#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;
namespace RC = ::TQ::Content;

std::string OnePage(const std::string& content) {
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 100 100]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</ExtGState<</G0<</ca .5>>/G1<</SMask<</S/Luminosity/G 6 0 R>>>>"
      "/G2<</BM/Multiply>>>>/Font<</F1 5 0 R>>>>/Contents 4 0 R>>",
      StreamObject(content),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      StreamObject("1 g 10 10 30 30 re f", "/Type/XObject/Subtype/Form/BBox[0 0 50 50]/Group<</S/Transparency/CS/DeviceGray>>"),
  });
}

struct EventLog final : IBaseDocEvents {
  // The page events of rich content only.
  bool FireEvent(int32_t code, int32_t value) override {
    if (code == 14 || code == 15) events.emplace_back(code, value);
    return true;
  }
  std::vector<std::pair<int32_t, int32_t>> events;
};

struct PageFixture {
  explicit PageFixture(const std::string& content) : PageFixture(OnePage(content), WholeFile{}) {}
  struct WholeFile {};
  PageFixture(const std::string& file, WholeFile) : dom(std::make_unique<CDom>(&log)) {
    ISmartPtr<IStream> source = BytesStream(file);
    dom->Load(source);
    page = CPage::GetOrCreatePage(PageDictionary(*dom, 0));
  }
  // Converts the page, marks it edited and writes it back; the content as written.
  std::string Commit() {
    {
      ISmartPtr<RC::IRichContentEx> rich = Rich();
      rich->GetRootCollection();
      rich->SetModified();
      page->CommitRichContent();
    }
    return Content();
  }
  ISmartPtr<RC::IRichContentEx> Rich() {
    return ISmartPtr<RC::IRichContentEx>::Adopt(dynamic_cast<RC::IRichContentEx*>(page->GetRichContent()));
  }
  // The operators as written; writing them out for a look is no write-back into the file.
  std::string Content() {
    auto* stream = static_cast<Content::CContentStream*>(page->GetContentStream());
    const bool modified = stream->IsModified();
    std::string text = WriteContent(*stream);
    if (modified) stream->SetModified();
    return text;
  }

  EventLog log;
  std::unique_ptr<CDom> dom;
  ISmartPtr<CPage> page;
};

TEST(PageRichContentTest, AnEditShowsInTheOperatorsWithoutAnExplicitCommit) {
  PageFixture f("0 0 1 rg 10 10 20 20 re f");
  ISmartPtr<RC::IRichContentEx> rich = f.Rich();
  RC::IRichCollectionEx* root = rich->GetRootCollection();
  ASSERT_EQ(root->GetCount(), 1u);
  auto* vector = static_cast<RC::IRichVectorEx*>(root->GetAt(0));
  ColorRecord red{};
  red.tag = ColorTagRGBFloat;
  red.SetFloat(0, 1);
  vector->SetFillBrush(rich->CreateSolidBrush(red));
  const std::string content = f.Content();
  EXPECT_EQ(content.rfind("/tqcontent MP", 0), 0u) << content;
  EXPECT_NE(content.find("1 0 0 rg"), std::string::npos) << content;
  EXPECT_NE(content.find("10 10 20 20 re"), std::string::npos) << content;
  EXPECT_TRUE(f.page->IsModified());
  // Created (14), then written back (15), each with the page's index.
  const std::vector<std::pair<int32_t, int32_t>> expected{{14, 0}, {15, 0}};
  EXPECT_EQ(f.log.events, expected);
  // Written back once: reading again writes nothing more.
  f.Content();
  EXPECT_EQ(f.log.events.size(), 2u);
}

TEST(PageRichContentTest, AnEmptiedRichContentLeavesThePageWithoutContentsAndResources) {
  PageFixture f("0 0 1 rg 10 10 20 20 re f 0 g 50 50 10 10 re f");
  {
    ISmartPtr<RC::IRichContentEx> rich = f.Rich();
    RC::IRichCollectionEx* root = rich->GetRootCollection();
    while (root->GetCount()) root->RemoveAt(0);
  }
  f.page->Flush();
  IDictionary* page = PageDictionary(*f.dom, 0);
  EXPECT_EQ(page->Get("Contents"), nullptr);
  EXPECT_EQ(page->Get("Resources"), nullptr);
  EXPECT_EQ(f.page->GetContentStream()->GetOperators()->Count(), 0u);
}

TEST(PageRichContentTest, CompactCommitsAndWithBitZeroWritesTheContentBack) {
  PageFixture f("0 0 1 rg 10 10 20 20 re f");
  IDictionary* page = PageDictionary(*f.dom, 0);
  IObject* contents = page->Get("Contents");
  {
    ISmartPtr<RC::IRichContentEx> rich = f.Rich();
    rich->GetRootCollection()->GetAt(0)->SetOpacity(0.5);
    f.page->Compact(0);
    EXPECT_EQ(page->Get("Contents"), contents) << "flags 0 only commit";
    EXPECT_TRUE(f.page->IsModified());
    f.page->Compact(1);
    EXPECT_NE(page->Get("Contents"), contents);
  }
  ISmartPtr<IStream> data;
  static_cast<IStreamObject*>(page->GetResolved("Contents"))->GetDecodedData(data, true);
  const std::string written = StreamBytes(data.Get());
  EXPECT_NE(written.find(" gs"), std::string::npos) << written;
  EXPECT_NE(written.find("\nq\n"), std::string::npos) << written;
}

TEST(PageRichContentTest, TextIsWrittenBackWithItsCodesInItsOwnFont) {
  PageFixture f("BT /F1 12 Tf 10 10 Td (kept) Tj ET 0 0 1 rg 10 10 20 20 re f");
  IDictionary* page = PageDictionary(*f.dom, 0);
  IObject* font = page->GetDictionary("Resources")->GetDictionary("Font")->GetResolved("F1");
  {
    ISmartPtr<RC::IRichContentEx> rich = f.Rich();
    rich->GetRootCollection();
    rich->SetModified();
  }
  f.page->Flush();
  EXPECT_TRUE(f.page->IsRichContentComplete());
  const std::string written = f.Content();
  EXPECT_EQ(written.rfind("/tqcontent MP", 0), 0u) << written;
  EXPECT_NE(written.find("(kept)Tj"), std::string::npos) << written;
  IDictionary* fonts = page->GetDictionary("Resources")->GetDictionary("Font");
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->GetCount(), 1u);
  EXPECT_EQ(fonts->GetResolved(fonts->GetEntryAt(0)->first), font) << "the original font resource";
}

TEST(PageRichContentTest, TextInAFontTheResourcesLackKeepsThePageContent) {
  // The conversion cannot hold such text: a commit would lose it.
  for (const char* content : {"BT /F9 12 Tf 10 10 Td (lost) Tj ET 0 0 1 rg 10 10 20 20 re f",
                              "BT /F9 12 Tf 10 10 Td [(lo) 50 (st)] TJ ET 0 0 1 rg 10 10 20 20 re f"}) {
    SCOPED_TRACE(content);
    PageFixture f(content);
    IDictionary* page = PageDictionary(*f.dom, 0);
    IObject* contents = page->Get("Contents");
    {
      ISmartPtr<RC::IRichContentEx> rich = f.Rich();
      rich->GetRootCollection();
      rich->SetModified();
    }
    f.page->Flush();
    EXPECT_FALSE(f.page->IsRichContentComplete());
    EXPECT_EQ(page->Get("Contents"), contents);
    EXPECT_NE(f.Content().find("lo"), std::string::npos);
  }
}

TEST(PageRichContentTest, AWrittenBackPageIsSavedWithItsNewContent) {
  PageFixture f("/G0 gs 0 0 1 rg 10 10 20 20 re f");
  {
    ISmartPtr<RC::IRichContentEx> rich = f.Rich();
    rich->GetRootCollection()->GetAt(0)->SetOpacity(0.25);
  }
  const std::string written = f.Content();
  f.page->Compact(1);
  {
    ISmartPtr<IStream> data;
    static_cast<IStreamObject*>(PageDictionary(*f.dom, 0)->GetResolved("Contents"))
        ->GetDecodedData(data, true);
    EXPECT_EQ(StreamBytes(data.Get()), written) << "in the file's objects";
  }
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  f.dom->Save(output, false);
  std::unique_ptr<CDom> reopened = OpenPdf(StreamBytes(saved.Get()));
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(PageDictionary(*reopened, 0));
  EXPECT_EQ(WriteContent(*static_cast<Content::CContentStream*>(page->GetContentStream())), written);
}

TEST(PageRichContentTest, AConversionThatStopsLeavesThePageContentAsItWas) {
  std::string deep;
  for (int i = 0; i < 1100; ++i) deep += "q 0 0 9 9 re W n ";
  PageFixture f(deep + "0 0 1 rg 0 0 5 5 re f");
  IDictionary* page = PageDictionary(*f.dom, 0);
  IObject* contents = page->Get("Contents");
  {
    ISmartPtr<RC::IRichContentEx> rich = f.Rich();
    EXPECT_THROW(rich->GetRootCollection(), CException);
  }
  f.page->Flush();
  EXPECT_EQ(page->Get("Contents"), contents);
  EXPECT_NE(page->Get("Resources"), nullptr);
  EXPECT_EQ(f.page->GetContentStream()->GetOperators()->Count(), 1100u * 4 + 3);
}

// What the writer writes is a normal form: the page's content, converted and written back, then
// converted and written back again, comes out the same. Each case once wrote something that read
// back as other rich content.
TEST(PageRichContentTest, WrittenContentWrittenAgainIsTheSame) {
  const auto written = [](const std::string& content) {
    PageFixture f(content);
    {
      ISmartPtr<RC::IRichContentEx> rich = f.Rich();
      rich->GetRootCollection();
      rich->SetModified();
      f.page->CommitRichContent();
    }
    return f.Content();
  };
  struct Case {
    const char* name;
    const char* content;
    const char* expected;  // a piece of the first write
  };
  const Case cases[] = {
      {"a clip of one point lets nothing through", "q 5 5 m W n 0 0 9 9 re f Q", "5 5 m\nW\nn"},
      {"nested clips without area", "q 0 0 m W* n q 5 5 m W n 0 0 9 9 re f Q Q", "0 0 m\nW*\nn"},
      {"a marked sequence begun inside a clipped state", "q 0 0 1 1 re W n /P BMC 0 0 9 9 re f Q EMC",
       "W\nn\n/P BMC"},
      {"a clip of a marked sequence alone", "q 0 0 5 5 re W n /P <</MCID 0>> BDC 0 0 9 9 re f 1 1 2 2 re f EMC Q",
       "W\nn\n/P<</MCID 0>> BDC"},
      {"a tag outside ASCII", "/T#C3#A9 BMC 0 0 9 9 re f EMC", "/T#C3#A9"},
      {"a path of a point alone paints nothing", "0 0 1 rg 5 5 m f 1 0 0 rg 0 0 9 9 re f",
       "/tqcontent MP\n1 0 0 rg"},
      {"a clip around marked sequences alone", "q 0 0 1 1 re W n /P BMC EMC Q 0 0 9 9 re f", "/P BMC\nEMC"},
      {"a clip around a marked point alone", "q 0 0 m W* n /Here MP Q 0 0 9 9 re f", "/tqcontent MP\n/Here MP\n"},
      {"a clip of a marked sequence holding only sequences",
       "q 0 0 1 1 re W n /P BMC q 5 5 m W n /P BMC EMC Q EMC Q", "/P BMC\n/P BMC\nEMC\nEMC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = written(c.content);
    EXPECT_NE(first.find(c.expected), std::string::npos) << first;
    EXPECT_EQ(written(first), first);
  }
}

// The first page's rich content (with transform data) marked edited and committed: its written
// content, and the document saved.
std::pair<std::string, std::string> CommitAndSave(CDom& dom) {
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(PageDictionary(dom, 0));
  {
    auto rich = ISmartPtr<RC::IRichContentEx>::Adopt(
        dynamic_cast<RC::IRichContentEx*>(page->GetRichContentWith(0x0C)));
    rich->GetRootCollection();
    rich->SetModified();
    page->CommitRichContent();
  }
  auto* stream = static_cast<Content::CContentStream*>(page->GetContentStream());
  const std::string written = WriteContent(*stream);
  stream->SetModified();
  page->Compact(1);
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  return std::make_pair(written, StreamBytes(saved.Get()));
}

// Content drawn with the page's graphics states, written back, saved and opened again, writes
// the same content once more.
TEST(PageRichContentTest, ASavedWrittenPageWritesTheSameAgain) {
  // The page's written content and the saved file.
  struct Case {
    const char* name;
    const char* content;
  };
  const Case cases[] = {
      // The second mask made a group of its own inside the first, which the writer left out.
      {"a soft mask set again in its own space", "/G2 gs /G1 gs 5 5 m f /G1 gs 0 0 9 9 re f"},
      // The same mask set under another matrix is placed anew: the writer once left it out, so
      // that the mask of the first square masked the second.
      {"a soft mask set again in another space", "/G1 gs 0 0 9 9 re f 2 0 0 2 0 0 cm /G1 gs 0 0 9 9 re f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFixture f(c.content);
    const auto [first, file] = CommitAndSave(*f.dom);
    // Each mask is set after the matrix it is placed under.
    const size_t scaled = first.find("2 0 0 2 0 0 cm");
    EXPECT_NE(first.find(" gs", scaled == std::string::npos ? 0 : scaled), std::string::npos) << first;
    std::unique_ptr<CDom> reopened = OpenPdf(file);
    EXPECT_EQ(CommitAndSave(*reopened).first, first);
  }
}

// The digits a reader finds are what the writer places the next object against, so that a
// saved page written back writes the same content: each case once came out other at the second
// write, the rounding of one object's matrix taken into the next.
TEST(PageRichContentTest, RoundedNumbersReadBackAsWrittenAcrossSaves) {
  struct Case {
    const char* name;
    const char* content;
    const char* expected = nullptr;  // a piece of the first write
  };
  const Case cases[] = {
      // The next group was placed through the inverse of the square's matrix, whose six decimals
      // keep two digits: it read back off the identity by more than rounding, with transform data.
      {"a matrix whose inverse the written digits do not carry",
       "q 40000 4 10 10 0 0 cm 0 0 1 1 re f Q q 0 0 5 5 re W n 0 0 9 9 re f 1 1 5 5 re f Q"},
      // The inverse of a nearly singular matrix magnified the rounding of its digits.
      {"a group after a nearly singular large matrix",
       "q 30000 30000 30000 30000.001 9 9 cm 0 0 1 1 re f Q q 0 0 5 5 re W n 0 0 9 9 re f 1 1 5 5 re f Q"},
      // Placed through the inverse of a shift far beyond any page, the next square moved by a
      // float step at every write.
      {"an object after a far shift",
       "40 400 15 140 3888888938496 31111111507968 cm 0 0 1 1 re f q 60 0 0 1 3278.3 -13107.2 cm 0 0 1 1 re "
       "f Q"},
      // Coefficients far apart in size lost the small ones in the product with the matrix the
      // square before left in force.
      {"enormous coefficients after a matrix left in force",
       "0 40 10 18 0 0 cm 0 0 1 1 re f q 9216 466666682249641984 14528 777777757936418816 5632 "
       "466666682249641984 cm 0 0 1 1 re f Q"},
      // What is drawn in a group begun far beyond any page was placed through the inverse of the
      // group's space, and its clip moved with the rounding of that inverse.
      {"a clipped square in a space shifted far beyond any page",
       "q 0 20 .5 5 -77777780867072 -777777775116288 cm 0 0 9 9 re W n 2 0 0 2 0 0 cm 0 0 1 1 re f Q"},
      // The transform data spelt the double, the `cm` the float it is written as.
      {"a group near the limit of a float",
       "q 300000000000000000000000000000000000000 0 0 1 0 0 cm 2 0 0 1 0 0 cm 0 0 1 1 re W n 0 0 9 9 re f "
       "1 1 5 5 re f Q"},
      // What is drawn where a masked group begins is at the identity in it, however near to
      // singular the group's space; through the space's inverse it came out elsewhere.
      {"a soft mask set in a nearly singular space",
       "q 0 160 40 1111111111111111111110 10 170 cm /G1 gs 0 0 0 40 re f Q"},
      // A figure keeps float corners: the height written first did not reach the corner read back.
      {"a rectangle whose corner its written height misses",
       "0 -6.6666665 m 1.6666666 -6.6666665 l 1.6666666 20 l 0 20 l h f"},
      // The height written first read back too thin to tell from a line.
      {"a rectangle a millionth high", "0 -.25 m 5 -.25 l 5 -.2499989 l 0 -.2499989 l h f"},
      // A rectangle turning clockwise, written as `re` of a negative height, read back as one
      // turning the other way from another corner: a stroke's dashes started elsewhere, and a
      // hole cut by the winding rule was filled.
      {"a stroked rectangle turning clockwise", "0 5 m 10 5 l 10 0 l 0 0 l h S", "0 5 10 -5 re"},
      {"a hole turning clockwise", "0 0 20 20 re 5 15 m 15 15 l 15 5 l 5 5 l h f", "5 15 10 -10 re"},
      {"a hole of a negative height", "0 0 20 20 re 5 15 10 -10 re f", "5 15 10 -10 re"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFixture f(c.content);
    const auto [first, file] = CommitAndSave(*f.dom);
    if (c.expected) EXPECT_NE(first.find(c.expected), std::string::npos) << first;
    std::unique_ptr<CDom> reopened = OpenPdf(file);
    EXPECT_EQ(CommitAndSave(*reopened).first, first);
  }
}

// With transform data written and read, a group's matrix stands in its block and in the `cm`
// after it; reading both once moved the group by its matrix at every write.
TEST(PageRichContentTest, GroupsWithTransformDataStayInPlaceAcrossWrites) {
  const auto written = [](const std::string& content) {
    PageFixture f(content);
    {
      auto rich = ISmartPtr<RC::IRichContentEx>::Adopt(
          dynamic_cast<RC::IRichContentEx*>(f.page->GetRichContentWith(0x0C)));
      rich->GetRootCollection();
      rich->SetModified();
      f.page->CommitRichContent();
    }
    return f.Content();
  };
  for (const char* content :
       {"q 1 0 0 1 90 60 cm 10 10 80 80 re W n q 0 30 m 170 30 l 150 70 l h W* n 0 0 1 rg 0 0 200 200 re f Q Q",
        "q 2 0 0 2 10 10 cm 0 0 40 40 re W n 0 0 9 9 re f 20 20 9 9 re f Q",
        "q 0 1 -1 0 100 0 cm 0 0 50 50 re W n 0 0 9 9 re f 5 5 9 9 re f Q",
        // The group's first object drawn after a cm, where an object before the group left the
        // block's matrix in force.
        "1 0 0 1 90 60 cm 0 0 9 9 re f q 30 30 40 30 re W n 1 0 0 1 9 6 cm 0 0 9 9 re f 0 0 5 5 re f Q",
        // Spaces without an inverse: what is drawn in them was taken into them once more.
        "q 5 5 0 0 0 0 cm 20 20 160 160 re W n 2 0 0 2 0 0 cm 0 0 9 9 re f 3 0 0 3 0 0 cm 0 0 9 9 re f Q",
        "q 60 0 0 0 0 0 cm 0 0 9 9 re W n q 60 0 0 0 0 0 cm 0 0 9 9 re f Q 0 0 5 5 re f Q",
        "q 10 10 0 0 0 0 cm /P <</MCID 0>> BDC q 10 0 0 10 0 0 cm 0 0 9 9 re f Q EMC Q"}) {
    SCOPED_TRACE(content);
    const std::string first = written(content);
    EXPECT_NE(first.find("/tqrc"), std::string::npos) << first;
    const std::string second = written(first);
    EXPECT_EQ(second, first);
    EXPECT_EQ(written(second), first);
  }
  // A group placed through the rounded inverse of the matrix an object before it left in force
  // reads back within rounding of the identity: that is no transform data.
  const std::string rounded =
      written("q 1 90 60 0 0 0 cm 0 0 9 9 re f Q q 0 0 1 1 re W n 0 0 9 9 re f 1 1 5 5 re f Q");
  EXPECT_EQ(written(rounded), rounded);
}

// A page drawing images of 16 × 8 and 756 × 4 grey pixels (X1, X2) and a form without resources
// of its own (Fm1) that draws with the page's font, image and graphics state.
std::string ImagePage(const std::string& content) {
  const auto image = [](uint32_t width, uint32_t height) {
    std::string hex;
    for (uint32_t i = 0; i < width * height; ++i) hex += i % 3 ? "40" : "c0";
    return StreamObject(hex + ">", "/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " +
                                       std::to_string(height) +
                                       "/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/ASCIIHexDecode");
  };
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 600 400]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</XObject<</X1 5 0 R/X2 6 0 R/Im3 5 0 R/Fm1 7 0 R>>"
      "/Font<</F1 8 0 R>>/ExtGState<</R31 9 0 R>>>>/Contents 4 0 R>>",
      StreamObject(content),
      image(16, 8),
      image(756, 4),
      StreamObject("/R31 gs BT /F1 12 Tf 5 5 Td (INFORM) Tj ET q 20 0 0 10 0 20 cm /Im3 Do Q",
                   "/Type/XObject/Subtype/Form/BBox[0 0 100 100]"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      "<</Type/ExtGState/BM/Multiply>>",
  });
}

// How an image is placed once written: one `cm` of its whole matrix, the pixel grid in it, and
// its clip after it on the image's unit square. Split, the clip was applied in pixel units (a
// corner of the image was left) and the rounded matrix times the pixel size moved the edges.
TEST(PageRichContentTest, AnImageIsPlacedByOneMatrixWithItsClipOnItsUnitSquare) {
  struct Case {
    const char* name;
    const char* content;
    const char* expected;
    const char* absent;
  };
  const Case cases[] = {
      {"a clipped image of non-square pixels", "q 50 50 96 96 re W* n q 96 0 0 48 50 50 cm /X1 Do Q Q",
       "96 0 0 48 50 50 cm\n0 0 1 2 re\nW*\nn\n/I0 Do", "16 0 0 8 0 0 cm"},
      {"a clip narrower than the image", "q 60 50 20 20 re W n 96 0 0 48 50 50 cm /X1 Do Q",
       "96 0 0 48 50 50 cm\n.104167 0 .208333 .416667 re\nW\nn\n/I0 Do", "16 0 0 8 0 0 cm"},
      {"an image whose scale does not divide its size", "q 468 0 0 312 10 10 cm /X2 Do Q",
       "468 0 0 312 10 10 cm\n/I0 Do", "756 0 0 4 0 0 cm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFixture f(ImagePage(c.content), PageFixture::WholeFile{});
    const auto [first, file] = CommitAndSave(*f.dom);
    EXPECT_NE(first.find(c.expected), std::string::npos) << first;
    EXPECT_EQ(first.find(c.absent), std::string::npos) << first;
    std::unique_ptr<CDom> reopened = OpenPdf(file);
    EXPECT_EQ(CommitAndSave(*reopened).first, first);
  }
}

// A dash whose lengths are all written as zero would be a dash of zeros, which dashes nothing:
// it is written as the solid line it draws.
TEST(PageRichContentTest, ADashOfLengthsWrittenAsZeroIsWrittenSolid) {
  PageFixture f("[0.0000001 0.0000001] 0 d 2 w 10 10 m 90 90 l S [0.0000001 3] 0 d 10 90 m 90 10 l S");
  const std::string written = f.Commit();
  EXPECT_EQ(written.find("[0 0]"), std::string::npos) << written;
  EXPECT_NE(written.find("[0 3] 0 d"), std::string::npos) << written;
}

// A form drawn as it is without resources of its own drew with the page's, whose names the
// writer gives anew: it now names the entries it draws with in its own resources.
TEST(PageRichContentTest, AFormWithoutResourcesKeepsTheEntriesItDrawsWith) {
  PageFixture f(ImagePage("q 2 0 0 2 100 100 cm /Fm1 Do Q 0 0 1 rg 0 0 9 9 re f"), PageFixture::WholeFile{});
  IDictionary* source = PageDictionary(*f.dom, 0)->GetDictionary("Resources");
  IObject* font = source->GetDictionary("Font")->GetResolved("F1");
  IObject* image = source->GetDictionary("XObject")->GetResolved("Im3");
  IObject* state = source->GetDictionary("ExtGState")->GetResolved("R31");
  IObject* form = source->GetDictionary("XObject")->GetResolved("Fm1");
  f.Commit();
  IDictionary* resources = static_cast<IDictionary*>(form)->GetDictionary("Resources");
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->GetDictionary("Font")->GetResolved("F1"), font);
  EXPECT_EQ(resources->GetDictionary("XObject")->GetResolved("Im3"), image);
  EXPECT_EQ(resources->GetDictionary("ExtGState")->GetResolved("R31"), state);
  // Only what it names: not the page's other images, nor itself.
  EXPECT_EQ(resources->GetDictionary("XObject")->Get("X2"), nullptr);
  EXPECT_EQ(resources->GetDictionary("XObject")->Get("Fm1"), nullptr);
  // The page draws it under the page's new name.
  EXPECT_EQ(PageDictionary(*f.dom, 0)->GetDictionary("Resources")->GetDictionary("Font"), nullptr);
}

// Content the reader could not read whole is not written back: the page keeps it and says so.
// Where the reader finds its way again after the fault, what follows is in the rich content.
TEST(PageRichContentTest, ContentNotReadWholeKeepsThePageContent) {
  struct Case {
    const char* name;
    const char* content;
    bool strokeAfter;  // the stroke after the fault is read
  };
  const Case cases[] = {
      {"a dictionary that cannot be read",
       "0 0 1 rg 0 0 9 9 re f /P <<1 2>> BDC 10 10 9 9 re f EMC 10 10 m 90 90 l S", true},
      {"an operator inside a TJ array",
       "0 0 1 rg 0 0 9 9 re f BT /F1 9 Tf [(a) Tj (b)] TJ ET 10 10 m 90 90 l S", true},
      {"a dash length the reader takes in part", "[1e5 3] 0 d 0 0 1 rg 0 0 9 9 re f 10 10 m 90 90 l S", true},
      {"a string never closed", "0 0 1 rg 0 0 9 9 re f BT /F1 9 Tf 5 5 Td (never closed Tj ET", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFixture f(c.content);
    IDictionary* page = PageDictionary(*f.dom, 0);
    IObject* contents = page->Get("Contents");
    {
      ISmartPtr<RC::IRichContentEx> rich = f.Rich();
      RC::IRichCollectionEx* root = rich->GetRootCollection();
      ASSERT_GT(root->GetCount(), 0u);
      RC::IRichObject* last = root->GetAt(root->GetCount() - 1);
      const bool stroke = last->GetType() == RC::RichObjectVector &&
                          static_cast<RC::IRichVectorEx*>(last)->GetStrokeBrush() != nullptr;
      EXPECT_EQ(stroke, c.strokeAfter);
    }
    f.Commit();
    EXPECT_FALSE(f.page->IsRichContentComplete());
    EXPECT_EQ(page->Get("Contents"), contents);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
