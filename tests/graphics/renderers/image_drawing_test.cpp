// Images drawn by the PDF renderer into a bitmap context, against pixels worked out by hand from
// the samples: every bit depth, Decode, Indexed, DeviceN, image masks both ways (black too),
// colour keys, soft masks of the image's size and of another size, inline images; enlarged with
// and without Interpolate, shrunk, rotated; and images that cannot be drawn, which are left out
// while the rest of the page is drawn.

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/objects/dom/dom.h"
#include "platform/d2d/stand_in_hooks.h"
#include "tests/common/cpu_time.h"
#include "tests/common/deflate_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/fax_fixtures.h"

namespace TQ::Graphics {
namespace {

using PDF::Content::Test::MakePdf;
using PDF::Content::Test::OpenPdf;
using PDF::Content::Test::StreamObject;

struct Rgb {
  int r, g, b;
};

// One page of w × h units; `resources` and `objects` (numbered from 5) as PDF text.
std::string OnePage(uint32_t w, uint32_t h, const std::string& content, const std::string& resources,
                    const std::vector<std::string>& objects = {}) {
  std::vector<std::string> all = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                                  "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + std::to_string(w) + " " +
                                      std::to_string(h) + "]/Contents 4 0 R/Resources<<" + resources + ">>>>",
                                  StreamObject(content)};
  all.insert(all.end(), objects.begin(), objects.end());
  return MakePdf(all);
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

struct Rendered {
  uint32_t width = 0, height = 0, stride = 0, status = 0;
  std::vector<uint8_t> pixels;
  Rgb At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &pixels[y * stride + x * 4];
    return {p[2], p[1], p[0]};
  }
};

// The page drawn over white at `scale` device pixels per unit.
Rendered Render(const std::string& pdf, uint32_t w, uint32_t h, double scale = 1, uint32_t flags = 0) {
  CApp::Instance();
  Rendered out;
  std::unique_ptr<PDF::CDom> dom = OpenPdf(pdf);
  ISmartPtr<PDF::IPageEx> page = dom->GetDocProps()->GetPages()->GetPage(0);
  out.width = static_cast<uint32_t>(w * scale);
  out.height = static_cast<uint32_t>(h * scale);
  ISmartPtr<CD2DBitmapContext> context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(
      out.width, out.height, 96, 96, false);
  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  EXPECT_TRUE(context->BeginDraw());
  context->Clear(white, true, 1.0);
  context->EndDraw();
  IRenderer* renderer = context->CreatePDFRenderer(page->GetContentStream(), page->GetResources(false, false),
                                                   dom.get(), nullptr, 0, page.Get());
  const tq_matrix matrix(scale, 0, 0, -scale, 0, h * scale);
  bool more = context->StartRendering(renderer, &matrix, nullptr, flags);
  while (more) more = context->RenderStep(false);
  out.status = context->GetStatus();
  TComPtr<IWICBitmapLock> lock;
  EXPECT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t size = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&out.stride);
  lock->GetDataPointer(&size, &data);
  out.pixels.assign(data, data + size);
  return out;
}

// The image named /Im drawn over the whole page.
std::string ImagePage(uint32_t w, uint32_t h, const std::string& entries, const std::string& data,
                      const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {StreamObject(data, "/Type/XObject/Subtype/Image" + entries)};
  objects.insert(objects.end(), more.begin(), more.end());
  return OnePage(w, h, "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm /Im Do Q",
                 "/XObject<</Im 5 0 R>>", objects);
}

void ExpectPixels(const Rendered& page, const std::vector<Rgb>& expected, int tolerance) {
  ASSERT_EQ(expected.size(), size_t{page.width} * page.height);
  for (uint32_t y = 0; y < page.height; ++y)
    for (uint32_t x = 0; x < page.width; ++x) {
      const Rgb e = expected[y * page.width + x], a = page.At(x, y);
      EXPECT_NEAR(a.r, e.r, tolerance) << x << "," << y;
      EXPECT_NEAR(a.g, e.g, tolerance) << x << "," << y;
      EXPECT_NEAR(a.b, e.b, tolerance) << x << "," << y;
    }
}

constexpr Rgb kWhite = {255, 255, 255}, kBlack = {0, 0, 0}, kRed = {255, 0, 0};

TEST(ImageDrawingTest, ImagesOneToOneShowTheirSamples) {
  struct Case {
    const char* name;
    std::string pdf;
    std::vector<Rgb> expected;
  };
  const std::string rgb8 =
      Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 255, 255, 255, 0, 0, 0, 128, 64, 32, 1, 2, 3});
  const Case cases[] = {
      {"RGB 8",
       ImagePage(4, 2, "/Width 4/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8", rgb8),
       {{255, 0, 0},
        {0, 255, 0},
        {0, 0, 255},
        {10, 20, 30},
        {255, 255, 255},
        {0, 0, 0},
        {128, 64, 32},
        {1, 2, 3}}},
      {"RGB 16",
       ImagePage(2, 1, "/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 16",
                 Bytes({0xFF, 0x00, 0x80, 0xFF, 0x00, 0x10, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC})),
       {{255, 128, 0}, {18, 86, 154}}},
      {"Gray 1",
       ImagePage(4, 1, "/Width 4/Height 1/ColorSpace/DeviceGray/BitsPerComponent 1", Bytes({0xA0})),
       {kWhite, kBlack, kWhite, kBlack}},
      {"Gray 2",
       ImagePage(4, 1, "/Width 4/Height 1/ColorSpace/DeviceGray/BitsPerComponent 2", Bytes({0x1B})),
       {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, kWhite}},
      {"Gray 4",
       ImagePage(2, 1, "/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 4", Bytes({0x5F})),
       {{85, 85, 85}, kWhite}},
      {"Gray Decode 1 0",
       ImagePage(2, 1, "/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/Decode[1 0]",
                 Bytes({0, 200})),
       {kWhite, {55, 55, 55}}},
      {"Indexed",
       ImagePage(3, 1,
                 "/Width 3/Height 1/ColorSpace[/Indexed/DeviceRGB 2<FF000000FF000000FF>]/BitsPerComponent 8",
                 Bytes({2, 0, 1})),
       {{0, 0, 255}, kRed, {0, 255, 0}}},
      {"DeviceN",
       ImagePage(2, 1,
                 "/Width 2/Height 1/BitsPerComponent 8/ColorSpace[/DeviceN[/Ink]/DeviceGray"
                 "<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>]",
                 Bytes({0, 255})),
       {kWhite, kBlack}},
      {"ImageMask paints zeros",
       OnePage(4, 1, "1 0 0 rg q 4 0 0 1 0 0 cm /Im Do Q", "/XObject<</Im 5 0 R>>",
               {StreamObject(Bytes({0x50}), "/Type/XObject/Subtype/Image/Width 4/Height 1/ImageMask true")}),
       {kRed, kWhite, kRed, kWhite}},
      {"ImageMask with Decode 1 0 paints ones",
       OnePage(4, 1, "1 0 0 rg q 4 0 0 1 0 0 cm /Im Do Q", "/XObject<</Im 5 0 R>>",
               {StreamObject(Bytes({0x50}),
                             "/Type/XObject/Subtype/Image/Width 4/Height 1/ImageMask true/Decode[1 0]")}),
       {kWhite, kRed, kWhite, kRed}},
      {"colour key",
       ImagePage(3, 1, "/Width 3/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Mask[0 0 0 0 0 0]",
                 Bytes({0, 0, 0, 0, 0, 255, 0, 0, 0})),
       {kWhite, {0, 0, 255}, kWhite}},
      {"soft mask of the same size",
       ImagePage(
           3, 1, "/Width 3/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/SMask 6 0 R", Bytes({0, 0, 0}),
           {StreamObject(
               Bytes({255, 128, 0}),
               "/Type/XObject/Subtype/Image/Width 3/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8")}),
       {kBlack, {127, 127, 127}, kWhite}},
      {"soft mask of another size",
       ImagePage(
           4, 2, "/Width 4/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8/SMask 6 0 R",
           std::string(8, '\0'),
           {StreamObject(
               Bytes({255, 0}),
               "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8")}),
       {kBlack, kBlack, kWhite, kWhite, kBlack, kBlack, kWhite, kWhite}},
      {"inline RGB",
       OnePage(
           2, 1,
           "q 2 0 0 1 0 0 cm BI /W 2 /H 1 /CS /RGB /BPC 8 ID\n" + Bytes({0, 0, 255, 255, 0, 0}) + "\nEI Q",
           ""),
       {{0, 0, 255}, kRed}},
      // Over blue, so that unpainted pixels show.
      {"inline image mask in black",
       OnePage(
           4, 1,
           "0 0 1 rg 0 0 4 1 re f 0 g q 4 0 0 1 0 0 cm BI /W 4 /H 1 /IM true ID\n" + Bytes({0x30}) + "\nEI Q",
           ""),
       {kBlack, kBlack, {0, 0, 255}, {0, 0, 255}}},
      // Image masks filled with a tiling pattern of plain red cells, over blue.
      {"image mask filled with a pattern",
       OnePage(
           4, 1, "0 0 1 rg 0 0 4 1 re f /Pattern cs /P scn q 4 0 0 1 0 0 cm /Im Do Q",
           "/XObject<</Im 5 0 R>>/Pattern<</P 6 0 R>>",
           {StreamObject(Bytes({0x50}), "/Type/XObject/Subtype/Image/Width 4/Height 1/ImageMask true"),
            StreamObject(
                "1 0 0 rg 0 0 10 10 re f",
                "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>")}),
       {kRed, {0, 0, 255}, kRed, {0, 0, 255}}},
      {"inline image mask filled with a pattern",
       OnePage(
           4, 1,
           "0 0 1 rg 0 0 4 1 re f /Pattern cs /P scn q 4 0 0 1 0 0 cm BI /W 4 /H 1 /IM true ID\n" +
               Bytes({0x30}) + "\nEI Q",
           "/Pattern<</P 5 0 R>>",
           {StreamObject(
               "1 0 0 rg 0 0 10 10 re f",
               "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>")}),
       {kRed, kRed, {0, 0, 255}, {0, 0, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t w = 0, h = 0;
    for (const char* key : {"/MediaBox[0 0 "}) {
      const size_t at = c.pdf.find(key) + std::string(key).size();
      w = static_cast<uint32_t>(std::stoul(c.pdf.substr(at)));
      h = static_cast<uint32_t>(std::stoul(c.pdf.substr(c.pdf.find(' ', at) + 1)));
    }
    // Whole, and in tiles of at most 3 × 3 pixels (a device limit of 6), which cut packed
    // samples inside a byte.
    for (const uint32_t limit : {0u, 6u}) {
      SCOPED_TRACE(limit);
      Platform::SetMaximumBitmapSize(limit);
      const Rendered page = Render(c.pdf, w, h);
      Platform::SetMaximumBitmapSize(0);
      EXPECT_EQ(page.status & (DrawStatusImage | DrawStatusMask), 0u);
      ExpectPixels(page, c.expected, 2);
    }
  }
}

TEST(ImageDrawingTest, FlattenedMasksDrawLikeLayeredOnes) {
  // With the flag a plain-coloured image mask is drawn as stencil tiles, and a soft mask of
  // another size is combined with the image at the larger size.
  const std::string stencil =
      OnePage(4, 1, "1 0 0 rg q 4 0 0 1 0 0 cm /Im Do Q", "/XObject<</Im 5 0 R>>",
              {StreamObject(Bytes({0x50}), "/Type/XObject/Subtype/Image/Width 4/Height 1/ImageMask true")});
  const std::string masked = ImagePage(
      8, 1, "/Width 8/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/SMask 6 0 R", std::string(8, '\0'),
      {StreamObject(
          Bytes({255, 0}),
          "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8")});
  for (const uint32_t flags : {0u, uint32_t{RenderFlagFlattenMasks}}) {
    SCOPED_TRACE(flags);
    ExpectPixels(Render(stencil, 4, 1, 1, flags), {kRed, kWhite, kRed, kWhite}, 2);
    const Rendered page = Render(masked, 8, 1, 1, flags);
    EXPECT_EQ(page.status & (DrawStatusImage | DrawStatusMask), 0u);
    EXPECT_LE(page.At(0, 0).r, 2);
    EXPECT_GE(page.At(7, 0).r, 253);
  }
}

TEST(ImageDrawingTest, ScaledImagesKeepOrSmoothTheirPixels) {
  // Two pixels, red and blue, drawn 4 times larger: hard edges without Interpolate, a ramp with.
  const std::string two = Bytes({255, 0, 0, 0, 0, 255});
  for (const bool interpolate : {false, true}) {
    SCOPED_TRACE(interpolate);
    const Rendered page =
        Render(ImagePage(2, 1,
                         std::string("/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8") +
                             (interpolate ? "/Interpolate true" : ""),
                         two),
               2, 1, 4);
    int between = 0;
    for (uint32_t x = 0; x < 8; ++x) {
      const Rgb p = page.At(x, 2);
      if (p.r > 20 && p.r < 235) ++between;
    }
    if (interpolate) {
      EXPECT_GT(between, 0);
    } else {
      EXPECT_EQ(between, 0);
      EXPECT_EQ(page.At(3, 2).r, 255);
      EXPECT_EQ(page.At(4, 2).b, 255);
    }
  }
  // Image masks without Interpolate keep hard sample edges too, as XObjects and inline.
  const Rendered mask = Render(
      OnePage(2, 1, "1 0 0 rg q 2 0 0 1 0 0 cm /Im Do Q", "/XObject<</Im 5 0 R>>",
              {StreamObject(Bytes({0x40}), "/Type/XObject/Subtype/Image/Width 2/Height 1/ImageMask true")}),
      2, 1, 8);
  const Rendered inlineMask = Render(
      OnePage(2, 1, "1 0 0 rg q 2 0 0 1 0 0 cm BI /W 2 /H 1 /IM true ID\n" + Bytes({0x40}) + "\nEI Q", ""), 2,
      1, 8);
  for (uint32_t x = 0; x < 16; ++x) {
    EXPECT_EQ(mask.At(x, 4).g, x < 8 ? 0 : 255) << x;
    EXPECT_EQ(inlineMask.At(x, 4).g, x < 8 ? 0 : 255) << x;
  }
  // Turned and skewed, a 2 × 2 checkerboard mask keeps hard sample edges as well: every pixel is
  // paint or paper, none in between.
  for (const char* matrix : {"20.78 12 -12 20.78 20 4", "24 0 12 24 2 8"}) {
    SCOPED_TRACE(matrix);
    const std::string cm = std::string("1 0 0 rg q ") + matrix + " cm ";
    const Rendered turned =
        Render(OnePage(48, 48, cm + "/Im Do Q", "/XObject<</Im 5 0 R>>",
                       {StreamObject(Bytes({0x40, 0x80}),
                                     "/Type/XObject/Subtype/Image/Width 2/Height 2/ImageMask true")}),
               48, 48);
    const Rendered turnedInline = Render(
        OnePage(48, 48, cm + "BI /W 2 /H 2 /IM true ID\n" + Bytes({0x40, 0x80}) + "\nEI Q", ""), 48, 48);
    for (const Rendered* page : {&turned, &turnedInline}) {
      int paint = 0, between = 0;
      for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
          const int g = page->At(x, y).g;
          paint += g == 0;
          between += g > 0 && g < 255;
        }
      EXPECT_GT(paint, 200);
      EXPECT_EQ(between, 0);
    }
  }
  // Alternating black and white columns drawn at a third are averaged, not sampled.
  std::string stripes;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 36; ++x) stripes += static_cast<char>(x % 2 ? 255 : 0);
  const Rendered third = Render(
      OnePage(12, 1, "q 12 0 0 1 0 0 cm /Im Do Q", "/XObject<</Im 5 0 R>>",
              {StreamObject(
                  stripes,
                  "/Type/XObject/Subtype/Image/Width 36/Height 3/ColorSpace/DeviceGray/BitsPerComponent 8")}),
      12, 1);
  for (uint32_t x = 1; x < 11; ++x) {
    const int v = third.At(x, 0).r;
    EXPECT_TRUE(v > 40 && v < 215) << x << ": " << v;
  }
}

TEST(ImageDrawingTest, RotatedImageLandsWhereItsMatrixPutsIt) {
  // Red then blue along x, turned a quarter counter-clockwise: red at the bottom, blue on top.
  const Rendered page =
      Render(OnePage(1, 2, "q 0 2 -1 0 1 0 cm /Im Do Q", "/XObject<</Im 5 0 R>>",
                     {StreamObject(Bytes({255, 0, 0, 0, 0, 255}),
                                   "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/"
                                   "DeviceRGB/BitsPerComponent 8")}),
             1, 2, 8);
  EXPECT_EQ(page.At(4, 12).r, 255);
  EXPECT_EQ(page.At(4, 3).b, 255);
}

// An embedded JBIG2 stream of a 4 x 4 page whose pixels are black by default; `damaged` puts a
// region segment too short for its header, which the decoder gives up on, before its end.
std::string Jbig2BlackPage(bool damaged) {
  const auto segment = [](uint32_t number, uint8_t type, const std::string& data) {
    std::string s;
    for (int b = 3; b >= 0; --b) s.push_back(static_cast<char>(number >> (8 * b)));
    s += {static_cast<char>(type), '\0', '\1'};
    for (int b = 3; b >= 0; --b) s.push_back(static_cast<char>(data.size() >> (8 * b)));
    return s + data;
  };
  std::string info;
  for (uint32_t v : {4u, 4u, 0u, 0u})
    for (int b = 3; b >= 0; --b) info.push_back(static_cast<char>(v >> (8 * b)));
  info += std::string("\x04\0\0", 3);  // black by default, no striping
  return segment(0, 48, info) + (damaged ? segment(1, 38, "xx") : "") + segment(2, 49, "");
}

// Inline fax data whose bytes hold " EI " followed by more data: the image is drawn whole, and
// the operators after its EI (a green strip under it) still run.
TEST(ImageDrawingTest, InlineFaxDataHoldingEIIsDrawnWhole) {
  using PDF::Content::Test::FaxImage;
  struct Case {
    const char* name;
    FaxImage image;
    std::string data;
    std::string entries;
  };
  const FaxImage twoD = PDF::Content::Test::TwoDimensionalFaxImage();
  const FaxImage oneD = PDF::Content::Test::OneDimensionalFaxImage();
  const Case cases[] = {
      {"two-dimensional", twoD, PDF::Content::Test::EncodeTwoDimensional(twoD),
       "/BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns 32 >>"},
      {"one-dimensional", oneD, PDF::Content::Test::EncodeOneDimensional(oneD),
       "/BPC 1 /CS /G /F /CCF /DP << /K 0 /Columns 200 >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.data.find(" EI "), std::string::npos);
    const uint32_t w = c.image.width, h = c.image.Height();
    const std::string size = std::to_string(w) + " 0 0 " + std::to_string(h);
    const Rendered page = Render(
        OnePage(w, h + 2,
                "q " + size + " 0 2 cm BI /W " + std::to_string(w) + " /H " + std::to_string(h) + " " +
                    c.entries + " ID\n" + c.data + "\nEI Q 0 1 0 rg 0 0 " + std::to_string(w) + " 2 re f",
                ""),
        w, h + 2);
    EXPECT_EQ(page.status, 0u);
    std::vector<Rgb> expected;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) expected.push_back(c.image.Black(x, y) ? kBlack : kWhite);
    expected.resize(size_t{w} * (h + 2), Rgb{0, 255, 0});
    ExpectPixels(page, expected, 2);
  }
}

TEST(ImageDrawingTest, ImagesThatCannotBeDrawnAreLeftOutAndThePageGoesOn) {
  // Each page ends with a red square in its lower right corner, which must be drawn.
  const std::string square = " 1 0 0 rg 6 0 2 2 re f";
  const auto jbig2 = [&](bool damaged, const char* kind) {
    return OnePage(
        8, 8, "q 8 0 0 8 0 0 cm /Im Do Q" + square, "/XObject<</Im 5 0 R>>",
        {StreamObject(Jbig2BlackPage(damaged), std::string("/Type/XObject/Subtype/Image/Width 4/Height 4") +
                                                   kind + "/BitsPerComponent 1/Filter/JBIG2Decode")});
  };
  std::string tall(20000, '\0');
  for (int i = 0; i < 10000; ++i) tall[i] = static_cast<char>(255);
  struct Case {
    const char* name;
    std::string pdf;
    uint32_t status;
    // A pixel of the image's area and its colour.
    uint32_t x, y;
    Rgb inside;
  };
  const Case cases[] = {
      // Hex data so that the image ends at EI, however short it is for its size.
      {"inline 65535 x 65535 with 10 bytes",
       OnePage(
           8, 8,
           "q 8 0 0 8 0 0 cm BI /W 65535 /H 65535 /CS /RGB /BPC 8 /F /AHx ID\n30313233343536373839>\nEI Q" +
               square,
           ""),
       DrawStatusImage, 20, 20, kWhite},
      {"inline indexed",
       OnePage(8, 8,
               "q 8 0 0 8 0 0 cm BI /W 1 /H 1 /CS [/I /RGB 0 <FF0000>] /BPC 8 ID\n" + Bytes({0}) + "\nEI Q" +
                   square,
               ""),
       0, 20, 20, kRed},
      {"7 bits per component",
       OnePage(8, 8, "q 8 0 0 8 0 0 cm /Im Do Q" + square, "/XObject<</Im 5 0 R>>",
               {StreamObject(std::string(16, '\0'),
                             "/Type/XObject/Subtype/Image/Width 4/Height 4/ColorSpace/DeviceGray/"
                             "BitsPerComponent 7")}),
       DrawStatusImage, 20, 20, kWhite},
      {"20000 x 1 under a 1 x 20000 soft mask",
       OnePage(8, 8, "q 8 0 0 8 0 0 cm /Im Do Q" + square, "/XObject<</Im 5 0 R>>",
               {StreamObject(std::string(20000, '\x40'),
                             "/Type/XObject/Subtype/Image/Width 20000/Height 1/ColorSpace/"
                             "DeviceGray/BitsPerComponent 8/SMask 6 0 R"),
                StreamObject(tall,
                             "/Type/XObject/Subtype/Image/Width 1/Height 20000/ColorSpace/DeviceGray/"
                             "BitsPerComponent 8")}),
       0, 20, 60, kWhite},
      // A decoder that gives up part-way: what it decoded is drawn, and the image counts as failed.
      {"JBIG2 whose decoder gives up", jbig2(true, "/ColorSpace/DeviceGray"), DrawStatusImage, 20, 20,
       kBlack},
      {"JBIG2 image mask whose decoder gives up", jbig2(true, "/ImageMask true"), DrawStatusImage, 20, 20,
       kBlack},
      {"the same JBIG2 whole", jbig2(false, "/ColorSpace/DeviceGray"), 0, 20, 20, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered page;
    const TQ::Testing::TimeBound start;
    const int64_t peak = Testing::HeapPeak::Of([&] { page = Render(c.pdf, 8, 8, 10); });
    EXPECT_TRUE(start.Within(2)) << start.Describe();
    if (Testing::HeapPeak::Available()) {
      EXPECT_LT(peak, int64_t{1} << 30);
    }
    EXPECT_EQ(page.status & (DrawStatusImage | DrawStatusMask), c.status);
    const Rgb inside = page.At(c.x, c.y);
    EXPECT_NEAR(inside.r, c.inside.r, 2);
    EXPECT_NEAR(inside.g, c.inside.g, 2);
    EXPECT_NEAR(inside.b, c.inside.b, 2);
    const Rgb corner = page.At(75, 75);
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.g, 0);
  }
}

TEST(ImageDrawingTest, LargeSoftMaskDrawnSmallManyTimesEndsQuickly) {
  // A 2 × 2 red image whose 20000 × 2000 1-bit soft mask is opaque on its left half, drawn 40
  // times at 147 × 18 by one form and once at 60 × 30: the mask is read once per size drawn,
  // where it was read about twice over for every draw, a pixel at a time.
  constexpr uint32_t kMaskWidth = 20000, kMaskHeight = 2000;
  std::string row(kMaskWidth / 16, '\xFF');
  row += std::string(kMaskWidth / 16, '\0');
  std::string mask;
  for (uint32_t y = 0; y < kMaskHeight; ++y) mask += row;
  std::string form;
  auto place = [](int i) { return std::pair<int, int>{20 + (i % 3) * 190, 20 + (i / 3) * 19}; };
  for (int i = 0; i < 40; ++i)
    form += "q 147 0 0 18 " + std::to_string(place(i).first) + " " + std::to_string(place(i).second) +
            " cm /Im Do Q\n";
  form += "q 60 0 0 30 20 320 cm /Im Do Q";
  const std::string pdf = OnePage(
      600, 400, "/F Do", "/XObject<</F 5 0 R>>",
      {StreamObject(form, "/Type/XObject/Subtype/Form/BBox[0 0 600 400]/Resources<</XObject<</Im 6 0 R>>>>"),
       StreamObject(std::string("\xFF\0\0\xFF\0\0\xFF\0\0\xFF\0\0", 12),
                    "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8"
                    "/SMask 7 0 R"),
       StreamObject(mask, "/Type/XObject/Subtype/Image/Width " + std::to_string(kMaskWidth) + "/Height " +
                              std::to_string(kMaskHeight) + "/ColorSpace/DeviceGray/BitsPerComponent 1")});
  Rendered page;
  const double seconds = Testing::CpuSeconds([&] { page = Render(pdf, 600, 400); });
  EXPECT_LT(seconds, 5 * Testing::kSanitizerSlowdown);
  EXPECT_EQ(page.status & (DrawStatusImage | DrawStatusMask), 0u);
  // Each draw shows red where the mask is opaque and leaves white where it is clear.
  for (int i : {0, 1, 20, 39}) {
    SCOPED_TRACE(i);
    const auto [x, y] = place(i);
    const uint32_t top = 400 - y - 9;
    EXPECT_NEAR(page.At(x + 30, top).g, 0, 2);
    EXPECT_NEAR(page.At(x + 30, top).r, 255, 2);
    EXPECT_NEAR(page.At(x + 117, top).g, 255, 2);
  }
  EXPECT_NEAR(page.At(35, 400 - 335).g, 0, 2);
  EXPECT_NEAR(page.At(65, 400 - 335).g, 255, 2);
}

TEST(ImageDrawingTest, HugeOneBitMaskDrawnSmallIsPainted) {
  // A 30000 × 30000 image mask, clear but for a black square over its middle third, drawn at
  // 200 × 200: a billion pixels, but 112 MB packed. It is read a strip at a time down to device
  // size, never widened to a byte a pixel at its own size, where it was refused and left out.
  constexpr uint32_t kSize = 30000, kRowBytes = kSize / 8;
  std::string clear(kRowBytes, '\xFF'), square = clear;
  std::fill(square.begin() + kRowBytes / 3, square.begin() + 2 * kRowBytes / 3, '\0');
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, Z_BEST_SPEED), Z_OK);
  std::string packed;
  std::vector<uint8_t> out(1 << 16);
  for (uint32_t y = 0; y < kSize; ++y) {
    std::string& row = y >= kSize / 3 && y < 2 * kSize / 3 ? square : clear;
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = kRowBytes;
    const int flush = y + 1 == kSize ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  const std::string pdf =
      OnePage(400, 400, "q 200 0 0 200 100 100 cm /Im Do Q", "/XObject<</Im 5 0 R>>",
              {StreamObject(packed,
                            "/Type/XObject/Subtype/Image/Width 30000/Height 30000/ImageMask true"
                            "/BitsPerComponent 1/Filter/FlateDecode")});
  for (const uint32_t flags : {0u, uint32_t{RenderFlagFlattenMasks}}) {
    SCOPED_TRACE(flags);
    Rendered page;
    const double seconds = Testing::CpuSeconds([&] { page = Render(pdf, 400, 400, 1, flags); });
    EXPECT_LT(seconds, 20 * Testing::kSanitizerSlowdown);
    EXPECT_EQ(page.status & (DrawStatusImage | DrawStatusMask), 0u);
    // The square spans 166.7 to 233.3 on both axes.
    for (const auto& [x, y] : {std::pair{170, 170}, {200, 200}, {230, 175}, {175, 230}}) {
      EXPECT_LT(page.At(x, y).g, 30) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{110, 110}, {162, 200}, {200, 238}, {290, 290}, {50, 50}}) {
      EXPECT_GT(page.At(x, y).g, 225) << x << "," << y;
    }
  }
}

TEST(ImageDrawingTest, ShrunkGreyImagesMatchTheSameSamplesAsColour) {
  // Grey images are resampled as one channel: the pixels are those of the colour image whose
  // three samples equal the grey one. 8-bit and 1-bit, shrunk and enlarged with Interpolate.
  std::string grey8, rgb8, bits, rgb1;
  uint32_t seed = 29;
  for (int i = 0; i < 61 * 37; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const char v = static_cast<char>(seed >> 24);
    grey8 += v;
    rgb8 += std::string(3, v);
  }
  for (int y = 0; y < 37; ++y) {
    std::string row(8, '\0');
    for (int x = 0; x < 61; ++x) {
      const bool on = (x * 7 + y * 3) % 11 < 5;
      if (on) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      rgb1 += std::string(3, on ? '\xFF' : '\0');
    }
    bits += row;
  }
  struct Case {
    const char* name;
    std::string grey, greyEntries, rgb;
    const char* place;
  };
  const Case cases[] = {
      {"8-bit shrunk", grey8, "/BitsPerComponent 8", rgb8, "q 17 0 0 9 3 2 cm /Im Do Q"},
      {"1-bit shrunk", bits, "/BitsPerComponent 1", rgb1, "q 23 0 0 11 2 1 cm /Im Do Q"},
      {"8-bit enlarged", grey8, "/BitsPerComponent 8/Interpolate true", rgb8, "q 150 0 0 95 0 0 cm /Im Do Q"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = [&](const std::string& entries, const std::string& data) {
      return OnePage(160, 100, c.place, "/XObject<</Im 5 0 R>>",
                     {StreamObject(data, "/Type/XObject/Subtype/Image/Width 61/Height 37" + entries)});
    };
    const Rendered grey = Render(page("/ColorSpace/DeviceGray" + c.greyEntries, c.grey), 160, 100);
    const Rendered colour = Render(
        page("/ColorSpace/DeviceRGB/BitsPerComponent 8" +
                 std::string(c.greyEntries.find("Interpolate") != std::string::npos ? "/Interpolate true" : ""),
             c.rgb),
        160, 100);
    EXPECT_EQ(grey.pixels, colour.pixels);
  }
}

TEST(ImageDrawingTest, ImagesDrawnSmallDecodeReducedLikeTheWholeImage) {
  // Images drawn at a fraction of their size are decoded reduced; drawn from their whole
  // decoded raster (data under three filters, which is never decoded reduced) they must look
  // the same within a small tolerance. Masks of the image's size and of another size stay
  // aligned.
  const auto deflate = [](const std::string& data) { return Testing::DeflateBytes(data); };
  auto samples = [](uint32_t w, uint32_t h, uint32_t channels, auto value) {
    std::string data;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        for (uint32_t c = 0; c < channels; ++c) data += static_cast<char>(value(x, y, c));
    return data;
  };
  auto bits = [](uint32_t w, uint32_t h, auto on) {
    std::string data;
    for (uint32_t y = 0; y < h; ++y) {
      std::string row((w + 7) / 8, '\0');
      for (uint32_t x = 0; x < w; ++x)
        if (on(x, y)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      data += row;
    }
    return data;
  };
  const std::string photo = samples(320, 240, 3, [](uint32_t x, uint32_t y, uint32_t c) {
    return static_cast<int>(128 + 100 * std::sin(x * 0.05 + c) * std::cos(y * 0.04));
  });
  const std::string grey =
      samples(300, 200, 1, [](uint32_t x, uint32_t y, uint32_t) { return (x + 2 * y) & 255; });
  const std::string disc = bits(400, 400, [](uint32_t x, uint32_t y) {
    return (x - 200.0) * (x - 200.0) + (y - 200.0) * (y - 200.0) < 150.0 * 150;
  });
  const std::string lines = bits(600, 400, [](uint32_t x, uint32_t y) { return (x / 3 + y / 5) % 4 != 0; });
  const std::string ramp = samples(320, 240, 1, [](uint32_t x, uint32_t, uint32_t) { return x * 255 / 319; });
  ISmartPtr<IStream> jpegRows = PDF::Content::Test::BytesStream(photo);
  ISmartPtr<IStream> jpeg = CMemoryStream::Create();
  Filters::JpegCodec::Encode(jpegRows.Get(), jpeg.Get(), 90, 3, 320, 240);
  // An image stream of `entries`, its data under `filter`. For the whole decode the data is
  // wrapped in two hex filters more: three filters are never decoded reduced.
  struct Image {
    std::string entries, filter, data;
  };
  auto hex = [](const std::string& data) {
    std::string out;
    for (unsigned char c : data) out += "0123456789ABCDEF"[c >> 4], out += "0123456789ABCDEF"[c & 15];
    return out + ">";
  };
  auto objects = [&](const std::vector<Image>& images, bool whole) {
    std::vector<std::string> out;
    for (const Image& image : images) {
      const std::string entries = "/Type/XObject/Subtype/Image" + image.entries;
      out.push_back(
          whole ? StreamObject(hex(hex(image.data)),
                               entries + "/Filter[/ASCIIHexDecode/ASCIIHexDecode/" + image.filter + "]")
                : StreamObject(image.data, entries + "/Filter/" + image.filter));
    }
    return out;
  };
  struct Case {
    const char* name;
    std::string content;
    std::vector<Image> images;
  };
  const std::string jpegData = PDF::Content::Test::StreamBytes(jpeg.Get());
  const std::string place = "q 41 0 0 29 5 7 cm /Im Do Q";
  const std::string rgb = "/Width 320/Height 240/ColorSpace/DeviceRGB/BitsPerComponent 8";
  const Case cases[] = {
      {"grey",
       place,
       {{"/Width 300/Height 200/ColorSpace/DeviceGray/BitsPerComponent 8", "FlateDecode", deflate(grey)}}},
      {"RGB under Decode, turned",
       "q 20 30 -29 20 40 4 cm /Im Do Q",
       {{rgb + "/Decode[1 0 0 1 0 1]", "FlateDecode", deflate(photo)}}},
      {"JPEG", place, {{rgb, "DCTDecode", jpegData}}},
      {"JPEG under a soft mask of its size",
       place,
       {{rgb + "/SMask 6 0 R", "DCTDecode", jpegData},
        {"/Width 320/Height 240/ColorSpace/DeviceGray/BitsPerComponent 8", "FlateDecode", deflate(ramp)}}},
      {"RGB under a 1-bit soft mask of another size",
       place,
       {{rgb + "/SMask 6 0 R", "FlateDecode", deflate(photo)},
        {"/Width 600/Height 400/ColorSpace/DeviceGray/BitsPerComponent 1", "FlateDecode", deflate(lines)}}},
      {"image mask in a colour",
       "0 0.5 1 rg " + place,
       {{"/Width 400/Height 400/ImageMask true", "FlateDecode", deflate(disc)}}},
      {"image mask under Decode [1 0]",
       "1 0 0 rg " + place,
       {{"/Width 400/Height 400/ImageMask true/Decode[1 0]", "FlateDecode", deflate(disc)}}},
      {"1-bit grey",
       place,
       {{"/Width 600/Height 400/ColorSpace/DeviceGray/BitsPerComponent 1", "FlateDecode", deflate(lines)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered reduced =
        Render(OnePage(50, 40, c.content, "/XObject<</Im 5 0 R>>", objects(c.images, false)), 50, 40);
    const Rendered whole =
        Render(OnePage(50, 40, c.content, "/XObject<</Im 5 0 R>>", objects(c.images, true)), 50, 40);
    EXPECT_EQ(reduced.status, 0u);
    EXPECT_EQ(whole.status, 0u);
    double squares = 0;
    int worst = 0, painted = 0;
    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 50; ++x) {
        const Rgb a = reduced.At(x, y), b = whole.At(x, y);
        for (int d : {a.r - b.r, a.g - b.g, a.b - b.b}) {
          squares += d * d;
          worst = std::max(worst, std::abs(d));
        }
        painted += b.r + b.g + b.b < 3 * 250;
      }
    const double psnr = squares == 0 ? 99 : 10 * std::log10(255.0 * 255 * 3 * 50 * 40 / squares);
    EXPECT_GT(painted, 200);
    // Sharp edges (the disc of the masks) take the changed kernels most.
    EXPECT_GT(psnr, 36);
    EXPECT_LE(worst, 40);
  }
}

}  // namespace
}  // namespace TQ::Graphics
