#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/emf_builder.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::StreamBytes;
using Test::EmfBuilder;
using ::TQ::Testing::ErrorOf;

std::unique_ptr<CDom> EmptyDocument() {
  return OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>"}));
}

struct Imported {
  IStreamObject* form = nullptr;
  std::string content;
  std::string bbox;
};

std::string Numbers(IArray* array) {
  std::string text;
  for (uint32_t i = 0; array && i < array->GetCount(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", array->GetNumericAt(i)->GetReal());
    text += (i ? " " : "") + std::string(number);
  }
  return text;
}

Imported Import(CDom& dom, const std::string& emf, double resolution = 96, uint32_t flags = 0) {
  ISmartPtr<IStream> stream = BytesStream(emf);
  IRefObject* object = dom.GetDocProps()->ImportEMF(stream.Get(), resolution, flags);
  Imported result;
  auto* doc = dynamic_cast<IDocObject*>(object);
  if (!doc) return result;
  result.form = static_cast<IStreamObject*>(doc->GetDictionary());
  ISmartPtr<IStream> data;
  result.form->GetDecodedData(data, true);
  if (data) result.content = StreamBytes(data.Get());
  result.bbox = Numbers(result.form->GetArray("BBox"));
  return result;
}

TEST(EmfImport, APolygonBecomesAFormWithTheFramesBoxAndTheDeviceMapping) {
  auto dom = EmptyDocument();
  // 960 x 720 pixels over 254 x 190 mm; the frame 254 x 190.5 mm.
  const std::string emf = EmfBuilder().Poly(3, {0, 0, 100, 0, 100, 50}).Eof().Build();
  const Imported form = Import(*dom, emf);
  ASSERT_NE(form.form, nullptr);
  // The frame's box in points with one device pixel more on each axis; y grows upwards.
  EXPECT_EQ(form.bbox, "0 -1.42105 720.75 540.75");
  EXPECT_EQ(form.content,
            "1 1 1 rg\n0 0 0 RG\n1 J\n1 j\n.75 0 0 -.75 0 540 cm\n0 0 m\n100 0 l\n100 50 l\nh\nB*\n ");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
