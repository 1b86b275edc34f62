/*
 * Turns styles, boxes and border records into vectors and rasters and checks the objects that come
 * out. A test makes a Page, gives it styles, calls one of the painting functions on its root
 * collection and reads the result back through Bounds, Paint, Dashes and Shapes. The order in a
 * collection is the painting order, so the tests check indices as closely as shapes: backgrounds
 * go in below content that is already there, borders above it. Links, anchors and image requests
 * go to a recording layouter. A box rectangle is the padding box, with borders lying outside it.
 */
#include "engine/xhtml/layout/box_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/xhtml/xhtml_style.h"

namespace TQ::XHTML {
namespace {

using Content::IRichCollectionEx;
using Content::IRichObject;
using Content::IRichVectorEx;

std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

// The calls the painters make of the layouter, and the bitmaps it serves for backgrounds.
class CRecordingLayouter final : public ILayouter {
 public:
  struct Link {
    tq_rect rect;
    std::string target;
  };
  struct Anchor {
    tq_point point;
    std::string name;
  };
  std::vector<Link> links;
  std::vector<Anchor> anchors;
  // Filled even when no image is served, so a test can tell how often and under which reference
  // the painter asked.
  std::vector<std::string> imageRequests;
  // Handed out for every reference, whatever it names. Null plays the part of an image that cannot
  // be had.
  ISmartPtr<Content::ISharedBitmap> image;

  void AddLink(const tq_rect& rect, const WString& target) override {
    links.push_back({rect, Narrow(target)});
  }
  void AddAnchor(const tq_point& point, const WString& name) override {
    anchors.push_back({point, Narrow(name)});
  }
  // These tests paint single boxes and not pages, so nothing is remembered about page use.
  void MarkPageUsed() override {}
  bool IsPageUsed() override { return false; }
  ISmartPtr<Content::ISharedBitmap> GetBackgroundImage(const WString& reference) override {
    imageRequests.push_back(Narrow(reference));
    return image;
  }
};

// The members initialise each other in order: content comes from holder and group from content, so
// their order must stay. A second Page in the same test gives an empty group whose indices start
// at 0 again.
struct Page {
  Content::CRCHolder holder;
  ISmartPtr<Content::IRichContentEx> content = holder.AddPage(400, 400, 0);
  IRichCollectionEx* group = content->GetRootCollection();
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);

  // A child of `parent` (the root when null) with the declarations "name: value; ...".
  ISmartPtr<IStyle> Style(const std::vector<std::pair<std::string, std::string>>& declarations,
                          IStyle* parent = nullptr) {
    ISmartPtr<IStyle> style = (parent ? parent : root.Get())->CreateChildStyle();
    // Declarations are applied in the given order, as in a style sheet, so a longhand such as
    // background-position has to come after its shorthand or it would be reset.
    for (const auto& [name, value] : declarations) style->SetProperty(name, value);
    return style;
  }
};

// Index, edges and anchor keep their defaults; tests that need them set them afterwards.
PlacedBox Box(const tq_rect& rect, IStyle* style) {
  PlacedBox box;
  box.rect = rect;
  box.style = ISmartPtr<IStyle>(style);
  box.visible = true;
  return box;
}

// Measures the path and not the stroke, so a straight horizontal line has a height of 0 whatever
// its pen. Anything without a path gives an empty rectangle at the origin, which then fails the
// comparison instead of crashing.
tq_rect Bounds(IRichObject* object) {
  tq_rect bounds{0, 0, 0, 0};
  if (object->GetType() == Content::RichObjectVector) {
    if (Content::IPath* path = static_cast<IRichVectorEx*>(object)->GetPath()) path->GetBounds(bounds);
  }
  return bounds;
}

// The tolerance is wide enough for values written with four decimals, such as 18.6667 for 18 2/3.
void ExpectRect(const tq_rect& actual, const tq_rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4);
  EXPECT_NEAR(actual.y, expected.y, 1e-4);
  EXPECT_NEAR(actual.width, expected.width, 1e-4);
  EXPECT_NEAR(actual.height, expected.height, 1e-4);
}

// The colour a vector paints with (fill, else stroke) as "r g b" rounded to hundredths.
std::string Paint(IRichObject* object) {
  // The cast is unchecked, so callers must pass a vector and not a group or raster.
  auto* vector = static_cast<IRichVectorEx*>(object);
  Content::IBrush* brush = vector->GetFillBrush() ? vector->GetFillBrush() : vector->GetStrokeBrush();
  if (!brush || brush->GetKind() != Content::BrushSolid) return "none";
  const ColorRecord& color = static_cast<Content::ISolidBrush*>(brush)->GetColor();
  std::string out;
  for (int i = 0; i < 3; ++i) {
    // Alpha is left out. For example 200 of 255 darkened by 0.67 is 0.525 and reads as 53;
    // undarkened it reads as 78.
    out += (i ? " " : "") + std::to_string(static_cast<int>(std::lround(color.GetFloat(i) * 100)));
  }
  return out;
}

// Empty both without a pen and with a solid one, so Shapes can tell dashed strokes by a non-empty
// result.
std::vector<double> Dashes(IRichObject* object) {
  std::vector<double> out;
  Content::IPen* pen = static_cast<IRichVectorEx*>(object)->GetPen();
  Content::IDashStyle* dashes = pen ? pen->GetDashStyle() : nullptr;
  for (uint32_t i = 0; dashes && i < dashes->GetCount(); ++i) out.push_back(dashes->GetDash(i));
  return out;
}

// The kinds of the vectors of a collection: "F" filled, "S" stroked, "D" stroked with dashes.
std::string Shapes(IRichCollectionEx* objects) {
  std::string out;
  for (uint32_t i = 0; i < objects->GetCount(); ++i) {
    IRichObject* object = objects->GetAt(i);
    if (object->GetType() == Content::RichObjectGroup) {
      // A group is written in brackets around its members, so the string also shows how deeply the
      // shapes are nested.
      out += "[" + Shapes(Content::GetChildCollection(object)) + "]";
      continue;
    }
    auto* vector = static_cast<IRichVectorEx*>(object);
    // A fill takes precedence over a stroke. A vector with neither reads as "S" too, which is how
    // the empty placeholder vectors of the inline test appear.
    out += vector->GetFillBrush() ? "F" : !Dashes(object).empty() ? "D" : "S";
  }
  return out;
}

// Solid sides are one filled shape each. Double and groove split a side into two strips, so four
// sides make eight. A dashed side is a stroked line with two filled corner pieces, "DFF". The
// single stroked rectangle needs all four edges: with just top and bottom even a 0.5 pt border is
// drawn side by side.
TEST(BoxBorders, EachStyleAndWidthPaintsItsOwnShapes) {
  struct Case {
    const char* border;
    uint32_t edges;
    const char* shapes;
  } cases[] = {
      // Thin uniform borders and inset ones of any width are one stroked rectangle.
      {"0.5pt solid red", EdgeAll, "S"},
      {"0.5pt double red", EdgeAll, "S"},
      {"0.5pt dotted red", EdgeAll, "D"},
      {"3pt inset red", EdgeAll, "S"},
      // Wider ones are drawn side by side: top, right, left, bottom.
      {"1pt solid red", EdgeAll, "[FFFF]"},
      {"3pt double red", EdgeAll, "[FFFFFFFF]"},
      {"2pt groove red", EdgeAll, "[FFFFFFFF]"},
      {"2pt dashed red", EdgeAll, "[DFFDFFDFFDFF]"},
      // A box cut at the top: no top side, the others still drawn.
      {"1pt solid red", EdgeLeft | EdgeRight | EdgeBottom, "[FFF]"},
      {"0.5pt solid red", EdgeTop | EdgeBottom, "[FF]"},
      {"2pt hidden red", EdgeAll, ""},
      {"2pt none red", EdgeAll, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.border) + " edges " + std::to_string(c.edges));
    // A new page per case, so Shapes sees nothing of the case before.
    Page page;
    ISmartPtr<IStyle> style = page.Style({{"border", c.border}});
    PaintBorders(page.group, Box({10, 20, 100, 50}, style.Get()), style.Get(), 0, c.edges);
    EXPECT_EQ(Shapes(page.group), c.shapes);
  }
}

// The stroke runs along the middle of the border, half its width outside the padding box: 10 -
// 0.25 is 9.75 and 100 + 2 × 0.25 is 100.5. With a pen of 0.5 it covers exactly the band from the
// padding box to the outer edge of the border.
TEST(BoxBorders, AUniformThinBorderIsOneStrokeOnTheBandAroundThePaddingBox) {
  Page page;
  ISmartPtr<IStyle> style = page.Style({{"border", "0.5pt groove rgb(200, 100, 0)"}});
  PaintBorders(page.group, Box({10, 20, 100, 50}, style.Get()), style.Get(), 0, EdgeAll);
  ASSERT_EQ(page.group->GetCount(), 1u);
  IRichObject* stroke = page.group->GetAt(0);
  ExpectRect(Bounds(stroke), {9.75, 19.75, 100.5, 50.5});
  EXPECT_DOUBLE_EQ(static_cast<IRichVectorEx*>(stroke)->GetPen()->GetWidth(), 0.5);
  // A thin groove has no room for its halves and shows as its darker shade.
  EXPECT_EQ(Paint(stroke), "53 26 0");

  Page ridge;
  style = ridge.Style({{"border", "0.5pt ridge rgb(200, 100, 0)"}});
  // Ridge is the counterpart of groove: at this width it shows the plain colour, so 200 reads as
  // 78 and not as the darkened 53.
  PaintBorders(ridge.group, Box({10, 20, 100, 50}, style.Get()), style.Get(), 0, EdgeAll);
  EXPECT_EQ(Paint(ridge.group->GetAt(0)), "78 39 0");
}

TEST(BoxBorders, SidesAreMitredTrapezoidsAroundTheBoxInTheirOwnColours) {
  Page page;
  // Four values go round from the top: top 1, right 2, bottom 3, left 4. The painter's order is
  // top, right, left, bottom instead, so the third side is the black left one and the fourth the
  // blue bottom one.
  ISmartPtr<IStyle> style = page.Style({{"border-style", "solid"},
                                        {"border-width", "1pt 2pt 3pt 4pt"},
                                        {"border-color", "red lime blue black"}});
  PaintBorders(page.group, Box({10, 20, 100, 50}, style.Get()), style.Get(), 0, EdgeAll);
  ASSERT_EQ(page.group->GetCount(), 1u);
  IRichCollectionEx* sides = Content::GetChildCollection(page.group->GetAt(0));
  ASSERT_EQ(sides->GetCount(), 4u);
  // Top, right, left, bottom.
  ExpectRect(Bounds(sides->GetAt(0)), {6, 19, 106, 1});
  // The outer box starts at 10 - 4 and 20 - 1 and measures 4 + 100 + 2 by 1 + 50 + 3. The sides
  // run its full height and the top and bottom its full width; the mitres share out the corners
  // where their bounds overlap.
  ExpectRect(Bounds(sides->GetAt(1)), {110, 19, 2, 54});
  ExpectRect(Bounds(sides->GetAt(2)), {6, 19, 4, 54});
  ExpectRect(Bounds(sides->GetAt(3)), {6, 70, 106, 3});
  EXPECT_EQ(Paint(sides->GetAt(0)), "100 0 0");
  EXPECT_EQ(Paint(sides->GetAt(1)), "0 100 0");
  EXPECT_EQ(Paint(sides->GetAt(2)), "0 0 0");
  EXPECT_EQ(Paint(sides->GetAt(3)), "0 0 100");
  // The top trapezoid meets the left side on the diagonal of their corner.
  tq_point start;
  // The figure starts at the outer corner of the box, where the top and left sides touch. It must
  // be closed to be a complete trapezoid.
  Content::IFigure* figure = static_cast<IRichVectorEx*>(sides->GetAt(0))->GetPath()->GetFigure(0);
  figure->GetStartPoint(start);
  EXPECT_NEAR(start.x, 6, 1e-4);
  EXPECT_NEAR(start.y, 19, 1e-4);
  EXPECT_TRUE(figure->IsClosed());
}

// A side that is cut off is not drawn, but its width still counts for its neighbours. They begin
// at 18 and not at 20, so the pieces of a box split over two pages have no notch at the cut. The
// height is 2 + 50 + 2 even though one of the two ends has no side.
TEST(BoxBorders, ShadedStylesDarkenTheirSidesAndACutTopLetsTheSidesRunUp) {
  Page page;
  ISmartPtr<IStyle> style = page.Style({{"border", "2pt inset rgb(100, 200, 50)"}});
  // The box goes on from the previous page: the sides reach up to where the top would be.
  PaintBorders(page.group, Box({10, 20, 100, 50}, style.Get()), style.Get(), 0,
               EdgeLeft | EdgeRight | EdgeBottom);
  IRichCollectionEx* sides = Content::GetChildCollection(page.group->GetAt(0));
  ASSERT_EQ(sides->GetCount(), 3u);
  // Right, left, bottom: inset darkens the left, not the right or bottom.
  ExpectRect(Bounds(sides->GetAt(0)), {110, 18, 2, 54});
  ExpectRect(Bounds(sides->GetAt(1)), {8, 18, 2, 54});
  // The plain colour 100, 200, 50 reads as 39 78 20, and its darker shade, times 0.67, as 26 53
  // 13.
  EXPECT_EQ(Paint(sides->GetAt(0)), "39 78 20");
  EXPECT_EQ(Paint(sides->GetAt(1)), "26 53 13");
  EXPECT_EQ(Paint(sides->GetAt(2)), "39 78 20");

  // Cut at the bottom by the page end: the sides run down as far as the bottom would reach.
  Page cut;
  style = cut.Style({{"border", "2pt solid red"}});
  PaintBorders(cut.group, Box({10, 20, 100, 50}, style.Get()), style.Get(), 0,
               EdgeLeft | EdgeRight | EdgeTop);
  sides = Content::GetChildCollection(cut.group->GetAt(0));
  ASSERT_EQ(sides->GetCount(), 3u);
  // With the top present, the right side is at index 1. It ends at 72, which is 2 below the
  // padding box.
  ExpectRect(Bounds(sides->GetAt(1)), {110, 18, 2, 54});

  Page groove;
  style = groove.Style({{"border", "2pt groove rgb(100, 200, 50)"}});
  PaintBorders(groove.group, Box({10, 20, 100, 50}, style.Get()), style.Get(), 0, EdgeAll);
  sides = Content::GetChildCollection(groove.group->GetAt(0));
  ASSERT_EQ(sides->GetCount(), 8u);
  // Top: the outer half is dark; right: the inner half is.
  ExpectRect(Bounds(sides->GetAt(0)), {8, 18, 104, 1});
  // Each side gives two shapes, the outer half first and then the inner one, so indices 0 and 1
  // are the top and 2 and 3 the right side. The light falls the other way round on the two, which
  // makes the line look carved.
  EXPECT_EQ(Paint(sides->GetAt(0)), "26 53 13");
  EXPECT_EQ(Paint(sides->GetAt(1)), "39 78 20");
  EXPECT_EQ(Paint(sides->GetAt(2)), "39 78 20");
  EXPECT_EQ(Paint(sides->GetAt(3)), "26 53 13");
}

// Dash and gap grow with the width: dots are as long as the border is wide, dashes three times as
// long, so 2 pt gives 6 and 0.5 pt gives 1.5.
TEST(BoxBorders, DottedAndDashedSidesStrokeTheirMiddleWithTheirPattern) {
  struct Case {
    const char* border;
    double width;
    std::vector<double> dashes;
  } cases[] = {
      {"2pt dotted red", 2, {2, 2}}, {"2pt dashed red", 2, {6, 6}}, {"0.5pt dashed red", 0.5, {1.5, 1.5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    Page page;
    ISmartPtr<IStyle> style = page.Style({{"border", c.border}});
    PaintBorders(page.group, Box({10, 20, 100, 50}, style.Get()), style.Get(), 0, EdgeAll);
    IRichObject* first = page.group->GetAt(0);
    // The 0.5 pt border is a lone stroked rectangle and has no sides to look into; the 2 pt ones
    // come as a group whose first member is the top line.
    if (first->GetType() == Content::RichObjectGroup) {
      IRichCollectionEx* sides = Content::GetChildCollection(first);
      first = sides->GetAt(0);
      // The top line runs between the corners along the middle of the side.
      ExpectRect(Bounds(first), {10, 19, 100, 0});
      // A corner triangle beside it.
      ExpectRect(Bounds(sides->GetAt(1)), {8, 18, 2, 2});
    }
    EXPECT_EQ(Dashes(first), c.dashes);
    EXPECT_DOUBLE_EQ(static_cast<IRichVectorEx*>(first)->GetPen()->GetWidth(), c.width);
  }
}

// Inserting the background at 1 moves the second placeholder to 2, and the border group follows at
// 3. The index then moves to 4, past everything painted, so whatever is inserted there next lies
// above this box.
TEST(BoxPainting, BackgroundGoesAtTheIndexAndBordersOnTopOfTheGroup) {
  Page page;
  // Two objects already in the group: the box's background goes between them.
  page.group->CreateObjectAt(0, Content::RichObjectVector);
  page.group->CreateObjectAt(1, Content::RichObjectVector);
  ISmartPtr<IStyle> style =
      page.Style({{"background-color", "rgba(0, 0, 255, 0.5)"}, {"border", "2pt solid red"}});
  PlacedBox box = Box({10, 20, 100, 50}, style.Get());
  box.index = 1;
  PaintBox(page.group, box, nullptr, EdgeAll, false, false);
  ASSERT_EQ(page.group->GetCount(), 4u);
  IRichObject* background = page.group->GetAt(1);
  // The background reaches under the border but stops 0.1 short of its outer edge: the border box
  // starts at 8 and is 104 wide, which gives 8.1 and 103.8. The colour thus cannot show as a
  // fringe around the border.
  ExpectRect(Bounds(background), {8.1, 18.1, 103.8, 53.8});
  Content::IBrush* fill = static_cast<IRichVectorEx*>(background)->GetFillBrush();
  ASSERT_NE(fill, nullptr);
  // The alpha of the colour becomes the opacity of the brush, while the colour itself stays a full
  // blue.
  EXPECT_NEAR(fill->GetOpacity(), 0.5, 0.01);
  EXPECT_EQ(Paint(background), "0 0 100");
  EXPECT_EQ(page.group->GetAt(3)->GetType(), Content::RichObjectGroup);
  EXPECT_EQ(box.index, 4u);

  // Keeping the index puts the borders right behind the background; only mask edges grow it.
  Page kept;
  box = Box({10, 20, 100, 50}, style.Get());
  kept.group->CreateObjectAt(0, Content::RichObjectVector);
  PaintBox(kept.group, box, nullptr, EdgeLeft | EdgeTop, true, false);
  ASSERT_EQ(kept.group->GetCount(), 3u);
  // Without a right edge in the mask the box ends at the padding edge, 110, less the same 0.1:
  // from 8.1 to 109.9 is 101.8. The height follows in the same way from the missing bottom edge.
  ExpectRect(Bounds(kept.group->GetAt(0)), {8.1, 18.1, 101.8, 51.8});
  EXPECT_EQ(kept.group->GetAt(1)->GetType(), Content::RichObjectGroup);
  // The placeholder has moved up to index 2, so the index points at the content that must stay
  // above the box.
  EXPECT_EQ(box.index, 2u);
}

// A link has to work and an anchor has to be a target even if the box shows nothing, so the anchor
// is reported apart from the painting.
TEST(BoxPainting, TransparentAndInvisibleBoxesPaintNothingButStillReportTheirAnchor) {
  Page page;
  CRecordingLayouter layouter;
  ISmartPtr<IStyle> plain = page.Style({});
  PlacedBox box = Box({10, 20, 30, 40}, plain.Get());
  box.anchor = MakeRef<CAnchor>(WString(u"n\u00E9"), WString(u"#ziel"), nullptr);
  PaintBox(page.group, box, &layouter, EdgeAll, false, false);
  EXPECT_EQ(page.group->GetCount(), 0u);
  ISmartPtr<IStyle> colored = page.Style({{"background-color", "red"}});
  PlacedBox hidden = Box({10, 20, 30, 40}, colored.Get());
  hidden.visible = false;
  // Both boxes share one anchor object, as the parts of an element split over pages would. Each
  // part has its own link area, but the name may be registered for the first part only.
  hidden.anchor = box.anchor;
  PaintBox(page.group, hidden, &layouter, EdgeAll, false, false);
  EXPECT_EQ(page.group->GetCount(), 0u);
  ASSERT_EQ(layouter.links.size(), 2u);
  EXPECT_EQ(layouter.links[0].target, "#ziel");
  ExpectRect(layouter.links[0].rect, {10, 20, 30, 40});
  // The name is registered once.
  ASSERT_EQ(layouter.anchors.size(), 1u);
  EXPECT_EQ(layouter.anchors[0].name, "n\u00E9");
  EXPECT_EQ(layouter.anchors[0].point.y, 20);
}

// The bitmap is created by the page's content, so a test with a second page makes a second image
// for it. The pixel value does not matter; the stream just has to hold full rows for the given
// height.
ISmartPtr<Content::ISharedBitmap> MakeImage(Page& page, uint32_t width, uint32_t height) {
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  const std::string pixels(Graphics::CStreamBitmap::RowSize(Graphics::BitmapRGB, width) * height, '\x55');
  rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  ISmartPtr<Content::ISharedBitmap> image = page.content->CreateSharedBitmap();
  image->SetBitmap(MakeRef<Graphics::CStreamBitmap>(rows.Get(), width, height, Graphics::BitmapRGB).Get());
  return image;
}

// A 96 × 48 pixel image is a tile of 72 × 36 pt. Percentages apply to the space the tile leaves
// free in the box, and that can be negative: a box 20 high leaves 20 - 36 = -16, so 100% puts the
// tile at 20 - 16 = 4, above the box, and the painted area is cut back to the box.
TEST(BoxBackgroundImages, RepeatedImagesFillTheirAreaWithTilesOfThreeQuartersTheirPixels) {
  struct Case {
    const char* repeat;
    const char* position;
    tq_rect box;
    tq_rect area;
    tq_point origin;
  } cases[] = {
      {"repeat", "0% 0%", {10, 20, 200, 100}, {10, 20, 200, 100}, {10, 20}},
      // The free space is 128 × 64: at 50% the tile starts 64 and 32 points in.
      {"repeat-x", "50% 50%", {10, 20, 200, 100}, {10, 52, 200, 36}, {74, 52}},
      {"repeat-y", "100% 0%", {10, 20, 200, 100}, {138, 20, 72, 100}, {138, 20}},
      // A box lower than the tile: the row starts above it and is cut to it.
      {"repeat-x", "0% 100%", {10, 20, 200, 20}, {10, 20, 200, 20}, {10, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat);
    Page page;
    CRecordingLayouter layouter;
    layouter.image = MakeImage(page, 96, 48);
    ISmartPtr<IStyle> style = page.Style({{"background-image", "url(tile.png)"},
                                          {"background-repeat", c.repeat},
                                          {"background-position", c.position}});
    // The result is the next free index: one object was inserted at 0.
    EXPECT_EQ(PaintBackgroundImage(0, page.group, style.Get(), c.box, &layouter), 1u);
    ASSERT_EQ(layouter.imageRequests.size(), 1u);
    EXPECT_EQ(layouter.imageRequests[0], "tile.png");
    ASSERT_EQ(page.group->GetCount(), 1u);
    IRichObject* area = page.group->GetAt(0);
    ExpectRect(Bounds(area), c.area);
    auto* brush = static_cast<Content::IPatternBrushEx*>(static_cast<IRichVectorEx*>(area)->GetFillBrush());
    ASSERT_EQ(brush->GetKind(), Content::BrushPattern);
    tq_point step;
    // The step equals the tile size, so the tiles join without a gap or an overlap.
    brush->GetStep(step);
    EXPECT_DOUBLE_EQ(step.x, 72);
    EXPECT_DOUBLE_EQ(step.y, 36);
    tq_matrix matrix;
    brush->GetMatrix(matrix);
    // A tile starts at the origin.
    EXPECT_DOUBLE_EQ(matrix.e, c.origin.x);
    EXPECT_DOUBLE_EQ(matrix.f, c.origin.y);
    ISmartPtr<Content::IRichContentEx> tile = brush->GetPatternContent();
    ASSERT_TRUE(tile);
    // The page box of the pattern content is the size of one cell in points; the raster inside it
    // is the only object of the cell.
    tq_rect box;
    ASSERT_TRUE(tile->GetPageBox(box));
    EXPECT_DOUBLE_EQ(box.width, 72);
    EXPECT_DOUBLE_EQ(box.height, 36);
    IRichCollectionEx* cell = tile->GetRootCollection();
    ASSERT_EQ(cell->GetCount(), 1u);
    EXPECT_EQ(cell->GetAt(0)->GetType(), Content::RichObjectRaster);
  }
}

// At 100% the image uses up the free space of 128 × 64, so it starts at 10 + 128 and 20 + 64. The
// scale of 0.75 turns its pixels into points. It needs no clip, as it lies wholly inside the box.
TEST(BoxBackgroundImages, ASingleImageIsPlacedAtItsPositionAndClippedWhereItOverhangs) {
  Page page;
  CRecordingLayouter layouter;
  layouter.image = MakeImage(page, 96, 48);
  ISmartPtr<IStyle> style =
      page.Style({{"background", "url(a.png) no-repeat"}, {"background-position", "100% 100%"}});
  EXPECT_EQ(PaintBackgroundImage(0, page.group, style.Get(), {10, 20, 200, 100}, &layouter), 1u);
  ASSERT_EQ(page.group->GetCount(), 1u);
  IRichObject* raster = page.group->GetAt(0);
  ASSERT_EQ(raster->GetType(), Content::RichObjectRaster);
  tq_matrix matrix;
  raster->GetMatrix(matrix);
  EXPECT_DOUBLE_EQ(matrix.a, 0.75);
  EXPECT_DOUBLE_EQ(matrix.d, 0.75);
  EXPECT_DOUBLE_EQ(matrix.e, 138);
  EXPECT_DOUBLE_EQ(matrix.f, 84);
  EXPECT_EQ(raster->GetClip(), nullptr);

  // A box smaller than the image: the image is clipped to it, in the image's own pixels.
  Page small;
  layouter.image = MakeImage(small, 96, 48);
  PaintBackgroundImage(0, small.group, style.Get(), {10, 20, 30, 30}, &layouter);
  raster = small.group->GetAt(0);
  ASSERT_NE(raster->GetClip(), nullptr);
  tq_rect clip{0, 0, 0, 0};
  raster->GetClip()->GetBounds(clip);
  // The free space is -42 × -6, so the image starts at -32, 14. The clip is in the raster's own
  // space and is divided by the scale: the box begins 42 pt and 6 pt into the image, which is 56
  // and 8 pixels, and 30 pt are 40 pixels.
  ExpectRect(clip, {56, 8, 40, 40});

  // Without a bitmap nothing is painted and the index stays.
  Page none;
  layouter.image = nullptr;
  EXPECT_EQ(PaintBackgroundImage(3, none.group, style.Get(), {10, 20, 30, 30}, &layouter), 3u);
  EXPECT_EQ(none.group->GetCount(), 0u);
}

// One inline element can give several records on a line when another element is nested in it. Here
// the span has text before and after the inner element. Painting the records singly would draw
// borders in the middle of the box, so the painter has to find the run that belongs to the span
// and join it.
TEST(InlineBoxes, ABoxOverSeveralRecordsIsPaintedOnceWithTheEdgesItsRecordsCarry) {
  Page page;
  CRecordingLayouter layouter;
  ISmartPtr<IStyle> span =
      page.Style({{"display", "inline"}, {"background-color", "yellow"}, {"border", "1pt solid red"}});
  // The inner style has no background or border; its record belongs to the run through its parent,
  // the span.
  ISmartPtr<IStyle> inner = page.Style({{"display", "inline"}}, span.Get());
  // The text of the line is already in the group.
  for (uint32_t i = 0; i < 3; ++i) page.group->CreateObjectAt(i, Content::RichObjectVector);
  ISmartPtr<CAnchor> link = MakeRef<CAnchor>(WString(), WString(u"http://x/\u00FC"), nullptr);
  tq_vector<PlacedBox> boxes;
  boxes.push_back(Box({10, 20, 30, 12}, span.Get()));
  // Only the first record carries a start edge and none carries an end edge, so the joined box is
  // left open on the right.
  boxes.back().edges = FragmentStartEdge;
  boxes.back().index = 0;
  boxes.back().anchor = link;
  boxes.push_back(Box({40, 18, 20, 16}, inner.Get()));
  boxes.back().index = 1;
  boxes.back().anchor = link;
  boxes.push_back(Box({60, 20, 10, 12}, span.Get()));
  boxes.back().index = 2;
  PaintInlineBoxes(page.group, boxes, &layouter);

  // One background under the first text over the whole run, the border group on top.
  ASSERT_EQ(page.group->GetCount(), 5u);
  // The records together cover 10 to 70 across and 18 to 34 down, the taller middle one setting
  // the height. Borders of 1 on the left, top and bottom widen this, less 0.1 on each side; the
  // open right side ends at 69.9.
  ExpectRect(Bounds(page.group->GetAt(0)), {9.1, 17.1, 60.8, 17.8});
  EXPECT_EQ(Paint(page.group->GetAt(0)), "100 100 0");
  // The box starts on this line and goes on to the next: a left side, no right side.
  EXPECT_EQ(Shapes(page.group), "FSSS[FFF]");
  // The background went in below the texts, so the index of each record moves up by one to keep
  // pointing at its own text.
  EXPECT_EQ(boxes[0].index, 1u);
  EXPECT_EQ(boxes[1].index, 2u);
  EXPECT_EQ(boxes[2].index, 3u);
  // The link over the two records that carry it is one area.
  ASSERT_EQ(layouter.links.size(), 1u);
  // The link stops at 60, because the third record has no anchor, although it belongs to the same
  // span.
  ExpectRect(layouter.links[0].rect, {10, 18, 50, 16});
  EXPECT_EQ(layouter.links[0].target, "http://x/\u00FC");
}

TEST(InlineBoxes, TheLastLineOfAWrappedBoxHasItsRightSideAndBackgroundImagesStillCome) {
  Page page;
  CRecordingLayouter layouter;
  layouter.image = MakeImage(page, 8, 8);
  ISmartPtr<IStyle> span =
      page.Style({{"display", "inline"}, {"background-image", "url(dot.png)"}, {"border", "1pt solid red"}});
  tq_vector<PlacedBox> boxes;
  boxes.push_back(Box({10, 20, 30, 12}, span.Get()));
  // An end edge without a start edge: the box began on an earlier line, so there is no left side.
  boxes.back().edges = FragmentEndEdge;
  PaintInlineBoxes(page.group, boxes, &layouter);
  EXPECT_EQ(layouter.imageRequests.size(), 1u);
  ASSERT_EQ(page.group->GetCount(), 2u);
  // There is no background colour, so the filled shape is the area tiled with the image.
  EXPECT_EQ(Shapes(page.group), "F[FFF]");
  IRichCollectionEx* sides = Content::GetChildCollection(page.group->GetAt(1));
  // Top, right, bottom.
  ExpectRect(Bounds(sides->GetAt(1)), {40, 19, 1, 14});
}

// The red channel is derived from the style, so records of different styles also differ in colour.
BorderRecord Border(int32_t style, double width, uint32_t side, uint32_t rank = 0) {
  BorderRecord record;
  record.style = style;
  record.width = width;
  record.flags = side;
  record.SetRank(rank);
  record.color.SetFloat(0, static_cast<float>(style) / 10);
  return record;
}

// The rules apply in turn, and a later one counts only when the earlier ones are level. Hidden
// wins at any width, even 0 against 5. Widths that differ by 0.0005 are level, so 2.0005 double
// beats 2 solid by its style. Then comes the origin, with a cell above a row and a row above the
// table, and last the side.
TEST(CollapsedBorders, TheConflictRuleKeepsHiddenThenWiderThenStrongerStylesThenHigherOrigins) {
  using R = BorderRecord;
  struct Case {
    const char* what;
    BorderRecord current;
    BorderRecord candidate;
    bool taken;
  } cases[] = {
      {"hidden stays", Border(BorderHidden, 0, R::SideRight), Border(BorderDouble, 5, R::SideLeft), false},
      {"hidden is taken", Border(BorderDouble, 5, R::SideRight), Border(BorderHidden, 0, R::SideLeft), true},
      {"anything beats none", Border(BorderNone, 0, R::SideRight), Border(BorderDotted, 1, R::SideLeft),
       true},
      {"none loses", Border(BorderInset, 1, R::SideRight), Border(BorderNone, 0, R::SideLeft), false},
      {"wider wins", Border(BorderDouble, 1, R::SideRight), Border(BorderInset, 2, R::SideLeft), true},
      {"narrower loses", Border(BorderInset, 2, R::SideRight), Border(BorderDouble, 1, R::SideLeft), false},
      {"double over solid", Border(BorderSolid, 2, R::SideRight), Border(BorderDouble, 2.0005, R::SideLeft),
       true},
      {"solid over dashed", Border(BorderSolid, 2, R::SideRight), Border(BorderDashed, 2, R::SideLeft),
       false},
      {"dashed over dotted", Border(BorderDotted, 2, R::SideRight), Border(BorderDashed, 2, R::SideLeft),
       true},
      {"dotted over ridge", Border(BorderRidge, 2, R::SideRight), Border(BorderDotted, 2, R::SideLeft), true},
      {"ridge over outset", Border(BorderRidge, 2, R::SideRight), Border(BorderOutset, 2, R::SideLeft),
       false},
      {"outset over groove", Border(BorderGroove, 2, R::SideRight), Border(BorderOutset, 2, R::SideLeft),
       true},
      {"groove over inset", Border(BorderGroove, 2, R::SideRight), Border(BorderInset, 2, R::SideLeft),
       false},
      {"cell over row", Border(BorderSolid, 2, R::SideRight, R::RankRow),
       Border(BorderSolid, 2, R::SideLeft, R::RankCell), true},
      {"table under row", Border(BorderSolid, 2, R::SideRight, R::RankRow),
       Border(BorderSolid, 2, R::SideLeft, R::RankTable), false},
      // Same everything: the border of the cell further left or further up wins.
      {"left cell's right side", Border(BorderSolid, 2, R::SideLeft), Border(BorderSolid, 2, R::SideRight),
       true},
      {"upper cell's bottom side", Border(BorderSolid, 2, R::SideTop), Border(BorderSolid, 2, R::SideBottom),
       true},
      {"lower cell's top side", Border(BorderSolid, 2, R::SideBottom), Border(BorderSolid, 2, R::SideTop),
       false},
      {"right cell's left side", Border(BorderSolid, 2, R::SideRight), Border(BorderSolid, 2, R::SideLeft),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BorderRecord current = c.current;
    // A mark that just `current` has, so the test can see that taking over the candidate does not
    // wipe it.
    current.flags |= R::ExtendStart;
    // The candidate's colour tells it apart where everything else is alike.
    BorderRecord candidate = c.candidate;
    candidate.color.SetFloat(1, 0.5f);
    MergeBorder(current, candidate);
    // Compared with the untouched case, since MergeBorder changes `current` in place.
    const BorderRecord& expected = c.taken ? candidate : c.current;
    EXPECT_EQ(current.style, expected.style);
    EXPECT_EQ(current.width, expected.width);
    EXPECT_EQ(current.GetRank(), expected.GetRank());
    EXPECT_EQ(current.color.GetFloat(1), expected.color.GetFloat(1));
    // The side and the run marks belong to the place, not to the border.
    EXPECT_EQ(current.GetSide(), c.current.GetSide());
    EXPECT_TRUE(current.flags & R::ExtendStart);
  }
}

// Equality asks whether two borders look alike: it forgives a width difference of 0.0005 and
// ignores the side, but not a change of colour.
TEST(CollapsedBorders, RecordsCompareAndOrderByVisibilityWidthAndStyle) {
  BorderRecord initial;
  EXPECT_EQ(initial.style, BorderNone);
  EXPECT_EQ(initial.width, 0);
  EXPECT_EQ(initial.color.tag, ColorTagRGBAFloat);
  EXPECT_EQ(initial.color.GetFloat(3), 1.0f);

  BorderRecord a = Border(BorderSolid, 2, BorderRecord::SideTop);
  BorderRecord b = a;
  b.width += 0.0005;
  b.flags = BorderRecord::SideLeft;
  EXPECT_TRUE(a == b);
  b.color.SetFloat(2, 0.5f);
  EXPECT_FALSE(a == b);

  // The order runs from weak to strong. Hidden comes first here even when it is wider, unlike in
  // MergeBorder, where it beats everything. Between the visible ones the narrower comes first, and
  // at equal width the weaker style.
  EXPECT_TRUE(BorderPrecedes(Border(BorderHidden, 3, 0), Border(BorderInset, 1, 0)));
  EXPECT_TRUE(BorderPrecedes(Border(BorderDouble, 1, 0), Border(BorderInset, 2, 0)));
  EXPECT_TRUE(BorderPrecedes(Border(BorderDotted, 2, 0), Border(BorderDashed, 2.0004, 0)));
  EXPECT_FALSE(BorderPrecedes(Border(BorderDashed, 2, 0), Border(BorderDotted, 2, 0)));
  // Equal borders do not precede each other in either direction, as sorting needs a strict order.
  EXPECT_FALSE(BorderPrecedes(Border(BorderSolid, 2, 0), Border(BorderSolid, 2, 0)));
}

TEST(CollapsedBorders, RecordsReadTheStyleSide) {
  Page page;
  ISmartPtr<IStyle> style =
      page.Style({{"border-left", "3pt dashed blue"}, {"border-top", "1pt double red"}});
  BorderRecord left, top, right;
  FillBorderFromStyle(left, style.Get(), BorderRecord::SideLeft);
  FillBorderFromStyle(top, style.Get(), BorderRecord::SideTop);
  FillBorderFromStyle(right, style.Get(), BorderRecord::SideRight);
  EXPECT_EQ(left.style, BorderDashed);
  EXPECT_DOUBLE_EQ(left.width, 3);
  EXPECT_EQ(left.color.GetFloat(2), 1.0f);
  EXPECT_EQ(left.GetSide(), BorderRecord::SideLeft);
  EXPECT_EQ(top.style, BorderDouble);
  EXPECT_EQ(top.color.GetFloat(0), 1.0f);
  // A side the style does not set reads as none with a width of 0, the same as a record nobody has
  // filled.
  EXPECT_EQ(right.style, BorderNone);
  EXPECT_EQ(right.width, 0);
}

// The segment is the grid line itself, with no thickness, and the border is centred on it: 4 wide
// on y = 20 covers 18 to 22. An extended end goes on by half the width, 2, to fill the corner. The
// outer stroke of a double border is a third of the width, 4/3, so its middle lies at 18 + 2/3.
TEST(CollapsedBorders, ASideIsPaintedAlongItsSegmentWithItsCornerJoins) {
  struct Case {
    int32_t style;
    uint32_t flags;
    const char* shapes;
    tq_rect first;
  } cases[] = {
      // A top side 4 wide on y = 20 from x = 10 to 110: outer half above the line.
      {BorderSolid, BorderRecord::SideTop, "FF", {10, 18, 100, 2}},
      {BorderSolid,
       BorderRecord::SideTop | BorderRecord::ExtendStart | BorderRecord::ExtendEnd,
       "FF",
       {8, 18, 104, 2}},
      {BorderDouble, BorderRecord::SideTop, "SS", {10, 18.6667, 100, 0}},
      {BorderDotted, BorderRecord::SideTop | BorderRecord::ExtendEnd, "D", {10, 20, 102, 0}},
      {BorderHidden, BorderRecord::SideTop, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Page page;
    BorderRecord border = Border(c.style, 4, c.flags);
    PaintBorderSide(border, {10, 20, 100, 0}, page.group);
    EXPECT_EQ(Shapes(page.group), c.shapes);
    // A hidden border paints nothing, so there is no first object to measure.
    if (page.group->GetCount() == 0) continue;
    ExpectRect(Bounds(page.group->GetAt(0)), c.first);
  }
  // A right side of a groove: the outer half (right of the line) is the light one.
  Page page;
  BorderRecord border = Border(BorderGroove, 2, BorderRecord::SideRight);
  // Border() has made the red channel depend on the style, so the colour is set anew to a full,
  // opaque red that gives round numbers.
  border.color = ColorRecord{};
  border.color.tag = ColorTagRGBAFloat;
  border.color.SetFloat(0, 1), border.color.SetFloat(3, 1);
  PaintBorderSide(border, {50, 10, 0, 40}, page.group);
  ASSERT_EQ(page.group->GetCount(), 2u);
  ExpectRect(Bounds(page.group->GetAt(0)), {50, 10, 1, 40});
  EXPECT_EQ(Paint(page.group->GetAt(0)), "100 0 0");
  EXPECT_EQ(Paint(page.group->GetAt(1)), "67 0 0");
}

// An edge is dropped when the box is cut at the top or bottom, where it continues on another page;
// the remaining mask can be passed on to the border painting. A box from -10 that is 50 high keeps
// 40 from 0 and loses its top edge.
TEST(BoxPainting, ClippingKeepsTheEdgesThatStayInside) {
  struct Case {
    tq_rect rect;
    uint32_t edges;
    tq_rect clipped;
  } cases[] = {
      {{10, 10, 50, 50}, EdgeAll, {10, 10, 50, 50}},
      {{10, -10, 50, 50}, EdgeLeft | EdgeRight | EdgeBottom, {10, 0, 50, 40}},
      {{10, 80, 50, 50}, EdgeLeft | EdgeRight | EdgeTop, {10, 80, 50, 20}},
      {{10, -10, 50, 150}, EdgeLeft | EdgeRight, {10, 0, 50, 100}},
      // Cut at the sides: the edges stay.
      {{-10, 10, 150, 50}, EdgeAll, {0, 10, 100, 50}},
  };
  for (const Case& c : cases) {
    // ClipBox shortens the rectangle in place, so it works on a copy of the case.
    tq_rect rect = c.rect;
    EXPECT_EQ(ClipBox(rect, {0, 0, 100, 100}), c.edges);
    ExpectRect(rect, c.clipped);
  }
}

// The first flag leaves borders out of the question, so a bordered box without a background no
// longer counts; backgrounds still do. The second flag lets a box count through the background of
// its inline parent. A block parent does not count, as it paints its background itself.
TEST(BoxPainting, VisibleBoxesAndColours) {
  Page page;
  ISmartPtr<IStyle> plain = page.Style({});
  ISmartPtr<IStyle> bordered = page.Style({{"border", "1pt solid red"}});
  ISmartPtr<IStyle> outer = page.Style({{"display", "inline"}, {"background-color", "red"}});
  ISmartPtr<IStyle> inner = page.Style({{"display", "inline"}}, outer.Get());
  ISmartPtr<IStyle> block = page.Style({{"display", "block"}, {"background-color", "red"}});
  ISmartPtr<IStyle> belowBlock = page.Style({{"display", "inline"}}, block.Get());
  EXPECT_FALSE(HasVisibleBox(plain.Get(), false, true));
  EXPECT_TRUE(HasVisibleBox(bordered.Get(), false, false));
  EXPECT_FALSE(HasVisibleBox(bordered.Get(), true, false));
  EXPECT_TRUE(HasVisibleBox(page.Style({{"background-image", "url(x.png)"}}).Get(), true, false));
  EXPECT_TRUE(HasVisibleBox(page.Style({{"background-color", "rgba(1,2,3,0.1)"}}).Get(), true, false));
  EXPECT_FALSE(HasVisibleBox(inner.Get(), false, false));
  EXPECT_TRUE(HasVisibleBox(inner.Get(), false, true));
  EXPECT_FALSE(HasVisibleBox(belowBlock.Get(), false, true));

  ColorRecord color{};
  color.tag = ColorTagRGB8;
  color.data[0] = 255, color.data[1] = 100, color.data[2] = 0;
  // The 8-bit colour comes back in floats, with 100 read as 100/255 before it is multiplied by
  // 0.67. The source has no alpha, so the result is opaque.
  const ColorRecord dark = DarkenColor(color);
  EXPECT_EQ(dark.tag, ColorTagRGBAFloat);
  EXPECT_NEAR(dark.GetFloat(0), 0.67, 1e-6);
  EXPECT_NEAR(dark.GetFloat(1), 100 / 255.0 * 0.67, 1e-6);
  EXPECT_EQ(dark.GetFloat(3), 1.0f);

  // Zero-initialised, so its alpha is 0. A fully transparent colour gives no brush at all, and
  // callers must be ready for null.
  ColorRecord clear{};
  clear.tag = ColorTagRGBAFloat;
  EXPECT_EQ(MakeColorBrush(page.content.Get(), clear), nullptr);
  clear.SetFloat(3, 0.25f);
  Content::IBrush* brush = MakeColorBrush(page.content.Get(), clear);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->GetKind(), Content::BrushSolid);
  EXPECT_NEAR(brush->GetOpacity(), 0.25, 1e-6);
}

}  // namespace
}  // namespace TQ::XHTML
