/*
 * Measures glyph runs against real Liberation Sans and Noto CJK files and compares boxes, glyph
 * items and font loading with numbers worked out from font units. A Glyphs element built in memory
 * supplies the attributes; TestResources turns its font URI into a part name and hands out the
 * TestFont stored under it. MeasureElement gives one element's cluster boxes and GetGlyphItems its
 * items and run information, so several tests check the two against each other. The measuring
 * object keeps state between calls: BuildGlyphRun receives only the mappings and relies on the
 * text and font set by the calls before it.
 */
#include "engine/graphics/d2d/glyphs_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/content/model/rich_glyph_run.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/font_collection.h"
#include "engine/xps/resources.h"
#include "engine/xps/xps_font.h"

namespace TQ::Graphics {
namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// Liberation Sans: 2048 units per em; advances of A, B, C, space, x and a.
constexpr double kUnits = 2048;
// An advance divided by kUnits is in ems, and the em size scales it: A at size 20 is 1366 / 2048 ×
// 20 = 13.34 wide.
constexpr double kA = 1366, kB = 1366, kC = 1479, kSpace = 569, kX = 1024, kLa = 1139;

ISmartPtr<IStream> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end, so the stream is rewound for the reader to start at
  // the first byte.
  stream->Rewind();
  return stream;
}

// A font part whose data is loaded from disk anew at each GetData. The reads counter thus shows
// whether the measurer reused a font it had already registered. The path is kept as a bare pointer
// and must outlive the object, as the constants above do.
class TestFont final : public CRefCounter<XPS::CXPSFont> {
 public:
  TestFont(const char* path, std::u16string uri) : m_path(path), m_uri(std::move(uri)) {}
  const char16_t* GetFontUri() override { return m_uri.c_str(); }
  void GetData(ISmartPtr<IStream>& stream) override {
    ++reads;
    stream = ReadFile(m_path);
  }
  int reads = 0;

 private:
  const char* m_path;
  std::u16string m_uri;
};

// A package of two font parts, resolved against "/Documents/1/Pages/": "../Resources/sans.ttf"
// and "../Resources/cjk.ttc".
class TestResources final : public CRefCounter<XPS::CResources> {
 public:
  TestResources() {
    TComPtr<IDWriteFactory> factory;
    DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                        reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf()));
    m_collection = MakeRef<OS::CFontCollection>(factory.Get());
    // The keys are the part names that Resolve produces, while each font reports the relative URI
    // an element would use.
    m_fonts["/Documents/1/Resources/sans.ttf"] = MakeRef<TestFont>(kSans, u"../Resources/sans.ttf");
    m_fonts["/Documents/1/Resources/cjk.ttc"] = MakeRef<TestFont>(kCjk, u"../Resources/cjk.ttc");
  }
  bool Resolve(const char* base, const char* uri, AString& part) override {
    std::string b = base ? base : "";
    std::string u = uri;
    if (u.rfind("../", 0) != 0) return false;
    // The first cut drops the page's file name, the second the folder that "../" leaves. From
    // "/Documents/1/Pages/1.fpage" comes "/Documents/1/Pages", then "/Documents/1/", and
    // "../Resources/sans.ttf" ends as "/Documents/1/Resources/sans.ttf". One leading "../" is
    // handled, and a URI without it is refused.
    b = b.substr(0, b.rfind('/', b.size() - 2));
    part = (b.substr(0, b.rfind('/') + 1) + u.substr(3)).c_str();
    return true;
  }
  XPS::CXPSFont* GetFont(const char* part, uint32_t) override {
    ++lookups;
    // The lookup is exact and Resolve strips no fragment, so the "#1" of a face index must be
    // removed before a name gets here. An unknown part gives null, as for missing.ttf below. The
    // pointer returned is still owned by the map.
    auto found = m_fonts.find(part);
    return found == m_fonts.end() ? nullptr : found->second.Get();
  }
  OS::ICustomFontCollection* GetFontCollection() override { return m_collection.Get(); }
  XPS::CImage* GetImage(const char*) override { return nullptr; }
  XPS::CColorTansformer* GetColorTransformer(const char*) override { return nullptr; }
  XML::Node* GetResourceDictionary(const char*) override { return nullptr; }
  // The name must be one of the two keys set in the constructor, since operator[] would add an
  // empty entry for any other.
  TestFont* Font(const char* part) { return m_fonts[part].Get(); }
  int lookups = 0;

 private:
  ISmartPtr<OS::CFontCollection> m_collection;
  std::map<std::string, ISmartPtr<TestFont>> m_fonts;
};

// A Glyphs element with a usable font and an em size of 20 by default. The node comes from the
// document held beside it, so the struct has to live as long as the node is in use.
struct Glyphs {
  XML::Document document;
  XML::Node* node;
  explicit Glyphs(std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes) {
    node = document.CreateRoot(u"Glyphs");
    node->SetAttribute(u"FontUri", u"../Resources/sans.ttf");
    node->SetAttribute(u"FontRenderingEmSize", u"20");
    // The list is applied after the defaults, so a case can replace FontUri or FontRenderingEmSize
    // by naming it.
    for (const auto& [name, value] : attributes) node->SetAttribute(name, value);
  }
};

class GlyphsMeasureTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, and measure is built from
  // resources, so resources must stay first. GoogleTest makes a new fixture for each test, so the
  // font's read count starts at zero every time.
  ISmartPtr<TestResources> resources = MakeRef<TestResources>();
  ISmartPtr<XPSGlyphsMeasure> measure = ISmartPtr<XPSGlyphsMeasure>::Adopt(
      static_cast<XPSGlyphsMeasure*>(CreateXPSGlyphsMeasure(resources.Get(), "/Documents/1/Pages/1.fpage")));
};

// Each code unit is cut to a char, which is exact for the ASCII texts used here.
std::string Narrow(const WString& text) { return std::string(text.begin(), text.end()); }

std::u16string Repeat(const char16_t* piece, size_t count) {
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST_F(GlyphsMeasureTest, ClusterBoxesFollowTheIndicesMapAndTheTextNeverRunsOut) {
  struct Case {
    const char16_t* unicode;
    const char16_t* indices;
    std::vector<std::string> texts;
    std::vector<double> widths;  // em units of 20
  };
  const Case cases[] = {
      // ";;,50": three mappings, the third with an advance of half an em; the text's rest after.
      {u"AB C", u";;,50", {"A", "B", " ", "C"}, {kA / kUnits, kB / kUnits, 0.5, kC / kUnits}},
      // Two code units drawn with glyph 123 (its own advance), then the rest of the text.
      {u"ab x", u"(2:1)36", {"ab", " ", "x"}, {kA / kUnits, kSpace / kUnits, kX / kUnits}},
      // One cluster drawn with two glyphs: the second repeats the cluster's box.
      {u"ax", u"(1:2)36;37", {"a", "a", "x"}, {kA / kUnits, kA / kUnits, kX / kUnits}},
      // A glyph count of 0 counts as 1: the next mapping starts the next cluster.
      {u"abx", u"(2:0)36;37", {"ab", "x"}, {kA / kUnits, kB / kUnits}},
      // A cluster of four billion code units takes what the text has, and no more.
      {u"abc", u"(4294967295:0)36;37", {"abc", ""}, {kA / kUnits, kB / kUnits}},
      // Mappings without an index past the text's end have nothing to measure.
      {u"a", u";;,50", {"a"}, {kLa / kUnits}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.indices, c.indices + std::char_traits<char16_t>::length(c.indices)));
    Glyphs glyphs(
        {{u"UnicodeString", c.unicode}, {u"Indices", c.indices}, {u"OriginX", u"100"}, {u"OriginY", u"50"}});
    tq_vector<GlyphClusterBox> boxes;
    EXPECT_EQ(measure->MeasureElement(glyphs.node, boxes, nullptr), 0);
    ASSERT_EQ(boxes.size(), c.texts.size());
    // The expected pen position starts at OriginX and moves on by each box's width.
    double x = 100;
    for (size_t i = 0; i < boxes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Narrow(boxes[i].text), c.texts[i]);
      EXPECT_NEAR(boxes[i].width, c.widths[i] * 20, 1e-3);
      // A box is 1.2 em high, which is 24 at size 20. With the baseline at 50 its top lies at 50 −
      // 22 + 3.79 = 31.79.
      EXPECT_NEAR(boxes[i].height, 24, 1e-4);
      // y = origin − 1.1 em + em × descent / (ascent + descent)
      EXPECT_NEAR(boxes[i].y, 50 - 22 + 20 * 434.0 / (1854 + 434), 1e-3);
      // The text extent: the font's ascender above the baseline to its descender below.
      EXPECT_NEAR(boxes[i].textY, 50 - 20 * 1854.0 / kUnits, 1e-3);
      // This is 20 × 2288 / 2048 = 22.34. It exceeds the em size because ascent and descent
      // together are more than 2048 units.
      EXPECT_NEAR(boxes[i].textHeight, 20 * (1854.0 + 434) / kUnits, 1e-3);
      // The second glyph of a two-glyph cluster reports the cluster's box again, so the pen must
      // not move for it: the "x" of that case starts at 100 + 13.34 = 113.34. Tying the exception
      // to that one index string keeps the position check for all other cases.
      const bool repeat =
          i > 0 && c.texts[i] == c.texts[i - 1] && std::u16string_view(c.indices) == u"(1:2)36;37";
      if (!repeat) {
        EXPECT_NEAR(boxes[i].x, x, 1e-3);
        x += boxes[i].width;
      }
    }
  }
}

TEST_F(GlyphsMeasureTest, GlyphRunTakesIndicesAdvancesAndOffsetsAndTheRestOfTheText) {
  Glyphs glyphs({{u"UnicodeString", u"ab x"}, {u"Indices", u"(2:1)37,100,10,-20"}});
  tq_vector<GlyphClusterBox> boxes;
  measure->MeasureElement(glyphs.node, boxes, nullptr);
  // BuildGlyphRun takes no text of its own, so the text is mapped first. The element measured
  // above supplies the font.
  measure->MapText(u"ab x", 4);
  tq_vector<GlyphMapping> mappings;
  XPSGlyphsMeasure::ParseIndices(u"(2:1)37,100,10,-20", 18, mappings, 20);
  // The mapping covers "ab" with one glyph, and the space and the "x" left over add one each,
  // hence three.
  ASSERT_EQ(measure->BuildGlyphRun(mappings), 3u);
  EXPECT_EQ(measure->GetGlyphs()[0], 37);
  EXPECT_EQ(measure->GetGlyphs()[1], 3);   // space
  EXPECT_EQ(measure->GetGlyphs()[2], 91);  // x
  // Advances and offsets are written in hundredths of an em: at size 20, 100 becomes 20, the
  // offset 10 becomes 2 and −20 becomes −4. Glyphs taken from the rest of the text have the font's
  // advance and no offset.
  EXPECT_FLOAT_EQ(measure->GetAdvances()[0], 20);
  EXPECT_NEAR(measure->GetAdvances()[1], kSpace / kUnits * 20, 1e-4);
  EXPECT_FLOAT_EQ(measure->GetOffsets()[0].advanceOffset, 2);
  EXPECT_FLOAT_EQ(measure->GetOffsets()[0].ascenderOffset, -4);
  EXPECT_FLOAT_EQ(measure->GetOffsets()[2].advanceOffset, 0);
  // The descent is given in ems and is negative below the baseline.
  EXPECT_NEAR(measure->GetDescent(), -434.0 / 2048, 1e-9);
}

TEST_F(GlyphsMeasureTest, RightToLeftRunsMoveLeftAndMirrorOffsets) {
  Glyphs glyphs(
      {{u"UnicodeString", u"ab"}, {u"Indices", u",,10;"}, {u"BidiLevel", u"1"}, {u"OriginX", u"100"}});
  tq_vector<GlyphClusterBox> boxes;
  measure->MeasureElement(glyphs.node, boxes, nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  // Both letters are 1139 units wide, or 11.12 at size 20. The first box starts at 100 − 11.12 − 2
  // = 86.88 and the second at 100 − 22.25 = 77.75, so the offset of the first does not shift the
  // second.
  const double a = kLa / kUnits * 20;
  EXPECT_NEAR(boxes[0].x, 100 - a - 2, 1e-3);  // left of the pen, u offset mirrored
  EXPECT_NEAR(boxes[1].x, 100 - a - kLa / kUnits * 20, 1e-3);

  GlyphRunInfo info;
  tq_vector<GlyphItem> items;
  ASSERT_TRUE(measure->GetGlyphItems(glyphs.node, nullptr, items, info));
  ASSERT_EQ(items.size(), 2u);
  // The origin is the left edge of the first glyph without its offset, 88.88; the offset is
  // reported apart, in the item. Drawing that glyph brings the pen back to 100, and the adjustment
  // of −22.25 then takes it to 77.75, where the second glyph starts.
  EXPECT_NEAR(info.originX, 100 - a, 1e-3);
  EXPECT_TRUE(items[0].flags & GlyphItemOffset);
  EXPECT_NEAR(items[0].offsetX, -2, 1e-4);
  // Every item but the last moves back over the next one.
  EXPECT_NEAR(items[0].adjustment, -a - a, 1e-3);
  EXPECT_TRUE(items[0].flags & GlyphItemAdjustment);
}

TEST_F(GlyphsMeasureTest, FontUriFaceIndexSimulationsAndEmSizeDecideWhetherARunIsMeasured) {
  struct Case {
    const char16_t* fontUri;
    const char16_t* emSize;
    bool measured;
  };
  const Case cases[] = {
      {u"../Resources/sans.ttf", u"20", true},       {u"../Resources/cjk.ttc#1", u"20", true},
      {u"../Resources/cjk.ttc#70000", u"20", false},  // no face index of 16 bits
      {u"../Resources/cjk.ttc#-1", u"20", false},    {u"../Resources/missing.ttf", u"20", false},
      {u"../Resources/sans.ttf", u"1e400", false},  // an em size that is no number
      {u"../Resources/sans.ttf", u"-3", false},      {u"../Resources/sans.ttf", u"0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fontUri, c.fontUri + std::char_traits<char16_t>::length(c.fontUri)));
    Glyphs glyphs({{u"UnicodeString", u"ab"}, {u"FontUri", c.fontUri}, {u"FontRenderingEmSize", c.emSize}});
    tq_vector<GlyphClusterBox> boxes;
    measure->MeasureElement(glyphs.node, boxes, nullptr);
    // Both calls have to agree: a run that yields no boxes must also make GetGlyphItems return
    // false. An em size of 0 still counts as measurable, while a negative one does not.
    EXPECT_EQ(!boxes.empty(), c.measured);
    GlyphRunInfo info;
    tq_vector<GlyphItem> items;
    EXPECT_EQ(measure->GetGlyphItems(glyphs.node, nullptr, items, info), c.measured);
  }
}

TEST_F(GlyphsMeasureTest, AFontPartIsReadOncePerCollectionAndItsFaceFoundAgain) {
  // The repeated "None" asks for a face already made, and "BoldSimulation" for another face from
  // the same data. All three runs must share a single read of the font part.
  for (const char16_t* simulations : {u"None", u"None", u"BoldSimulation"}) {
    Glyphs glyphs({{u"UnicodeString", u"ab"},
                   {u"FontUri", u"../Resources/cjk.ttc#1"},
                   {u"StyleSimulations", simulations}});
    tq_vector<GlyphClusterBox> boxes;
    measure->MeasureElement(glyphs.node, boxes, nullptr);
    EXPECT_EQ(boxes.size(), 2u);
  }
  // The bold request is a face of its own over the program already registered.
  EXPECT_EQ(resources->Font("/Documents/1/Resources/cjk.ttc")->reads, 1);
  GlyphRunInfo info;
  tq_vector<GlyphItem> items;
  Glyphs glyphs({{u"UnicodeString", u"ab"},
                 {u"FontUri", u"../Resources/cjk.ttc#1"},
                 {u"StyleSimulations", u"BoldItalicSimulation"}});
  // The run information leads back to the package's own font object and gives the simulations as
  // separate flags, so one style value has to set both.
  ASSERT_TRUE(measure->GetGlyphItems(glyphs.node, nullptr, items, info));
  EXPECT_EQ(info.font.Get(), resources->Font("/Documents/1/Resources/cjk.ttc"));
  EXPECT_EQ(info.bold, 1);
  EXPECT_EQ(info.italic, 1);
}

TEST_F(GlyphsMeasureTest, SidewaysRunsUseVerticalVariantsAndAdvanceHeights) {
  // U+3001 (ideographic comma) has a vertical variant in the CJK fonts.
  Glyphs upright({{u"UnicodeString", u"\u3001\u6587"}, {u"FontUri", u"../Resources/cjk.ttc"}});
  Glyphs sideways(
      {{u"UnicodeString", u"\u3001\u6587"}, {u"FontUri", u"../Resources/cjk.ttc"}, {u"IsSideways", u"true"}});
  GlyphRunInfo info;
  // The same info is filled by both calls below, so the sideways check further down holds only
  // because the sideways run comes second.
  tq_vector<GlyphItem> flat, turned;
  ASSERT_TRUE(measure->GetGlyphItems(upright.node, nullptr, flat, info));
  ASSERT_TRUE(measure->GetGlyphItems(sideways.node, nullptr, turned, info));
  ASSERT_EQ(flat.size(), 2u);
  ASSERT_EQ(turned.size(), 2u);
  // The comma must change its glyph when turned, which shows that the vertical variant was used
  // and not just the upright glyph rotated.
  EXPECT_NE(flat[0].glyph, turned[0].glyph);
  EXPECT_EQ(info.sideways, 1);
  // Ideographs are an em high and an em wide here.
  EXPECT_NEAR(turned[1].width, 20, 1e-3);
  tq_vector<GlyphClusterBox> boxes;
  measure->MeasureElement(sideways.node, boxes, nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NEAR(boxes[0].width, 20, 1e-4);
}

class TestRichFont final : public CRefCounter<Content::IFontEx> {
 public:
  const char* GetName() override { return "Embedded#0"; }
  void GetData(ISmartPtr<IStream>& stream) override { stream = ReadFile(kSans); }
};

// A run of fixed text with a style the test can alter. The counts are given apart from the strings
// and must match them: 3 for "AB " and 7 for "(2:1)38".
class TestRun final : public Content::RichGlyphRun {
 public:
  uint32_t GetUnicodeCount() override { return 3; }
  const char16_t* GetUnicode() override { return u"AB "; }
  uint32_t GetIndicesCount() override { return 7; }
  const char* GetIndices() override { return "(2:1)38"; }
  Content::IFontEx* GetFont() override { return font.Get(); }
  Content::RichGlyphRunStyle GetStyle() override { return style; }
  ISmartPtr<TestRichFont> font = MakeRef<TestRichFont>();
  Content::RichGlyphRunStyle style;
};

TEST_F(GlyphsMeasureTest, RichGlyphRunsAreMeasuredFromTheOrigin) {
  TestRun run;
  run.style.emSize = 10;
  tq_vector<GlyphClusterBox> boxes;
  measure->MeasureRichGlyphs(&run, boxes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Narrow(boxes[0].text), "AB");
  EXPECT_NEAR(boxes[0].x, 0, 1e-6);
  // Glyph 38 replaces both letters, so the box of "AB" has the width of C, 1479 / 2048 × 10 =
  // 7.22, and the space after it starts there.
  EXPECT_NEAR(boxes[0].width, kC / kUnits * 10, 1e-4);
  EXPECT_NEAR(boxes[1].x, kC / kUnits * 10, 1e-4);
  run.style.emSize = NAN;
  // The two boxes of the first call are removed, so that an empty result can only come from the em
  // size that is no number.
  boxes.clear();
  measure->MeasureRichGlyphs(&run, boxes);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(GlyphsMeasureTest, HostileIndicesAreMeasuredQuicklyAndBounded) {
  struct Case {
    std::u16string indices;
    // The last case names 262,144 glyphs over a text of three characters, and each must still give
    // a box and an item.
    size_t glyphs;  // boxes and items alike
  };
  const Case cases[] = {
      {u"(4294967295:0)1", 1},
      {u"1e400", 3},  // no index: the mapping takes the first character, the rest follow
      // Mappings without an index past the text's end add nothing.
      {std::u16string(10 << 20, u';'), 3},
      // Glyphs named by index are the run's glyphs, text or none.
      {Repeat(u"(1:2)36;", 1 << 18), 1 << 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indices.size());
    Glyphs glyphs({{u"UnicodeString", u"abc"}, {u"Indices", c.indices.c_str()}});
    // The clock covers both the boxes and the items, so the limit applies to the two passes
    // together.
    const std::clock_t start = std::clock();
    tq_vector<GlyphClusterBox> boxes;
    measure->MeasureElement(glyphs.node, boxes, nullptr);
    EXPECT_EQ(boxes.size(), c.glyphs);
    GlyphRunInfo info;
    tq_vector<GlyphItem> items;
    measure->GetGlyphItems(glyphs.node, nullptr, items, info);
    EXPECT_EQ(items.size(), c.glyphs);
    // Processor time, with room for the sanitizers.
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 20.0);
  }
}

}  // namespace
}  // namespace TQ::Graphics
