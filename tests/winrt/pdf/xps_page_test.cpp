// The XPS page class over the packages of make_xps_fixtures.py: sizes and language written, read
// back after a save and notified once each; the page matrix; content wrapped into a canvas or into
// each element's own transform, as the written markup and the drawing show it; image sources
// against the engine's bitmap routes; text against the engine's extractor; and pages converted
// into PDF pages against the package converter as pdftotext, pdfinfo and mutool see them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/documents/viewable_render.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/image_context/page_image_source.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/pdf/xps_page_impl.h"
#include "engine/xps/documents.h"
#include "engine/xps/links.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/viewable_xps.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/surface_image_source.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/page_pixels.h"
#include "tests/winrt/support/result_of.h"
#include "tests/xps/package_memory.h"
#include "tq/uwp/content/rich_collection.h"
#include "tq/uwp/content/rich_content.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/text_region.h"
#include "tq/uwp/tq_color_i_rgba.h"

namespace TQ::UWP::XPS {
namespace {

using ::TQ::Testing::RunProgram;
using ::TQ::UWP::Testing::Boundary;
using ::TQ::UWP::Testing::ResultOf;
using EnginePackage = ::TQ::XPS::CPackage;
using EnginePage = ::TQ::XPS::CPage;

::TQ::Testing::CTempFolder& Temp() {
  static ::TQ::Testing::CTempFolder folder("rt-xps-page");
  return folder;
}

std::string Fixture(const std::string& name) {
  static const std::string dir = [] {
    const std::string path = Temp().File("fixtures");
    const auto made = RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir + "/" + name;
}

bool Have(const std::string& tool) { return RunProgram({"sh", "-c", "command -v " + tool}).status == 0; }

ISmartPtr<EnginePackage> Open(const std::string& path) {
  auto package = MakeRef<EnginePackage>();
  const std::u16string wide(path.begin(), path.end());
  package->OpenFile(wide.c_str());
  return package;
}

ISmartPtr<EnginePage> PageAt(EnginePackage* package, uint32_t document, uint32_t page) {
  return package->OpenDocumentSequence()->GetAt(document)->GetPage(page);
}

Platform::CRuntimePtr<Page> WrapAt(EnginePackage* package, uint32_t document, uint32_t page) {
  return MakePage(PageAt(package, document, page), nullptr, nullptr);
}

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Each event as kind * 1000 + page.
struct EventLog final : ::TQ::IDocEvents {
  bool OnDocEvent(::TQ::IDocEvent* event) override {
    auto* page = dynamic_cast<::TQ::IDocPageEvent*>(event);
    kinds.push_back(event->GetKind() * 1000 + (page ? page->GetPage() : 0));
    return false;
  }
  std::vector<int32_t> kinds;
};

using ::TQ::Testing::Pixels;
using ::TQ::Testing::Psnr;
using ::TQ::Testing::ReadPpm;

// The pixels of a bitmap drawn on an opaque background (8-bit RGB).
Pixels PixelsOf(Graphics::BitmapData* bitmap) {
  return bitmap ? ::TQ::Testing::PixelsOf(Graphics::EngineBitmapOf(bitmap)) : Pixels{};
}

Pixels PixelsOf(::TQ::Graphics::IBitmapDataEx* bitmap) { return ::TQ::Testing::PixelsOf(bitmap); }

// The colour channels of an image source.
Pixels PixelsOf(const Platform::Xaml::CSurfaceImageSource& source) {
  const auto snapshot = source.Snapshot();
  Pixels pixels;
  pixels.width = static_cast<uint32_t>(snapshot.width);
  pixels.height = static_cast<uint32_t>(snapshot.height);
  for (int32_t y = 0; y < snapshot.height; ++y) {
    for (int32_t x = 0; x < snapshot.width; ++x) {
      const uint32_t argb = snapshot.PixelAt(x, y);
      pixels.rgb.push_back(static_cast<uint8_t>(argb >> 16));
      pixels.rgb.push_back(static_cast<uint8_t>(argb >> 8));
      pixels.rgb.push_back(static_cast<uint8_t>(argb));
    }
  }
  return pixels;
}

// The pixels that differ, as a count.
size_t Differing(const Pixels& a, const Pixels& b) {
  if (a.rgb.size() != b.rgb.size()) return SIZE_MAX;
  size_t count = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3)
    if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) ++count;
  return count;
}

std::vector<std::string> ElementNames(XML::Node* parent) {
  std::vector<std::string> names;
  for (XML::Node* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement) names.push_back(Narrow(child->GetName()));
  return names;
}

XML::Node* ElementAt(XML::Node* parent, size_t index) {
  for (XML::Node* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement && index-- == 0) return child;
  return nullptr;
}

::TQ::tq_matrix MatrixOf(XML::Node* element) {
  ::TQ::tq_matrix matrix(0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(::TQ::XPS::ParseMatrix(element->GetAttribute(u"RenderTransform"), matrix));
  return matrix;
}

void ExpectMatrix(const ::TQ::tq_matrix& got, const double (&want)[6]) {
  const double values[] = {got.a, got.b, got.c, got.d, got.e, got.f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(values[i], want[i], 1e-9) << "coefficient " << i;
}

// Every test leaves no runtime object behind.
class XpsPageClass : public ::testing::Test {
 protected:
  void SetUp() override { m_live = Platform::GetLiveObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(Platform::GetLiveObjectCount(), m_live);
    EXPECT_TRUE(DllCanUnloadNow());
  }

 private:
  uint64_t m_live = 0;
};

TEST_F(XpsPageClass, SizesAndLanguageRoundTripWithOneNotificationEachAndSurviveASave) {
  ISmartPtr<EnginePackage> package = Open(Fixture("letter_xps.xps"));
  ::TQ::XPS::CDocument* second = package->OpenDocumentSequence()->GetAt(1).Get();
  Platform::CRuntimePtr<Page> page = WrapAt(package.Get(), 1, 1);
  EXPECT_EQ(page->GetWidth(), 793.76);
  EXPECT_EQ(page->GetHeight(), 1122.56);
  EXPECT_EQ(page->GetLanguage().ToUtf8(), "en-US");

  const Platform::HResult refused = Boundary(ErrorInvalidParam);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    bool height;
    Platform::HResult result;
  } cases[] = {
      {612.25, false, 0},    {1.0 / 3, true, 0},    {0.5, false, 0},        {2e6, true, 0},
      {0, false, refused},   {-5, true, refused},   {-0.5, false, refused}, {nan, true, refused},
      {inf, false, refused}, {-inf, true, refused},
  };
  EventLog log;
  second->SetObserver(&log);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + (c.height ? " as height" : " as width"));
    log.kinds.clear();
    auto read = [&] { return c.height ? page->GetHeight() : page->GetWidth(); };
    const double before = read();
    EXPECT_EQ(ResultOf([&] { c.height ? page->PutHeight(c.value) : page->PutWidth(c.value); }), c.result);
    if (c.result == 0) {
      EXPECT_EQ(read(), c.value);
      EXPECT_EQ(log.kinds, std::vector<int32_t>({13001}));
    } else {
      // Nothing is written and nobody is told.
      EXPECT_EQ(read(), before);
      EXPECT_TRUE(log.kinds.empty());
    }
  }
  log.kinds.clear();
  page->PutLanguage(Platform::HString(u"sr-Latn-\u0161"));
  EXPECT_EQ(page->GetLanguage().ToUtf8(), "sr-Latn-\xc5\xa1");
  EXPECT_TRUE(log.kinds.empty());
  page->PutWidth(612.25);
  page->PutHeight(1.0 / 3);
  second->SetObserver(nullptr);

  // Written as given: a new package over the saved bytes reads the same numbers.
  ISmartPtr<EnginePackage> reopened = ::TQ::Testing::Reopen(package.Get());
  Platform::CRuntimePtr<Page> again = WrapAt(reopened.Get(), 1, 1);
  EXPECT_EQ(again->GetWidth(), 612.25);
  EXPECT_EQ(again->GetHeight(), 1.0 / 3);
  EXPECT_EQ(again->GetLanguage().ToUtf8(), "sr-Latn-\xc5\xa1");
  // The other pages kept their sizes.
  EXPECT_EQ(WrapAt(reopened.Get(), 0, 0)->GetWidth(), 816);

  // A page its document let go of takes no change, which could never reach the package.
  Platform::CRuntimePtr<Page> removed = WrapAt(package.Get(), 1, 2);
  second->RemovePage(2);
  EXPECT_EQ(ResultOf([&] { removed->PutWidth(100); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { removed->PutLanguage(Platform::HString(u"fr")); }), Boundary(ErrorInvalidUse));
}

TEST_F(XpsPageClass, TheMatrixCentresTheContentBoxScalesByDpiAndZoomAndTurnsClockwise) {
  ISmartPtr<EnginePackage> package = Open(Fixture("letter_oxps.oxps"));
  Platform::CRuntimePtr<Page> page = WrapAt(package.Get(), 0, 0);  // ContentBox 48,48,720,960
  // Two corners of the content box and where each case puts them.
  struct Case {
    int32_t rotation;
    uint32_t dpi;
    double zoom, offsetX, offsetY;
    double x1, y1, toX1, toY1, x2, y2, toX2, toY2;
  } cases[] = {
      {0, 96, 1, 0, 0, 48, 48, 0, 0, 768, 1008, 720, 960},
      {90, 96, 1, 0, 0, 48, 1008, 0, 0, 768, 48, 960, 720},
      {-90, 96, 1, 0, 0, 768, 48, 0, 0, 48, 1008, 960, 720},
      {450, 96, 1, 0, 0, 48, 1008, 0, 0, 768, 48, 960, 720},
      {-450, 96, 1, 5, 7, 768, 48, 5, 7, 48, 1008, 965, 727},
      {180, 192, 0.5, 0, 0, 768, 1008, 0, 0, 48, 48, 720, 960},
      // 72 dpi at zoom 2 is 1.5 device pixels a unit, y still growing downwards.
      {0, 72, 2, 10, 20, 48, 48, 10, 20, 768, 1008, 1090, 1460},
  };
  auto map = [](const Graphics::tq_matrix& m, double x, double y) {
    return std::make_pair(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rotation " + std::to_string(c.rotation) + " dpi " + std::to_string(c.dpi));
    const Graphics::tq_matrix m = page->GetMatrix(c.rotation, c.dpi, c.zoom, c.offsetX, c.offsetY);
    EXPECT_NEAR(map(m, c.x1, c.y1).first, c.toX1, 1e-9);
    EXPECT_NEAR(map(m, c.x1, c.y1).second, c.toY1, 1e-9);
    EXPECT_NEAR(map(m, c.x2, c.y2).first, c.toX2, 1e-9);
    EXPECT_NEAR(map(m, c.x2, c.y2).second, c.toY2, 1e-9);
  }
  // A page without a ContentBox is centred on the whole page.
  Platform::CRuntimePtr<Page> plain = WrapAt(package.Get(), 0, 1);
  const Graphics::tq_matrix m = plain->GetMatrix(0, 96, 1, 0, 0);
  EXPECT_NEAR(map(m, 816, 1056).first, 816, 1e-9);
  EXPECT_NEAR(map(m, 816, 1056).second, 1056, 1e-9);
}

// A page in memory with every form a top-level transform takes: none, an attribute, a static
// resource of the page's dictionary and a MatrixTransform property element.
EnginePage* AddWrapPage(EnginePackage* package) {
  ::TQ::XPS::CDocument* document = package->OpenDocumentSequence()->AddDocument();
  EnginePage* page = document->AppendPage();
  XML::Node* root = page->GetMarkup();
  root->SetAttribute(u"xmlns:x", u"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key");
  XML::Node* dictionary = root->AppendChild(u"FixedPage.Resources", XML::XmlElement)
                              ->AppendChild(u"ResourceDictionary", XML::XmlElement);
  XML::Node* turn = dictionary->AppendChild(u"MatrixTransform", XML::XmlElement);
  turn->SetAttribute(u"x:Key", u"turn");
  turn->SetAttribute(u"Matrix", u"0,1,-1,0,600,100");
  auto path = [](XML::Node* parent, const char16_t* data, const char16_t* fill) {
    XML::Node* element = parent->AppendChild(u"Path", XML::XmlElement);
    element->SetAttribute(u"Data", data);
    element->SetAttribute(u"Fill", fill);
    return element;
  };
  path(root, u"M 100,100 L 300,100 300,200 100,200 Z", u"#FF2060C0");
  path(root, u"M 0,0 L 200,0 100,150 Z", u"#FFC03020")->SetAttribute(u"RenderTransform", u"1,0,0,1,50,300");
  XML::Node* canvas = root->AppendChild(u"Canvas", XML::XmlElement);
  canvas->SetAttribute(u"RenderTransform", u"{StaticResource turn}");
  path(canvas, u"M 0,0 L 120,0 120,60 Z", u"#FF208040");
  XML::Node* stretched = path(root, u"M 0,0 L 80,0 80,80 Z", u"#FF8040C0");
  stretched->AppendChild(u"Path.RenderTransform", XML::XmlElement)
      ->AppendChild(u"MatrixTransform", XML::XmlElement)
      ->SetAttribute(u"Matrix", u"2,0,0,1,100,700");
  return page;
}

TEST_F(XpsPageClass, WrappedContentIsWrittenAsACanvasOrIntoEachElementAndDrawsTheSame) {
  // A shear with a translation: a product taken the wrong way round moves every element.
  const Graphics::tq_matrix wrap{0.5, 0.1, 0.2, 0.75, 30, 40};
  auto original = MakeRef<EnginePackage>();
  auto named = MakeRef<EnginePackage>();
  auto unnamed = MakeRef<EnginePackage>();
  AddWrapPage(original.Get());
  AddWrapPage(named.Get());
  AddWrapPage(unnamed.Get());
  WrapAt(named.Get(), 0, 0)->WrapContent(wrap, false, Platform::HString(u"Wrapped"));
  WrapAt(unnamed.Get(), 0, 0)->WrapContent(wrap, false, Platform::HString());

  // The markup as written into the package.
  ISmartPtr<EnginePackage> namedSaved = ::TQ::Testing::Reopen(named.Get());
  XML::Node* root = PageAt(namedSaved.Get(), 0, 0)->GetMarkup();
  EXPECT_EQ(ElementNames(root), std::vector<std::string>({"FixedPage.Resources", "Canvas"}));
  XML::Node* canvas = ElementAt(root, 1);
  ASSERT_TRUE(canvas);
  EXPECT_EQ(Narrow(canvas->GetAttribute(u"Name")), "Wrapped");
  ExpectMatrix(MatrixOf(canvas), {0.5, 0.1, 0.2, 0.75, 30, 40});
  EXPECT_EQ(ElementNames(canvas), std::vector<std::string>({"Path", "Path", "Canvas", "Path"}));
  EXPECT_EQ(Narrow(ElementAt(canvas, 2)->GetAttribute(u"RenderTransform")), "{StaticResource turn}");

  ISmartPtr<EnginePackage> unnamedSaved = ::TQ::Testing::Reopen(unnamed.Get());
  root = PageAt(unnamedSaved.Get(), 0, 0)->GetMarkup();
  EXPECT_EQ(ElementNames(root),
            std::vector<std::string>({"FixedPage.Resources", "Path", "Path", "Canvas", "Path"}));
  // Each element's own transform first, then the wrap; the resource and the property element
  // are read as the renderer reads them and written as the one attribute.
  ExpectMatrix(MatrixOf(ElementAt(root, 1)), {0.5, 0.1, 0.2, 0.75, 30, 40});
  ExpectMatrix(MatrixOf(ElementAt(root, 2)), {0.5, 0.1, 0.2, 0.75, 115, 270});
  ExpectMatrix(MatrixOf(ElementAt(root, 3)), {0.2, 0.75, -0.5, -0.1, 350, 175});
  ExpectMatrix(MatrixOf(ElementAt(root, 4)), {1, 0.2, 0.2, 0.75, 220, 575});
  EXPECT_TRUE(ElementNames(ElementAt(root, 4)).empty());
  // The dictionary stays for whatever else uses it.
  EXPECT_EQ(ElementNames(ElementAt(ElementAt(root, 0), 0)), std::vector<std::string>({"MatrixTransform"}));

  // Both forms draw as the original page does through the wrap and the page matrix.
  auto drawn = [](EnginePackage* package, const Graphics::tq_matrix& matrix) {
    auto view = MakeRef<::TQ::XPS::CViewableXPS>(package, package->OpenDocumentSequence()->GetAt(0).Get());
    return PixelsOf(
        RenderViewablePage(view.Get(), 0, 816, 1056, Graphics::ToEngine(matrix), 0, ::TQ::PDF::OpaqueWhite())
            .Get());
  };
  const Graphics::tq_matrix device = WrapAt(original.Get(), 0, 0)->GetMatrix(0, 96, 1, 0, 0);
  const Graphics::tq_matrix through =
      Graphics::FromEngine(Graphics::ToEngine(wrap).Multiplied(Graphics::ToEngine(device)));
  const Pixels expected = drawn(original.Get(), through);
  const Pixels asCanvas = drawn(namedSaved.Get(), device);
  const Pixels asElements = drawn(unnamedSaved.Get(), device);
  const Pixels unwrapped = drawn(original.Get(), device);
  std::printf("wrapped as a canvas: %.2f dB, into the elements: %.2f dB, unwrapped: %.2f dB\n",
              Psnr(asCanvas, expected), Psnr(asElements, expected), Psnr(unwrapped, expected));
  EXPECT_GE(Psnr(asCanvas, expected), 45.0);
  EXPECT_GE(Psnr(asElements, expected), 45.0);
  // The drawing tells a wrap from none.
  EXPECT_LT(Psnr(unwrapped, expected), 30.0);
}

TEST_F(XpsPageClass, AResizedWrapTakesTheTransformedBoxAndBadMatricesChangeNothing) {
  auto package = MakeRef<EnginePackage>();
  AddWrapPage(package.Get());
  ::TQ::XPS::CDocument* document = package->OpenDocumentSequence()->GetAt(0).Get();
  Platform::CRuntimePtr<Page> page = WrapAt(package.Get(), 0, 0);
  EventLog log;
  document->SetObserver(&log);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Graphics::tq_matrix matrix;
    bool resize;
  } refused[] = {
      {"collapsed", {0, 0, 0, 0, 10, 10}, true},
      {"flat", {1, 0, 0, 0, 0, 0}, true},
      {"not a number", {nan, 0, 0, 1, 0, 0}, false},
      {"infinite offset", {1, 0, 0, 1, std::numeric_limits<double>::infinity(), 0}, false},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResultOf([&] { page->WrapContent(c.matrix, c.resize, Platform::HString(u"Wrap")); }),
              Boundary(ErrorInvalidParam));
    EXPECT_EQ(ElementNames(PageAt(package.Get(), 0, 0)->GetMarkup()).size(), 5u);
    EXPECT_EQ(page->GetWidth(), 816);
  }
  EXPECT_TRUE(log.kinds.empty());
  // A quarter turn with a half scale: the page becomes the turned box, and both sizes notify.
  page->WrapContent({0, 0.5, -0.5, 0, 528, 0}, true, Platform::HString(u"Turned"));
  EXPECT_EQ(page->GetWidth(), 528);
  EXPECT_EQ(page->GetHeight(), 408);
  EXPECT_EQ(log.kinds, std::vector<int32_t>({13000, 13000}));
  document->SetObserver(nullptr);
}

TEST_F(XpsPageClass, ImageSourcesHoldTheBitmapRoutesPixelsFromAnyThread) {
  ISmartPtr<EnginePackage> package = Open(Fixture("render_paths.xps"));
  auto devices = MakeRef<Graphics::CSharedDevice>();
  Platform::CRuntimePtr<Page> page = MakePage(PageAt(package.Get(), 0, 0), nullptr, devices.Get());
  Platform::CRuntimePtr<Page> other = MakePage(PageAt(package.Get(), 0, 0), nullptr, devices.Get());
  auto view =
      MakeRef<::TQ::XPS::CViewableXPS>(package.Get(), package->OpenDocumentSequence()->GetAt(0).Get());
  // Letter at 72 dpi with a shift: 612 x 792 pixels.
  const Graphics::tq_matrix matrix = page->GetMatrix(0, 72, 1, 0, 0);
  struct Case {
    const char* name;
    Platform::Color background;
  } cases[] = {{"white", {255, 255, 255, 255}}, {"teal", {255, 20, 120, 140}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Platform::Color& b = c.background;
    Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> source =
        page->RenderToImageSource(611.5, 791.2, matrix, 0, 0, b, nullptr);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetPixelWidth(), 612);
    EXPECT_EQ(source->GetPixelHeight(), 792);
    Platform::CRuntimePtr<tq_color_i_rgba> colour = tq_color_i_rgba::Create(b.R, b.G, b.B, b.A);
    const Pixels ours = PixelsOf(*source.Get());
    const Pixels bitmap = PixelsOf(page->RenderToBitmapWithBackground(colour.Get(), matrix, 0, 0).Get());
    ColorRecord record{};
    record.tag = ColorTagRGBA8;
    record.data[0] = b.R, record.data[1] = b.G, record.data[2] = b.B, record.data[3] = b.A;
    const Pixels viewable =
        PixelsOf(Graphics::WrapBitmap(
                     RenderViewablePage(view.Get(), 0, 612, 792, Graphics::ToEngine(matrix), 0, record))
                     .Get());
    EXPECT_EQ(Differing(ours, bitmap), 0u) << Psnr(ours, bitmap) << " dB";
    EXPECT_EQ(Differing(ours, viewable), 0u) << Psnr(ours, viewable) << " dB";
    // The drawing is there: the blue bar's middle, and the background beside it.
    EXPECT_EQ(source->Snapshot().PixelAt(162, 117), 0xFF2060C0u)
        << std::hex << source->Snapshot().PixelAt(162, 117);
    EXPECT_EQ(source->Snapshot().PixelAt(600, 10) & 0xFFFFFF, uint32_t{b.R} << 16 | uint32_t{b.G} << 8 | b.B);
  }
  Platform::CRuntimePtr<tq_color_i_rgba> white = tq_color_i_rgba::Create(255, 255, 255, 255);
  EXPECT_EQ(Differing(PixelsOf(page->RenderToBitmap(matrix, 0, 0).Get()),
                      PixelsOf(page->RenderToBitmapWithBackground(white.Get(), matrix, 0, 0).Get())),
            0u);
  // The alpha flag keeps the channel; without it an opaque page comes as 24-bit colour.
  EXPECT_EQ(page->RenderToBitmap(matrix, 0, 0)->GetPixelFormat(), 1080u);
  EXPECT_NE(page->RenderToBitmap(matrix, 0x2000000, 0)->GetPixelFormat(), 1080u);
  EXPECT_EQ(ResultOf([&] { page->RenderToBitmapWithBackground(nullptr, matrix, 0, 0); }),
            Boundary(ErrorInvalidParam));

  // The pages of one owner share its device.
  IDXGIDevice* shared = devices->Get();
  ASSERT_TRUE(shared);
  ASSERT_TRUE(other->RenderToImageSource(100, 100, matrix, 0, 0, {255, 255, 255, 255}, nullptr));
  EXPECT_EQ(devices->Get(), shared);

  // From a worker the copy is queued on the dispatcher, which this thread pumps.
  Platform::CRuntimePtr<Platform::CCoreDispatcher> dispatcher =
      Platform::CCoreDispatcher::CreateForCurrentThread();
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> inline_ =
      page->RenderToImageSource(612, 792, matrix, 0, 0, {255, 255, 255, 255}, dispatcher.Get());
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> queued;
  std::atomic<bool> finished{false};
  Platform::HResult workerResult = 0;
  std::thread worker([&] {
    workerResult = ResultOf([&] {
      queued = page->RenderToImageSource(612, 792, matrix, 0, 0, {255, 255, 255, 255}, dispatcher.Get());
    });
    finished = true;
  });
  while (!finished) {
    if (!dispatcher->RunOne()) std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(workerResult, 0);
  ASSERT_TRUE(inline_ && queued);
  EXPECT_EQ(queued->Snapshot().pixels, inline_->Snapshot().pixels);
  EXPECT_EQ(ResultOf([&] {
              page->RenderToImageSource(0, 10, matrix, 0, 0, {255, 255, 255, 255}, nullptr);
            }),
            Boundary(ErrorInvalidParam));
}

TEST_F(XpsPageClass, TextAndTextRegionsAreWhatTheEngineExtracts) {
  ISmartPtr<EnginePackage> package = Open(Fixture("text.xps"));
  auto view =
      MakeRef<::TQ::XPS::CViewableXPS>(package.Get(), package->OpenDocumentSequence()->GetAt(0).Get());
  for (uint32_t index : {0u, 1u}) {
    for (int32_t flags : {0, 1}) {
      SCOPED_TRACE("page " + std::to_string(index) + " flags " + std::to_string(flags));
      Platform::CRuntimePtr<Page> page = WrapAt(package.Get(), 0, index);
      WString expected;
      view->GetPageText(expected, index, static_cast<uint32_t>(flags));
      const Platform::HString text = page->GetText(flags);
      EXPECT_EQ(text.View(), std::u16string_view(expected));
      EXPECT_FALSE(expected.empty());

      tq_vector<tq_quad> quads;
      const WString counted =
          PageAt(package.Get(), 0, index)->GetTextRegion(static_cast<uint32_t>(flags), quads);
      Platform::CRuntimePtr<TextRegion> region = page->GetTextRegion(flags);
      ASSERT_TRUE(region);
      ASSERT_EQ(region->GetLength(), counted.size());
      ASSERT_LE(quads.size(), counted.size());
      for (uint32_t i = 0; i < counted.size(); ++i) {
        EXPECT_EQ(region->GetChar(i), counted[i]);
        if (i >= quads.size()) continue;
        const Graphics::tq_quad quad = region->GetCharQuad(i);
        EXPECT_EQ(quad.p1.x, quads[i].p[0].x);
        EXPECT_EQ(quad.p3.y, quads[i].p[2].y);
      }
    }
  }
  EXPECT_NE(WrapAt(package.Get(), 0, 0)->GetText(0).ToUtf8().find("First line"), std::string::npos);
}

// The page's rich content is the one the engine page keeps: each wrapper stands for it, and an
// edit made through it is what the page then draws and reads.
TEST_F(XpsPageClass, TheRichContentIsThePagesOwnAndItsEditsReachThePage) {
  ISmartPtr<EnginePackage> package = Open(Fixture("text.xps"));
  Platform::CRuntimePtr<Page> page = WrapAt(package.Get(), 0, 0);
  auto content = page->GetRichContent(0);
  ASSERT_TRUE(content);
  EXPECT_EQ(Content::UnwrapRichContent(content.Get()), Content::UnwrapRichContent(page->GetRichContent(1).Get()));
  EXPECT_EQ(Content::UnwrapRichContent(content.Get()), PageAt(package.Get(), 0, 0)->GetRichContent().Get());
  ASSERT_GT(content->GetObjects()->GetCount(), 0);
  EXPECT_NE(page->GetText(0).ToUtf8().find("First line"), std::string::npos);

  content->Clear();
  // Drawing writes the edited content back into the page's markup first.
  auto white = tq_color_i_rgba::Create(255, 255, 255, 255);
  auto bitmap = page->RenderToBitmapWithBackground(white.Get(), Graphics::tq_matrix{1, 0, 0, 1, 0, 0}, 0, 0);
  ASSERT_TRUE(bitmap);
  size_t dark = 0;
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    auto row = bitmap->GetRow(y);
    for (uint32_t i = 0; i < row.Size(); ++i) dark += row.Data()[i] < 128;
  }
  EXPECT_EQ(dark, 0u);
  EXPECT_EQ(page->GetText(0).ToUtf8().find("First line"), std::string::npos);
}

// The words of each page as pdftotext lays them out.
std::vector<std::string> Words(const std::string& pdf, int page) {
  const std::string text =
      RunProgram({"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"},
                 false)
          .output;
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string PageSize(const std::string& pdf, int page) {
  const std::string info =
      RunProgram({"pdfinfo", "-f", std::to_string(page), "-l", std::to_string(page), pdf}, false).output;
  std::smatch size;
  return std::regex_search(info, size, std::regex("size: +([0-9.]+ x [0-9.]+)")) ? size[1].str() : "";
}

TEST_F(XpsPageClass, InsertedPagesAreWhatTheConverterWritesForPdftotextPdfinfoAndMutool) {
  for (const char* tool : {"pdftotext", "pdfinfo", "mutool"})
    if (!Have(tool)) GTEST_SKIP() << tool << " missing";
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  Platform::CRuntimePtr<PDF::Pages> pages = PDF::MakePages(doc.Get());
  pages->AddPage();
  // The last page's fractional size gives mutool a pixel size of its own rounding: it is held
  // to the converter's page size only.
  struct Source {
    const char* file;
    uint32_t document, page;
    bool drawn;
  } sources[] = {{"text.xps", 0, 1, true}, {"render_paths.xps", 0, 0, true}, {"letter_xps.xps", 1, 1, false}};
  std::vector<ISmartPtr<EnginePackage>> packages;
  std::vector<Platform::CRuntimePtr<Page>> xpsPages;
  for (const Source& s : sources) {
    packages.push_back(Open(Fixture(s.file)));
    xpsPages.push_back(WrapAt(packages.back().Get(), s.document, s.page));
  }
  // The list's index rules: 0 .. Count, and a page to convert.
  const int32_t count = pages->GetCount();
  EXPECT_EQ(ResultOf([&] { pages->InsertXPSPage(xpsPages[0].Get(), -1); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { pages->InsertXPSPage(xpsPages[0].Get(), count + 1); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { pages->InsertXPSPage(nullptr, 0); }), Boundary(ErrorInvalidParam));
  // A page its document let go of cannot be read: the list stays as it was.
  ISmartPtr<EnginePackage> spare = Open(Fixture("letter_xps.xps"));
  Platform::CRuntimePtr<Page> gone = WrapAt(spare.Get(), 0, 1);
  spare->OpenDocumentSequence()->GetAt(0)->RemovePage(1);
  EXPECT_EQ(ResultOf([&] { pages->InsertXPSPage(gone.Get(), 0); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(pages->GetCount(), count);
  // In front of the blank page, at the end, and between: pages 1, 3 and 4 of the file.
  ASSERT_TRUE(pages->InsertXPSPage(xpsPages[0].Get(), 0));
  ASSERT_TRUE(pages->InsertXPSPage(xpsPages[2].Get(), 2));
  ASSERT_TRUE(pages->InsertXPSPage(xpsPages[1].Get(), 2));
  ASSERT_EQ(pages->GetCount(), 4);
  const int pdfPageOf[] = {1, 3, 4};
  const std::string inserted = Temp().File("inserted.pdf");
  const std::u16string wide(inserted.begin(), inserted.end());
  doc->SaveFile(wide.c_str());

  for (size_t i = 0; i < 3; ++i) {
    const Source& s = sources[i];
    SCOPED_TRACE(s.file);
    const std::string converted = Temp().File(std::string("converted-") + std::to_string(i) + ".pdf");
    const auto made = RunProgram({TQ_ORVANE, "xps", "to-pdf", Fixture(s.file), "-o", converted});
    ASSERT_EQ(made.status, 0) << made.output;
    // The converter writes every page of the package in sequence order.
    uint32_t before = 0;
    for (uint32_t d = 0; d < s.document; ++d)
      before += packages[i]->OpenDocumentSequence()->GetAt(d)->GetPageCount();
    const int convertedPage = static_cast<int>(before + s.page + 1);
    EXPECT_EQ(Words(inserted, pdfPageOf[i]), Words(converted, convertedPage));
    EXPECT_EQ(PageSize(inserted, pdfPageOf[i]), PageSize(converted, convertedPage));
    EXPECT_FALSE(PageSize(inserted, pdfPageOf[i]).empty());
    if (!s.drawn) continue;
    // mutool draws the inserted page as it draws the converter's, and the engine's drawing of the
    // XPS page is as close to it as mutool's own drawing of the XPS page is.
    auto draw = [&](const std::string& file, int page, const std::string& name) {
      const std::string out = Temp().File(name + std::to_string(i) + ".ppm");
      EXPECT_EQ(
          RunProgram({"mutool", "draw", "-q", "-r", "96", "-F", "ppm", "-o", out, file, std::to_string(page)})
              .status,
          0);
      return ReadPpm(out);
    };
    const Pixels peer = draw(inserted, pdfPageOf[i], "inserted-");
    const Pixels peerOfConverted = draw(converted, convertedPage, "converted-");
    const Pixels peerOfXps = draw(Fixture(s.file), convertedPage, "xps-");
    const Pixels ours =
        PixelsOf(xpsPages[i]->RenderToBitmap(xpsPages[i]->GetMatrix(0, 96, 1, 0, 0), 0, 0).Get());
    ASSERT_EQ(ours.width, peer.width);
    ASSERT_EQ(ours.height, peer.height);
    const double psnr = Psnr(ours, peer);
    const double mutual = Psnr(peerOfXps, peer);
    std::printf("inserted %s: %.2f dB against mutool (mutool's XPS against it: %.2f dB)\n", s.file, psnr,
                mutual);
    EXPECT_GE(Psnr(peer, peerOfConverted), 60.0);
    EXPECT_GE(psnr, std::min(35.0, mutual - 1.5));
  }
  EXPECT_TRUE(Words(inserted, 2).empty());
}

// Every member on the pages whose markup a reader could stumble on: each call ends with the
// engine's error or a result, and what one page does leaves the next usable.
TEST_F(XpsPageClass, HostilePagesFailWithEngineErrorsAndLeaveThePackageUsable) {
  ISmartPtr<EnginePackage> package = Open(Fixture("hostile_pages.xps"));
  const uint32_t count = package->OpenDocumentSequence()->GetAt(0)->GetPageCount();
  ASSERT_GE(count, 12u);
  auto engineError = [](Platform::HResult result) {
    return result == 0 || (static_cast<uint32_t>(result) & 0xFFFFF000u) == 0x80074000u ||
           static_cast<uint32_t>(result) == 0x8007000Eu;
  };
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    Platform::CRuntimePtr<Page> page = WrapAt(package.Get(), 0, i);
    const Graphics::tq_matrix small = {0.125, 0, 0, 0.125, 0, 0};
    const std::function<void()> calls[] = {
        [&] { page->GetWidth(); },
        [&] { page->GetMatrix(-90, 96, 1, 0, 0); },
        [&] { page->RenderToBitmap(small, 0, 0); },
        [&] { page->GetText(1); },
        [&] { page->GetTextRegion(0); },
        [&] { page->WrapContent(small, true, Platform::HString(u"Small")); },
        [&] { page->PutLanguage(Platform::HString(u"en")); },
        [&] { page->Compact(0); },
    };
    for (const auto& call : calls) EXPECT_TRUE(engineError(ResultOf(call))) << std::hex << ResultOf(call);
  }
  // Width NaN is refused as the page is read; a width written over it makes the page whole.
  Platform::CRuntimePtr<Page> unreadable = WrapAt(package.Get(), 0, 1);
  EXPECT_EQ(ResultOf([&] { unreadable->GetWidth(); }), Boundary(ErrorInvalidFormat));
  unreadable->PutWidth(600);
  EXPECT_EQ(unreadable->GetWidth(), 600);
  // A page of 1e30 units is refused before any pixel is allocated.
  Platform::CRuntimePtr<Page> huge = WrapAt(package.Get(), 0, 3);
  EXPECT_EQ(ResultOf([&] { huge->RenderToBitmap(huge->GetMatrix(0, 96, 1, 0, 0), 0, 0); }),
            Boundary(ErrorOutOfMemory));
  EXPECT_EQ(ResultOf([&] { WrapAt(package.Get(), 0, count - 1)->GetWidth(); }), Boundary(ErrorInvalidFormat));
}

TEST_F(XpsPageClass, APageKeepsItsPackageAndAClosedPageRaisesTheClosedError) {
  Platform::CRuntimePtr<Page> page;
  Platform::CRuntimePtr<Links> links;
  {
    ISmartPtr<EnginePackage> package = Open(Fixture("links.xps"));
    page = WrapAt(package.Get(), 0, 0);
    links = page->GetLinks();
  }
  // The package went with the test's reference: the page still reads and draws.
  EXPECT_EQ(page->GetWidth(), 816);
  ASSERT_TRUE(links);
  EXPECT_GT(links->GetImplementation()->GetEngineLinks()->GetCount(), 0u);
  EXPECT_TRUE(page->RenderToBitmap(page->GetMatrix(0, 24, 1, 0, 0), 0, 0));
  page->Compact(0);
  EXPECT_FALSE(EnginePageOf(page.Get())->IsLoaded());
  EXPECT_EQ(page->GetHeight(), 1056);

  page->Close();
  const Platform::HResult closed = Platform::kObjectClosed;
  EXPECT_EQ(ResultOf([&] { page->GetWidth(); }), closed);
  EXPECT_EQ(ResultOf([&] { page->PutHeight(10); }), closed);
  EXPECT_EQ(ResultOf([&] { page->GetLinks(); }), closed);
  EXPECT_EQ(ResultOf([&] { page->WrapContent({}, true, Platform::HString(u"x")); }), closed);
  EXPECT_EQ(ResultOf([&] { page->RenderToBitmap({}, 0, 0); }), closed);
  EXPECT_EQ(ResultOf([&] { page->GetText(0); }), closed);
  EXPECT_EQ(ResultOf([&] { page->GetRichContent(0); }), closed);
}

}  // namespace
}  // namespace TQ::UWP::XPS
