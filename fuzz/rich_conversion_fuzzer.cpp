// Reads arbitrary bytes as page content over fixed resources (a font, an image and an image mask,
// a form, coloured and uncoloured tiling patterns, axial and mesh shadings, graphics states with a
// soft mask, a blend mode and alphas, a property list and colour spaces of one and eight
// colorants) and converts it into rich content. Engine errors are acceptable answers; whatever
// is converted must hold finite matrices and opacities between 0 and 1.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/content/paths/brush.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rich_pdf_state.h"
#include "tests/pdf/content/content_support.h"

using namespace TQ;

namespace {

std::string Resources() {
  std::string widths;
  // Codes 32 to 126 make 95 widths, the number that FirstChar and LastChar in the font below call
  // for.
  for (int i = 32; i < 127; ++i) widths += " 500";
  // The references 5 to 14 are positions, counted from 1, in the object list in Fixed(), and this
  // dictionary is itself object 4. Inserting an object there shifts the numbers after it, and they
  // must be changed here as well.
  return "<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 126/Widths[" +
         widths +
         "]>>>>/XObject<</Im 5 0 R/Mk 6 0 R/Fm 7 0 R>>/Pattern<</P0 8 0 R/P1 9 0 R/P2 10 0 R>>"
         "/Shading<</Sh 11 0 R/Sm 12 0 R>>/ExtGState<</G0<</ca 0.5/CA 0.25/BM/Multiply/LW 2/D[[3 1] 0.5]>>"
         "/G1<</SMask<</S/Luminosity/G 7 0 R>>>>/G2<</SMask/None>>>>"
         "/Properties<</oc 13 0 "
         "R>>/ColorSpace<</Cs[/Pattern/DeviceRGB]/N8[/DeviceN[/A/B/C/D/E/F/G/H]/DeviceGray "
         "14 0 R]>>>>";
}

// The resources pointer is borrowed from the document in dom and is valid as long as that lives.
// Moving the struct keeps it valid, because the CDom itself stays where it is on the heap.
struct Document {
  std::unique_ptr<PDF::CDom> dom;
  PDF::IDictionary* resources = nullptr;
};

const Document& Fixed() {
  // Built on the first input and shared by the later ones, which saves parsing the same file each
  // time; the resource objects therefore outlive a single conversion.
  static const Document document = [] {
    using PDF::Content::Test::StreamObject;
    // Exponent 1 makes the blend linear: halfway along, the colour is 0.5 0 0.5. The axial and the
    // radial shading both use it.
    const std::string function = "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
    Document made;
    // The order of this list gives the object numbers. Binary data with zero bytes is passed with
    // its length, since a string made from the bare literal would end at the first zero. The form
    // draws itself through the shared resources and also serves as the soft mask, so conversion
    // meets recursion. The calculator function drops seven of its eight inputs, leaving the one
    // value its Range declares.
    made.dom = PDF::Content::Test::OpenPdf(PDF::Content::Test::MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources 4 0 R>>",
        Resources(),
        StreamObject(std::string("\x00\xff\x80\x40", 4),
                     "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8"),
        StreamObject(std::string("\x80\x40", 2),
                     "/Type/XObject/Subtype/Image/Width 2/Height 2/ImageMask true"),
        StreamObject("0 0 1 1 re f /Fm Do", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources 4 0 R"),
        StreamObject("0 0 5 5 re f",
                     "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10"),
        StreamObject("0 0 5 5 re f",
                     "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 10 10]/XStep -7/YStep 3"),
        "<</PatternType 2/Matrix[2 0 0 2 5 5]/Shading<</ShadingType 3/ColorSpace/DeviceRGB/Coords[0 0 1 9 9 "
        "5]"
        "/Function " +
            function + ">>>>",
        "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Extend[true false]/Function " + function +
            ">>",
        StreamObject(
            std::string("\x00\x00\x00\xff\x00\x00\x00\xff\x00\xff\x00\x00\x00\xff\x00\xff\xff\x00", 18),
            "/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
            "/Decode[0 100 0 100 0 1 0 1 0 1]"),
        "<</Type/OCG/Name(Layer)>>",
        StreamObject("{pop pop pop pop pop pop pop}",
                     "/FunctionType 4/Domain[0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1]/Range[0 1]"),
    }));
    // Object 4 is the Resources() dictionary, which is what makes the static cast valid.
    made.resources = static_cast<PDF::IDictionary*>(made.dom->LoadObject(4, 0));
    return made;
  }();
  return document;
}

// Aborts rather than throws, so that a broken rule counts as a crash for the fuzzer and is not
// taken for an engine error.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "rich conversion: %s\n", what);
  std::abort();
}

// Visits the objects depth first. Collections nested deeper than the limit below are not entered,
// which bounds the recursion.
void Check(Content::IRichCollectionEx* collection, uint32_t depth) {
  for (uint32_t i = 0; i < collection->GetCount(); ++i) {
    Content::IRichObject* object = collection->GetAt(i);
    tq_matrix m;
    object->GetMatrix(m);
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
      if (!std::isfinite(v)) Fail("a matrix is not finite");
    const double opacity = object->GetOpacity();
    // Written as a negated range test so that NaN fails too: NaN compares false with both limits,
    // whereas testing for below 0 or above 1 would let it pass.
    if (!(opacity >= 0 && opacity <= 1)) Fail("an opacity is outside 0 to 1");
    if (object->GetType() == Content::RichObjectVector) {
      auto* vector = static_cast<Content::IRichVectorEx*>(object);
      for (Content::IBrush* brush : {vector->GetFillBrush(), vector->GetStrokeBrush()}) {
        // A vector may lack either brush, so null is skipped.
        if (brush && !(brush->GetOpacity() >= 0 && brush->GetOpacity() <= 1))
          Fail("a brush opacity is outside 0 to 1");
      }
    }
    if (Content::IRichCollectionEx* children = Content::GetChildCollection(object); children && depth < 2000)
      Check(children, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const Document& document = Fixed();
  ISmartPtr<PDF::Content::CContentStream> content;
  try {
    content = PDF::Content::Test::ParseContent(std::string_view(reinterpret_cast<const char*>(data), size),
                                               document.resources);
  } catch (const IException&) {
    return 0;
  }
  // The first byte serves twice: its low three bits choose the flags, and it is still parsed as
  // content. An input starting with "q" (0x71) runs with flags 1.
  const uint32_t flags = size > 0 ? (data[0] & 0x07) : 0;
  ISmartPtr<Content::CRichContent> target =
      ISmartPtr<Content::CRichContent>::Adopt(new Content::CRichContent(flags, nullptr));
  target->ClearDeferred();
  PDF::RichPDFStateData context;
  PDF::InitRichPDFState(context, content.Get(), PDF::GetContentResources(document.resources, nullptr));
  // An error is swallowed here rather than returned on, so the state is still destroyed and
  // whatever was converted before the error is still checked.
  try {
    PDF::CRichPDFState::Convert(context, target.Get());
  } catch (const IException&) {
  }
  // Pairs with InitRichPDFState and is reached on both outcomes of the conversion. The check that
  // follows reads the target alone, not this state.
  PDF::DestroyRichPDFStateData(context);
  Check(target->GetRootCollection(), 0);
  return 0;
}
