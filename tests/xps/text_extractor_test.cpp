// The content walker and the text extractor over page markup: which elements are walked, how
// transforms and dictionaries apply, and the separators and quadrilaterals of layout mode.

#include "engine/xps/text_extractor.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/xps/markup_values.h"
#include "tests/common/engine_error.h"

namespace TQ::XPS {
namespace {

struct MarkupDoc {
  XML::Document doc;
  explicit MarkupDoc(const std::string& text) {
    doc.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
  }
  XML::Node* Root() const { return doc.GetRoot(); }
};

// Records what the walker hands out: element names with the matrix offsets they were seen under.
class CRecorder final : public CContentWalker {
 public:
  using CContentWalker::CContentWalker;
  bool OnGlyphs(XML::Node* e) override { return Record(e); }
  bool OnPath(XML::Node* e) override { return Record(e); }
  bool Record(XML::Node* e) {
    seen += std::u16string(e->GetAttribute(u"Name") ? e->GetAttribute(u"Name") : u"?");
    seen += u"@" + std::u16string(1, static_cast<char16_t>(u'0' + static_cast<int>(GetMatrix().e)));
    seen += u' ';
    return !e->GetAttribute(u"Stop");
  }
  std::u16string seen;
};

TEST(XpsContentWalker, WalksCanvasesPathsAndGlyphsWithTheirTransforms) {
  MarkupDoc doc(R"(<FixedPage>
    <Path Name="a"/>
    <Path Name="zero" RenderTransform="0,0,0,0,0,0"/>
    <Path Name="id" RenderTransform="1,0,0,1,0,0"/>
    <Canvas RenderTransform="1,0,0,1,2,0"><Glyphs Name="g"/><Canvas.Clip/><Path Name="p" RenderTransform="1,0,0,1,3,0"/></Canvas>
    <Circle><Path Name="c"/></Circle>
    <Unknown><Path Name="hidden"/></Unknown>
    <Path Name="after"/>
  </FixedPage>)");
  CRecorder walker(doc.Root(), nullptr, "/");
  EXPECT_TRUE(walker.Walk(true));
  // The Path's transform applies before its canvas's.
  EXPECT_EQ(walker.seen, u"a@0 id@0 g@2 p@5 c@0 after@0 ");
}

TEST(XpsContentWalker, AStoppingHandlerEndsTheWholeWalk) {
  MarkupDoc doc(
      R"(<FixedPage><Canvas><Canvas><Path Name="x" Stop="1"/></Canvas><Path Name="y"/></Canvas><Path Name="z"/></FixedPage>)");
  CRecorder walker(doc.Root(), nullptr, "/");
  EXPECT_FALSE(walker.Walk(true));
  EXPECT_EQ(walker.seen, u"x@0 ");
}

TEST(XpsContentWalker, DeepNestingWithinTheReaderLimitIsWalked) {
  std::string text = "<FixedPage>";
  for (int i = 0; i < 250; ++i) text += R"(<Canvas RenderTransform="1,0,0,1,0.03125,0">)";
  text += R"(<Path Name="deep"/>)";
  for (int i = 0; i < 250; ++i) text += "</Canvas>";
  text += "</FixedPage>";
  MarkupDoc doc(text);
  CRecorder walker(doc.Root(), nullptr, "/");
  EXPECT_TRUE(walker.Walk(true));
  EXPECT_EQ(walker.seen, u"deep@7 ");

  // Far deeper markup never reaches the walker whole: the reader keeps 256 levels.
  std::string hostile = "<FixedPage>";
  for (int i = 0; i < 100000; ++i) hostile += R"(<Canvas RenderTransform="1,0,0,1,0,0">)";
  for (int i = 0; i < 100000; ++i) hostile += "</Canvas>";
  hostile += "</FixedPage>";
  MarkupDoc read(hostile);
  uint32_t levels = 0;
  for (XML::Node* n = read.Root(); n; n = XML::XmlFirstChildElement(n)) ++levels;
  EXPECT_LE(levels, CContentWalker::kMaxDepth);
  CRecorder bounded(read.Root(), nullptr, "/");
  EXPECT_TRUE(bounded.Walk(true));

  // A tree built deeper in memory is refused by the walker itself.
  MarkupDoc built("<FixedPage/>");
  XML::Node* node = built.Root();
  for (int i = 0; i < 300; ++i) node = node->AppendChild(u"Canvas", XML::XmlElement);
  CRecorder refused(built.Root(), nullptr, "/");
  EXPECT_EQ(Testing::ErrorOf([&] { refused.Walk(true); }), ErrorInvalidFormat);
}

// Splits a Glyphs element into one box per character, 10 wide and 10 high from its origin, so
// that the separators can be told apart by position alone; the text extent reaches 5 further up
// and down.
class CGridMeasure final : public CRefCounter<Graphics::IGlyphsMeasure> {
 public:
  void MeasureRichGlyphs(Content::RichGlyphRun*, tq_vector<Graphics::GlyphClusterBox>&) override {}
  int32_t MeasureElement(XML::Node* glyphs, tq_vector<Graphics::GlyphClusterBox>& boxes,
                         const char*) override {
    const std::u16string text =
        glyphs->GetAttribute(u"UnicodeString") ? glyphs->GetAttribute(u"UnicodeString") : u"";
    const double x = glyphs->GetAttributeDouble(u"OriginX"), y = glyphs->GetAttributeDouble(u"OriginY");
    if (glyphs->GetAttribute(u"Broken")) ThrowEngineError(ErrorInvalidFormat);
    for (size_t i = 0; i < text.size(); ++i) {
      Graphics::GlyphClusterBox box;
      box.text.assign(1, text[i]);
      box.x = x + 10.0 * static_cast<double>(i);
      box.y = y - 10;
      box.width = 10;
      box.height = 10;
      box.textY = y - 15;
      box.textHeight = 20;
      boxes.push_back(box);
    }
    return 0;
  }
  bool GetGlyphItems(XML::Node*, const char*, tq_vector<Graphics::GlyphItem>&,
                     Graphics::GlyphRunInfo&) override {
    return false;
  }
  double GetDescent() override { return 0; }
  XPS::CResources* GetSource() override { return nullptr; }
  const char* GetBaseUri() override { return ""; }
};

TEST(XpsTextExtractor, PlainModeCopiesUnicodeStringsWithoutTheirEscape) {
  MarkupDoc doc(
      R"(<FixedPage><Glyphs UnicodeString="Héllo"/><Canvas><Glyphs UnicodeString="{}{x}"/></Canvas></FixedPage>)");
  CTextExtractor plain(doc.Root(), nullptr, "/", 0, nullptr);
  // No separators in plain mode; the line break after the walk needs its flag.
  EXPECT_EQ(plain.ExtractPage(), u"Héllo{x}");
}

TEST(XpsTextExtractor, LayoutSeparatorsFollowWhereTheRunsSit) {
  // The previous run is the last character, 10 wide and 10 high.
  struct Case {
    const char* second;
    uint32_t flags;
    const char16_t* text;
  } cases[] = {
      {R"(OriginX="59" OriginY="100")", 0x700, u"ab\tc\r\n"},   // 49 from the last box's left: > 4 × 10
      {R"(OriginX="23" OriginY="100")", 0x700, u"ab c\r\n"},    // 13: > 1.2 × 10
      {R"(OriginX="22" OriginY="100")", 0x700, u"abc\r\n"},     // 12: nothing
      {R"(OriginX="30" OriginY="50")", 0x700, u"ab\r\nc\r\n"},  // above the previous run
      {R"(OriginX="0" OriginY="130")", 0x740, u"ab\rc\r"},      // below, carriage return alone
      {R"(OriginX="0" OriginY="130")", 0x100, u"ab c "},        // line break as a space
      {R"(OriginX="59" OriginY="100")", 0x100, u"ab c "},       // tab as a space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    MarkupDoc doc(
        std::string(
            R"(<FixedPage><Glyphs UnicodeString="ab" OriginX="0" OriginY="100"/><Glyphs UnicodeString="c" )") +
        c.second + "/></FixedPage>");
    CTextExtractor extractor(doc.Root(), nullptr, "/", c.flags, MakeRef<CGridMeasure>().Get());
    EXPECT_EQ(extractor.ExtractPage(), c.text);
  }
}

TEST(XpsTextExtractor, QuadsFollowTheTextOneToOneInPageUnits) {
  MarkupDoc doc(
      R"(<FixedPage><Canvas RenderTransform="2,0,0,2,100,0"><Glyphs UnicodeString="ab" OriginX="0" OriginY="20"/></Canvas>
    <Glyphs UnicodeString="c" OriginX="0" OriginY="300"/><Glyphs Broken="1" UnicodeString="de" OriginX="400" OriginY="300"/></FixedPage>)");
  CTextExtractor extractor(doc.Root(), nullptr, "/", 0x700, MakeRef<CGridMeasure>().Get());
  extractor.SetRange(0, UINT32_MAX, true);
  tq_vector<tq_quad> quads;
  const WString text = extractor.ExtractPage(quads);
  // The element whose font fails still gives its text, as one run.
  EXPECT_EQ(text, u"ab\r\nc\tde\r\n");
  ASSERT_EQ(quads.size(), text.size());
  // "b": x from 10 to 20 and its text extent, y from 5 to 25, in the element, scaled by 2 and
  // moved by 100.
  EXPECT_EQ(quads[1].p[0].x, 120);
  EXPECT_EQ(quads[1].p[0].y, 10);
  EXPECT_EQ(quads[1].p[2].x, 140);
  EXPECT_EQ(quads[1].p[2].y, 50);
  // Separator characters repeat the quad before them.
  EXPECT_EQ(quads[2].p[0].x, quads[1].p[0].x);
  EXPECT_EQ(quads[4].p[0].y, 285);
}

TEST(XpsTextExtractor, CountModeStartsAtTheFirstRun) {
  MarkupDoc doc(
      R"(<FixedPage><Glyphs UnicodeString="abcdefg" OriginX="0" OriginY="100"/><Glyphs UnicodeString="h" OriginX="200" OriginY="100"/></FixedPage>)");
  CTextExtractor extractor(doc.Root(), nullptr, "/", 0x700, MakeRef<CGridMeasure>().Get());
  extractor.SetRange(5, 7, true);
  EXPECT_EQ(extractor.ExtractPage(), u"fg");
  EXPECT_EQ(Testing::ErrorOf([&] { extractor.SetRange(3, 2, false); }), ErrorInvalidParam);
}

}  // namespace
}  // namespace TQ::XPS
