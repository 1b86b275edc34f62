// Ink drawings drawn into forms through the drawing interface: strokes of one point draw nothing,
// widths and points scale from ink units to points after each stroke's matrix, colours with alpha
// stroke faded and strokes that scale to no number are left out; text boxes wait for the
// rich-text engine.

#include "engine/pdf/annotations/appearance/ink_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Testing::ErrorOf;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The strokes drawn through a drawing interface over a new form of the document.
std::string Drawn(CAnnotDoc& doc, const tq_vector<InkStroke>& strokes) {
  CXOForm* form = CreateFormXObject(&doc.Dom(), tq_rect(0, 0, 100, 100));
  ISmartPtr<Content::CPDFGraphics> graphics =
      MakeRef<Content::CPDFGraphics>(form->GetResources(true), nullptr);
  DrawInkStrokes(strokes, graphics.Get());
  ISmartPtr<IStream> data = graphics->WriteTo();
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
  EXPECT_EQ(Count(red, " S\n") + Count(red, "\nS\n"), 1u) << red;

  // A stroke that scales to no number is left out; the others are drawn.
  InkStroke broken = line;
  broken.matrix = tq_matrix(std::nan(""), 0, 0, 1, 0, 0);
  InkStroke wide = line;
  wide.penWidth = 1e300;
  const std::string kept = Drawn(doc, {broken, wide, line});
  EXPECT_EQ(kept.find("nan"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("inf"), std::string::npos) << kept;
  EXPECT_EQ(Count(kept, "7.2 0 m"), 2u) << kept;
}

TEST(InkForms, TextBoxesWaitForTheRichTextEngine) {
  CAnnotDoc doc(AnnotFile({}, {}));
  EXPECT_EQ(ErrorOf([&] { TextBoxToFormXObject(nullptr, &doc.Dom(), 100, 50); }), ErrorNotImplemented);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
