// Ink drawings drawn as forms: strokes of one point draw nothing, widths and points scale from
// ink units to points after each stroke's matrix, and colours with alpha stroke faded; text
// boxes wait for the rich-text engine.

#include "engine/pdf/annotations/appearance/ink_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Testing::ErrorOf;

std::string Drawn(CAnnotDoc& doc, const tq_vector<InkStroke>& strokes) {
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, &doc.Dom());
  DrawInkStrokes(strokes, builder);
  IStreamObject* form = AppearanceBuilderFinish(builder, tq_rect(0, 0, 100, 100), nullptr);
  if (!form) return "(none)";
  ISmartPtr<IStream> data;
  form->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

TEST(InkForms, StrokesScaleFromInkUnitsAndSinglePointsDrawNothing) {
  CAnnotDoc doc(AnnotFile({}, {}));
  InkStroke single;
  single.points = {{100, 100}};
  single.penWidth = 254;
  EXPECT_EQ(Drawn(doc, {single}).find(" l"), std::string::npos);

  InkStroke line;
  line.points = {{0, 0}, {2540, 0}, {2540, 1270}};
  line.penWidth = 254;
  line.matrix.Translate(254, 0, true);
  const std::string black = Drawn(doc, {single, line});
  EXPECT_NE(black.find("7.2 w"), std::string::npos) << black;
  EXPECT_NE(black.find("1 J"), std::string::npos) << black;
  EXPECT_NE(black.find("1 j"), std::string::npos) << black;
  EXPECT_NE(black.find("7.2 0 m"), std::string::npos) << black;
  EXPECT_NE(black.find("79.19"), std::string::npos) << black;
  EXPECT_NE(black.find(" 36 l"), std::string::npos) << black;
  EXPECT_NE(black.find("0 0 0 RG"), std::string::npos) << black;

  InkStroke faded = line;
  faded.colour.tag = ColorTagRGBAFloat;
  faded.colour.SetFloat(0, 1);
  faded.colour.SetFloat(3, 0.5f);
  const std::string red = Drawn(doc, {faded});
  EXPECT_NE(red.find("1 0 0 RG"), std::string::npos) << red;
  EXPECT_NE(red.find(" gs"), std::string::npos) << red;
}

TEST(InkForms, TextBoxesWaitForTheRichTextEngine) {
  CAnnotDoc doc(AnnotFile({}, {}));
  EXPECT_EQ(ErrorOf([&] { TextBoxToFormXObject(nullptr, &doc.Dom(), 100, 50); }), ErrorNotImplemented);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
