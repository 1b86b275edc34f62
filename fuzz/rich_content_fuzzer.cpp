// Reads arbitrary bytes as the content of a page over fixed resources (a form, an image, a tiling
// pattern, a shading, graphics states with opacity and a soft mask, a pattern colour space and a
// layer), converts it into rich content and writes that back through the writer. What the writer
// wrote must read back as operators that write the same bytes again; the saved file must open,
// convert and write once more without a fault. Engine errors of the conversion, and pages whose
// rich content cannot hold all of them, are acceptable answers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/pdf/content/content_support.h"

using namespace TQ;
using namespace TQ::PDF;
namespace Test = TQ::PDF::Content::Test;

namespace {

std::string PagePdf(std::string_view content) {
  using Test::StreamObject;
  const std::string form = "/Type/XObject/Subtype/Form/BBox[0 0 50 50]";
  return Testing::MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Contents 4 0 R/Resources<</XObject<</Fm0 5 0 R/Im0 6 0 R>>"
      "/Pattern<</P0 7 0 R/P1 8 0 R>>/Shading<</Sh0 9 0 R>>/ExtGState<</G0<</ca .5/CA .25/BM/Multiply>>"
      "/G1<</SMask 10 0 R>>>>/ColorSpace<</CS0[/Pattern/DeviceRGB]>>/Properties<</L0 11 0 R>>>>>>",
      StreamObject(content),
      StreamObject("0 0 1 rg 0 0 20 20 re f", form),
      StreamObject("\x10\x80\xf0\x40",
                   "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8"),
      StreamObject("1 0 0 rg 0 0 4 4 re f",
                   "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 8 8]/XStep 8/YStep 8/Resources<<>>"),
      StreamObject("0 0 4 4 re f",
                   "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 8 8]/XStep 8/YStep 8/Resources<<>>"),
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 "
      "0]/C1[0 0 1]/N 1>>>>",
      "<</Type/Mask/S/Luminosity/G 12 0 R>>",
      "<</Type/OCG/Name(L)>>",
      StreamObject("1 g 10 10 30 30 re f", form + "/Group<</S/Transparency/CS/DeviceGray>>"),
  });
}

// The page of `file` converted and written back: the saved file and the page's written content;
// nothing when the conversion answered with an engine error or left part of the page out.
std::optional<std::pair<std::string, std::string>> Commit(const std::string& file) {
  std::unique_ptr<CDom> dom;
  try {
    dom = Test::OpenPdf(file);
  } catch (const IException&) {
    return std::nullopt;
  }
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(Test::PageDictionary(*dom, 0));
  {
    auto rich = ISmartPtr<::TQ::Content::IRichContentEx>::Adopt(
        dynamic_cast<::TQ::Content::IRichContentEx*>(page->GetRichContentWith(0x0C)));
    try {
      rich->GetRootCollection();
    } catch (const IException&) {
      return std::nullopt;
    }
    if (!page->IsRichContentComplete()) return std::nullopt;
    rich->SetModified();
    try {
      page->CommitRichContent();
    } catch (const IException&) {
      return std::nullopt;
    }
  }
  // The rich content renderer draws each converted page here, at 18 dpi, once it is part of the
  // build.
  auto* stream = static_cast<PDF::Content::CContentStream*>(page->GetContentStream());
  const std::string written = Test::WriteContent(*stream);
  // Written out for the comparison, the content is still to be written into the file.
  stream->SetModified();
  page->Compact(1);
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom->Save(output, false);
  return std::make_pair(Test::StreamBytes(saved.Get()), written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string input = PagePdf(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto first = Commit(input);
  if (!first) return 0;
  // The written content reads back as operators that write the same bytes again.
  ISmartPtr<PDF::Content::CContentStream> parsed;
  try {
    parsed = Test::ParseContent(first->second);
  } catch (const IException& e) {
    std::fprintf(stderr, "rich content round trip: the written content does not read (%d)\n%s\n", e.GetCode(),
                 first->second.c_str());
    std::abort();
  }
  const std::string again = Test::WriteContent(*parsed);
  if (again != first->second) {
    std::fprintf(stderr, "rich content round trip: a second write differs\n--- first\n%s\n--- second\n%s\n",
                 first->second.c_str(), again.c_str());
    std::abort();
  }
  // The saved file opens again, and its page converts and writes without a fault.
  Commit(first->first);
  return 0;
}
