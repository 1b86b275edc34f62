#pragma once
// A one-page PDF made from content and resources, rendered by the PDF renderer into a memory
// bitmap on a white page: the tests of shadings, patterns, soft masks and groups read its pixels.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/resources/resources.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::Graphics::Test {

struct Rgba {
  int r, g, b, a;
};

class CPaintPage {
 public:
  // `objects` become objects 5, 6, ... (1 catalog, 2 pages, 3 the page, 4 its content); the
  // page is width × height units with `resources` (the text of a dictionary).
  CPaintPage(uint32_t width, uint32_t height, const std::string& content, const std::string& resources,
             const std::vector<std::string>& objects = {})
      : m_width(width), m_height(height) {
    std::vector<std::string> all = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + std::to_string(width) + " " + std::to_string(height) +
            "]/Resources " + resources + "/Contents 4 0 R>>",
        PDF::Content::Test::StreamObject(content)};
    all.insert(all.end(), objects.begin(), objects.end());
    m_file = PDF::Content::Test::MakePdf(all);
    m_dom = PDF::Content::Test::OpenPdf(m_file);
    PDF::IDictionary* page = PDF::Content::Test::PageDictionary(*m_dom, 0);
    PDF::IDictionary* resourceDictionary = page->GetDictionary("Resources");
    m_resources = PDF::GetContentResources(resourceDictionary, page);
    m_content = PDF::Content::Test::ParseContent(content, resourceDictionary);
  }

  // Renders at `scale` pixels a unit (y up, the page filling the bitmap) with the flags; the
  // bitmap starts white. The page's annotations of the kinds in `annotationMask` are drawn over it.
  void Render(double scale = 1, uint32_t flags = RenderFlagBlend, uint32_t annotationMask = 0) {
    const uint32_t w = static_cast<uint32_t>(std::lround(m_width * scale));
    const uint32_t h = static_cast<uint32_t>(std::lround(m_height * scale));
    m_context = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
    ASSERT_TRUE(m_context);
    ColorRecord white{};
    white.tag = ColorTagRGB8;
    white.data[0] = white.data[1] = white.data[2] = 255;
    ASSERT_TRUE(m_context->BeginDraw());
    m_context->Clear(white, true, 1);
    m_context->EndDraw();
    m_context->SetQualityLevel(0);
    const tq_matrix matrix(scale, 0, 0, -scale, 0, m_height * scale);
    const tq_rect clip(0, 0, m_width, m_height);
    PDF::IArray* annotations =
        annotationMask ? PDF::Content::Test::PageDictionary(*m_dom, 0)->GetArray("Annots") : nullptr;
    IRenderer* renderer = m_context->CreatePDFRenderer(m_content.Get(), m_resources, m_dom.get(), annotations,
                                                       annotationMask, nullptr);
    const auto start = std::chrono::steady_clock::now();
    bool more = m_context->StartRendering(renderer, &matrix, &clip, flags);
    while (more) more = m_context->RenderStep(false);
    m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_status = m_context->GetStatus();
    ReadPixels();
  }

  // The pixel at (x, y) in bitmap pixels from the top left, unpremultiplied.
  Rgba At(uint32_t x, uint32_t y) const {
    const uint8_t* p = m_pixels.data() + size_t{y} * m_stride + size_t{x} * 4;
    auto un = [&](uint8_t v) { return p[3] ? (v * 255 + p[3] / 2) / p[3] : 0; };
    return {un(p[2]), un(p[1]), un(p[0]), p[3]};
  }
  // The pixel at page point (x, y) (y up) for the scale rendered at.
  Rgba AtPoint(double x, double y, double scale = 1) const {
    return At(static_cast<uint32_t>(x * scale), static_cast<uint32_t>((m_height - y) * scale));
  }
  // The page as a PDF file, for the peers.
  const std::string& File() const { return m_file; }
  uint32_t PixelWidth() const { return m_pixelWidth; }
  uint32_t PixelHeight() const { return m_pixelHeight; }
  double Seconds() const { return m_seconds; }
  uint32_t Status() const { return m_status; }

 private:
  void ReadPixels() {
    IWICBitmap* bitmap = m_context->GetWICBitmap();
    ASSERT_NE(bitmap, nullptr);
    TComPtr<IWICBitmapLock> lock;
    ASSERT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
    uint32_t size = 0;
    uint8_t* data = nullptr;
    lock->GetSize(&m_pixelWidth, &m_pixelHeight);
    lock->GetStride(&m_stride);
    lock->GetDataPointer(&size, &data);
    m_pixels.assign(data, data + size);
  }

  uint32_t m_width, m_height;
  std::string m_file;
  std::unique_ptr<PDF::CDom> m_dom;
  PDF::IResources* m_resources = nullptr;
  ISmartPtr<PDF::Content::CContentStream> m_content;
  ISmartPtr<CD2DBitmapContext> m_context;
  std::vector<uint8_t> m_pixels;
  uint32_t m_pixelWidth = 0, m_pixelHeight = 0, m_stride = 0;
  double m_seconds = 0;
  uint32_t m_status = 0;
};

inline ::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") is not ("
                                       << expected.r << ", " << expected.g << ", " << expected.b << ") ± "
                                       << tolerance;
}

}  // namespace TQ::Graphics::Test
