// The rich content renderer: pages built through the rich content model (vectors with brushes
// and pens, rasters, groups with clips, masks, opacity and blend modes, composites, patterns and
// soft masks) drawn by the renderer and compared, at 72 and 150 dpi, with the same drawing written
// as PDF and drawn by mutool, pdftoppm and our page renderer.

#include "engine/graphics/renderers/rich/rich_content_renderer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/rich_ext_state.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/make_pdf.h"
#include "tests/graphics/renderers/paint_page.h"
#include "tests/graphics/renderers/rich_page.h"

namespace TQ::Graphics::Test {
namespace {

using Content::IRichCollectionEx;
using Content::IRichContentEx;

// What a case builds besides the page: contents placed by composites and pattern brushes, kept
// while the page is drawn.
struct Extras {
  std::vector<std::unique_ptr<RichPage>> pages;
  std::unique_ptr<PDF::CDom> dom;
};

struct Case {
  const char* name;
  double width, height;
  // The page as PDF: content, resources and objects 5, 6, ...
  std::string content;
  std::string resources;
  std::vector<std::string> objects;
  // The same drawing through the model.
  std::function<void(RichPage&, Extras&)> build;
  // PSNR floors at 72 and at 150 dpi against the closer peer.
  double floor72, floor150;
};

Content::IBrush* Solid(IRichContentEx* content, double r, double g, double b) {
  return content->CreateSolidBrush(Rgb(r, g, b));
}

Content::IRichGroupEx* AddGroup(IRichCollectionEx* collection) {
  return static_cast<Content::IRichGroupEx*>(
      collection->CreateObject(collection->GetCount(), Content::RichObjectGroup));
}

Content::IPath* Rect(IRichContentEx* content, double x, double y, double w, double h) {
  Content::IPath* path = content->CreatePath();
  path->AddRect(tq_rect(x, y, w, h), true, true);
  path->SetFlags(Content::PathFillNonZero);
  return path;
}

void SetBlend(Content::IRichObject* object, const char16_t* mode) { object->SetBlendMode(mode); }

std::string Image(uint32_t w, uint32_t h, const std::string& entries, const std::string& data) {
  return "<</Type/XObject/Subtype/Image/Width " + std::to_string(w) + "/Height " + std::to_string(h) +
         entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

// A smooth picture: R across, G down, B constant; and a grey ramp across.
std::string Picture(uint32_t w, uint32_t h) {
  std::string rows;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      rows += static_cast<char>(x * 255 / (w - 1));
      rows += static_cast<char>(y * 255 / (h - 1));
      rows += static_cast<char>(96);
    }
  return rows;
}
std::string Ramp(uint32_t w, uint32_t h) {
  std::string rows;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) rows += static_cast<char>(255 - x * 255 / (w - 1));
  return rows;
}
// A stencil of 8 × 8 blocks; 1 bits leave the page as it is (PDF paints 0 bits).
std::string StencilBits(uint32_t w, uint32_t h, bool pdf) {
  std::string rows;
  const uint32_t rowBytes = (w + 7) / 8;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t b = 0; b < rowBytes; ++b) {
      uint8_t byte = 0;
      for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t x = b * 8 + k;
        const bool paint = ((x / 8) + (y / 8)) % 2 == 0;
        if (x < w && (paint != pdf)) byte |= static_cast<uint8_t>(0x80 >> k);
      }
      rows += static_cast<char>(byte);
    }
  }
  return rows;
}

Content::IRichRasterEx* AddRaster(IRichCollectionEx* collection, IBitmapData* bitmap,
                                  const tq_matrix& matrix) {
  auto* raster = static_cast<Content::IRichRasterEx*>(
      collection->CreateObject(collection->GetCount(), Content::RichObjectRaster));
  raster->SetBitmap(bitmap);
  raster->SetMatrix(matrix);
  return raster;
}

Content::IRichCompositeEx* AddComposite(IRichCollectionEx* collection, IRichContentEx* placed,
                                        const tq_matrix& matrix) {
  auto* composite = static_cast<Content::IRichCompositeEx*>(
      collection->CreateObject(collection->GetCount(), Content::RichObjectComposite));
  dynamic_cast<Content::IDataEx*>(composite)->SetData(placed);
  composite->SetMatrix(matrix);
  return composite;
}

const std::string kShadingFunction = "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const std::string star = "M 100 10 L 140 90 L 60 40 L 150 40 L 70 90 Z";
  const std::string star2 = "M 190 10 L 230 90 L 150 40 L 240 40 L 160 90 Z";
  const std::string blob = "M 20 60 C 20 100 60 100 60 60 Z";
  cases.push_back({"fills, both rules and curves",
                   250,
                   110,
                   "1 0 0 rg 10 10 60 40 re f 0 0 1 rg " + PdfPath(star) + "f* 0 0.6 0 rg " + PdfPath(star2) +
                       "f 0.5 0 0.5 rg " + PdfPath(blob) + "f",
                   "<<>>",
                   {},
                   [=](RichPage& page, Extras&) {
                     IRichContentEx* c = page.content.Get();
                     AddVector(page.Root(), Rect(c, 10, 10, 60, 40), Solid(c, 1, 0, 0));
                     AddVector(page.Root(), PathOf(c, star, false), Solid(c, 0, 0, 1));
                     AddVector(page.Root(), PathOf(c, star2, true), Solid(c, 0, 0.6, 0));
                     AddVector(page.Root(), PathOf(c, blob), Solid(c, 0.5, 0, 0.5));
                   },
                   30,
                   32});
  // Caps and joins of each kind, an odd dash array with a fractional phase, and one corner whose
  // miter (1.56 widths) passes a limit of 10 and not one of 1.5.
  cases.push_back(
      {"caps, joins, dashes and miter limits",
       250,
       130,
       "0 g 6 w 0 J 0 j 20 20 m 60 40 l 100 20 l S 1 J 1 j 20 50 m 60 70 l 100 50 l S "
       "2 J 2 j 20 80 m 60 100 l 100 80 l S 3 w [6 3 2] 1.5 d 120 15 m 235 15 l S [] 0 d "
       "4 w 0 J 0 j 1.5 M 130 30 m 180 90 l 230 30 l S 10 M 130 50 m 180 110 l 230 50 l S",
       "<<>>",
       {},
       [](RichPage& page, Extras&) {
         IRichContentEx* c = page.content.Get();
         auto pen = [&](double width, int cap, int join, double miter) {
           Content::IPen* p = c->CreatePen(width);
           p->SetLineCap(cap);
           p->SetLineJoin(join);
           p->SetMiterLimit(miter);
           return p;
         };
         Content::IBrush* black = Solid(c, 0, 0, 0);
         AddVector(page.Root(), PathOf(c, "M 20 20 L 60 40 L 100 20"), nullptr, black, pen(6, 0, 0, 10));
         AddVector(page.Root(), PathOf(c, "M 20 50 L 60 70 L 100 50"), nullptr, black, pen(6, 1, 1, 10));
         AddVector(page.Root(), PathOf(c, "M 20 80 L 60 100 L 100 80"), nullptr, black, pen(6, 2, 2, 10));
         Content::IPen* dashed = pen(3, 2, 2, 10);
         Content::IDashStyle* dashes = c->CreateDashStyle();
         for (double d : {6.0, 3.0, 2.0}) dashes->AddDash(d);
         dashes->SetPhase(1.5);
         dashed->SetDashStyle(dashes);
         AddVector(page.Root(), PathOf(c, "M 120 15 L 235 15"), nullptr, black, dashed);
         AddVector(page.Root(), PathOf(c, "M 130 30 L 180 90 L 230 30"), nullptr, black, pen(4, 0, 0, 1.5));
         AddVector(page.Root(), PathOf(c, "M 130 50 L 180 110 L 230 50"), nullptr, black, pen(4, 0, 0, 10));
       },
       30,
       32});
  cases.push_back({"nested clips and opacity",
                   250,
                   110,
                   "q 20 20 120 60 re W n q 60 0 200 200 re W n 0 0 1 rg 0 0 300 300 re f Q Q "
                   "q /A gs 1 0 0 rg 150 20 60 60 re f 0 1 0 rg 180 40 60 60 re f Q",
                   "<</ExtGState<</A<</ca 0.5>>>>>>",
                   {},
                   [](RichPage& page, Extras&) {
                     IRichContentEx* c = page.content.Get();
                     Content::IRichGroupEx* outer = AddGroup(page.Root());
                     outer->SetClip(Rect(c, 20, 20, 120, 60));
                     Content::IRichGroupEx* inner = AddGroup(outer->GetChildren());
                     inner->SetClip(Rect(c, 60, 0, 200, 200));
                     AddVector(inner->GetChildren(), Rect(c, 0, 0, 300, 300), Solid(c, 0, 0, 1));
                     AddVector(page.Root(), Rect(c, 150, 20, 60, 60), Solid(c, 1, 0, 0))->SetOpacity(0.5);
                     AddVector(page.Root(), Rect(c, 180, 40, 60, 60), Solid(c, 0, 1, 0))->SetOpacity(0.5);
                   },
                   30,
                   32});
  // The radial gradient's start circle has a radius and a centre of its own.
  cases.push_back({"linear and two-circle radial gradients",
                   250,
                   100,
                   "/Pattern cs /P1 scn 10 10 100 80 re f /P2 scn 130 10 110 80 re f",
                   "<</Pattern<</P1 5 0 R/P2 6 0 R>>>>",
                   {"<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[20 0 100 0]"
                    "/Extend[true true]" +
                        kShadingFunction + ">>>>",
                    "<</PatternType 2/Shading<</ShadingType 3/ColorSpace/DeviceRGB/Coords[160 50 8 190 50 40]"
                    "/Extend[true true]" +
                        kShadingFunction + ">>>>"},
                   [](RichPage& page, Extras&) {
                     IRichContentEx* c = page.content.Get();
                     Content::IColorStops* stops = c->CreateColorStops();
                     stops->AddStop(0, Rgb(1, 0, 0));
                     stops->AddStop(1, Rgb(0, 0, 1));
                     auto* linear =
                         static_cast<Content::ILinearGradientBrushEx*>(c->CreateBrush(Content::BrushLinear));
                     linear->SetColorStops(stops);
                     linear->SetStartPoint({20, 0});
                     linear->SetEndPoint({100, 0});
                     linear->SetSpreadMode(Content::SpreadPad);
                     AddVector(page.Root(), Rect(c, 10, 10, 100, 80), linear);
                     auto* radial =
                         static_cast<Content::IRadialGradientBrushEx*>(c->CreateBrush(Content::BrushRadial));
                     radial->SetColorStops(stops);
                     radial->SetStartCircle({160, 50}, 8);
                     radial->SetEndCircle({190, 50}, 40);
                     radial->SetSpreadMode(Content::SpreadPad);
                     AddVector(page.Root(), Rect(c, 130, 10, 110, 80), radial);
                   },
                   30,
                   32});
  // An object under Multiply, then one under Normal that must compose normally again.
  cases.push_back(
      {"multiply, then normal again",
       200,
       100,
       "0 0 1 rg 10 10 100 80 re f /M gs 1 1 0 rg 50 30 100 60 re f /N gs 0.5 0.5 0.5 rg 90 50 100 40 re f",
       "<</ExtGState<</M<</BM/Multiply>>/N<</BM/Normal>>>>>>",
       {},
       [](RichPage& page, Extras&) {
         IRichContentEx* c = page.content.Get();
         AddVector(page.Root(), Rect(c, 10, 10, 100, 80), Solid(c, 0, 0, 1));
         SetBlend(AddVector(page.Root(), Rect(c, 50, 30, 100, 60), Solid(c, 1, 1, 0)), u"Multiply");
         SetBlend(AddVector(page.Root(), Rect(c, 90, 50, 100, 40), Solid(c, 0.5, 0.5, 0.5)), u"Normal");
       },
       30,
       32});
  cases.push_back(
      {"images, a soft-masked image and a stencil",
       250,
       70,
       "q 64 0 0 48 10 10 cm /I Do Q q 64 0 0 48 90 10 cm /J Do Q q 1 0 0 rg 64 0 0 48 170 10 cm /K Do Q",
       "<</XObject<</I 5 0 R/J 6 0 R/K 7 0 R>>>>",
       {Image(64, 48, "/ColorSpace/DeviceRGB/BitsPerComponent 8", Picture(64, 48)),
        Image(64, 48, "/ColorSpace/DeviceRGB/BitsPerComponent 8/SMask 8 0 R", Picture(64, 48)),
        Image(64, 48, "/ImageMask true/BitsPerComponent 1", StencilBits(64, 48, true)),
        Image(64, 48, "/ColorSpace/DeviceGray/BitsPerComponent 8", Ramp(64, 48))},
       [](RichPage& page, Extras&) {
         IRichContentEx* c = page.content.Get();
         ISmartPtr<CStreamBitmap> picture = BitmapOf(64, 48, BitmapRGB, Picture(64, 48));
         AddRaster(page.Root(), picture.Get(), tq_matrix(1, 0, 0, 1, 10, 10));
         Content::IRichRasterEx* masked =
             AddRaster(page.Root(), picture.Get(), tq_matrix(1, 0, 0, 1, 90, 10));
         auto* mask = static_cast<Content::IRichRasterEx*>(
             c->CreateRichObject(Content::RichObjectRaster, page.Root()));
         ISmartPtr<CStreamBitmap> ramp = BitmapOf(64, 48, BitmapGray8, Ramp(64, 48));
         mask->SetBitmap(ramp.Get());
         masked->SetMask(mask);
         std::string grey;
         const std::string bits = StencilBits(64, 48, false);
         for (uint32_t y = 0; y < 48; ++y)
           for (uint32_t x = 0; x < 64; ++x)
             grey += (static_cast<uint8_t>(bits[y * 8 + x / 8]) & (0x80 >> (x % 8))) ? '\xff' : '\0';
         ISmartPtr<CStreamBitmap> stencil = BitmapOf(64, 48, BitmapGray8, grey);
         AddRaster(page.Root(), stencil.Get(), tq_matrix(1, 0, 0, 1, 170, 10))
             ->SetMaskBrush(Solid(c, 1, 0, 0));
       },
       35,
       35});
  // A form drawn twice, clipped to its box each time.
  cases.push_back({"a composite placed twice",
                   200,
                   100,
                   "q 1 0 0 1 10 10 cm /F Do Q q 0.5 0 0 0.75 100 20 cm /F Do Q",
                   "<</XObject<</F 5 0 R>>>>",
                   {"<</Type/XObject/Subtype/Form/BBox[0 0 60 60]/Resources<<>>/Length 52>>stream\n"
                    "1 0 0 rg 0 0 60 60 re f 0 0 1 rg 10 10 30 80 re f\nendstream"},
                   [](RichPage& page, Extras& extras) {
                     extras.pages.push_back(std::make_unique<RichPage>(60, 60));
                     RichPage& form = *extras.pages.back();
                     IRichContentEx* f = form.content.Get();
                     AddVector(form.Root(), Rect(f, 0, 0, 60, 60), Solid(f, 1, 0, 0));
                     AddVector(form.Root(), Rect(f, 10, 10, 30, 80), Solid(f, 0, 0, 1));
                     AddComposite(page.Root(), f, tq_matrix(1, 0, 0, 1, 10, 10));
                     AddComposite(page.Root(), f, tq_matrix(0.5, 0, 0, 0.75, 100, 20));
                   },
                   30,
                   32});
  cases.push_back(
      {"a tiling pattern of 10-unit cells",
       200,
       40,
       "/Pattern cs /P scn 0 0 200 40 re f",
       "<</Pattern<</P 5 0 R>>>>",
       {"<</PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>"
        "/Length 22>>stream\n0 0 1 rg 0 0 3 10 re f\nendstream"},
       [](RichPage& page, Extras& extras) {
         extras.pages.push_back(std::make_unique<RichPage>(10, 10));
         RichPage& cell = *extras.pages.back();
         AddVector(cell.Root(), Rect(cell.content.Get(), 0, 0, 3, 10), Solid(cell.content.Get(), 0, 0, 1));
         IRichContentEx* c = page.content.Get();
         auto* pattern = static_cast<Content::IPatternBrushEx*>(c->CreateBrush(Content::BrushPattern));
         pattern->SetPatternContent(cell.content.Get());
         pattern->SetStep({10, 10});
         AddVector(page.Root(), Rect(c, 0, 0, 200, 40), pattern);
       },
       26,
       28});
  // A luminosity soft mask whose group paints white on the left and grey beside it.
  cases.push_back(
      {"a luminosity soft mask",
       200,
       100,
       "/SM gs 1 0 0 rg 0 0 200 100 re f",
       "<</ExtGState<</SM<</SMask<</S/Luminosity/G 5 0 R>>>>>>>>",
       {"<</Type/XObject/Subtype/Form/BBox[0 0 200 100]/Group<</S/Transparency/CS/DeviceRGB>>"
        "/Resources<<>>/Length 49>>stream\n1 1 1 rg 0 0 100 100 re f 0.5 g 100 0 50 100 re f\nendstream"},
       [](RichPage& page, Extras& extras) {
         extras.pages.push_back(std::make_unique<RichPage>(200, 100));
         RichPage& group = *extras.pages.back();
         IRichContentEx* g = group.content.Get();
         AddVector(group.Root(), Rect(g, 0, 0, 100, 100), Solid(g, 1, 1, 1));
         AddVector(group.Root(), Rect(g, 100, 0, 50, 100), Solid(g, 0.5, 0.5, 0.5));
         IRichContentEx* c = page.content.Get();
         auto* mask = static_cast<Content::IRichCompositeEx*>(
             c->CreateRichObject(Content::RichObjectComposite, page.Root()));
         dynamic_cast<Content::IDataEx*>(mask)->SetData(g);
         extras.dom = PDF::Content::Test::OpenPdf(PDF::Content::Test::MakePdf(
             {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
              "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources<</ExtGState<</SM 4 0 R>>>>>>",
              "<</SMask<</S/Luminosity/G 5 0 R>>>>",
              "<</Type/XObject/Subtype/Form/BBox[0 0 200 100]/Length 0>>stream\n\nendstream"}));
         PDF::IObject* dictionary = PDF::Content::Test::PageDictionary(*extras.dom, 0)
                                        ->GetDictionary("Resources")
                                        ->GetDictionary("ExtGState")
                                        ->GetDictionary("SM")
                                        ->GetResolved("SMask");
         mask->SetSoftMaskDictionary(dictionary);
         Content::IRichGroupEx* masked = AddGroup(page.Root());
         masked->SetMask(mask);
         AddVector(masked->GetChildren(), Rect(c, 0, 0, 200, 100), Solid(c, 1, 0, 0));
       },
       28,
       30});
  return cases;
}

TEST(RichContentRenderer, PagesBuiltThroughTheModelDrawAsThePeersDrawTheirPdf) {
  const std::vector<Case> cases = Cases();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Placed contents outlive the page that places them.
    Extras extras;
    RichPage page(c.width, c.height);
    c.build(page, extras);
    CPaintPage pdf(static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height), c.content, c.resources,
                   c.objects);
    for (double dpi : {72.0, 150.0}) {
      SCOPED_TRACE(dpi);
      uint32_t status = 0;
      const Pixels ours = RenderRich(page.content.Get(), c.width, c.height, dpi, RenderFlagBlend, &status);
      ASSERT_GT(ours.width, 0u);
      pdf.Render(dpi / 72);
      Pixels pageRenderer;
      pageRenderer.width = pdf.PixelWidth();
      pageRenderer.height = pdf.PixelHeight();
      for (uint32_t y = 0; y < pageRenderer.height; ++y)
        for (uint32_t x = 0; x < pageRenderer.width; ++x) {
          const Rgba p = pdf.At(x, y);
          pageRenderer.rgb += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
        }
      const Pixels mutool = PeerPixels(pdf.File(), "mutool", dpi);
      const Pixels poppler = PeerPixels(pdf.File(), "pdftoppm", dpi);
      ASSERT_GT(mutool.width, 0u);
      ASSERT_GT(poppler.width, 0u);
      const double best = std::max(Psnr(ours, mutool), Psnr(ours, poppler));
      const double pageBest = std::max(Psnr(pageRenderer, mutool), Psnr(pageRenderer, poppler));
      const double floor = dpi == 72 ? c.floor72 : c.floor150;
      if (getenv("TQ_RICH_DUMP")) {
        const std::string name =
            std::string("/tmp/rich-") + std::to_string(&c - cases.data()) + "-" + std::to_string(int(dpi));
        auto write = [](const std::string& path, const Pixels& p) {
          std::ofstream out(path, std::ios::binary);
          out << "P6\n" << p.width << " " << p.height << "\n255\n" << p.rgb;
        };
        write(name + "-ours.ppm", ours);
        write(name + "-mutool.ppm", mutool);
        write(name + "-page.ppm", pageRenderer);
      }
      EXPECT_TRUE(best >= floor || best >= pageBest - 1.5)
          << "PSNR " << best << " against the peers (floor " << floor << ", our page renderer " << pageBest
          << ")";
      // Not blank where the peers draw.
      EXPECT_GE(Ink(ours), Ink(mutool) / 2);
      EXPECT_EQ(status, 0u);
    }
  }
}

// Behaviour of the walk that the peers cannot show: hidden objects, opacity through groups,
// blend modes skipped on request, and a broken object costing only itself.
TEST(RichContentRenderer, HiddenObjectsGroupOpacityAndSkippedBlendModes) {
  RichPage page(100, 40);
  IRichContentEx* c = page.content.Get();
  Content::IRichGroupEx* group = AddGroup(page.Root());
  group->SetOpacity(0.5);
  AddVector(group->GetChildren(), Rect(c, 0, 0, 20, 40), Solid(c, 0, 0, 0))->SetOpacity(0.5);
  // Hidden (flag 0x2): neither drawn nor switching the blend mode.
  Content::IRichVectorEx* hidden = AddVector(page.Root(), Rect(c, 20, 0, 20, 40), Solid(c, 1, 0, 0));
  hidden->SetFlags(0x2);
  SetBlend(hidden, u"Multiply");
  SetBlend(AddVector(page.Root(), Rect(c, 40, 0, 20, 40), Solid(c, 0, 0, 1)), u"Multiply");
  AddVector(page.Root(), Rect(c, 60, 0, 20, 40), Solid(c, 0, 1, 0));
  struct Probe {
    uint32_t flags;
    int x;
    int grey;  // expected red channel
  };
  for (const Probe& p :
       {Probe{RenderFlagBlend, 10, 191}, Probe{RenderFlagBlend, 30, 255}, Probe{RenderFlagBlend, 50, 0},
        Probe{RenderFlagBlend, 70, 0}, Probe{RenderFlagBlend | RenderFlagSkipBlendModes, 50, 255},
        Probe{RenderFlagBlend | RenderFlagSkipBlendModes, 70, 0},
        // Without the blender the skip flag skips nothing.
        Probe{RenderFlagSkipBlendModes, 50, 0}}) {
    SCOPED_TRACE(testing::Message() << "flags " << p.flags << " x " << p.x);
    const Pixels pixels = RenderRich(c, 100, 40, 72, p.flags);
    EXPECT_NEAR(pixels.At(p.x, 20)[0], p.grey, 2);
  }
  // The green object is drawn whatever the flags: it composes normally after the Multiply one.
  const Pixels skipped = RenderRich(c, 100, 40, 72, RenderFlagBlend | RenderFlagSkipBlendModes);
  EXPECT_EQ(skipped.At(70, 20)[1], 255);
}

TEST(RichContentRenderer, TheFactoryNeedsATargetAndTheWholePageIsOneStep) {
  RichPage page(20, 20);
  AddVector(page.Root(), Rect(page.content.Get(), 0, 0, 20, 20), Solid(page.content.Get(), 1, 0, 0));
  ISmartPtr<CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(20, 20, 96, 96, false);
  std::unique_ptr<IRenderer> renderer(context->CreateRichContentRenderer(page.content.Get()));
  ASSERT_TRUE(renderer);
  const tq_matrix matrix(1, 0, 0, -1, 0, 20);
  context->BeginDraw();
  renderer->Begin(0, &matrix, nullptr, 0);
  EXPECT_FALSE(renderer->Next());
  renderer.reset();
  context->EndDraw();
  ISmartPtr<CD2DDrawingContext> bare = MakeRef<CD2DDrawingContext>(nullptr);
  EXPECT_EQ(Testing::ErrorOf([&] { bare->CreateRichContentRenderer(page.content.Get()); }), ErrorInvalidUse);
}

// The page's box clips as clips on the page do, taking in every device pixel it touches: at
// 150 dpi a 200-point page ends two thirds into its last pixel row and column, which are painted
// whole.
TEST(RichContentRenderer, ThePageBoxClipsWholeDevicePixels) {
  RichPage page(200, 200);
  IRichContentEx* c = page.content.Get();
  AddVector(page.Root(), Rect(c, -50, -50, 400, 400), Solid(c, 0, 0, 0));
  const Pixels pixels = RenderRich(c, 200, 200, 150);
  ASSERT_EQ(pixels.width, 417u);
  ASSERT_EQ(pixels.height, 417u);
  for (const auto& [x, y] : {std::pair{416u, 10u}, {10u, 416u}, {416u, 416u}, {200u, 200u}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(pixels.At(x, y)[0], 0);
  }
}

// A 20000 × 1 image with a 1 × 20000 soft mask: the mask is read in strips and kept at the size
// it covers on the device, never at its own.
TEST(RichContentRenderer, AWideImageWithATallMaskStaysWithinTheBudgets) {
  RichPage page(200, 100);
  std::string rows(20000 * 3, '\0');
  for (size_t i = 0; i < rows.size(); i += 3) rows[i] = static_cast<char>(255);
  ISmartPtr<CStreamBitmap> wide = BitmapOf(20000, 1, BitmapRGB, rows);
  ISmartPtr<CStreamBitmap> tall = BitmapOf(1, 20000, BitmapGray8, std::string(20000, '\xff'));
  Content::IRichRasterEx* raster = AddRaster(page.Root(), wide.Get(), tq_matrix(0.01, 0, 0, 80, 0, 10));
  auto* mask = static_cast<Content::IRichRasterEx*>(
      page.content->CreateRichObject(Content::RichObjectRaster, page.Root()));
  mask->SetBitmap(tall.Get());
  raster->SetMask(mask);
  Pixels pixels;
  const double seconds = Testing::CpuSeconds([&] {
    const int64_t peak =
        Testing::HeapPeak::Of([&] { pixels = RenderRich(page.content.Get(), 200, 100, 150); });
    EXPECT_LT(peak, int64_t{512} << 20);
  });
  EXPECT_LT(seconds, 2 * Testing::kSanitizerSlowdown);
  EXPECT_NEAR(pixels.At(200, 100)[0], 255, 2);
  EXPECT_NEAR(pixels.At(200, 100)[1], 0, 2);
}

// The ink box of a drawing (pixels darker than mid grey), as x0, y0, x1, y1; empty when none.
std::vector<int> InkBox(const Pixels& image) {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x)
      if (image.At(x, y)[0] < 128) {
        x0 = std::min<int>(x0, x), y0 = std::min<int>(y0, y), x1 = std::max<int>(x1, x),
        y1 = std::max<int>(y1, y);
      }
  if (x1 < 0) return {};
  return {x0, y0, x1, y1};
}

// Text in fonts named by family is drawn from the faces the text services find, as hb-view draws
// the same font file; a character beyond U+FFFF (a surrogate pair) is one glyph.
TEST(RichContentRenderer, TextInFontsByNameDrawsAsHbViewDrawsTheFace) {
  struct Case {
    const char16_t* family;
    const char16_t* text;
    const char* utf8;
  } cases[] = {
      {u"DejaVu Sans", u"Hello, Wo", "Hello, Wo"},
      {u"DejaVu Math TeX Gyre", u"\U0001D400\U0001D401", "\xF0\x9D\x90\x80\xF0\x9D\x90\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    RichPage page(200, 60);
    auto* text = static_cast<Content::IRichTextEx*>(page.Root()->CreateObject(0, Content::RichObjectText));
    text->SetMatrix(tq_matrix(1, 0, 0, 1, 10, 20));
    Content::ITextStyle* style = page.content->CreateTextStyle(nullptr);
    style->SetFontByName(c.family, 24, 400, false, 5);
    style->SetFillBrush(Solid(page.content.Get(), 0, 0, 0));
    text->InsertText(0, c.text, style);
    const std::vector<int> ours = InkBox(RenderRich(page.content.Get(), 200, 60, 72));
    ASSERT_EQ(ours.size(), 4u) << "nothing drawn";
    // hb-view of the file the family resolves to, at 24 pixels an em.
    const std::string family(c.family, c.family + std::char_traits<char16_t>::length(c.family));
    const std::string file = Testing::RunProgram({"fc-match", "-f", "%{file}", family}).output;
    Testing::CTempFolder folder("tq-rich-hb");
    ASSERT_EQ(Testing::RunProgram({"hb-view", "--font-size=24", "--margin=0", "-O", "png", "-o",
                                   folder.File("hb.png"), file, c.utf8})
                  .status,
              0);
    ASSERT_EQ(Testing::RunProgram({"convert", folder.File("hb.png"), "-depth", "8", "-type", "TrueColor",
                                   folder.File("hb.ppm")})
                  .status,
              0);
    const Pixels peer = ReadPpm(folder.File("hb.ppm"));
    const std::vector<int> theirs = InkBox(peer);
    ASSERT_EQ(theirs.size(), 4u);
    EXPECT_NEAR(ours[2] - ours[0], theirs[2] - theirs[0], 2);
    EXPECT_NEAR(ours[3] - ours[1], theirs[3] - theirs[1], 2);
    // The baseline sits at y = 20 units up from the bottom.
    EXPECT_NEAR(ours[3], 60 - 20, 2);
  }
}

// Typed text on a page whose rich content asks for shaping, drawn by the renderer and written
// back as PDF: Arabic joins and Hebrew with digits reads right to left in both, a right-to-left
// paragraph ends at its anchor, and a left-to-right line inside right-to-left text is still drawn.
// The renderer's drawing of the content agrees with mutool and pdftoppm of the written file.
TEST(RichContentRenderer, ShapedRightToLeftLinesDrawAsThePeersDrawTheWrittenPdf) {
  if (Testing::RunProgram({"fc-match", "-f", "%{family}", "DejaVu Sans"}).output.find("DejaVu Sans") ==
      std::string::npos)
    GTEST_SKIP() << "DejaVu Sans is not installed";
  const double width = 300, height = 160;
  std::unique_ptr<PDF::CDom> dom = PDF::Content::Test::OpenPdf(Testing::MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 300 160]>>",
      "<</Type/Page/Parent 2 0 R/Resources<<>>/Contents 4 0 R>>",
      "<</Length 0>>stream\n\nendstream",
  }));
  ISmartPtr<PDF::CPage> page =
      PDF::CPage::GetOrCreatePage(dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]);
  struct Line {
    double x, y;
    const char16_t* text;
    bool rightToLeft;
  } lines[] = {
      {20, 120, u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", false},
      {20, 85, u"\u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD", false},
      // Ends at its anchor; its second line, without a right-to-left letter, starts there.
      {200, 50, u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\nPlain words", true},
  };
  // Drawn from outlines (font mode 0) and as glyph runs of the face (font mode 2).
  Pixels drawn[2][2];
  {
    auto rich = ISmartPtr<Content::IRichContentEx>::Adopt(
        dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(0x4C)));
    ASSERT_TRUE(rich);
    ASSERT_TRUE(rich->GetFormatFlags() & Content::RichFormatShapeText);
    for (const Line& line : lines) {
      auto* text = static_cast<Content::IRichTextEx*>(rich->GetRootCollection()->CreateObject(
          rich->GetRootCollection()->GetCount(), Content::RichObjectText));
      text->SetMatrix(tq_matrix(1, 0, 0, 1, line.x, line.y));
      Content::ITextStyle* style = rich->CreateDefaultTextStyle();
      style->SetFontAndFill(Rgb(0, 0, 0), u"DejaVu Sans", 18, 400, false, 5);
      style->SetLineHeight(22);
      style->SetRightToLeft(line.rightToLeft);
      text->AppendText(style, line.text, static_cast<uint32_t>(std::u16string(line.text).size()), 0, nullptr);
    }
    IAppSettings* settings = CApp::Instance()->GetSettings();
    const int32_t fontMode = settings->GetRenderOption1();
    for (int mode = 0; mode < 2; ++mode) {
      settings->SetRenderOption1(mode * 2);
      uint32_t status = 0;
      drawn[mode][0] = RenderRich(rich.Get(), width, height, 72, RenderFlagBlend, &status);
      EXPECT_EQ(status, 0u);
      drawn[mode][1] = RenderRich(rich.Get(), width, height, 150);
    }
    settings->SetRenderOption1(fontMode);
    rich->SetModified();
    page->CommitRichContent();
  }
  page->Compact(1);
  dom->GetDocProps()->EmbedFontsWithOption(1);
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom->Save(output, false);
  const std::string file = PDF::Content::Test::StreamBytes(saved.Get());
  for (int i = 0; i < 4; ++i) {
    const double dpi = i % 2 ? 150 : 72;
    SCOPED_TRACE(testing::Message() << dpi << " dpi, font mode " << (i / 2) * 2);
    const Pixels& ours = drawn[i / 2][i % 2];
    const Pixels mutool = PeerPixels(file, "mutool", dpi);
    const Pixels poppler = PeerPixels(file, "pdftoppm", dpi);
    ASSERT_GT(mutool.width, 0u);
    EXPECT_GE(std::max(Psnr(ours, mutool), Psnr(ours, poppler)), dpi == 72 ? 32 : 28);
    EXPECT_GE(Ink(ours), Ink(mutool) * 9 / 10);
    EXPECT_LE(Ink(ours), Ink(mutool) * 11 / 10);
    // The right-to-left line stands left of its anchor, and the Latin line after it shows.
    const double s = dpi / 72;
    auto inkIn = [&](const Pixels& p, double x0, double x1, double y0, double y1) {
      uint64_t ink = 0;
      for (uint32_t y = static_cast<uint32_t>((height - y1) * s); y < (height - y0) * s && y < p.height; ++y)
        for (uint32_t x = static_cast<uint32_t>(x0 * s); x < x1 * s && x < p.width; ++x)
          ink += p.At(x, y)[0] < 128;
      return ink;
    };
    EXPECT_GT(inkIn(ours, 110, 200, 45, 65), 0u);
    EXPECT_EQ(inkIn(ours, 201, 300, 45, 65), 0u);
    EXPECT_GT(inkIn(ours, 200, 300, 20, 40), 0u) << "the left-to-right line is drawn";
    EXPECT_EQ(inkIn(ours, 0, 199, 20, 40), 0u);
    EXPECT_EQ(inkIn(mutool, 201, 300, 45, 65), 0u);
  }
}

// Type 3 glyphs drawn from rich content in red text: an uncoloured glyph (d1) is red whatever it
// sets, a coloured one (d0) keeps the blue it sets and is red where it sets nothing, and a glyph
// that shows text in another font shows it red; as mutool and pdftoppm draw the page.
TEST(RichContentRenderer, Type3GlyphsTakeTheTextColourUnlessTheyColourThemselves) {
  auto procedure = [](const std::string& data) {
    return "<</Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
  };
  const std::string file = Testing::MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 60]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</Font<</T3 5 0 R>>>>/Contents 4 0 R>>",
      procedure("BT 1 0 0 rg /T3 36 Tf 5 15 Td (abcd) Tj ET"),
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]"
      "/CharProcs<</a 6 0 R/b 7 0 R/c 8 0 R/d 9 0 R>>/Encoding<</Differences[97/a/b/c/d]>>"
      "/FirstChar 97/LastChar 100/Widths[1000 1000 1000 1000]/Resources<</Font<</H 10 0 R>>>>>>",
      procedure("1000 0 0 0 800 800 d1 0 1 0 rg 100 100 600 600 re f"),
      procedure("1000 0 d0 0 0 1 rg 100 100 600 600 re f"),
      procedure("1000 0 d0 100 100 600 600 re f"),
      procedure("1000 0 0 0 1000 1000 d1 BT /H 1200 Tf 50 100 Td (I) Tj ET"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica-Bold>>",
  });
  std::unique_ptr<PDF::CDom> dom = PDF::Content::Test::OpenPdf(file);
  ISmartPtr<PDF::IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
  ISmartPtr<Content::IRichContent> rich = ISmartPtr<Content::IRichContent>::Adopt(page->GetRichContent());
  uint32_t status = 0;
  const Pixels ours = RenderRich(rich.Get(), 200, 60, 72, RenderFlagBlend, &status);
  EXPECT_EQ(status, 0u);
  // The centre of each glyph: 36 units a glyph from x = 5, its square from 0.1 to 0.7 of the em.
  struct Expect {
    const char* glyph;
    int r, g, b;
  } expected[] = {{"d1 sets green", 255, 0, 0},
                  {"d0 sets blue", 0, 0, 255},
                  {"d0 sets nothing", 255, 0, 0},
                  {"d1 shows text", 255, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].glyph);
    const uint32_t x = static_cast<uint32_t>(5 + 36 * i + 36 * 0.4),
                   y = static_cast<uint32_t>(60 - 15 - 36 * 0.4);
    const uint8_t* p = ours.At(i == 3 ? x - 4 : x, y);
    EXPECT_NEAR(p[0], expected[i].r, 40);
    EXPECT_NEAR(p[1], expected[i].g, 40);
    EXPECT_NEAR(p[2], expected[i].b, 40);
  }
  const double best =
      std::max(Psnr(ours, PeerPixels(file, "mutool", 72)), Psnr(ours, PeerPixels(file, "pdftoppm", 72)));
  EXPECT_GE(best, 25);
}

// An image under a clip, as word processors write a cropped picture: the clip is held on the
// image's unit square and placed through the image's pixel size, which the raster of a page's
// image has from its dictionary, as its bounds do.
TEST(RichContentRenderer, AClippedImageOfAPageDrawsInsideItsClipAsThePeersDrawIt) {
  const std::string file = Testing::MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 60]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</XObject<</X1 5 0 R>>>>/Contents 4 0 R>>",
      "<</Length 48>>stream\nq 50 10 60 30 re W* n 200 0 0 60 0 0 cm /X1 Do Q\nendstream",
      "<</Type/XObject/Subtype/Image/Width 4/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8"
      "/Filter/ASCIIHexDecode/Length 49>>stream\n"
      "ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000>\nendstream",
  });
  std::unique_ptr<PDF::CDom> dom = PDF::Content::Test::OpenPdf(file);
  ISmartPtr<PDF::IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
  ISmartPtr<Content::IRichContent> rich = ISmartPtr<Content::IRichContent>::Adopt(page->GetRichContent());
  Content::IRichCollectionEx* root = static_cast<Content::IRichContentEx*>(rich.Get())->GetRootCollection();
  ASSERT_EQ(root->GetCount(), 1u);
  Content::IRichObject* raster = root->GetAt(0);
  ASSERT_EQ(raster->GetType(), Content::RichObjectRaster);
  uint32_t width = 0, height = 0;
  static_cast<Content::IRichRasterEx*>(raster)->GetPixelSize(width, height);
  EXPECT_EQ(width, 4u);
  EXPECT_EQ(height, 2u);
  tq_matrix matrix;
  raster->GetMatrix(matrix);
  tq_rect bounds;
  raster->GetBounds(matrix, bounds);
  EXPECT_NEAR(std::fabs(bounds.width), 200, 1e-6);
  EXPECT_NEAR(std::fabs(bounds.height), 60, 1e-6);

  uint32_t status = 0;
  const Pixels ours = RenderRich(rich.Get(), 200, 60, 72, RenderFlagBlend, &status);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(ours.width, 200u);
  // Inside the clip red, outside it the white page.
  struct Probe {
    uint32_t x, y;
    bool red;
  } probes[] = {{80, 35, true},   {52, 48, true},  {107, 22, true}, {20, 30, false},
                {150, 30, false}, {80, 55, false}, {80, 5, false}};
  for (const Probe& probe : probes) {
    SCOPED_TRACE(::testing::Message() << probe.x << "," << probe.y);
    const uint8_t* p = ours.At(probe.x, probe.y);
    EXPECT_NEAR(p[0], 255, 8);
    EXPECT_NEAR(p[1], probe.red ? 0 : 255, 8);
  }
  EXPECT_GE(Psnr(ours, PeerPixels(file, "mutool", 72)), 30);
  EXPECT_GE(Psnr(ours, PeerPixels(file, "pdftoppm", 72)), 30);
}

#ifdef TQ_RENDER_FIXTURE_DIR
// The hostile rendering files (forms, patterns and soft masks that reach themselves, huge cells
// and images, deep nesting) converted to rich content and drawn: each page quickly, in bounded
// memory, with a clean result.
TEST(RichContentRenderer, HostileFilesConvertAndDrawQuicklyInBoundedMemory) {
  const std::string folder = TQ_RENDER_FIXTURE_DIR;
  std::ifstream manifest(folder + "/manifest.txt");
  std::string line;
  uint32_t files = 0;
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    std::string name, kind;
    fields >> name >> kind;
    if (kind != "hostile") continue;
    SCOPED_TRACE(name);
    ++files;
    std::ifstream in(folder + "/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<PDF::CDom> dom = PDF::Content::Test::OpenPdf(bytes);
    PDF::CPages* tree = dom->GetDocProps()->GetPageTree();
    // A clean engine error is a result too; what must not happen is a crash, a hang or a
    // runaway allocation.
    for (uint32_t i = 0; i < tree->GetCount(); ++i) try {
        ISmartPtr<PDF::IPageEx> page = tree->GetPage(i);
        tq_rect box;
        page->GetPageBox(box);
        const double seconds = Testing::CpuSeconds([&] {
          const int64_t peak = Testing::HeapPeak::Of([&] {
            ISmartPtr<Content::IRichContent> rich =
                ISmartPtr<Content::IRichContent>::Adopt(page->GetRichContent());
            tq_matrix matrix;
            page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
            const double w = std::max(1.0, std::min(box.width, 2000.0)),
                         h = std::max(1.0, std::min(box.height, 2000.0));
            ISmartPtr<CD2DBitmapContext> context =
                OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(
                    static_cast<uint32_t>(w), static_cast<uint32_t>(h), 96, 96, false);
            context->SetQualityLevel(0);
            bool more = context->StartRendering(context->CreateRichContentRenderer(rich.Get()), &matrix, &box,
                                                RenderFlagBlend);
            while (more) more = context->RenderStep(false);
          });
          EXPECT_LT(peak, int64_t{512} << 20);
        });
        // The fan-out file draws until the page's work budget is spent: the budget bounds it.
        const double limit = name == "hostile_form_fanout.pdf" ? 10.0 : 2.0;
        EXPECT_LT(seconds, limit * Testing::kSanitizerSlowdown);
      } catch (const IException& e) {
        std::printf("%s page %u: engine error %d\n", name.c_str(), i + 1, static_cast<int>(e.GetCode()));
      }
  }
  EXPECT_GE(files, 10u);
}
#endif

}  // namespace
}  // namespace TQ::Graphics::Test
