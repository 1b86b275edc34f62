// The XFA renderer and its text, pen and brush primitives: pages read from small templates (and
// some built directly as views) drawn into a memory bitmap, with the pixels that tell placement
// right from wrong checked: printing flags, caption layout, border hands, arcs, check-button boxes,
// image aspects, list selections, rows of laid-out containers, line boxes, gradients, pixel
// snapping, and hostile sizes that must draw nothing.

#include "engine/graphics/renderers/xfa/xfa_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/xfa/xfa_text.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/forms/xfa/xfa_layout.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/common/cpu_time.h"
#include "tests/common/deflate_bytes.h"

namespace TQ::Graphics::Test {
namespace {

using PDFXFA::XFADrawable;
using PDFXFA::XFALayoutPage;

// A colour between the two limits is neither White nor Dark, so a half-blended edge pixel fails
// both checks. The channels are plain ints and can be compared or subtracted without wrapping.
struct Pixel {
  int r, g, b;
  bool White() const { return r > 240 && g > 240 && b > 240; }
  bool Dark() const { return r < 80 && g < 80 && b < 80; }
};

// A page drawn at `scale` pixels a point on white.
class CDrawn {
 public:
  // The constructor does all the work: it clears a bitmap to white, renders the page to the end
  // and copies the pixels out. At and Blank then read only that copy. The page has to live until
  // the constructor returns, which a temporary passed in the same declaration does.
  CDrawn(XFALayoutPage* page, double scale = 4, uint32_t flags = 0) : m_scale(scale) {
    const uint32_t w = static_cast<uint32_t>(std::lround(page->width * scale));
    const uint32_t h = static_cast<uint32_t>(std::lround(page->height * scale));
    m_context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
    ColorRecord white{ColorTagRGB8, {}, 0};
    white.data[0] = white.data[1] = white.data[2] = 255;
    // The white goes down in a drawing pass of its own, finished before rendering starts, so a
    // pixel the renderer never touches has a known value.
    m_context->BeginDraw();
    m_context->Clear(white, true, 1);
    m_context->EndDraw();
    // The matrix carries the whole step from points to pixels, with the same factor At uses to
    // find a pixel. The clip stays in page points.
    const tq_matrix matrix(scale, 0, 0, scale, 0, 0);
    const tq_rect clip(0, 0, page->width, page->height);
    // Rendering goes in steps; the loop runs until a step reports that nothing is left.
    bool more = m_context->StartRendering(m_context->CreateXFARenderer(page), &matrix, &clip, flags);
    while (more) more = m_context->RenderStep(false);
    IWICBitmap* bitmap = m_context->GetWICBitmap();
    TComPtr<IWICBitmapLock> lock;
    // A null rectangle locks the whole bitmap. The data pointer is valid only while the lock
    // lives, and the lock goes at the end of the constructor, hence the copy into m_pixels.
    bitmap->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
    uint32_t size = 0;
    uint8_t* data = nullptr;
    lock->GetSize(&m_width, &m_height);
    lock->GetStride(&m_stride);
    lock->GetDataPointer(&size, &data);
    // Rows are copied with whatever padding the stride includes, so a row has to be found through
    // m_stride and not through the width.
    m_pixels.assign(data, data + size);
  }
  // The pixel at page point (x, y).
  Pixel At(double x, double y) const {
    // The cast cuts to the pixel that holds the point: at scale 4, x = 40.5 is pixel 162.
    // Coordinates must not be negative, since converting a negative double to an unsigned integer
    // is undefined.
    const uint32_t px = static_cast<uint32_t>(x * m_scale), py = static_cast<uint32_t>(y * m_scale);
    // Points off the bitmap read as white, so an expectation of White also holds beyond the page
    // edge.
    if (px >= m_width || py >= m_height) return {255, 255, 255};
    const uint8_t* p = m_pixels.data() + size_t{py} * m_stride + size_t{px} * 4;
    // The bytes of a pixel lie in the order blue, green, red.
    return {p[2], p[1], p[0]};
  }
  bool Blank() const {
    // The limit of 250 is stricter than Pixel::White's 240, so even a faint mark makes the page
    // count as not blank. The fourth byte of each pixel is not looked at.
    for (size_t i = 0; i + 3 < m_pixels.size(); i += 4)
      if (m_pixels[i] < 250 || m_pixels[i + 1] < 250 || m_pixels[i + 2] < 250) return false;
    return true;
  }

 private:
  double m_scale;
  ISmartPtr<CD2DBitmapContext> m_context;
  std::vector<uint8_t> m_pixels;
  uint32_t m_width = 0, m_height = 0, m_stride = 0;
};

// The pages of a form made of a template (the pageArea's items, the top subform's items) and data.
std::vector<ISmartPtr<XFALayoutPage>> PagesOf(const std::string& pageItems, const std::string& formItems = "",
                                              const std::string& data = "") {
  // The page is 200 by 200 points, with the content area as its right half. Items of the pageArea
  // are placed in page coordinates, while the top subform's items start at x = 100. The content
  // area comes first in the template, so the first page item is items[1] of the view. The
  // arguments are pasted in as they are and must be well-formed XML.
  const std::string xdp =
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template "
      "xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
      "<subform name=\"form1\"><pageSet><pageArea><contentArea x=\"100pt\" y=\"0pt\" w=\"100pt\" "
      "h=\"200pt\"/>"
      "<medium short=\"200pt\" long=\"200pt\"/>" +
      pageItems + "</pageArea></pageSet>" + formItems +
      "</subform></template><xfa:datasets "
      "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>" +
      data + "</form1></xfa:data></xfa:datasets></xdp:xdp>";
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(xdp.data(), static_cast<uint32_t>(xdp.size()));
  // Writing leaves the stream at its end, so it goes back to the start before the document reads
  // it.
  stream->Rewind();
  ISmartPtr<PDFXFA::CDocument> document = PDFXFA::CDocument::Create();
  // EXPECT and not ASSERT: gtest's fatal checks return without a value, which does not compile in
  // a function that has to return one.
  EXPECT_TRUE(document->LoadWhole(stream.Get()));
  return PDFXFA::BuildXFALayoutPages(document.Get());
}

ISmartPtr<XFALayoutPage> PageOf(const std::string& pageItems, const std::string& formItems = "",
                                const std::string& data = "") {
  auto pages = PagesOf(pageItems, formItems, data);
  EXPECT_EQ(pages.size(), 1u);
  // The count has already been reported as a failure; an empty page in place of none lets the
  // caller go on without indexing an empty vector.
  return pages.empty() ? MakeRef<XFALayoutPage>() : pages[0];
}

std::string Fill(const char* colour) { return std::string("<fill><color value=\"") + colour + "\"/></fill>"; }
// The outline is hidden, so the ink is exactly the w by h rectangle. `extra` goes in among the
// attributes of the draw, after its position and size, and so can add a colSpan or a presence.
std::string Box(double x, double y, double w, double h, const std::string& extra = "",
                const char* colour = "0,0,0") {
  return "<draw x=\"" + std::to_string(x) + "pt\" y=\"" + std::to_string(y) + "pt\" w=\"" +
         std::to_string(w) + "pt\" h=\"" + std::to_string(h) + "pt\" " + extra +
         "><value><rectangle><edge presence=\"hidden\"/>" + Fill(colour) + "</rectangle></value></draw>";
}

// A PNG of w × h grey pixels with a pHYs chunk of `dpi` (0: a chunk that gives no resolution).
std::string Png(uint32_t w, uint32_t h, uint32_t dpi, bool withData = true) {
  // PNG stores its numbers with the highest byte first: 72 becomes 0, 0, 0, 72.
  auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto chunk = [&](const std::string& kind, const std::string& body) {
    const std::string both = kind + body;
    // The checksum covers the chunk's type and body but not its length, so the two are joined
    // before the length is put in front.
    const uint32_t crc =
        crc32(0, reinterpret_cast<const Bytef*>(both.data()), static_cast<uInt>(both.size()));
    return be(static_cast<uint32_t>(body.size())) + both + be(crc);
  };
  std::string png = "\x89PNG\r\n\x1a\n";
  png += chunk("IHDR", be(w) + be(h) + std::string{8, 0, 0, 0, 0});
  {
    // The chunk counts pixels per metre: 72 dpi becomes 2835 and 144 dpi 5669. The byte 1 that
    // follows the two values names the metre as the unit.
    const uint32_t perMetre = static_cast<uint32_t>(std::lround(dpi / 0.0254));
    png += chunk("pHYs", be(perMetre) + be(perMetre) + std::string(1, 1));
  }
  // Without data the header can claim any size at no cost. The rows of a 100000 by 100000 image
  // would take about 10 GB here.
  if (withData) {
    std::string raw;
    // Each row starts with a filter byte of 0, meaning the samples are stored as they are. A 20 by
    // 10 image therefore has 10 rows of 21 bytes. The grey of 0x40 is dark enough not to pass for
    // white.
    for (uint32_t y = 0; y < h; ++y) raw += std::string(1, 0) + std::string(w, char(0x40));
    png += chunk("IDAT", Testing::DeflateBytes(raw));
  }
  png += chunk("IEND", "");
  return png;
}

std::string Base64(const std::string& bytes) {
  return Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).c_str();
}

// One red field is drawn under different `relevant` values and flags. "-print" removes it under
// either flag but not without one, "+screen" removes it under the first flag too, and "+print" or
// no attribute keeps it.
TEST(XFARenderer, PrintingLeavesOutWhatIsNotPrintable) {
  struct Case {
    const char* relevant;
    uint32_t flags;
    bool drawn;
  };
  const Case cases[] = {
      {"-print", 0, true},           {"-print", 0x4000000, false}, {"-print", 0x8000000, false},
      {"+screen", 0x4000000, false}, {"+print", 0x4000000, true},  {"", 0x4000000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.relevant) + " flags " + std::to_string(c.flags));
    // The empty case leaves the attribute out altogether instead of writing an empty one.
    const std::string extra = *c.relevant ? std::string("relevant=\"") + c.relevant + "\"" : "";
    auto page = PageOf("<field x=\"10pt\" y=\"10pt\" w=\"40pt\" h=\"20pt\" " + extra +
                       "><ui><textEdit/></ui><border><edge presence=\"hidden\"/>" + Fill("255,0,0") +
                       "</border></field>");
    CDrawn drawn(page.Get(), 2, c.flags);
    const Pixel p = drawn.At(30, 20);
    // The probe is the centre of the field. Low green is part of the test because white has a red
    // of 255 as well.
    EXPECT_EQ(p.r > 200 && p.g < 50, c.drawn);
  }
}

TEST(XFARenderer, BorderHandsPlaceEdgesOutsideCentredOrInside) {
  // A 4-point edge on the outline at x = 40: left hand outside (36 to 40), right hand inside
  // (40 to 44), even centred (38 to 42).
  struct Case {
    const char* hand;
    double darkFrom, darkTo;
  };
  const Case cases[] = {{"left", 36, 40}, {"even", 38, 42}, {"right", 40, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hand);
    auto page = PageOf(std::string("<draw x=\"40pt\" y=\"40pt\" w=\"60pt\" h=\"60pt\"><border hand=\"") +
                       c.hand + "\"><edge thickness=\"4pt\"/></border></draw>");
    CDrawn drawn(page.Get(), 4);
    // Each limit of the edge is probed half a point to either side, which is two pixels at this
    // scale and clear of blending. The height of 70 is the middle of the side, far from the
    // corners where the other edges meet it.
    EXPECT_TRUE(drawn.At(c.darkFrom + 0.5, 70).Dark());
    EXPECT_TRUE(drawn.At(c.darkTo - 0.5, 70).Dark());
    EXPECT_TRUE(drawn.At(c.darkFrom - 0.5, 70).White());
    EXPECT_TRUE(drawn.At(c.darkTo + 0.5, 70).White());
  }
}

// The edges are listed clockwise from the top, and each probe lies on the outline halfway along
// its side. The hidden left edge still has a thickness of 4, so it would show if its presence were
// ignored.
TEST(XFARenderer, SeparateEdgesStrokeTheirOwnSides) {
  auto page = PageOf(
      "<draw x=\"20pt\" y=\"20pt\" w=\"100pt\" h=\"60pt\"><border>"
      "<edge thickness=\"2pt\"><color value=\"255,0,0\"/></edge><edge thickness=\"4pt\"><color "
      "value=\"0,255,0\"/></edge>"
      "<edge thickness=\"2pt\"><color value=\"0,0,255\"/></edge><edge thickness=\"4pt\" presence=\"hidden\"/>"
      "</border></draw>");
  CDrawn drawn(page.Get(), 4);
  const Pixel top = drawn.At(70, 20), right = drawn.At(120, 50), bottom = drawn.At(70, 80),
              left = drawn.At(20, 50);
  EXPECT_TRUE(top.r > 200 && top.g < 60 && top.b < 60);
  EXPECT_TRUE(right.g > 200 && right.r < 60);
  EXPECT_TRUE(bottom.b > 200 && bottom.r < 60);
  EXPECT_TRUE(left.White());
}

// A circular arc takes half the shorter side as its radius: 10 here, so a point 9 from the centre
// is filled and one 12 away is not. Without that flag the radii are 20 and 10, and x = 58 is still
// inside. Angles start at the right and grow anticlockwise, so 0 to 90 is the upper right quarter,
// where y is smaller than 30, and a sweep of -90 is the lower right one.
TEST(XFARenderer, ArcsFollowTheirRectangleAndSweep) {
  struct Case {
    const char* name;
    const char* arc;
    double x, y;
    bool filled;
  };
  // Draws of 40 × 20 at (20, 20): centre (40, 30).
  const Case cases[] = {
      {"circle of radius 10 inside", "circular=\"1\"", 49, 30, true},
      {"circle of radius 10, not beyond", "circular=\"1\"", 52, 30, false},
      {"ellipse reaches x 59", "", 58, 30, true},
      {"quarter pie upper right", "startAngle=\"0\" sweepAngle=\"90\"", 45, 27, true},
      {"quarter pie not lower right", "startAngle=\"0\" sweepAngle=\"90\"", 45, 33, false},
      {"negative sweep lower right", "startAngle=\"0\" sweepAngle=\"-90\"", 45, 33, true},
      {"NaN sweep draws nothing", "sweepAngle=\"nan\"", 40, 30, false},
      {"huge sweep draws nothing", "sweepAngle=\"1e300\"", 40, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = PageOf(std::string("<draw x=\"20pt\" y=\"20pt\" w=\"40pt\" h=\"20pt\"><value><arc ") + c.arc +
                       "><edge presence=\"hidden\"/>" + Fill("0,0,255") + "</arc></value></draw>");
    CDrawn drawn(page.Get(), 4);
    const Pixel p = drawn.At(c.x, c.y);
    // White is also high in blue, so only the low red tells a filled point from bare paper.
    EXPECT_EQ(p.b > 200 && p.r < 60, c.filled);
  }
}

// The side is the least of the size, the width and the height. In the 30 by 40 field that is 15,
// placed at the left and centred vertically: (40 - 15) / 2 = 12.5 from the top. In the 30 by 12
// field the height limits it to 12, and the box starts at the top.
TEST(XFARenderer, CheckButtonBoxesAreTheSmallestOfSizeAndRectangle) {
  struct Case {
    double w, h;
    // The box (x, y, side) in the field's coordinates.
    double bx, by, side;
  };
  const Case cases[] = {{30, 40, 0, 12.5, 15}, {30, 12, 0, 0, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    auto page = PageOf("<field name=\"c\" x=\"20pt\" y=\"20pt\" w=\"" + std::to_string(c.w) + "pt\" h=\"" +
                       std::to_string(c.h) +
                       "pt\"><ui><checkButton size=\"15pt\"><border><edge presence=\"hidden\"/>" +
                       Fill("0,0,255") + "</border></checkButton></ui></field>");
    CDrawn drawn(page.Get(), 4);
    const double x = 20 + c.bx, y = 20 + c.by;
    // Two opposite corners are probed a point inside the box. Points just outside it to the right,
    // above and below then show that it is no larger.
    EXPECT_TRUE(drawn.At(x + 1, y + 1).b > 200 && !drawn.At(x + 1, y + 1).White());
    EXPECT_TRUE(drawn.At(x + c.side - 1, y + c.side - 1).b > 200 &&
                !drawn.At(x + c.side - 1, y + c.side - 1).White());
    EXPECT_TRUE(drawn.At(x + c.side + 1, y + 1).White());
    // The check above the box is waived where the box starts at the field's own top edge.
    EXPECT_TRUE(drawn.At(x + 1, y - 1).White() || c.by == 0);
    EXPECT_TRUE(drawn.At(x + 1, y + c.side + 1).White());
  }
}

// The first item is the value for on and the second for off, and the data reaches the field by its
// name, c. The square's two points put half its side between 2.5 and 3.5, while the diamond still
// reaches 3.5 straight down from the centre. That tells the two shapes apart.
TEST(XFARenderer, CheckButtonMarksShowTheValue) {
  struct Case {
    const char* mark;
    const char* value;
    // A point of the mark, relative to the box centre, that is black when on.
    double dx, dy;
    bool black;
  };
  const Case cases[] = {{"cross", "1", 2, 2, true},     {"cross", "0", 2, 2, false},
                        {"circle", "1", 0, 0, true},    {"square", "1", 2.5, 2.5, true},
                        {"diamond", "1", 0, 3.5, true}, {"square", "1", 3.5, 0.2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mark) + " = " + c.value);
    auto page =
        PageOf(std::string("<field name=\"c\" x=\"20pt\" y=\"20pt\" w=\"12pt\" h=\"12pt\"><ui><checkButton "
                           "size=\"12pt\" mark=\"") +
                   c.mark +
                   "\"><border><edge presence=\"hidden\"/></border></checkButton></ui>"
                   "<items><integer>1</integer><integer>0</integer></items></field>",
               "", std::string("<c>") + c.value + "</c>");
    CDrawn drawn(page.Get(), 8);
    // The box is 12 points wide and starts at 20, so its centre is at 26.
    EXPECT_EQ(drawn.At(26 + c.dx, 26 + c.dy).Dark(), c.black);
  }
}

// At 144 dpi, 20 pixels are 20 × 72 / 144 = 10 points. "fit" takes the smaller of the factors 80 /
// 20 = 4 and 80 / 10 = 8, giving 80 by 40, and "none" stretches each direction by its own factor.
// "width" uses 4, and "height" uses 8, which makes the image 160 wide and lets it run past its
// rectangle.
TEST(XFARenderer, ImagesScaleByTheirAspect) {
  // 20 × 10 pixels in a 80 × 80 rectangle at (20, 20).
  struct Case {
    const char* aspect;
    uint32_t dpi;
    // The image's extent on the page.
    double w, h;
  };
  const Case cases[] = {
      {"actual", 144, 10, 5}, {"actual", 0, 20, 10}, {"fit", 72, 80, 40},
      {"none", 72, 80, 80},   {"width", 72, 80, 40}, {"height", 72, 160, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.aspect) + " at " + std::to_string(c.dpi));
    auto page =
        PageOf(std::string("<draw x=\"20pt\" y=\"20pt\" w=\"80pt\" h=\"80pt\"><value><image aspect=\"") +
               c.aspect + "\">" + Base64(Png(20, 10, c.dpi)) + "</image></value></draw>");
    // The imaging library gives a file without a resolution its own default; a view without
    // one counts 72 pixels to the inch.
    if (c.dpi == 0) page->items[1]->content->resolution = 0;
    CDrawn drawn(page.Get(), 2);
    // The image starts at the rectangle's top left corner. Its far corner is probed 0.7 points
    // inside and each far side 0.7 points outside, so an image too large or too small fails.
    EXPECT_FALSE(drawn.At(20 + c.w - 0.7, 20 + c.h - 0.7).White());
    EXPECT_TRUE(drawn.At(20 + c.w + 0.7, 20 + 1).White());
    EXPECT_TRUE(drawn.At(20 + 1, 20 + c.h + 0.7).White());
  }
}

// The view is built by hand so that two items can be marked as selected even in a list that allows
// one. In that list only the first marked item, the second row, may be highlighted.
TEST(XFARenderer, OpenListsMarkOneSelectionWithoutMultipleSelection) {
  for (const bool multiple : {false, true}) {
    SCOPED_TRACE(multiple ? "multiple" : "single");
    auto page = MakeRef<XFALayoutPage>();
    page->width = page->height = 100;
    auto field = std::make_unique<XFADrawable>();
    field->kind = PDFXFA::XFAKindField;
    field->x = 10, field->y = 10, field->width = 60, field->height = 40;
    PDFXFA::XFAFieldWidget widget;
    widget.kind = PDFXFA::XFAWidgetChoiceList;
    widget.dropDown = false;
    widget.multiple = multiple;
    widget.items = {{u"one", false}, {u"two", true}, {u"three", true}};
    field->widget = widget;
    page->items.push_back(std::move(field));
    CDrawn drawn(page.Get(), 4);
    // Rows of 10: the second at y 20, the third at y 30; x 65 is clear of the texts.
    const Pixel second = drawn.At(65, 25), third = drawn.At(65, 35), first = drawn.At(65, 15);
    EXPECT_TRUE(first.White());
    // The colour is compared exactly because the probe lies in the middle of a row, away from text
    // and blended edges.
    EXPECT_TRUE(second.r == 153 && second.g == 191 && second.b == 191);
    EXPECT_EQ(third.r == 153 && third.g == 191, multiple);
  }
}

// A reserve of 20 on the left moves the content from 20 to 40, whether the caption is shown or
// invisible. On the right it leaves the left edge at 20, and a hidden caption gives its space up.
// Without a reserve the caption takes its text width plus the insets of 2 and 3.
TEST(XFARenderer, CaptionsTakeTheirSpaceFromTheContent) {
  // The widget's border shows where the content rectangle begins.
  struct Case {
    const char* caption;
    // The left edge of the widget border, or -1 to measure "Name" with its margins.
    double left;
  };
  const Case cases[] = {
      {"placement=\"left\" reserve=\"20pt\" presence=\"invisible\"", 40},
      {"placement=\"left\" reserve=\"20pt\"", 40},
      {"placement=\"left\"", -1},
      {"placement=\"right\" reserve=\"20pt\"", 20},
      {"placement=\"left\" reserve=\"20pt\" presence=\"hidden\"", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    auto page = PageOf(
        std::string("<field x=\"20pt\" y=\"20pt\" w=\"100pt\" h=\"20pt\"><ui><textEdit><border>"
                    "<edge thickness=\"1pt\"/></border></textEdit></ui><caption ") +
        c.caption +
        "><margin leftInset=\"2pt\" rightInset=\"3pt\"/><value><text>Name</text></value></caption></field>");
    double left = c.left;
    // The width of the text depends on the font, so it is measured through the same layout
    // function instead of being written down.
    if (left < 0) {
      XFATextStyle style;
      FillXFATextStyle(style, nullptr, nullptr);
      XFATextBox box;
      // The text may use the field's 100 points less the two insets, which leaves 95.
      ASSERT_TRUE(LayoutXFAText(style, u"Name", 95, 0, true, box));
      left = 20 + box.width + 5;
    }
    CDrawn drawn(page.Get(), 4);
    EXPECT_TRUE(drawn.At(left + 0.1, 30).Dark()) << left;
    EXPECT_TRUE(drawn.At(left - 0.7, 30).White() || c.left < 0) << left;
    // An invisible caption keeps its space but shows no text.
    if (std::string(c.caption).find("invisible") != std::string::npos) {
      // The reserved strip is scanned every half point along the middle of the field, and the scan
      // ends at 39 to stay off the border at 40.
      for (double x = 21; x < 39; x += 0.5) EXPECT_TRUE(drawn.At(x, 30).White()) << x;
    }
  }
}

// In the first case 60 + 60 exceeds 100, so green wraps to y 10, and blue fits after it from x 60
// to 90. In the second, green follows red at y 10 despite its own position of (50, 50). The
// invisible box keeps 20 to 30, so blue starts at 30. In the table, red is probed at x 10, beyond
// the box's own width of 5, so the cell has to take the column's 20.
TEST(XFARenderer, LaidOutContainersPlaceTheirChildren) {
  struct Case {
    const char* name;
    std::string form;
    // Points (in the content area at (100, 0)) that are red, green and blue.
    double rx, ry, gx, gy, bx, by;
  };
  const Case cases[] = {
      {"rows: the second child starts a new row, the third follows it",
       "<subform layout=\"lr-tb\" w=\"100pt\" h=\"100pt\">" + Box(0, 0, 60, 10, "", "255,0,0") +
           Box(0, 0, 60, 10, "", "0,255,0") + Box(0, 0, 30, 10, "", "0,0,255") + "</subform>",
       30, 5, 30, 15, 75, 15},
      {"top to bottom, a hidden child takes no space",
       "<subform layout=\"tb\" w=\"100pt\" h=\"100pt\">" + Box(0, 0, 20, 10, "", "255,0,0") +
           Box(0, 0, 20, 10, "presence=\"hidden\"", "0,0,0") + Box(50, 50, 20, 10, "", "0,255,0") +
           Box(0, 0, 20, 10, "presence=\"invisible\"", "0,0,0") + Box(0, 0, 20, 10, "", "0,0,255") +
           "</subform>",
       10, 5, 10, 15, 10, 35},
      {"table: spans take the remaining columns, -1 one column",
       "<subform layout=\"table\" columnWidths=\"20pt 30pt 40pt\" w=\"90pt\" h=\"100pt\">"
       "<subform layout=\"row\" h=\"10pt\">" +
           Box(0, 0, 5, 5, "colSpan=\"-1\"", "255,0,0") +
           Box(0, 0, 5, 5, "colSpan=\"2147483648\"", "0,255,0") +
           "</subform><subform layout=\"rl-row\" h=\"10pt\">" + Box(0, 0, 5, 5, "", "0,0,255") +
           "</subform></subform>",
       10, 5, 85, 5, 10, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock starts before the page is built, so layout and drawing both count. The span of
    // 2147483648 is one more than a 32-bit signed integer holds, and stepping through it column by
    // column would take far too long.
    Testing::TimeBound bound;
    auto page = PageOf("", c.form);
    CDrawn drawn(page.Get(), 4);
    EXPECT_TRUE(bound.Within(1)) << bound.Describe();
    const Pixel r = drawn.At(100 + c.rx, c.ry), g = drawn.At(100 + c.gx, c.gy),
                b = drawn.At(100 + c.bx, c.by);
    EXPECT_TRUE(r.r > 200 && r.g < 60 && r.b < 60);
    EXPECT_TRUE(g.g > 200 && g.r < 60 && g.b < 60);
    EXPECT_TRUE(b.b > 200 && b.r < 60 && b.g < 60);
  }
}

// The two depths lie well to either side of the limit. The shallow form is the control: it shows
// that the red box does get drawn, so the blank page is due to the nesting and not to the form.
TEST(XFARenderer, ContainersNestAtMostSixtyFourDeep) {
  std::string form;
  for (int i = 0; i < 100; ++i) form += "<subform>";
  form += Box(0, 0, 50, 50, "", "255,0,0");
  for (int i = 0; i < 100; ++i) form += "</subform>";
  std::string shallow = "<subform><subform>" + Box(0, 0, 50, 50, "", "255,0,0") + "</subform></subform>";
  // At one pixel a point the 50-point box still covers 2,500 pixels, plenty for Blank to find.
  CDrawn deep(PageOf("", form).Get(), 1);
  EXPECT_TRUE(deep.Blank());
  CDrawn near(PageOf("", shallow).Get(), 1);
  EXPECT_FALSE(near.Blank());
}

// A value of 1e30 is finite as a float or double but fits no integer type, so it tests the
// conversions to pixels. The image of 100000 by 100000 pixels would need 40 GB at four bytes a
// pixel, and its file holds a header without any pixel data.
TEST(XFARenderer, HostileSizesDrawNothingAndEndQuickly) {
  struct Case {
    const char* name;
    std::string item;
  };
  const Case cases[] = {
      {"an edge 1e30 thick",
       "<draw x=\"10pt\" y=\"10pt\" w=\"50pt\" h=\"50pt\"><border><edge thickness=\"1e30pt\"/>"
       "</border></draw>"},
      {"a draw 1e30 wide", "<draw x=\"10pt\" y=\"10pt\" w=\"1e30pt\" h=\"50pt\"><value><rectangle>" +
                               Fill("0,0,0") + "</rectangle></value></draw>"},
      {"an arc with a NaN sweep",
       "<draw x=\"10pt\" y=\"10pt\" w=\"50pt\" h=\"50pt\"><value><arc sweepAngle=\"NaN\">" + Fill("0,0,0") +
           "</arc></value></draw>"},
      {"an image claiming 100000 x 100000 pixels",
       "<draw x=\"10pt\" y=\"10pt\" w=\"50pt\" h=\"50pt\"><value><image aspect=\"none\">" +
           Base64(Png(100000, 100000, 0, false)) + "</image></value></draw>"},
      {"a check button of size 1e30",
       "<field x=\"10pt\" y=\"10pt\" w=\"50pt\" h=\"50pt\"><ui><checkButton "
       "size=\"1e30pt\"><border><edge thickness=\"1e30pt\"/></border></checkButton></ui></field>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Started before PageOf, so reading the template counts towards the second as well as drawing
    // it.
    Testing::TimeBound bound;
    auto page = PageOf(c.item);
    CDrawn drawn(page.Get(), 2);
    EXPECT_TRUE(bound.Within(1)) << bound.Describe();
    // The items start at (10, 10), well inside the page, so a part drawn in error would land on
    // the bitmap and be found.
    EXPECT_TRUE(drawn.Blank());
  }
}

TEST(XFAText, LineBoxesPlaceTheText) {
  XFATextStyle style;
  // Null font and paragraph give the default style; its em of 10 points is what the height limits
  // below rest on.
  FillXFATextStyle(style, nullptr, nullptr);
  XFATextBox one, two;
  ASSERT_TRUE(LayoutXFAText(style, u"Line", 200, 100, true, one));
  // A single line of the natural pitch is its ascent and descent, at least one em.
  EXPECT_GE(one.height, 10 - 1e-9);
  EXPECT_LT(one.height, 14);
  // y is the offset of the text within the given height of 100, zero when it stays at the top.
  EXPECT_DOUBLE_EQ(one.y, 0);

  // Centred and bottom: by the line box height, not the layout's own.
  PDFXFA::XFAParagraph para;
  para.verticalAlign = 2;
  FillXFATextStyle(style, nullptr, &para);
  ASSERT_TRUE(LayoutXFAText(style, u"Line", 200, 100, true, two));
  // The first box serves as the measure for both alignments, so it must not be laid out again
  // before the last of them is checked. With a height of 12 the text would start at 44 when
  // centred and at 88 at the bottom.
  EXPECT_NEAR(two.y, (100 - one.height) / 2, 1e-6);
  para.verticalAlign = 3;
  FillXFATextStyle(style, nullptr, &para);
  ASSERT_TRUE(LayoutXFAText(style, u"Line", 200, 100, true, two));
  EXPECT_NEAR(two.y, 100 - one.height, 1e-6);

  // A line height of 20 with a 10-point font: lines 20 apart, the last 20 less the gap of 2.
  para = PDFXFA::XFAParagraph{};
  // The paragraph was reset first, so the bottom alignment of the previous step does not carry
  // over.
  para.lineHeight = 20;
  XFATextStyle tall;
  FillXFATextStyle(tall, nullptr, &para);
  ASSERT_TRUE(LayoutXFAText(tall, u"a\nb\nc", 200, 100, true, two));
  EXPECT_NEAR(two.height, 20 + 20 + 18, 1e-6);

  // Half the horizontal scale: laid out in twice the width, reported at half.
  PDFXFA::XFAFont font;
  XFATextStyle wide, narrow;
  FillXFATextStyle(wide, &font, nullptr);
  // The wide style is filled before the scale changes. The comparison needs it to keep the full
  // scale, so a filled style must not follow later changes to the font.
  font.horizontalScale = 50;
  FillXFATextStyle(narrow, &font, nullptr);
  XFATextBox a, b;
  ASSERT_TRUE(LayoutXFAText(wide, u"Sample text", 400, 100, false, a));
  ASSERT_TRUE(LayoutXFAText(narrow, u"Sample text", 400, 100, false, b));
  EXPECT_NEAR(b.width, a.width / 2, 1e-3);
  // Empty text gives no layout, and the function says so by returning false.
  EXPECT_FALSE(LayoutXFAText(wide, u"", 400, 100, false, a));
}

// The probes lie one point inside opposite ends. Along the 80-point width that is 1/80 of the way,
// and along the 40-point height 1/40, so each colour is still almost pure.
TEST(XFAText, GradientsRunAlongTheirDirection) {
  struct Case {
    const char* type;
    // The points that show the fill colour (red) and the gradient colour (blue).
    double redX, redY, blueX, blueY;
  };
  // A 80 × 40 rectangle at (20, 20).
  const Case cases[] = {{"toRight", 21, 40, 99, 40},
                        {"toLeft", 99, 40, 21, 40},
                        {"toBottom", 60, 21, 60, 59},
                        {"toTop", 60, 59, 60, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto page = PageOf(std::string("<draw x=\"20pt\" y=\"20pt\" w=\"80pt\" h=\"40pt\"><border><edge "
                                   "presence=\"hidden\"/><fill><color value=\"255,0,0\"/><linear type=\"") +
                       c.type + "\"><color value=\"0,0,255\"/></linear></fill></border></draw>");
    CDrawn drawn(page.Get(), 2);
    const Pixel red = drawn.At(c.redX, c.redY), blue = drawn.At(c.blueX, c.blueY);
    EXPECT_TRUE(red.r > 200 && red.b < 60);
    EXPECT_TRUE(blue.b > 200 && blue.r < 60);
  }
  // Radial: radius sqrt(15² + 20²) = 25 for a 30 × 40 rectangle; the corners are the edge colour.
  auto page = PageOf(
      "<draw x=\"20pt\" y=\"20pt\" w=\"30pt\" h=\"40pt\"><border><edge presence=\"hidden\"/><fill>"
      "<color value=\"255,0,0\"/><radial><color value=\"0,0,255\"/></radial></fill></border></draw>");
  CDrawn drawn(page.Get(), 4);
  // The first probe is the centre, (20 + 15, 20 + 20). The second is about 24.6 points from it,
  // some 98% of the radius, so it is nearly all blue.
  EXPECT_TRUE(drawn.At(35, 40).r > 200);
  EXPECT_TRUE(drawn.At(20.3, 20.3).b > 190);
}

// The expected left and top are the coordinate rounded up, less a half; right and bottom are
// rounded down, plus a half. So 10.2 gives 10.5 and the right side 15.2 gives 15.5, while whole
// numbers move outwards: 0 to 2 becomes -0.5 to 2.5.
TEST(XFAText, FilledRectanglesSnapToPixelCentres) {
  struct Case {
    tq_rect rect;
    float l, t, r, b;
  };
  // The largest 32-bit integer plus a half; a float cannot hold that exactly and rounds it to
  // 2147483648. At 1e30 adding the width of 1 changes nothing, so left and right end on the same
  // value.
  const float big = static_cast<float>(2147483647.5);
  const Case cases[] = {
      {tq_rect(10.2, -3.7, 5, 5), 10.5f, -3.5f, 15.5f, 1.5f},
      {tq_rect(0, 0, 2, 2), -0.5f, -0.5f, 2.5f, 2.5f},
      {tq_rect(0.3, -0.3, 1, 1), 0.5f, -0.5f, 1.5f, 0.5f},
      // Saturating, not undefined, beyond the integers.
      {tq_rect(1e30, -1e30, 1, 1), big, -big, big, -big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rect.x) + ", " + std::to_string(c.rect.y));
    const D2D1_RECT_F snapped = SnapXFARectangle(c.rect);
    EXPECT_FLOAT_EQ(snapped.left, c.l);
    EXPECT_FLOAT_EQ(snapped.top, c.t);
    EXPECT_FLOAT_EQ(snapped.right, c.r);
    EXPECT_FLOAT_EQ(snapped.bottom, c.b);
  }
}

// The lengths are written in different units on purpose: 1in, 25.4mm and 2.54cm are all 72 points.
// Values that go through a metric or fractional conversion are compared with a tolerance, the
// others as equal doubles.
TEST(XFALayout, ViewsReadTheTemplateAsItStands) {
  auto page = PageOf(
      "<draw x=\"1in\" y=\"25.4mm\" w=\"2.54cm\" h=\"36pt\" rotate=\"90\" relevant=\"-print\"><border "
      "hand=\"right\">"
      "<edge thickness=\"0.02in\" stroke=\"dashed\" cap=\"round\"><color value=\"10,20,30\"/></edge>"
      "<margin leftInset=\"1pt\" topInset=\"2pt\" rightInset=\"3pt\" bottomInset=\"4pt\"/></border>"
      "<font typeface=\"Arial\" size=\"12pt\" weight=\"bold\" posture=\"italic\" "
      "fontHorizontalScale=\"50%\"/>"
      "<para hAlign=\"center\" vAlign=\"bottom\" lineHeight=\"14pt\"/><value><text>Hi</text></value></draw>");
  // Fatal, because the lines below index both items.
  ASSERT_EQ(page->items.size(), 2u);
  // Items in template order: the content area first here.
  const XFADrawable& draw = *page->items[1];
  EXPECT_EQ(draw.kind, PDFXFA::XFAKindDraw);
  EXPECT_DOUBLE_EQ(draw.x, 72);
  EXPECT_NEAR(draw.y, 72, 1e-9);
  EXPECT_NEAR(draw.width, 72, 1e-9);
  EXPECT_DOUBLE_EQ(draw.height, 36);
  EXPECT_DOUBLE_EQ(draw.rotate, 90);
  EXPECT_FALSE(draw.printable);
  ASSERT_TRUE(draw.border);
  // The view holds the template's words as numbers: hand "right" is 2, stroke "dashed" 1 and cap
  // "round" 3. Further down, "center" is 2 and "bottom" 3, the same vertical values the line box
  // test sets by hand.
  EXPECT_EQ(draw.border->hand, 2);
  ASSERT_EQ(draw.border->edges.size(), 1u);
  // 0.02 inches are 0.02 × 72 = 1.44 points.
  EXPECT_NEAR(draw.border->edges[0].thickness, 1.44, 1e-9);
  EXPECT_EQ(draw.border->edges[0].stroke, 1);
  EXPECT_EQ(draw.border->edges[0].cap, 3);
  EXPECT_EQ(draw.border->edges[0].colour.g, 20);
  EXPECT_DOUBLE_EQ(draw.border->margins.bottom, 4);
  // The three parts are optional and are followed as pointers below, so a missing one has to end
  // the test here.
  ASSERT_TRUE(draw.font && draw.paragraph && draw.content);
  EXPECT_EQ(draw.font->typeface, u"Arial");
  EXPECT_EQ(draw.font->weight, 700);
  EXPECT_TRUE(draw.font->italic);
  EXPECT_EQ(draw.font->horizontalScale, 50u);
  EXPECT_EQ(draw.paragraph->horizontalAlign, 2);
  EXPECT_EQ(draw.paragraph->verticalAlign, 3);
  EXPECT_DOUBLE_EQ(draw.paragraph->lineHeight, 14);
  EXPECT_EQ(draw.content->kind, PDFXFA::XFAContentText);
  EXPECT_EQ(draw.content->text, u"Hi");
  // The content area holds the top subform, sized to it.
  const XFADrawable& area = *page->items[0];
  EXPECT_EQ(area.kind, PDFXFA::XFAKindContentArea);
  // The top subform is there even though this template gives it no items. Its width of 100 is the
  // content area's, as it states none of its own.
  ASSERT_EQ(area.children.size(), 1u);
  EXPECT_EQ(area.children[0]->kind, PDFXFA::XFAKindPositioned);
  EXPECT_DOUBLE_EQ(area.children[0]->width, 100);
  // A form without a template or without pages has none.
  EXPECT_TRUE(PDFXFA::BuildXFALayoutPages(nullptr).empty());
}

}  // namespace
}  // namespace TQ::Graphics::Test
