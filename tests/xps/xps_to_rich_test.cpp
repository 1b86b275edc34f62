// Page markup imported into rich content: the groups canvases leave, brushes and pens as the
// model keeps them, visual brushes as shared forms (also one that draws itself), and the text
// of a real package's pages.

#include "engine/xps/convert/xps_to_rich.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XPS {
namespace {

using namespace ::TQ::Content;

// One page's markup wrapped in a FixedPage of 816 × 1056 and imported. The provider is built from
// nodes of `doc`, so `doc` is declared first and destroyed last; `root` is a bare pointer into the
// provider's content and is valid only as long as the Imported lives.
struct Imported {
  XML::Document doc;
  ISmartPtr<CVisualBrushProvider> provider;
  IRichCollectionEx* root = nullptr;

  explicit Imported(const std::string& body) {
    const std::string text =
        R"(<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" )"
        R"(xmlns:x="http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key" Width="816" Height="1056">)" +
        body + "</FixedPage>";
    doc.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
    provider = CreatePageRichContent(nullptr, doc.GetRoot(), "/Documents/1/Pages/1.fpage", 816, 1056, 0);
    root = provider->GetContent()->GetRootCollection();
  }
};

tq_matrix MatrixOf(IRichObject* object) {
  tq_matrix m;
  object->GetMatrix(m);
  return m;
}

// A wrong type is recorded but does not end the case, and static_cast does not check it, so
// callers must pass a vector object. ASSERT is not possible here, as it needs a void function.
IRichVectorEx* Vector(IRichObject* object) {
  EXPECT_EQ(object->GetType(), RichObjectVector);
  return static_cast<IRichVectorEx*>(object);
}

constexpr char kSquare[] = R"(Data="M 0,0 L 10,0 10,10 0,10 Z")";

TEST(XpsToRich, CanvasesBecomeGroupsOnlyWhereTheyAddSomething) {
  // A clipped canvas of one path leaves the path alone, carrying the clip and both transforms.
  {
    Imported page(std::string(R"(<Canvas RenderTransform="2,0,0,2,5,0" Clip="M 0,0 L 4,0 4,4 Z">)") +
                  R"(<Path Fill="#FF0000FF" RenderTransform="1,0,0,1,0,7" )" + kSquare + "/></Canvas>");
    ASSERT_EQ(page.root->GetCount(), 1u);
    IRichObject* only = page.root->GetAt(0);
    ASSERT_EQ(only->GetType(), RichObjectVector);
    ASSERT_NE(only->GetClip(), nullptr);
    // The path's own transform applies first, then the canvas's: the offset (0, 7) is doubled and
    // moved by (5, 0), which gives e = 5 and f = 14.
    const tq_matrix m = MatrixOf(only);
    EXPECT_DOUBLE_EQ(m.a, 2);
    EXPECT_DOUBLE_EQ(m.e, 5);
    EXPECT_DOUBLE_EQ(m.f, 14);
    // The clip follows the object into its own space: its box in page space is unchanged.
    tq_rect box;
    only->GetClip()->GetBounds(box);
    // The clip spans 0 to 4 in the canvas's space, so on the page it starts at 0 × 2 + 5 = 5 and
    // is 4 × 2 = 8 wide.
    EXPECT_NEAR(box.x * m.a + m.e, 5, 1e-9);
    EXPECT_NEAR(box.width * m.a, 8, 1e-9);
  }
  // Two children under an opacity keep their group, which carries it.
  {
    Imported page(std::string(R"(<Canvas Opacity="0.5" RenderTransform="1,0,0,1,3,4">)") +
                  R"(<Path Fill="#FF000000" )" + kSquare + R"(/><Path Stroke="#FF000000" )" + kSquare +
                  "/></Canvas><Canvas><Canvas/></Canvas>");
    ASSERT_EQ(page.root->GetCount(), 1u) << "canvases without objects leave nothing";
    IRichObject* group = page.root->GetAt(0);
    ASSERT_EQ(group->GetType(), RichObjectGroup);
    // The opacity has to stay on the group: put on each child, it would let the fill show through
    // the stroke where the two overlap.
    EXPECT_DOUBLE_EQ(group->GetOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(MatrixOf(group).e, 3);
    IRichCollectionEx* children = static_cast<IRichGroupEx*>(group)->GetChildren();
    ASSERT_EQ(children->GetCount(), 2u);
    EXPECT_TRUE(MatrixOf(children->GetAt(0)).IsIdentity()) << "children are placed relative to their canvas";
  }
}

TEST(XpsToRich, SolidColoursKeepTheirComponents) {
  struct Case {
    const char* fill;
    uint8_t red, green, blue;
  };
  // A colour read as black would pass for any of these but the first.
  const Case cases[] = {{"#FF000000", 0, 0, 0},
                        {"#FF2060C0", 0x20, 0x60, 0xC0},
                        {"#80FFFF00", 255, 255, 0},
                        {"sc#1,0,0.5,1", 0, 127, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    Imported page(std::string("<Path Fill=\"") + c.fill + "\" " + kSquare + "/>");
    ASSERT_EQ(page.root->GetCount(), 1u);
    IBrush* fill = Vector(page.root->GetAt(0))->GetFillBrush();
    ASSERT_NE(fill, nullptr);
    ColorRecord rgb{};
    // The bytes leave the alpha out, so #80FFFF00 must still read as full yellow. The component
    // 0.5 of the sc# colour is expected as 0.5 × 255 = 127.5 cut to 127, with no gamma curve
    // applied.
    ColorToRGBBytes(rgb, &static_cast<ISolidBrush*>(fill)->GetColor());
    EXPECT_EQ(rgb.data[0], c.red);
    EXPECT_EQ(rgb.data[1], c.green);
    EXPECT_EQ(rgb.data[2], c.blue);
  }
}

TEST(XpsToRich, BrushesAndPensAsTheModelKeepsThem) {
  struct Case {
    const char* markup;
    int32_t kind;
    int32_t spread;  // gradients only
    int32_t cap;     // strokes only, -1 without
    double opacity;
  };
  // An alpha of 80 hex and an Opacity attribute both end up as the brush's opacity, the first as
  // 128 / 255. Triangle caps come out as cap 0 and Round as 1; an unknown SpreadMethod is read as
  // Pad. The half transparent stop of the linear gradient leaves the brush's own opacity at 1.
  const Case cases[] = {
      {R"(Fill="#80FF0000")", BrushSolid, 0, -1, 128 / 255.0},
      {R"(Fill="#FF0000FF" Opacity="0.5")", BrushSolid, 0, -1, 0.5},
      {R"(Stroke="#FF000000" StrokeEndLineCap="Triangle")", BrushSolid, 0, 0, 1},
      {R"(Stroke="#FF000000" StrokeEndLineCap="Round" StrokeDashArray="2 1")", BrushSolid, 0, 1, 1},
      {R"(><Path.Fill><LinearGradientBrush StartPoint="0,0" EndPoint="10,0" SpreadMethod="Repeat"><LinearGradientBrush.GradientStops><GradientStop Color="#FF000000" Offset="0"/><GradientStop Color="#80FFFFFF" Offset="1"/></LinearGradientBrush.GradientStops></LinearGradientBrush></Path.Fill></Path)",
       BrushLinear, SpreadRepeat, -1, 1},
      {R"(><Path.Fill><RadialGradientBrush Center="5,5" GradientOrigin="5,5" RadiusX="0" RadiusY="2" SpreadMethod="Sideways"/></Path.Fill></Path)",
       BrushRadial, SpreadPad, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    std::string markup = std::string("<Path ") + kSquare + " " + c.markup;
    // Entries with a child element open with ">" to close the start tag and stop at "</Path", so a
    // last letter h asks for just ">". The others end in a quote and are closed as an empty
    // element.
    markup += markup.back() == 'h' ? ">" : "/>";
    Imported page(markup);
    ASSERT_EQ(page.root->GetCount(), 1u);
    IRichVectorEx* vector = Vector(page.root->GetAt(0));
    IBrush* brush = c.cap >= 0 ? vector->GetStrokeBrush() : vector->GetFillBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetKind(), c.kind);
    EXPECT_NEAR(brush->GetOpacity(), c.opacity, 1e-6);
    if (c.kind == BrushLinear || c.kind == BrushRadial)
      EXPECT_EQ(static_cast<IGradientBrushEx*>(brush)->GetSpreadMode(), c.spread);
    if (c.kind == BrushRadial) {
      // RadiusX 0 is taken as 0.0001 for the ellipse's ratio: finite, never a division by zero.
      tq_matrix m;
      brush->GetMatrix(m);
      EXPECT_NEAR(m.d, 2 / 0.0001, 1e-3);
    }
    if (c.cap >= 0) {
      ASSERT_NE(vector->GetPen(), nullptr);
      EXPECT_EQ(vector->GetPen()->GetLineCap(), c.cap);
    }
  }
}

// Both dictionaries define ink, opaque in the page's and half transparent in the canvas's, so the
// opacity alone tells which one answered. The second path comes after the canvas and must no
// longer see its keys.
TEST(XpsToRich, KeysResolveFromTheNearestDictionary) {
  Imported page(
      std::string(
          R"(<FixedPage.Resources><ResourceDictionary><SolidColorBrush x:Key="ink" Color="#FF0000FF"/>)") +
      R"(</ResourceDictionary></FixedPage.Resources><Canvas><Canvas.Resources><ResourceDictionary>)" +
      R"(<SolidColorBrush x:Key="ink" Color="#80FF0000"/></ResourceDictionary></Canvas.Resources>)" +
      "<Path Fill=\"{StaticResource ink}\" " + kSquare + "/></Canvas><Path Fill=\"{StaticResource ink}\" " +
      kSquare + "/>");
  ASSERT_EQ(page.root->GetCount(), 2u);
  ASSERT_EQ(page.root->GetAt(0)->GetType(), RichObjectGroup);
  IRichObject* inner = static_cast<IRichGroupEx*>(page.root->GetAt(0))->GetChildren()->GetAt(0);
  EXPECT_NEAR(Vector(inner)->GetFillBrush()->GetOpacity(), 128 / 255.0, 1e-6) << "the canvas's own key";
  EXPECT_DOUBLE_EQ(Vector(page.root->GetAt(1))->GetFillBrush()->GetOpacity(), 1) << "the page's key";
}

TEST(XpsToRich, UnreadableBrushesCostTheirPathAndMissingKeysPaintNothing) {
  // Four paths, one survivor: the first has a StartPoint with a single number, the second a key
  // that no dictionary holds, the third neither fill nor stroke. None of them may stop the import
  // of the last.
  Imported page(
      std::string(
          R"(<Path Data="M 0,0 L 1,1"><Path.Fill><LinearGradientBrush StartPoint="0"/></Path.Fill></Path>)") +
      "<Path Fill=\"{StaticResource none}\" " + kSquare + "/><Path " + kSquare +
      "/><Path Fill=\"#FF000000\" " + kSquare + "/>");
  ASSERT_EQ(page.root->GetCount(), 1u);
  EXPECT_EQ(Vector(page.root->GetAt(0))->GetFillBrush()->GetKind(), BrushSolid);
}

TEST(XpsToRich, VisualBrushesBecomeSharedFormsAndOneDrawingItselfEnds) {
  // The Visual of a 10 × 20 box shown in a 100 × 100 port: scaled by (10, 5).
  const std::string dictionary =
      R"(<FixedPage.Resources><ResourceDictionary>)"
      R"(<VisualBrush x:Key="vb" Viewbox="0,0,10,20" Viewport="0,0,100,100" TileMode="Tile"><VisualBrush.Visual>)"
      R"(<Path Fill="#FF00FF00" Data="M 0,0 L 10,0 10,20 Z"/></VisualBrush.Visual></VisualBrush>)"
      R"(<VisualBrush x:Key="self" Viewbox="0,0,10,10" Viewport="0,0,10,10" TileMode="Tile"><VisualBrush.Visual>)"
      R"(<Canvas><Path Fill="{StaticResource self}" Data="M 0,0 L 10,0 10,10 Z"/><Path Fill="#FF000000" Data="M 0,0 L 1,0 1,1 Z"/></Canvas>)"
      R"(</VisualBrush.Visual></VisualBrush></ResourceDictionary></FixedPage.Resources>)";
  Imported page(dictionary + "<Path Fill=\"{StaticResource vb}\" " + kSquare +
                "/><Path Fill=\"{StaticResource vb}\" " + kSquare +
                "/><Path Fill=\"{StaticResource self}\" " + kSquare + "/>");
  ASSERT_EQ(page.root->GetCount(), 3u);
  auto* first = static_cast<IPatternBrushEx*>(Vector(page.root->GetAt(0))->GetFillBrush());
  auto* second = static_cast<IPatternBrushEx*>(Vector(page.root->GetAt(1))->GetFillBrush());
  ASSERT_EQ(first->GetKind(), BrushPattern);
  // The pointers are compared, not the contents: paths that use the same key have to share one
  // form, or a brush used often would be imported and stored each time.
  EXPECT_EQ(first->GetPatternContent().Get(), second->GetPatternContent().Get()) << "one form per key";
  tq_matrix m;
  first->GetMatrix(m);
  EXPECT_DOUBLE_EQ(m.a, 10);
  EXPECT_DOUBLE_EQ(m.d, 5);
  ISmartPtr<IRichContentEx> form = first->GetPatternContent();
  ASSERT_EQ(form->GetRootCollection()->GetCount(), 1u);

  // An untiled Visual shows once: the path is clipped to its port.
  Imported untiled(
      R"(<Path Data="M 0,0 L 100,0 100,100 0,100 Z"><Path.Fill><VisualBrush Viewbox="0,0,10,10" )"
      R"(Viewport="20,30,10,10" TileMode="None"><VisualBrush.Visual><Path Fill="#FF000000" )" +
      std::string(kSquare) + "/></VisualBrush.Visual></VisualBrush></Path.Fill></Path>");
  ASSERT_EQ(untiled.root->GetCount(), 1u);
  ASSERT_NE(untiled.root->GetAt(0)->GetClip(), nullptr);
  tq_rect port;
  untiled.root->GetAt(0)->GetClip()->GetBounds(port);
  // The path covers 100 × 100 but the clip is the Viewport itself, at (20, 30) and 10 × 10, so the
  // single cell can neither spill nor repeat.
  EXPECT_EQ(port, tq_rect(20, 30, 10, 10));
  EXPECT_EQ(page.root->GetAt(0)->GetClip(), nullptr) << "a tiled Visual fills the whole path";

  // The brush that fills with itself: its form holds the other path, the self fill skipped.
  auto* self = static_cast<IPatternBrushEx*>(Vector(page.root->GetAt(2))->GetFillBrush());
  ASSERT_EQ(self->GetKind(), BrushPattern);
  IRichCollectionEx* cell = self->GetPatternContent()->GetRootCollection();
  ASSERT_EQ(cell->GetCount(), 1u);
  ASSERT_EQ(cell->GetAt(0)->GetType(), RichObjectGroup);
  IRichCollectionEx* canvas = static_cast<IRichGroupEx*>(cell->GetAt(0))->GetChildren();
  ASSERT_EQ(canvas->GetCount(), 1u);
  EXPECT_EQ(Vector(canvas->GetAt(0))->GetFillBrush()->GetKind(), BrushSolid);
}

TEST(XpsToRich, NestedVisualBrushesStopAtTheNestingLimit) {
  // Each brush's Visual fills with the next brush, 200 keys deep: the chain is cut, not followed.
  std::string dictionary = "<FixedPage.Resources><ResourceDictionary>";
  // Written from the last key down to b0, so that each brush refers to a key that already stands
  // above it in the dictionary. b199 alone fills with a plain colour and ends the chain.
  for (int i = 199; i >= 0; --i) {
    dictionary += "<VisualBrush x:Key=\"b" + std::to_string(i) +
                  R"(" Viewbox="0,0,1,1" Viewport="0,0,1,1" TileMode="Tile"><VisualBrush.Visual>)";
    dictionary += i == 199 ? std::string(R"(<Path Fill="#FF000000" Data="M 0,0 L 1,0 1,1 Z"/>)")
                           : "<Path Fill=\"{StaticResource b" + std::to_string(i + 1) +
                                 "}\" Data=\"M 0,0 L 1,0 1,1 Z\"/>";
    dictionary += "</VisualBrush.Visual></VisualBrush>";
  }
  dictionary += "</ResourceDictionary></FixedPage.Resources>";
  Imported page(dictionary + "<Path Fill=\"{StaticResource b0}\" " + kSquare + "/>");
  ASSERT_EQ(page.root->GetCount(), 1u);
  uint32_t depth = 0;
  // Each turn steps from a path into the form of its pattern brush. A fill that is missing or
  // solid breaks out before the increment, so depth counts the pattern brushes passed; an empty
  // form ends the walk after its own brush was counted.
  for (IRichObject* object = page.root->GetAt(0); object; ++depth) {
    IBrush* fill = Vector(object)->GetFillBrush();
    if (!fill || fill->GetKind() != BrushPattern) break;
    IRichCollectionEx* cell = static_cast<IPatternBrushEx*>(fill)->GetPatternContent()->GetRootCollection();
    object = cell->GetCount() ? cell->GetAt(0) : nullptr;
  }
  EXPECT_EQ(depth, 64u);
}

std::string FixtureFolder() {
  // Statics are initialised in order, so the folder exists before the lambda asks it for a path.
  // The lambda runs once per binary; should the script fail, the failure is reported in the case
  // that came first, and later cases get the same path.
  static Testing::CTempFolder folder("xps-to-rich");
  static const std::string dir = [] {
    const std::string path = folder.File("fixtures");
    const auto made = Testing::RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

TEST(XpsToRich, TheTextOfEachPageIsThePagesText) {
  auto package = MakeRef<CPackage>();
  package->OpenFile(OPC::OpcWide((FixtureFolder() + "/text.xps").c_str()).c_str());
  ISmartPtr<CDocument> document = package->OpenDocumentSequence()->GetAt(0);
  for (uint32_t i = 0; i < document->GetPageCount(); ++i) {
    SCOPED_TRACE(i);
    ISmartPtr<CPage> page = document->GetPage(i);
    auto provider = CreatePageRichContent(package.Get(), page->GetMarkup(), page->GetPartName(),
                                          page->GetWidth(), page->GetHeight(), 0);
    IRichCollectionEx* root = provider->GetContent()->GetRootCollection();
    ASSERT_GT(root->GetCount(), 0u);
    EXPECT_EQ(root->GetAt(0)->GetType(), RichObjectText);
    WString text;
    // The text is obtained twice, through the imported objects and from the page directly, and the
    // two have to agree, spaces and line breaks included.
    root->ExtractText(nullptr, tq_matrix(), text);
    const WString expected = page->GetText(0);
    EXPECT_EQ(std::u16string(text.c_str()), std::u16string(expected.c_str()));
  }
}

TEST(XpsToRich, RunsOfGlyphIndicesAloneReadTheirCharactersFromTheFont) {
  auto package = MakeRef<CPackage>();
  package->OpenFile(OPC::OpcWide((FixtureFolder() + "/text.xps").c_str()).c_str());
  ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(1);
  auto provider = CreatePageRichContent(package.Get(), page->GetMarkup(), page->GetPartName(),
                                        page->GetWidth(), page->GetHeight(), 0);
  IRichContentEx* content = provider->GetContent();
  CRichText* text = AsRichText(content->GetRootCollection()->GetAt(0));
  ASSERT_NE(text, nullptr);
  CTextStyle* style = text->GetFirstRun()->GetTextStyle();
  // "fi" as one glyph over two units, then "n" and "e": the ligature's second unit has no glyph.
  const std::string codes = "(2:1)73;81;72";
  // The run is made in the content's arena, so the provider has to stay alive while it is read.
  // The length is passed along, as the codes are handed over as bare bytes.
  CSubString* run =
      CSubString::FromCodes(content->GetArena(), style, reinterpret_cast<const uint8_t*>(codes.data()),
                            static_cast<uint32_t>(codes.size()), 0, nullptr);
  const tq_array<char16_t>& chars = run->GetCharacters(true);
  EXPECT_EQ(std::u16string(chars.Data(), chars.Count()), u"f?ne");
}

// Painted pixels (any channel well below white) of a drawing of w × h page units at 96 dpi.
std::vector<bool> Ink(uint32_t w, uint32_t h, const std::function<void(Graphics::CD2DBitmapContext*)>& draw) {
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  // The white ground gets a BeginDraw and EndDraw pair of its own, closed before `draw` is called,
  // so the callback receives the context outside that pair.
  context->BeginDraw();
  context->Clear(white, true, 1);
  context->EndDraw();
  draw(context.Get());
  std::vector<bool> ink(size_t{w} * h, false);
  TComPtr<IWICBitmapLock> lock;
  // Without the lock the result is all unpainted. The caller does not take that for a match: its
  // minimum of ink fails for the page's own drawing, and the overlap is 0 for the imported one.
  if (FAILED(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf())))
    return ink;
  uint32_t size = 0, stride = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Rows are found through the stride, which may be larger than w × 4. A pixel has four bytes,
      // of which the first three are colour and the fourth is not looked at.
      const uint8_t* p = data + size_t{y} * stride + size_t{x} * 4;
      // Below 200 in one channel is enough, so pure yellow counts as ink, while the faint edge of
      // a smoothed glyph at, say, 220 in all three does not.
      ink[size_t{y} * w + x] = p[0] < 200 || p[1] < 200 || p[2] < 200;
    }
  return ink;
}

TEST(XpsToRich, ImportedPagesDrawWhereThePageRendererDraws) {
  struct Case {
    const char* fixture;
    uint32_t page;
    size_t minimumInk;
  };
  // Text over an embedded font, a cluster map; fonts by relative and obfuscated names, brushes
  // from a dictionary part and images of each format under ImageBrushes.
  for (const Case& c : {Case{"text.xps", 0, 500}, Case{"text.xps", 1, 200}, Case{"resources.xps", 0, 3000}}) {
    SCOPED_TRACE(std::string(c.fixture) + " page " + std::to_string(c.page));
    auto package = MakeRef<CPackage>();
    package->OpenFile(OPC::OpcWide((FixtureFolder() + "/" + c.fixture).c_str()).c_str());
    ISmartPtr<CPage> page = package->OpenDocumentSequence()->GetAt(0)->GetPage(c.page);
    // Both drawings use the same 816 × 400 area, so their pixels line up by index; what lies below
    // 400 is not compared.
    const uint32_t w = 816, h = 400;
    const std::vector<bool> original = Ink(w, h, [&](Graphics::CD2DBitmapContext* context) {
      tq_matrix matrix;
      page->GetPageMatrix(matrix, 0, 96, 1, 0, 0);
      page->DrawPage(context, matrix, 0);
    });
    auto provider = CreatePageRichContent(package.Get(), page->GetMarkup(), page->GetPartName(),
                                          page->GetWidth(), page->GetHeight(), 0);
    const std::vector<bool> imported = Ink(w, h, [&](Graphics::CD2DBitmapContext* context) {
      const tq_matrix matrix;
      const tq_rect clip(0, 0, w, h);
      // Rendering is done in steps: StartRendering and then RenderStep tell whether work is left,
      // and leaving the loop early would give a page drawn only in part.
      bool more = context->StartRendering(context->CreateRichContentRenderer(provider->GetContent()), &matrix,
                                          &clip, 0);
      while (more) more = context->RenderStep(false);
    });
    // The same pixels are painted: a page drawing nothing, or text moved by a line, fails.
    size_t inked = 0, both = 0, either = 0;
    // both / either is the shared part of the two inks: 950 common pixels out of 1000 painted in
    // either give 0.95 and pass, while text shifted off its place lowers the first and raises the
    // second.
    for (size_t k = 0; k < original.size(); ++k) {
      inked += original[k];
      both += original[k] && imported[k];
      either += original[k] || imported[k];
    }
    // An ASSERT, since `either` is at least `inked`: past this line the division below cannot be
    // by zero.
    ASSERT_GT(inked, c.minimumInk);
    EXPECT_GT(static_cast<double>(both) / static_cast<double>(either), 0.9) << both << " of " << either;
  }
}

}  // namespace
}  // namespace TQ::XPS
