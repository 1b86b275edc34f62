// Draws arbitrary bytes as the content of a page at 36 dpi, once in one block (quality level 0)
// and once block by block (level 12), over fixed resources: a Type 3 and a TrueType font, an
// image, a form, tiling and shading patterns, graphics states with a soft mask, opacity and a
// blend mode, and two optional content groups. The page's annotations are drawn over it, in
// screen and print mode: kinds with stored appearances, one of them the same bytes as an
// appearance, a widget listed first, NoZoom and NoRotate, a popup, an annotation drawing itself
// and hostile entries (the page, a number, one annotation twice). Any engine error is an
// acceptable answer; a crash, hang, sanitizer report or unbounded allocation is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/dom.h"
#include "fuzz/mini_pdf.h"

using namespace TQ;

namespace {

// The TrueType program of the TrueType font, when the system has it; the font is drawn from the
// system's fonts otherwise.
std::string TrueTypeProgram() {
  std::string bytes;
  if (FILE* file = std::fopen("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

// Object 3 is the page (its tree is not needed to draw it), the rest its resources and
// annotations; `appearance` is the content of one annotation's appearance.
std::string ResourcesPdf(const std::string& appearance) {
  std::string rgb;
  for (int i = 0; i < 8 * 8; ++i) rgb += {static_cast<char>(i * 4), static_cast<char>(255 - i * 4), '\x40'};
  static const std::string program = TrueTypeProgram();
  std::string widths;
  for (int i = 0; i < 95; ++i) widths += "556 ";
  using Fuzz::StreamObject;
  return Fuzz::MiniPdf({
      // 3: the page; the optional content of the document is not read without a catalog entry,
      // so the groups answer through their own dictionaries.
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font << /T1 5 0 R "
      "/TT 7 0 R >> /XObject << /Im 8 0 R /Fm 9 0 R >> /Pattern << /Tile 10 0 R /Grad 11 0 R >> /Shading << "
      "/Sh 17 0 R >> /ExtGState << /Mask << /SMask << /S /Luminosity /G 12 0 R /BC [0.2] >> >> /Half << /ca "
      "0.5 "
      "/CA 0.5 >> /Mul << /BM /Multiply >> /NoMask << /SMask /None >> >> /Properties << /On 15 0 R /Off 16 0 "
      "R >> "
      ">> /Annots [23 0 R 19 0 R 20 0 R 21 0 R 3 0 R 7 19 0 R 22 0 R 24 0 R] >>",
      StreamObject("", ""),
      // 5: a Type 3 font with a path glyph and an image-mask glyph under d1.
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] /CharProcs << "
      "/a 6 "
      "0 R /b 14 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 /Widths [100 100] "
      "/Resources << >> >>",
      StreamObject("", "100 0 d0 0 0 m 100 0 l 50 100 l f"),
      "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 126 /Widths [" +
          widths + "] /Encoding /WinAnsiEncoding /FontDescriptor 18 0 R >>",
      StreamObject(
          "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8",
          rgb),
      StreamObject(
          "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >> /Resources << "
          "/XObject << /Im 8 0 R >> >>",
          "0 0 1 rg 0 0 50 50 re f q 50 0 0 50 50 50 cm /Im Do Q"),
      StreamObject(
          "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>",
          "1 0 0 rg 0 0 5 5 re f"),
      "<< /PatternType 2 /Shading 17 0 R /Matrix [1 0 0 1 10 0] >>",
      StreamObject(
          "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>",
          "0.7 g 20 20 160 160 re f"),
      StreamObject("/Length1 " + std::to_string(program.size()), program),
      StreamObject("",
                   "100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm BI /IM true /W 2 /H 2 /BPC 1 ID \x80\x40 EI Q"),
      "<< /Type /OCG /Name (On) >>",
      "<< /Type /OCG /Name (Off) >>",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Extend [true true] /Function << "
      "/FunctionType 2 "
      "/Domain [0 1] /C0 [1 1 0] /C1 [0 0 1] /N 1 >> >>",
      "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-544 -303 1302 980] "
      "/ItalicAngle 0 "
      "/Ascent 905 /Descent -212 /CapHeight 729 /StemV 80" +
          std::string(program.empty() ? "" : " /FontFile2 13 0 R") + " >>",
      // 19-24: annotations.
      "<< /Type /Annot /Subtype /Square /Rect [10 10 90 90] /F 4 /AP << /N 25 0 R >> >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [20 100 180 120] /F 4 /QuadPoints [20 120 180 120 20 100 180 "
      "100] /AP << /N 9 0 R >> >>",
      "<< /Type /Annot /Subtype /Text /Rect [150 150 170 170] /F 28 /AP << /N 9 0 R >> /Popup 22 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [100 100 200 150] /F 4 /Parent 21 0 R /AP << /N 9 0 R >> >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (b) /Rect [30 30 60 60] /F 4 /AP << /N 26 0 R >> "
      "/OC 16 0 R >>",
      "<< /Type /Annot /Subtype /Circle /Rect [0 0 1000 1000] /F 36 /AP << /N 26 0 R >> >>",
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 80 80] /Matrix [1 0 0 1 0 0] /Resources << /Font "
                   "<< /T1 5 0 R /TT 7 0 R >> /XObject << /Fm 9 0 R /Self 25 0 R >> /ExtGState << /Half << "
                   "/ca 0.5 >> >> >>",
                   appearance),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Me 26 0 R >> >>",
                   "0 1 0 rg 0 0 10 10 re f /Me Do"),
  });
}

// The document over the fixed resources, opened anew for every input so that nothing one input
// loads or caches outlives it.
std::unique_ptr<PDF::CDom> OpenFixture(const std::string& appearance) {
  const std::string bytes = ResourcesPdf(appearance);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  auto dom = std::make_unique<PDF::CDom>();
  ISmartPtr<IStream> source(stream);
  dom->Load(source);
  return dom;
}

// Level 12: the renderer's block budget splits the page into steps.
void RenderInBlocks(PDF::IPageEx* page, const tq_matrix& matrix, uint32_t flags) {
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(100, 100, 96, 96, false);
  context->SetQualityLevel(12);
  if (page->Draw(context.Get(), matrix, flags, 0xFFFFFFFFu)) {
    // A renderer that never ends is a hang: the fuzzer's timeout reports it.
    while (context->RenderStep(false)) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (256u << 10)) return 0;
  std::unique_ptr<PDF::CDom> dom = OpenFixture(std::string(reinterpret_cast<const char*>(data), size));
  auto* dictionary = static_cast<PDF::IDictionary*>(dom->LoadObject(3, 0));
  ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(dictionary);
  auto* content = static_cast<PDF::Content::CContentStream*>(page->GetContentStream());
  try {
    ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
    if (size) bytes->Write(data, static_cast<uint32_t>(size));
    bytes->Rewind();
    PDF::IDictionary* resources =
        static_cast<PDF::CPage*>(page.Get())->GetDictionary()->GetDictionary("Resources");
    content->ParseData(bytes.Get(), resources);
  } catch (const IException&) {
  }
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 36, 1, 0, 0);
  try {
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
        page->RenderToBitmapWhite(&matrix, Graphics::RenderFlagBlend, 0xFFFFFFFFu));
  } catch (const IException&) {
  }
  try {
    RenderInBlocks(page.Get(), matrix, Graphics::RenderFlagBlend);
  } catch (const IException&) {
  }
  try {
    tq_matrix turned;
    page->GetPageMatrix(turned, 90, 36, 1, 0, 0);
    RenderInBlocks(page.Get(), turned, Graphics::RenderFlagPrint);
  } catch (const IException&) {
  }
  return 0;
}
