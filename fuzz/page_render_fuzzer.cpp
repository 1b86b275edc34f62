// Draws arbitrary bytes as the content of a page at 36 dpi, once in one block (quality level 0)
// and once block by block (level 12), over fixed resources: a Type 3 and a TrueType font, an
// image, a form, tiling and shading patterns, graphics states with a soft mask, opacity and a
// blend mode, and two optional content groups. Any engine error is an acceptable answer; a
// crash, hang, sanitizer report or unbounded allocation is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/tq_matrix.h"
#include "engine/graphics/bitmap_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/doc_props.h"
#include "engine/pdf/document/page.h"
#include "engine/pdf/document/pages.h"
#include "engine/pdf/objects/dom/dom.h"

using namespace TQ;

namespace {

std::string Stream(const std::string& entries, const std::string& data) {
  return "<<" + entries + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
}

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

std::string ResourcesPdf() {
  std::string rgb;
  for (int i = 0; i < 8 * 8; ++i) rgb += {static_cast<char>(i * 4), static_cast<char>(255 - i * 4), '\x40'};
  const std::string program = TrueTypeProgram();
  const std::string descriptor =
      "<</Type/FontDescriptor/FontName/LiberationSans/Flags 32/FontBBox[-544 -303 1302 980]/ItalicAngle 0"
      "/Ascent 905/Descent -212/CapHeight 729/StemV 80" +
      std::string(program.empty() ? "" : "/FontFile2 13 0 R") + ">>";
  const std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[15 0 R 16 0 R]/D<</OFF[16 0 R]>>>>>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</Font<</T1 5 0 R/TT 7 0 R>>"
      "/XObject<</Im 8 0 R/Fm 9 0 R>>/Pattern<</Tile 10 0 R/Grad 11 0 R>>/Shading<</Sh 17 0 R>>"
      "/ExtGState<</Mask<</SMask<</S/Luminosity/G 12 0 R/BC[0.2]>>>>/Half<</ca 0.5/CA 0.5>>"
      "/Mul<</BM/Multiply>>/NoMask<</SMask/None>>>>/Properties<</On 15 0 R/Off 16 0 R>>>>>>",
      Stream("", ""),
      // 5: a Type 3 font with a path glyph and an image-mask glyph under d1.
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 100 100]/FontMatrix[0.01 0 0 0.01 0 0]"
      "/CharProcs<</a 6 0 R/b 14 0 R>>/Encoding<</Differences[97/a/b]>>/FirstChar 97/LastChar 98"
      "/Widths[100 100]/Resources<<>>>>",
      Stream("", "100 0 d0 0 0 m 100 0 l 50 100 l f"),
      "<</Type/Font/Subtype/TrueType/BaseFont/LiberationSans/FirstChar 32/LastChar 126/Widths[" +
          [] {
            std::string w;
            for (int i = 0; i < 95; ++i) w += "556 ";
            return w;
          }() +
          "]/Encoding/WinAnsiEncoding/FontDescriptor 18 0 R>>",
      Stream("/Type/XObject/Subtype/Image/Width 8/Height 8/ColorSpace/DeviceRGB/BitsPerComponent 8", rgb),
      Stream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Group<</S/Transparency>>"
             "/Resources<</XObject<</Im 8 0 R>>>>",
             "0 0 1 rg 0 0 50 50 re f q 50 0 0 50 50 50 cm /Im Do Q"),
      Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>",
             "1 0 0 rg 0 0 5 5 re f"),
      "<</PatternType 2/Shading 17 0 R/Matrix[1 0 0 1 10 0]>>",
      Stream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Group<</S/Transparency/CS/DeviceGray>>",
             "0.7 g 20 20 160 160 re f"),
      Stream("/Length1 " + std::to_string(program.size()), program),
      Stream("", "100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm BI /IM true /W 2 /H 2 /BPC 1 ID \x80\x40 EI Q"),
      "<</Type/OCG/Name(On)>>",
      "<</Type/OCG/Name(Off)>>",
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Extend[true true]"
      "/Function<</FunctionType 2/Domain[0 1]/C0[1 1 0]/C1[0 0 1]/N 1>>>>",
      descriptor,
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The document over the fixed resources, opened anew for every input so that nothing one input
// loads or caches outlives it.
std::unique_ptr<PDF::CDom> OpenFixture() {
  static const std::string bytes = ResourcesPdf();
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  auto dom = std::make_unique<PDF::CDom>();
  ISmartPtr<IStream> source(stream);
  dom->Load(source);
  return dom;
}

// Level 12: the renderer's block budget splits the page into steps.
void RenderInBlocks(PDF::IPageEx* page, const tq_matrix& matrix) {
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(100, 100, 96, 96, false);
  context->SetQualityLevel(12);
  if (page->Draw(context.Get(), matrix, Graphics::RenderFlagBlend, 0)) {
    // A renderer that never ends is a hang: the fuzzer's timeout reports it.
    while (context->RenderStep(false)) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (256u << 10)) return 0;
  std::unique_ptr<PDF::CDom> dom = OpenFixture();
  ISmartPtr<PDF::IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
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
        page->RenderToBitmapWhite(&matrix, Graphics::RenderFlagBlend, 0));
  } catch (const IException&) {
  }
  try {
    RenderInBlocks(page.Get(), matrix);
  } catch (const IException&) {
  }
  return 0;
}
