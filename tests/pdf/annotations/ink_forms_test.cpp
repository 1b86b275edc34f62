// Ink drawings drawn into forms through the drawing interface: strokes of one point draw nothing,
// widths and points scale from ink units to points after each stroke's matrix, colours with alpha
// stroke faded and strokes that scale to no number are left out; text boxes become forms of their
// frame and laid-out text.

#include "engine/pdf/annotations/appearance/ink_forms.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"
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

ColorRecord Rgb(float r, float g, float b, float a = 1) {
  ColorRecord colour{};
  colour.tag = ColorTagRGBAFloat;
  colour.SetFloat(0, r);
  colour.SetFloat(1, g);
  colour.SetFloat(2, b);
  colour.SetFloat(3, a);
  return colour;
}

std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Boxes drawn as forms: background, border sides and styles, insets around the text, sizes taken
// from the text, and the boxes that give no form.
TEST(InkForms, TextBoxesBecomeFormsOfTheirFrameAndText) {
  CAnnotDoc doc(AnnotFile({}, {}));
  struct Case {
    const char* name;
    const char16_t* text;
    bool background;
    double borderWidth;
    int32_t style, sides;
    double inset, width, height;
    bool made;
    std::string bbox;
    std::vector<std::string> drawn, absent;
  };
  const std::vector<Case> cases = {
      {"background only",
       nullptr,
       true,
       0,
       0,
       15,
       0,
       100,
       50,
       true,
       "[0 0 100 50]",
       {"q\n1 1 0 rg\n0 0 100 50 re\nf\nQ"},
       {"Do", " w\n"}},
      {"four sides with background",
       nullptr,
       true,
       2,
       1,
       15,
       0,
       100,
       50,
       true,
       "[0 0 100 50]",
       {"1 1 98 48 re\nB", "2 w"},
       {" l\n"}},
      {"four sides without background",
       nullptr,
       false,
       2,
       1,
       15,
       0,
       100,
       50,
       true,
       "[0 0 100 50]",
       {"1 1 98 48 re\ns"},
       {" rg"}},
      {"left and right",
       nullptr,
       false,
       2,
       1,
       5,
       0,
       100,
       50,
       true,
       "[0 0 100 50]",
       {"1 49 m\n1 1 l", "99 49 m\n99 1 l", "s"},
       {" re\n", "1 49 m\n99 49 l"}},
      {"dashed", nullptr, false, 2, 4, 15, 0, 100, 50, true, "[0 0 100 50]", {"[6 2 2 2] 0 d"}, {}},
      {"no side drawn", nullptr, false, 2, 1, 0, 0, 100, 50, false, "", {}, {}},
      {"text too wide for its insets", u"Words", false, 0, 0, 15, 5, 10, 50, false, "", {}, {}},
      {"text inside insets",
       u"Words",
       true,
       1,
       1,
       15,
       4,
       120,
       40,
       true,
       "[0 0 120 40]",
       {"1 0 0 1 5 5 cm", "Do"},
       {}},
      {"size from the text", u"Words", false, 0, 0, 15, 3, 0, 0, true, "", {"1 0 0 1 3 3 cm", "Do"}, {}},
      {"no text and an automatic size", nullptr, true, 0, 0, 15, 0, 0, 50, false, "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<XHTML::CXHTMLTextBox> box = XHTML::CXHTMLTextBox::Create();
    if (c.background) box->SetFillColor(Rgb(1, 1, 0));
    if (c.borderWidth > 0) {
      box->SetBorderColor(Rgb(0, 0, 1));
      box->SetBorderWidth(c.borderWidth);
      box->SetBorderStyle(c.style);
    }
    box->SetEdgeValue(c.sides);
    if (c.sides == 0) box->SetEdgeValue(16);
    box->SetInsets(c.inset, c.inset, c.inset, c.inset);
    if (c.text) box->GetRichText()->InsertText(0, c.text, nullptr);
    ISmartPtr<IRefObject> made = TextBoxToFormXObject(box.Get(), &doc.Dom(), c.width, c.height);
    ASSERT_EQ(made != nullptr, c.made);
    if (!made) continue;
    auto* object = dynamic_cast<IDocObject*>(made.Get());
    ASSERT_TRUE(object);
    auto* stream = static_cast<IStreamObject*>(object->GetDictionary());
    const std::string content = Decoded(stream);
    if (!c.bbox.empty()) {
      EXPECT_EQ(::TQ::PDF::Test::Syntax(stream, "BBox"), c.bbox);
    }
    for (const std::string& piece : c.drawn) EXPECT_NE(content.find(piece), std::string::npos) << content;
    for (const std::string& piece : c.absent) EXPECT_EQ(content.find(piece), std::string::npos) << content;
    if (c.width < 1) {
      // The automatic size is the text's with the insets around it.
      double box[4] = {0, 0, 0, 0};
      IArray* bbox = stream->GetArray("BBox");
      ASSERT_TRUE(bbox);
      for (uint32_t i = 0; i < 4; ++i) box[i] = bbox->GetNumericAt(i)->GetReal();
      EXPECT_GT(box[2], 6 + 20);
      EXPECT_LT(box[2], 6 + 60);
      EXPECT_GT(box[3], 6 + 8);
      EXPECT_LT(box[3], 6 + 20);
    }
  }
  EXPECT_EQ(ErrorOf([&] { TextBoxToFormXObject(nullptr, &doc.Dom(), 100, 50); }), ErrorInvalidParam);
}

// The text sits at the top, in the middle or at the bottom of a box taller than it; a scale below
// 1 shrinks it towards the top left.
TEST(InkForms, TextBoxTextTakesItsPlaceAndScale) {
  CAnnotDoc doc(AnnotFile({}, {}));
  // The y (downwards) of the first line the box's text form moves into place, and its scale.
  auto firstLine = [&](int32_t alignment, double factor) {
    ISmartPtr<XHTML::CXHTMLTextBox> box = XHTML::CXHTMLTextBox::Create();
    box->GetRichText()->InsertText(0, u"One line", nullptr);
    box->SetVerticalAlignment(alignment);
    box->SetFactor(factor);
    ISmartPtr<IRefObject> made = TextBoxToFormXObject(box.Get(), &doc.Dom(), 200, 100);
    auto* outer =
        made ? static_cast<IStreamObject*>(dynamic_cast<IDocObject*>(made.Get())->GetDictionary()) : nullptr;
    IDictionary* xobjects = outer ? outer->GetDictionary("Resources")->GetDictionary("XObject") : nullptr;
    IStreamObject* inner =
        xobjects && xobjects->GetCount() ? xobjects->GetStream(xobjects->GetEntryAt(0)->first) : nullptr;
    std::pair<double, double> line{-1, -1};
    if (!inner) return line;
    const std::string content = Decoded(inner);
    // The matrices that place the first line, outermost first; the flips that turn the page and
    // the glyphs upright are left out.
    const size_t from = content.find("/page BMC"), to = content.find("BT");
    if (from == std::string::npos || to == std::string::npos) return line;
    std::vector<std::array<double, 6>> matrices;
    std::istringstream in(content.substr(from, to - from));
    std::string token;
    std::vector<double> operands;
    while (in >> token) {
      if (token == "cm" && operands.size() >= 6) {
        std::array<double, 6> m;
        std::copy(operands.end() - 6, operands.end(), m.begin());
        if (m[3] > 0) matrices.push_back(m);
      }
      char* end = nullptr;
      const double value = std::strtod(token.c_str(), &end);
      if (end && *end == 0) {
        operands.push_back(value);
      } else {
        operands.clear();
      }
    }
    double y = 0, scale = 1;
    for (auto it = matrices.rbegin(); it != matrices.rend(); ++it) {
      y = (*it)[3] * y + (*it)[5];
      scale *= (*it)[0];
    }
    line = {y, scale};
    return line;
  };
  const auto top = firstLine(1, 1), middle = firstLine(2, 1), bottom = firstLine(3, 1),
             shrunk = firstLine(1, 0.5);
  ASSERT_GT(top.first, 0);
  EXPECT_GT(middle.first, top.first + 30);
  EXPECT_NEAR(bottom.first - top.first, 2 * (middle.first - top.first), 0.5);
  EXPECT_NEAR(shrunk.first, top.first / 2, 0.5);
  EXPECT_NEAR(shrunk.second, 0.5, 1e-6);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
