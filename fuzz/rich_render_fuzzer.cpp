// Reads arbitrary bytes as page content over fixed resources (an image with a soft mask, an image
// mask, a form, coloured and uncoloured tiling patterns, a mesh shading, graphics states with a
// soft mask, a blend mode and alphas), converts it into rich content and draws that with the rich
// content renderer at 18 dpi. Engine errors are acceptable answers; crashes, hangs and sanitizer
// reports are not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "tests/pdf/content/content_support.h"

using namespace TQ;

namespace {

// The provider of content read from a PDF page of 200 × 100 units: y up.
class CPageProvider final : public CRefCounter<Content::IRichContentProvider> {
 public:
  int32_t GetType() const override { return Content::ProviderPDF; }
  // The box agrees with the MediaBox of the page in Fixed() and with the clip and the 50 × 25
  // bitmap of the entry point; a change of one calls for a change of all.
  bool GetPageBox(tq_rect& box) override {
    box = tq_rect(0, 0, 200, 100);
    return true;
  }
  void GetMatrix(tq_matrix& matrix) override { matrix.SetIdentity(); }
  void GetPlacementMatrix(tq_matrix& matrix) override { matrix.SetIdentity(); }
  // From here on the overrides do nothing or give a fixed answer: there is no holder, document,
  // clipboard or backing object to hand out, and no page can be added or resized.
  int32_t ReleaseNotice() override { return 0; }
  void Load(Content::IRichContentEx*) override {}
  bool Accepts(Content::IRichContentProvider*) override { return true; }
  ISmartPtr<IRefObject> AddPageFrom(IRefObject*, uint32_t) override { return nullptr; }
  ISmartPtr<IRefObject> AddPage(double, double, uint32_t) override { return nullptr; }
  Content::CRCHolder* GetHolder() override { return nullptr; }
  IRefObject* GetDocument() override { return nullptr; }
  int32_t GetPageIndex() override { return 0; }
  Content::IAutoText* GetAutoTextInfo() override { return nullptr; }
  int32_t ProviderCommand(int32_t) override { return 0; }
  IRefObject* GetBackingObject() override { return nullptr; }
  void Commit(uint32_t) override {}
  IRefObject* GetBackingDocument() override { return nullptr; }
  bool SetPageBox(double, double, double, double) override { return false; }
  Content::IRichContentEx* GetClipboard() override { return nullptr; }

 private:
  // Private, so that an instance can't live on the stack or be deleted from outside; it is held
  // through a smart pointer, as the entry point does with MakeRef.
  ~CPageProvider() override = default;
};

// The resources pointer is a bare one to an object loaded from dom, so the two are kept together
// and share one lifetime.
struct Document {
  std::unique_ptr<PDF::CDom> dom;
  PDF::IDictionary* resources = nullptr;
};

// Builds the document on the first call and returns the same one afterwards. It is shared by all
// inputs of the process, so a change made to it while one input runs would still be there for the
// next.
const Document& Fixed() {
  static const Document document = [] {
    using PDF::Content::Test::StreamObject;
    const std::string function = "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
    Document made;
    // The references rely on the order of this list: the catalog is object 1, the resources are 4,
    // the image is 5 and its soft mask is 11, so a new object belongs at the end. The form draws
    // itself through resources 4, which makes a cycle the renderer has to end. Binary data is
    // given with its length, as a plain literal would stop at the first zero byte.
    made.dom = PDF::Content::Test::OpenPdf(PDF::Content::Test::MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources 4 0 R>>",
        "<</XObject<</Im 5 0 R/Mk 6 0 R/Fm 7 0 R>>/Pattern<</P0 8 0 R/P1 9 0 R>>/Shading<</Sm 10 0 R>>"
        "/ExtGState<</G0<</ca 0.5/CA 0.25/BM/Multiply>>/G1<</SMask<</S/Luminosity/G 7 0 R>>>>"
        "/G2<</SMask/None/BM/Normal>>>>/ColorSpace<</Cs[/Pattern/DeviceRGB]>>>>",
        StreamObject(std::string("\x00\xff\x80\x40", 4),
                     "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8"
                     "/SMask 11 0 R"),
        StreamObject(std::string("\x80\x40", 2),
                     "/Type/XObject/Subtype/Image/Width 2/Height 2/ImageMask true"),
        StreamObject("0 0 1 1 re f /Fm Do /Im Do",
                     "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Group<</S/Transparency>>/Resources 4 0 R"),
        StreamObject("0 0 5 5 re f /Im Do",
                     "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10"
                     "/YStep 10/Resources 4 0 R"),
        StreamObject("0 0 5 5 re f",
                     "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 10 10]/XStep -7/YStep 3"),
        StreamObject(
            std::string("\x00\x00\x00\xff\x00\x00\x00\xff\x00\xff\x00\x00\x00\xff\x00\xff\xff\x00", 18),
            "/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
            "/Decode[0 100 0 100 0 1 0 1 0 1]"),
        StreamObject(std::string("\xff\x00\x80\x40", 4),
                     "/Type/XObject/Subtype/Image/Width 1/Height 4/ColorSpace/DeviceGray/BitsPerComponent 8"),
    }));
    // Object 4 is the fourth entry above, a dictionary; the cast is not checked, so the number has
    // to follow the list.
    made.resources = static_cast<PDF::IDictionary*>(made.dom->LoadObject(4, 0));
    return made;
  }();
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs above 16384 bytes are skipped to keep a single run short.
  if (size > (1u << 14)) return 0;
  const Document& document = Fixed();
  ISmartPtr<PDF::Content::CContentStream> content;
  try {
    content = PDF::Content::Test::ParseContent(std::string_view(reinterpret_cast<const char*>(data), size),
                                               document.resources);
  } catch (const IException&) {
    return 0;
  }
  ISmartPtr<CPageProvider> provider = MakeRef<CPageProvider>();
  ISmartPtr<Content::CRichContent> target = ISmartPtr<Content::CRichContent>::Adopt(
      new Content::CRichContent(Content::RichFormatApplyTransform, nullptr));
  target->SetProvider(provider.Get(), 72);
  target->ClearDeferred();
  PDF::RichPDFStateData context;
  PDF::InitRichPDFState(context, content.Get(), PDF::GetContentResources(document.resources, nullptr));
  try {
    // A refusal halfway is swallowed here, so the state is still destroyed below and whatever was
    // converted up to then is still drawn.
    PDF::CRichPDFState::Convert(context, target.Get());
  } catch (const IException&) {
  }
  PDF::DestroyRichPDFStateData(context);
  // 18 dpi: a quarter of a pixel a unit.
  ISmartPtr<Graphics::CD2DBitmapContext> bitmap =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(50, 25, 96, 96, false);
  // Maps (x, y) to (0.25x, 25 - 0.25y), which turns y up into y down: (0, 0) lands on (0, 25), the
  // lower left corner, and (200, 100) on (50, 0), the upper right.
  const tq_matrix matrix(0.25, 0, 0, -0.25, 0, 25);
  const tq_rect clip(0, 0, 200, 100);
  try {
    // Rendering goes in steps, and the loop runs until a step reports that nothing is left; an
    // engine error leaves the loop as well.
    bool more = bitmap->StartRendering(bitmap->CreateRichContentRenderer(target.Get()), &matrix, &clip,
                                       Graphics::RenderFlagBlend);
    while (more) more = bitmap->RenderStep(false);
  } catch (const IException&) {
  }
  // Released by hand while the bitmap, the provider and the parsed content still exist; left to
  // scope exit, it would outlive the bitmap, which is declared later.
  target = nullptr;
  return 0;
}
