// Fonts drawn on page after page: a page drawn after an earlier one was compacted takes the
// program the document kept and the outlines the earlier renderer built from it, and draws the
// pixels a renderer of a fresh document draws; a program stream edited between the pages draws
// the new program.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/fonts/pdf/font_program_cache.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/fonts/pdf/font_test_file.h"
#include "tests/pdf/document/page_pixels.h"

namespace TQ::Graphics {
namespace {

using PDF::Test::CFontFile;

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSerif = "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf";

// Two pages showing the same text in an embedded program (object 20, through a dictionary of
// each page's own) and in a standard font.
void WritePages(CFontFile& file, const std::string& program) {
  const std::string content =
      "BT /F1 21 Tf 1 0 0 1.3 7.3 52.6 Tm (Hamburgefonstiv) Tj /F2 17 Tf 0.37 -31.2 Td (Quick jogs) Tj ET";
  file.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
      .Object(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 30 0 R "
              "/Resources << /Font << /F1 10 0 R /F2 13 0 R >> >> >>")
      .Object(4,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 30 0 R "
              "/Resources << /Font << /F1 11 0 R /F2 13 0 R >> >> >>")
      .Object(10,
              "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Face /Encoding /WinAnsiEncoding "
              "/FontDescriptor 12 0 R >>")
      .Object(11,
              "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Face /Encoding /WinAnsiEncoding "
              "/FontDescriptor 12 0 R >>")
      .Object(12, "<< /Type /FontDescriptor /FontName /ABCDEF+Face /Flags 32 /FontFile2 20 0 R >>")
      .Object(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
      .FlateStream(20, "", program)
      .Stream(30, "", content);
}

// The page drawn at 150 dpi on white by the page renderer or from its rich content, then
// compacted as `orvane render` compacts every page it has drawn.
std::vector<uint8_t> DrawPage(PDF::CDom& dom, uint32_t index, bool rich) {
  CApp::Instance();
  ISmartPtr<PDF::IPageEx> page = dom.GetDocProps()->GetPageTree()->GetPage(index);
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 150, 1, 0, 0);
  tq_rect box;
  page->GetPageBox(box);
  std::vector<uint8_t> pixels;
  {
    ISmartPtr<CD2DBitmapContext> context =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(417, 209, 96, 96, false);
    ColorRecord white{};
    white.tag = ColorTagRGB8;
    white.data[0] = white.data[1] = white.data[2] = 255;
    EXPECT_TRUE(context->BeginDraw());
    context->Clear(white, true, 1.0);
    context->EndDraw();
    context->SetQualityLevel(0);
    ISmartPtr<Content::IRichContent> content;
    IRenderer* renderer = nullptr;
    if (rich) {
      content = ISmartPtr<Content::IRichContent>::Adopt(page->GetRichContent());
      renderer = context->CreateRichContentRenderer(content.Get());
    } else {
      renderer = context->CreatePDFRenderer(page->GetContentStream(), page->GetResources(false, false), &dom,
                                            nullptr, 0, page.Get());
    }
    bool more = context->StartRendering(renderer, &matrix, &box, RenderFlagBlend);
    while (more) more = context->RenderStep(false);
    TComPtr<IWICBitmapLock> lock;
    EXPECT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
    uint32_t size = 0;
    uint8_t* data = nullptr;
    lock->GetDataPointer(&size, &data);
    pixels.assign(data, data + size);
  }
  page->Compact(PDF::CPages::kDefaultCompactFlags);
  return pixels;
}

size_t InkedBytes(const std::vector<uint8_t>& pixels) {
  size_t inked = 0;
  for (uint8_t value : pixels) inked += value < 128 ? 1 : 0;
  return inked;
}

// The second page as a renderer of a document that drew nothing before draws it.
std::vector<uint8_t> FreshSecondPage(const std::string& program, bool rich) {
  CFontFile file;
  WritePages(file, program);
  return DrawPage(file.Open(), 1, rich);
}

TEST(FontReuse, APageDrawnAfterACompactedOneReusesProgramAndOutlinesAndDrawsTheSamePixels) {
  const std::string sans = CFontFile::ReadFile(kSans);
  ASSERT_FALSE(sans.empty());
  for (const bool rich : {false, true}) {
    SCOPED_TRACE(rich ? "rich content renderer" : "page renderer");
    CFontFile file;
    WritePages(file, sans);
    PDF::CDom& dom = file.Open();
    const std::vector<uint8_t> first = DrawPage(dom, 0, rich);
    const std::vector<uint8_t> second = DrawPage(dom, 1, rich);
    const PDF::CFontProgramCache::Statistics statistics = dom.GetFontProgramCache()->GetStatistics();
    EXPECT_EQ(statistics.hits, 1u) << "the embedded program is parsed once";
    EXPECT_EQ(statistics.outlineReuses, 2u) << "the outlines of both fonts are built once";
    EXPECT_GT(InkedBytes(second), 1000u);
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(second == FreshSecondPage(sans, rich));
  }
}

// The page drawn at 150 dpi into a bitmap of its own, as `orvane render` draws it, then compacted.
Testing::Pixels RenderPage(PDF::CDom& dom, uint32_t index) {
  CApp::Instance();
  ISmartPtr<PDF::IPageEx> page = dom.GetDocProps()->GetPageTree()->GetPage(index);
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 150, 1, 0, 0);
  ISmartPtr<IBitmapDataEx> bitmap =
      ISmartPtr<IBitmapDataEx>::Adopt(page->RenderToBitmapWhite(&matrix, RenderFlagBlend, 0));
  Testing::Pixels pixels = bitmap ? Testing::PixelsOf(bitmap.Get()) : Testing::Pixels();
  page->Compact(PDF::CPages::kDefaultCompactFlags);
  return pixels;
}

// Pages drawn one after another into bitmaps of their own share the thread's drawing factory, so
// the outlines the first page built are those the second draws with: its pixels are those of
// the page drawn first in a document of its own.
TEST(FontReuse, PagesRenderedToBitmapsOneAfterAnotherDrawWhatEachDrawsAlone) {
  const std::string sans = CFontFile::ReadFile(kSans);
  ASSERT_FALSE(sans.empty());
  CFontFile file;
  WritePages(file, sans);
  PDF::CDom& dom = file.Open();
  const Testing::Pixels first = RenderPage(dom, 0);
  const Testing::Pixels second = RenderPage(dom, 1);
  EXPECT_EQ(dom.GetFontProgramCache()->GetStatistics().outlineReuses, 2u);
  CFontFile alone;
  WritePages(alone, sans);
  const Testing::Pixels fresh = RenderPage(alone.Open(), 1);
  ASSERT_FALSE(second.rgb.empty());
  EXPECT_GT(InkedBytes(second.rgb), 1000u);
  EXPECT_TRUE(first.rgb == second.rgb);
  EXPECT_TRUE(second.rgb == fresh.rgb);
  // A page drawn again after pages of another document draws what it drew.
  EXPECT_TRUE(RenderPage(dom, 0).rgb == first.rgb);
}

TEST(FontReuse, AProgramStreamEditedBetweenPagesDrawsTheNewProgram) {
  const std::string sans = CFontFile::ReadFile(kSans);
  const std::string serif = CFontFile::ReadFile(kSerif);
  ASSERT_FALSE(sans.empty() || serif.empty());
  for (const bool rich : {false, true}) {
    SCOPED_TRACE(rich ? "rich content renderer" : "page renderer");
    CFontFile file;
    WritePages(file, sans);
    PDF::CDom& dom = file.Open();
    const std::vector<uint8_t> before = DrawPage(dom, 0, rich);

    auto* stream = static_cast<PDF::IStreamObject*>(dom.LoadObject(20, 0));
    ASSERT_TRUE(stream && stream->GetType() == PDF::ObjectStream);
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(serif.data(), static_cast<uint32_t>(serif.size()));
    data->Rewind();
    stream->Remove("Filter");
    stream->SetData(ISmartPtr<IStream>(data.Get()));

    const std::vector<uint8_t> after = DrawPage(dom, 1, rich);
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(after == FreshSecondPage(serif, rich));
  }
}

TEST(FontReuse, PagesOfManyDistinctFontsKeepTheDocumentsFontsWithinTheCap) {
  // Every page its own program stream: what the document keeps must not grow with the pages.
  constexpr uint32_t kPages = 24;
  const std::string serif = CFontFile::ReadFile(kSerif);
  ASSERT_FALSE(serif.empty());
  CFontFile file;
  std::string kids;
  for (uint32_t i = 0; i < kPages; ++i) {
    const std::string page = std::to_string(100 + i), font = std::to_string(200 + i),
                      program = std::to_string(300 + i);
    kids += page + " 0 R ";
    file.Object(100 + i,
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 30 0 R "
                "/Resources << /Font << /F1 " +
                    font + " 0 R /F2 13 0 R >> >> >>")
        .Object(200 + i, "<< /Type /Font /Subtype /TrueType /BaseFont /Face" + std::to_string(i) +
                             " /Encoding /WinAnsiEncoding /FontDescriptor << /Flags 32 /FontFile2 " +
                             program + " 0 R >> >>")
        .FlateStream(300 + i, "", serif);
  }
  file.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>")
      .Object(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
      .Stream(30, "",
              "BT /F1 21 Tf 7.3 52.6 Td (Hamburgefonstiv) Tj /F2 17 Tf 0.37 -31.2 Td (Quick jogs) Tj ET");
  PDF::CDom& dom = file.Open();
  PDF::CFontProgramCache* cache = dom.GetFontProgramCache();
  size_t cap = 0;
  for (const bool rich : {false, true}) {
    SCOPED_TRACE(rich ? "rich content renderer" : "page renderer");
    std::vector<uint8_t> first;
    for (uint32_t i = 0; i < kPages; ++i) {
      const std::vector<uint8_t> pixels = DrawPage(dom, i, rich);
      if (i == 0) first = pixels;
      if (cap == 0) {
        // Room for the page's programs and outlines about three times over.
        cap = 3 * cache->GetStatistics().bytes;
        cache->SetMaxBytes(cap);
      }
      const PDF::CFontProgramCache::Statistics statistics = cache->GetStatistics();
      EXPECT_LE(statistics.bytes, cap) << i;
      EXPECT_LE(statistics.entries, 6u) << i;
    }
    // The first page's program went long ago: read again, it draws the same.
    EXPECT_TRUE(DrawPage(dom, 0, rich) == first);
  }
  EXPECT_GT(cache->GetStatistics().evictions, 2 * kPages - 8);
}

}  // namespace
}  // namespace TQ::Graphics
