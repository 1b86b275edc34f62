// The XPS renderer over the drawing stand-in: canvases with their transforms, opacity, clips,
// masks and resource scopes; paths with brushes, pens and gradients; the block walk and its
// suspension between drawing passes; and markup that tries to recurse, nest or size without end.

#include "engine/graphics/renderers/xps/xps_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/system_tools.h"

namespace TQ::Graphics {
namespace {

// Premultiplied BGRA pixels of a drawn page.
struct Pixels {
  // Rows run top to bottom without padding, so the offset of a pixel depends on width alone and
  // bytes holds width * height * 4 entries.
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
  // Red, green, blue, alpha of the pixel (premultiplied).
  std::vector<int> At(uint32_t x, uint32_t y) const {
    // Memory order is blue, green, red, alpha, so the indexes 2, 1, 0, 3 turn it into RGBA.
    // Widening y to size_t first keeps the multiplication out of 32 bits. Nothing checks the
    // range: x and y must lie inside the drawn page.
    const uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
    return {p[2], p[1], p[0], p[3]};
  }
  int Alpha(uint32_t x, uint32_t y) const { return bytes[(size_t(y) * width + x) * 4 + 3]; }
};

// The steps tell how many blocks the page took, which the block limit test compares between
// levels; the other tests use only the pixels.
struct RenderResult {
  Pixels pixels;
  uint32_t steps = 0;
};

const char* kPageName = "/Documents/1/Pages/1.fpage";

// The page drawn at `scale`; with a quality level each block runs in a drawing pass of its own.
RenderResult Render(const std::string& markup, uint32_t w, uint32_t h, int32_t level = 0, double scale = 1,
                    uint32_t flags = 0, const std::vector<tq_quad>& text = {}) {
  // A gtest ASSERT can't be used in a function that returns a value, so the device check below is
  // an EXPECT followed by an explicit return.
  RenderResult result;
  XML::Document doc;
  doc.LoadFromText(markup.data(), static_cast<uint32_t>(markup.size()));
  // At 96 DPI one Direct2D unit is one pixel, so the matrix passed to Begin is the only scaling
  // between page units and pixels.
  ISmartPtr<CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
  TComPtr<ID2D1DeviceContext> device;
  AsD2DDeviceContext(device, context->GetD2DTarget());
  EXPECT_TRUE(device);
  if (!device) return result;
  device->BeginDraw();
  {
    // The inner scope destroys the renderer while the last drawing pass is still open, before the
    // EndDraw that follows the scope.
    RenderSettings settings;
    CD2DRendererXPS renderer(device.Get(), doc.GetRoot(), nullptr, settings, kPageName, nullptr, false);
    const tq_matrix matrix(scale, 0, 0, scale, 0, 0);
    // The clip is given in page units, not pixels: a 200-pixel bitmap at scale 2 gets a clip 100
    // units wide, which is the whole page.
    const tq_rect clip(0, 0, w / scale, h / scale);
    renderer.Begin(level, &matrix, &clip, flags);
    // The text quads are in page units too. They are handed over after Begin and before the first
    // Next, so that they are known before a block is drawn. Without quads no region is set at all.
    if (!text.empty()) {
      ISmartPtr<IRegionEx> region = CApp::Instance()->GetFactory()->CreateRegion();
      for (const tq_quad& quad : text) region->Add(quad);
      renderer.SetTextRegions(region.Get());
    }
    // Next returns true while blocks remain. Between two blocks the renderer is suspended before
    // EndDraw and resumed only after BeginDraw. Direct2D reports an error from EndDraw when a
    // pushed clip or layer has not been popped, so the S_OK check would expose a canvas left open
    // by the suspension.
    while (renderer.Next()) {
      ++result.steps;
      renderer.SetActive(false);
      EXPECT_EQ(device->EndDraw(), S_OK);
      device->BeginDraw();
      renderer.SetActive(true);
    }
    // The call to Next that returned false did the last block without entering the loop, so it is
    // counted here. A page drawn in one go therefore has one step, not zero.
    ++result.steps;
    // The drawing context leaves every pass this way.
    renderer.SetActive(false);
  }
  EXPECT_EQ(device->EndDraw(), S_OK);
  // The bitmap is read only after the final EndDraw, because Direct2D may hold back batched
  // drawing until then. The lock is let go when this pointer leaves the function.
  TComPtr<IWICBitmapLock> lock;
  EXPECT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t stride = 0, size = 0;
  uint8_t* data = nullptr;
  lock->GetSize(&result.pixels.width, &result.pixels.height);
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  // The stride of a locked bitmap may be larger than w * 4. Copying row by row drops such padding
  // and gives the tight layout that At and Alpha count on.
  result.pixels.bytes.resize(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    std::copy(data + size_t(y) * stride, data + size_t(y) * stride + w * 4,
              &result.pixels.bytes[size_t(y) * w * 4]);
  return result;
}

// Builds a page of 100 by 100 units around the body. The x prefix is declared on the root so that
// resources can carry x:Key. The dictionary goes ahead of the body that refers to it and is left
// out when there are no resources, so plain pages have no empty one.
std::string Page(const std::string& body, const std::string& resources = "") {
  std::string page =
      "<FixedPage Width=\"100\" Height=\"100\" "
      "xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\">";
  if (!resources.empty())
    page += "<FixedPage.Resources><ResourceDictionary>" + resources +
            "</ResourceDictionary></FixedPage.Resources>";
  return page + body + "</FixedPage>";
}

void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, int tolerance) {
  // A size mismatch ends this helper, not the calling test, and keeps the loop from indexing past
  // the shorter vector. The failure message prints components 0 to 3, so both vectors are expected
  // to be RGBA.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i << " of (" << got[0] << ", " << got[1]
                                            << ", " << got[2] << ", " << got[3] << ")";
}

// Fills a strip of 100 by 20 units at the top of the page, red at offset 0 and blue at offset 1.
// The kind names both the brush element and the prefix of its GradientStops property element, so
// the same text serves linear and radial brushes. The geometry is pasted in as raw attributes.
std::string Gradient(const std::string& kind, const std::string& geometry, const std::string& spread) {
  return "<Path Data=\"M 0,0 L 100,0 100,20 0,20 Z\"><Path.Fill><" + kind + " " + geometry +
         " SpreadMethod=\"" + spread + "\"><" + kind +
         ".GradientStops><GradientStop Offset=\"0\" Color=\"#FF0000\"/>" +
         "<GradientStop Offset=\"1\" Color=\"#0000FF\"/></" + kind + ".GradientStops></" + kind +
         "></Path.Fill></Path>";
}

TEST(XPSRendererTest, BrushesOpacityClipsAndTransformsPaintWhereTheMarkupSays) {
  // The square covers 10 to 30 on both axes, so pixel (20, 20) is well inside it and free of
  // antialiased edges.
  const std::string square = "Data=\"M 10,10 L 30,10 30,30 10,30 Z\"";
  struct Case {
    const char* name;
    // For the visual brush, a 10-unit viewbox shown in a 20-unit viewport doubles the visual: its
    // 5-unit square becomes 10 wide and repeats every 20. Pixel 45 is 5 into its tile and red;
    // pixel 55 is 15 into its tile and falls in the gap.
    std::string markup;
    // The pixel is picked so that a missing effect changes it. Doubled by the canvas matrix, the
    // square spans 20 to 60, so pixel 55 is painted, while the untransformed square would end at
    // 30. Cases whose name starts with dots draw the markup of the case before and look at a
    // second pixel.
    uint32_t x, y;
    // Colours are premultiplied, so opacity lowers the colour along with alpha. Alpha 0x80 on red
    // gives {128, 0, 0, 128}. Two opacities of 0.5 leave 255 * 0.25, about 64; brush, path and
    // canvas at 0.5 each leave 255 * 0.125, about 32.
    std::vector<int> rgba;
  } cases[] = {
      {"alpha of an eight-digit colour",
       Page("<Path " + square + " Fill=\"#80FF0000\"/>"),
       20,
       20,
       {128, 0, 0, 128}},
      {"six digits are opaque", Page("<Path " + square + " Fill=\"#00FF00\"/>"), 20, 20, {0, 255, 0, 255}},
      {"a byte and a half is no colour", Page("<Path " + square + " Fill=\"#F00\"/>"), 20, 20, {0, 0, 0, 0}},
      {"scRGB with alpha", Page("<Path " + square + " Fill=\"sc#0.5,1,0,0\"/>"), 20, 20, {128, 0, 0, 128}},
      {"canvas opacities multiply",
       Page("<Canvas Opacity=\"0.5\"><Canvas Opacity=\"0.5\"><Path " + square +
            " Fill=\"#0000FF\"/></Canvas></Canvas>"),
       20,
       20,
       {0, 0, 64, 64}},
      {"brush, path and canvas opacity",
       Page("<Canvas Opacity=\"0.5\"><Path " + square +
            " Opacity=\"0.5\"><Path.Fill><SolidColorBrush Color=\"#0000FF\" "
            "Opacity=\"0.5\"/></Path.Fill></Path></Canvas>"),
       20,
       20,
       {0, 0, 32, 32}},
      {"render transform moves the path",
       Page("<Path " + square + " Fill=\"#FF0000\" RenderTransform=\"1,0,0,1,50,50\"/>"),
       70,
       70,
       {255, 0, 0, 255}},
      {"...and leaves its old place",
       Page("<Path " + square + " Fill=\"#FF0000\" RenderTransform=\"1,0,0,1,50,50\"/>"),
       20,
       20,
       {0, 0, 0, 0}},
      {"canvas transform as a property element",
       Page("<Canvas><Canvas.RenderTransform><MatrixTransform "
            "Matrix=\"2,0,0,2,0,0\"/></Canvas.RenderTransform><Path " +
            square + " Fill=\"#FF0000\"/></Canvas>"),
       55,
       55,
       {255, 0, 0, 255}},
      {"path clip keeps inside",
       Page("<Path " + square + " Fill=\"#FF0000\" Clip=\"M 10,10 L 15,10 15,15 10,15 Z\"/>"),
       12,
       12,
       {255, 0, 0, 255}},
      {"path clip cuts outside",
       Page("<Path " + square + " Fill=\"#FF0000\" Clip=\"M 10,10 L 15,10 15,15 10,15 Z\"/>"),
       25,
       25,
       {0, 0, 0, 0}},
      {"Canvas.Clip element",
       Page("<Canvas><Canvas.Clip><PathGeometry><PathFigure StartPoint=\"0,0\" "
            "IsClosed=\"true\"><PolyLineSegment "
            "Points=\"15,0 15,100 0,100\"/></PathFigure></PathGeometry></Canvas.Clip><Path " +
            square + " Fill=\"#FF0000\"/></Canvas>"),
       25,
       25,
       {0, 0, 0, 0}},
      {"opacity mask halves",
       Page("<Path " + square + " Fill=\"#FF0000\" OpacityMask=\"#80000000\"/>"),
       20,
       20,
       {128, 0, 0, 128}},
      {"linear gradient pads before its start",
       Page(Gradient("LinearGradientBrush", "StartPoint=\"20,0\" EndPoint=\"80,0\"", "Pad")),
       5,
       10,
       {255, 0, 0, 255}},
      {"linear gradient pads after its end",
       Page(Gradient("LinearGradientBrush", "StartPoint=\"20,0\" EndPoint=\"80,0\"", "Pad")),
       95,
       10,
       {0, 0, 255, 255}},
      {"equal points paint the last stop",
       Page(Gradient("LinearGradientBrush", "StartPoint=\"50,0\" EndPoint=\"50,0\"", "Repeat")),
       5,
       10,
       {0, 0, 255, 255}},
      {"radius 0 with Repeat paints the last stop",
       Page(Gradient("RadialGradientBrush",
                     "Center=\"50,10\" GradientOrigin=\"50,10\" RadiusX=\"0\" RadiusY=\"10\"", "Repeat")),
       5,
       10,
       {0, 0, 255, 255}},
      {"key resolved in the page's resources",
       Page("<Path " + square + " Fill=\"{StaticResource red}\"/>",
            "<SolidColorBrush x:Key=\"red\" Color=\"#FF0000\"/>"),
       20,
       20,
       {255, 0, 0, 255}},
      {"inner dictionary wins inside its canvas",
       Page("<Canvas><Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key=\"c\" Color=\"#00FF00\"/>"
            "</ResourceDictionary></Canvas.Resources><Path " +
                square +
                " Fill=\"{StaticResource c}\"/></Canvas><Path Data=\"M 50,50 L 70,50 70,70 50,70 Z\" "
                "Fill=\"{StaticResource c}\"/>",
            "<SolidColorBrush x:Key=\"c\" Color=\"#FF0000\"/>"),
       20,
       20,
       {0, 255, 0, 255}},
      {"...and the outer one after it",
       Page("<Canvas><Canvas.Resources><ResourceDictionary><SolidColorBrush x:Key=\"c\" Color=\"#00FF00\"/>"
            "</ResourceDictionary></Canvas.Resources><Path " +
                square +
                " Fill=\"{StaticResource c}\"/></Canvas><Path Data=\"M 50,50 L 70,50 70,70 50,70 Z\" "
                "Fill=\"{StaticResource c}\"/>",
            "<SolidColorBrush x:Key=\"c\" Color=\"#FF0000\"/>"),
       60,
       60,
       {255, 0, 0, 255}},
      {"a figure without StartPoint costs its path only",
       Page("<Path Fill=\"#FF0000\"><Path.Data><PathGeometry><PathFigure><PolyLineSegment Points=\"1,1\"/>"
            "</PathFigure></PathGeometry></Path.Data></Path><Path " +
            square + " Fill=\"#0000FF\"/>"),
       20,
       20,
       {0, 0, 255, 255}},
      {"visual brush tiles its visual",
       Page("<Path Data=\"M 0,0 L 100,0 100,100 0,100 Z\"><Path.Fill><VisualBrush Viewbox=\"0,0,10,10\" "
            "Viewport=\"0,0,20,20\" TileMode=\"Tile\"><VisualBrush.Visual><Path Data=\"M 0,0 L 5,0 5,5 0,5 "
            "Z\" "
            "Fill=\"#FF0000\"/></VisualBrush.Visual></VisualBrush></Path.Fill></Path>"),
       45,
       45,
       {255, 0, 0, 255}},
      {"...leaving its gaps",
       Page("<Path Data=\"M 0,0 L 100,0 100,100 0,100 Z\"><Path.Fill><VisualBrush "
            "Viewbox=\"0,0,10,10\" Viewport=\"0,0,20,20\" TileMode=\"Tile\"><VisualBrush.Visual>"
            "<Path Data=\"M 0,0 L 5,0 5,5 0,5 Z\" Fill=\"#FF0000\"/></VisualBrush.Visual>"
            "</VisualBrush></Path.Fill></Path>"),
       55,
       55,
       {0, 0, 0, 0}},
      {"a visual shown once leaves the rest unpainted",
       Page("<Path Data=\"M 0,0 L 100,0 100,100 0,100 Z\"><Path.Fill><VisualBrush Viewbox=\"0,0,10,10\" "
            "Viewport=\"0,0,20,20\"><VisualBrush.Visual><Path Data=\"M 0,0 L 10,0 10,10 0,10 Z\" "
            "Fill=\"#FF0000\"/>"
            "</VisualBrush.Visual></VisualBrush></Path.Fill></Path>"),
       50,
       50,
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderResult drawn = Render(c.markup, 100, 100);
    // The tolerance of 3 absorbs rounding, which adds up when several opacities are applied in
    // turn or when 0.5 falls between 127 and 128.
    ExpectNear(drawn.pixels.At(c.x, c.y), c.rgba, 3);
  }
}

TEST(XPSRendererTest, RepeatAndReflectSpreadOverPeriods) {
  // One period is 20 units from x = 20: pixel 45 lies 1.275 periods on, pixel 5 0.725 before the
  // start; Repeat shows them as 0.275 (pixel 25), Reflect as 0.725 (pixel 34).
  const std::string geometry = "StartPoint=\"20,0\" EndPoint=\"40,0\"";
  // The Pad drawing serves as the reference: between x = 20 and 40 it is the plain gradient, so
  // comparing with it avoids hard-coded blends. Positions are taken at pixel centres, so pixel 45
  // is (45.5 - 20) / 20 = 1.275. Repeat keeps the fraction 0.275; Reflect runs backwards in the
  // second period and gives 2 - 1.275 = 0.725.
  const Pixels pad = Render(Page(Gradient("LinearGradientBrush", geometry, "Pad")), 100, 20).pixels;
  const Pixels repeat = Render(Page(Gradient("LinearGradientBrush", geometry, "Repeat")), 100, 20).pixels;
  const Pixels reflect = Render(Page(Gradient("LinearGradientBrush", geometry, "Reflect")), 100, 20).pixels;
  ExpectNear(repeat.At(45, 10), pad.At(25, 10), 4);
  ExpectNear(reflect.At(45, 10), pad.At(34, 10), 4);
  ExpectNear(repeat.At(5, 10), pad.At(25, 10), 4);
  ExpectNear(reflect.At(5, 10), pad.At(34, 10), 4);
  // Past the end point Pad holds the last stop, so pixel 65 is pure blue and needs almost no
  // tolerance.
  ExpectNear(pad.At(65, 10), {0, 0, 255, 255}, 1);
}

TEST(XPSRendererTest, GradientOfThousandsOfPeriodsStopsSpreadingAtTheCap) {
  // A period of 0.01 units over a 100-unit page: at most 256 periods around the markup's own.
  const Pixels drawn =
      Render(Page(Gradient("LinearGradientBrush", "StartPoint=\"0,0\" EndPoint=\"0.01,0\"", "Repeat")), 100,
             20)
          .pixels;
  // Covering the page would take 100 / 0.01 = 10,000 periods. Even if all 256 lay to the right,
  // they would end near x = 2.6, so pixel 90 shows the last stop as with Pad.
  ExpectNear(drawn.At(90, 10), {0, 0, 255, 255}, 1);
}

TEST(XPSRendererTest, PenCapsJoinsAndDashes) {
  // A line from (20, 20) to (60, 20), 10 units thick.
  const auto line = [](const std::string& pen) {
    // The stroke covers y from 15 to 25. Flat ends stop exactly at x = 20 and 60, so paint beyond
    // those points comes from the caps.
    return Page("<Path Data=\"M 20,20 L 60,20\" Stroke=\"#000000\" StrokeThickness=\"10\" " + pen + "/>");
  };
  struct Case {
    const char* name;
    std::string markup;
    // Caps reach 5 units out, to x = 15. The centre of pixel (15, 15) is about 6.4 from the end
    // point, outside a round cap of radius 5 but inside a square one. With thickness 3, the dash
    // array 2 1 paints 20 to 26, skips 26 to 29 and starts again at 29, hence the pixels 24, 27
    // and 30.
    uint32_t x, y;
    bool painted;
  } cases[] = {
      {"flat cap ends at the point", line(""), 17, 20, false},
      {"square cap reaches half the thickness on", line("StrokeStartLineCap=\"Square\""), 15, 15, true},
      {"round cap is round", line("StrokeStartLineCap=\"Round\""), 16, 20, true},
      {"...not square", line("StrokeStartLineCap=\"Round\""), 15, 15, false},
      {"triangle cap has its tip on the axis", line("StrokeStartLineCap=\"Triangle\""), 17, 20, true},
      {"...and no corners", line("StrokeStartLineCap=\"Triangle\""), 15, 15, false},
      {"end cap is its own", line("StrokeEndLineCap=\"Square\""), 63, 17, true},
      {"dashes are in multiples of the thickness (2 × 10 on)",
       Page("<Path Data=\"M 20,20 L 60,20\" Stroke=\"#000000\" StrokeThickness=\"3\" StrokeDashArray=\"2 "
            "1\"/>"),
       24, 20, true},
      {"...(1 × 3 off)",
       Page("<Path Data=\"M 20,20 L 60,20\" Stroke=\"#000000\" StrokeThickness=\"3\" "
            "StrokeDashArray=\"2 1\"/>"),
       27, 20, false},
      {"...(on again)",
       Page("<Path Data=\"M 20,20 L 60,20\" Stroke=\"#000000\" StrokeThickness=\"3\" "
            "StrokeDashArray=\"2 1\"/>"),
       30, 20, true},
      {"miter join reaches its tip",
       Page("<Path Data=\"M 20,80 L 40,40 60,80\" Stroke=\"#000000\" StrokeThickness=\"6\" "
            "StrokeMiterLimit=\"10\"/>"),
       40, 35, true},
      {"bevel join cuts it",
       Page("<Path Data=\"M 20,80 L 40,40 60,80\" Stroke=\"#000000\" StrokeThickness=\"6\" "
            "StrokeLineJoin=\"Bevel\"/>"),
       40, 35, false},
      {"a low miter limit bevels",
       Page("<Path Data=\"M 20,80 L 40,40 60,80\" Stroke=\"#000000\" StrokeThickness=\"6\" "
            "StrokeMiterLimit=\"1\"/>"),
       40, 35, false},
  };
  // In the join cases half the thickness is 3 and the miter ratio of the corner about 2.24. The
  // full miter peaks near y = 33.3, above pixel 35, while a bevel is cut near y = 38.7, below it.
  // A limit of 10 allows that ratio; a limit of 1 does not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels drawn = Render(c.markup, 100, 100).pixels;
    // The limits 200 and 40 leave room for antialiasing, since some of these pixels lie close to a
    // slanted or round edge and are not covered in full.
    if (c.painted)
      EXPECT_GT(drawn.Alpha(c.x, c.y), 200);
    else
      EXPECT_LT(drawn.Alpha(c.x, c.y), 40);
  }
}

TEST(XPSRendererTest, BlockLimitsGiveTheSamePixelsInMoreSteps) {
  std::string body;
  // Each path fills one unit square, and together they cover the 100 by 100 page once. Even
  // columns are blue and odd ones red, so a path skipped or painted twice by its neighbour's block
  // can show up in the comparison.
  for (int i = 0; i < 10000; ++i) {
    const int x = i % 100, y = (i / 100) % 100;
    body += "<Path Data=\"M " + std::to_string(x) + "," + std::to_string(y) + " l 1,0 0,1 -1,0 z\" Fill=\"#" +
            (i % 2 ? std::string("FF0000") : std::string("0000FF")) + "\"/>";
  }
  // Canvases met across block boundaries keep their state: one around every fourth path group.
  std::string nested;
  // Each round adds two nodes, a canvas and its path, which gives the 600 nodes counted below. The
  // shift of 0.1 and the opacity of 0.9 produce blended pixels, so a transform, opacity or clip
  // that is lost changes the bytes.
  for (int i = 0; i < 300; ++i)
    nested += "<Canvas Opacity=\"0.9\" RenderTransform=\"1,0,0,1,0.1,0\"><Path Data=\"M " +
              std::to_string(i % 100) +
              ",50 l 1,0 0,1 -1,0 z\" Fill=\"#00FF00\" Clip=\"M 0,0 L 100,0 100,100 0,100 Z\"/></Canvas>";
  const std::string page =
      Page(body + "<Canvas Clip=\"M 0,40 L 100,40 100,60 0,60 Z\">" + nested + "</Canvas>");
  // Level 0 sets no block limit, so this drawing is the reference made in a single step.
  const RenderResult whole = Render(page, 100, 100, 0);
  const RenderResult blocks = Render(page, 100, 100, 12);
  EXPECT_EQ(whole.steps, 1u);
  // 10,000 paths and the clipped canvas with its 600 nodes, 4,096 nodes a block.
  EXPECT_EQ(blocks.steps, 3u);
  // The comparison is exact, without tolerance: splitting the walk must not change even the
  // rounding of a blended pixel.
  EXPECT_EQ(whole.pixels.bytes, blocks.pixels.bytes);

  const std::string paths = Page(body);
  // The 10,000 paths need three blocks of 4,096. Only 100 of them touch this 10 by 10 target, yet
  // the count stays three, so blocks are measured in nodes walked and not in nodes painted. Taken
  // literally as a power of two, level 11 would mean 2,048 nodes and five steps.
  EXPECT_EQ(Render(paths, 10, 10, 12).steps, 3u);
  EXPECT_EQ(Render(paths, 10, 10, 11).steps, 3u) << "levels below 12 count as 12";
  EXPECT_EQ(Render(paths, 10, 10, 19).steps, 1u) << "levels above 18 count as 18";
}

TEST(XPSRendererTest, TextBackgroundModesLeaveOutOrOutlineFillsUnderText) {
  // Text over (40, 40)-(60, 60), in page units; the page is drawn at twice its size.
  const std::vector<tq_quad> text = {tq_quad{{{40, 40}, {60, 40}, {40, 60}, {60, 60}}}};
  // The red square surrounds the text, the blue one stands clear of it, and the green path has a
  // stroke of its own and ends left of the text. At scale 2 red covers pixels 60 to 140 and the
  // text 80 to 120.
  const std::string page = Page(
      "<Path Data=\"M 30,30 L 70,30 70,70 30,70 Z\" Fill=\"#FF0000\"/>"
      "<Path Data=\"M 80,80 L 95,80 95,95 80,95 Z\" Fill=\"#0000FF\"/>"
      "<Path Data=\"M 0,30 L 20,30 20,70 0,70 Z\" Fill=\"#00FF00\" Stroke=\"#000000\"/>");
  const Pixels hidden = Render(page, 200, 200, 0, 2, XPSRenderFlagHideTextBackground, text).pixels;
  EXPECT_EQ(hidden.Alpha(100, 100), 0) << "the fill under the text";
  // Blue spans pixels 160 to 190 and meets no text, so hiding must leave it as it is.
  ExpectNear(hidden.At(175, 175), {0, 0, 255, 255}, 1);
  // In this mode the fill under the text stays and gains an outline. Pixel 59 covers 29.5 to 30 in
  // page units, just outside the fill's edge at 30, so it is red only when the outline is drawn.
  const Pixels outlined = Render(page, 200, 200, 0, 2, XPSRenderFlagOutlineTextBackground, text).pixels;
  ExpectNear(outlined.At(100, 100), {255, 0, 0, 255}, 1);
  // Its outline in the fill's brush reaches half a unit past the fill.
  ExpectNear(outlined.At(59, 100), {255, 0, 0, 255}, 1);
  // The regions are set here too, but without a flag they change nothing. An empty pixel 59 also
  // proves that the red seen there in outline mode did not come from the fill.
  const Pixels plain = Render(page, 200, 200, 0, 2, 0, text).pixels;
  ExpectNear(plain.At(100, 100), {255, 0, 0, 255}, 1);
  EXPECT_EQ(plain.Alpha(59, 100), 0);
  // A visual (bitmap) fill under text stays.
  const std::string visual = Page(
      "<Path Data=\"M 30,30 L 70,30 70,70 30,70 Z\"><Path.Fill><VisualBrush Viewbox=\"0,0,10,10\" "
      "Viewport=\"0,0,10,10\" TileMode=\"Tile\"><VisualBrush.Visual><Path Data=\"M 0,0 L 10,0 10,10 0,10 Z\" "
      "Fill=\"#FF0000\"/></VisualBrush.Visual></VisualBrush></Path.Fill></Path>");
  // The visual fills its whole tile, so the path has no gaps of its own. Pixel 100 is at 50 page
  // units, on the border between two 10-unit tiles, where resampling may soften the alpha; hence a
  // lower bound instead of 255.
  EXPECT_GT(Render(visual, 200, 200, 0, 2, XPSRenderFlagHideTextBackground, text).pixels.Alpha(100, 100),
            200);
}

TEST(XPSRendererTest, HostileMarkupEndsWithThePageDrawn) {
  // This square is appended after the difficult markup and away from the 50-unit fills. If it
  // appears, the walk got past what came before and kept drawing.
  const std::string red = "<Path Data=\"M 80,80 L 90,80 90,90 80,90 Z\" Fill=\"#FF0000\"/>";
  // The canvas stored under the key holds a path whose brush shows that same canvas, so following
  // the reference without a guard would never end.
  const std::string self =
      "<Canvas x:Key=\"self\"><Path Data=\"M 0,0 L 10,0 10,10 0,10 Z\"><Path.Fill><VisualBrush "
      "Viewbox=\"0,0,10,10\" "
      "Viewport=\"0,0,10,10\" TileMode=\"Tile\" Visual=\"{StaticResource "
      "self}\"/></Path.Fill></Path></Canvas>";
  // The loop here takes two steps, so a guard that compares a visual only with the one directly
  // around it would miss it.
  const std::string pair =
      "<Canvas x:Key=\"a\"><Path Data=\"M 0,0 L 10,0 10,10 0,10 Z\"><Path.Fill><VisualBrush "
      "Viewbox=\"0,0,10,10\" "
      "Viewport=\"0,0,10,10\" TileMode=\"Tile\" Visual=\"{StaticResource b}\"/></Path.Fill></Path></Canvas>"
      "<Canvas x:Key=\"b\"><Path Data=\"M 0,0 L 10,0 10,10 0,10 Z\"><Path.Fill><VisualBrush "
      "Viewbox=\"0,0,10,10\" "
      "Viewport=\"0,0,10,10\" TileMode=\"Tile\" Visual=\"{StaticResource a}\"/></Path.Fill></Path></Canvas>";
  // Puts a brush that refers to a resource by key on the page itself, since an entry in the
  // dictionary draws nothing until something uses it.
  const auto visualFill = [](const std::string& key) {
    return "<Path Data=\"M 0,0 L 50,0 50,50 0,50 Z\"><Path.Fill><VisualBrush Viewbox=\"0,0,10,10\" "
           "Viewport=\"0,0,10,10\" TileMode=\"Tile\" Visual=\"{StaticResource " +
           key + "}\"/></Path.Fill></Path>";
  };
  // Takes the viewbox and viewport as raw attributes, so each case can pass sizes that are huge,
  // negative or empty around the same small blue visual.
  const auto boxFill = [](const std::string& box) {
    return "<Path Data=\"M 0,0 L 50,0 50,50 0,50 Z\"><Path.Fill><VisualBrush " + box +
           " TileMode=\"Tile\"><VisualBrush.Visual><Path Data=\"M 0,0 L 5,0 5,5 0,5 Z\" Fill=\"#0000FF\"/>"
           "</VisualBrush.Visual></VisualBrush></Path.Fill></Path>";
  };
  // Opening and closing tags must match in number or the markup would not be well formed. Each
  // level adds a shift of 0.1 and a factor of 0.99, so both build up to values that can be checked
  // at the bottom.
  std::string deep;
  for (int i = 0; i < 250; ++i) deep += "<Canvas RenderTransform=\"1,0,0,1,0.1,0.1\" Opacity=\"0.99\">";
  deep += "<Path Data=\"M 0,0 L 10,0 10,10 0,10 Z\" Fill=\"#0000FF\"/>";
  for (int i = 0; i < 250; ++i) deep += "</Canvas>";
  struct Case {
    const char* name;
    std::string markup;
  } cases[] = {
      {"visual brush using itself through its key", Page(visualFill("self") + red, self)},
      {"visual brushes A → B → A", Page(visualFill("a") + red, pair)},
      {"viewport of 10^9",
       Page(boxFill("Viewbox=\"0,0,10,10\" Viewport=\"0,0,1000000000,1000000000\"") + red)},
      {"viewbox of 10^9",
       Page(boxFill("Viewbox=\"0,0,1000000000,1000000000\" Viewport=\"0,0,10,10\"") + red)},
      {"a viewbox 1e30 wide", Page(boxFill("Viewbox=\"0,0,1e30,10\" Viewport=\"0,0,10,10\"") + red)},
      {"a negative viewport", Page(boxFill("Viewbox=\"0,0,10,10\" Viewport=\"0,0,-10,10\"") + red)},
      {"an empty viewbox", Page(boxFill("Viewbox=\"0,0,0,10\" Viewport=\"0,0,10,10\"") + red)},
      {"a path 1e30 wide", Page("<Path Data=\"M 0,0 L 1e30,0 1e30,1e30 0,1e30 Z\" Stroke=\"#00FF00\" "
                                "StrokeThickness=\"1e30\"/>" +
                                red)},
      {"250 nested canvases with transforms and opacity", Page(deep + red)},
      {"a gradient with a NaN point",
       Page(Gradient("LinearGradientBrush", "StartPoint=\"NaN,0\" EndPoint=\"1,0\"", "Repeat") + red)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels drawn = Render(c.markup, 100, 100).pixels;
    // The red square comes last and is opaque, so it must show at (85, 85) even where the earlier
    // path, such as the one with a stroke 1e30 thick, may have covered the whole page.
    ExpectNear(drawn.At(85, 85), {255, 0, 0, 255}, 1);
  }
  // The deepest path sits 25 units on, at 0.99^250 of its opacity.
  const Pixels deepest = Render(Page(deep), 100, 100).pixels;
  // The 10-unit square lands at 25 to 35, so pixel 30 is inside and pixel 20 outside. The opacity
  // 0.99^250 is about 0.081, which makes the expected alpha 21; the tolerance of 2 allows for
  // rounding through the many levels.
  EXPECT_NEAR(deepest.Alpha(30, 30), std::lround(255 * std::pow(0.99, 250)), 2);
  EXPECT_EQ(deepest.Alpha(20, 20), 0);
  // A visual that reaches itself draws nothing the second time: the tile stays empty.
  EXPECT_EQ(Render(Page(visualFill("self"), self), 100, 100).pixels.Alpha(5, 5), 0);
}

}  // namespace
}  // namespace TQ::Graphics
