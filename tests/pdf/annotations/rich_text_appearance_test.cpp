// Rich text in generated appearances: laid out by the rich-text document and written into the
// appearance upright, its top on the box's top or its box centred, in fonts of its own weight and
// slant; free texts with rich contents and rich-text fields draw it, and rich contents that
// cannot be read leave the plain text to be drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/free_text.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// The base font names of the form's font resources, descendants of composite fonts included.
std::vector<std::string> FontNames(IStreamObject* form) {
  std::vector<std::string> names;
  IDictionary* resources = form ? form->GetDictionary("Resources") : nullptr;
  IDictionary* fonts = resources ? resources->GetDictionary("Font") : nullptr;
  if (!fonts) return names;
  for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
    IDictionary* font = fonts->GetDictionary(fonts->GetEntryAt(i)->first);
    if (!font) continue;
    std::vector<IDictionary*> all{font};
    if (IArray* descendants = font->GetArray("DescendantFonts"))
      if (IDictionary* d = descendants->GetDictionaryAt(0)) all.push_back(d);
    for (IDictionary* f : all) {
      if (IName* base = f->GetName("BaseFont"))
        names.emplace_back(base->GetValue().data(), base->GetValue().size());
    }
  }
  return names;
}

bool AnyFont(const std::vector<std::string>& names, std::initializer_list<const char*> parts) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](const char* p) { return name.find(p) != std::string::npos; });
  });
}

// Where the builder put the laid-out lines: the placement (the first translation), the flip
// after it, and the page y of each line's baseline (each line is translated, then turned upright).
struct Placed {
  double x = 0, y = 0, flip = 0;
  std::vector<double> baselines;
  std::vector<double> lineXs;
};

Placed Placement(const std::string& content) {
  Placed placed;
  static const std::regex cm(R"((-?[0-9.]+) 0 0 (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) cm)");
  int seen = 0;
  for (auto it = std::sregex_iterator(content.begin(), content.end(), cm); it != std::sregex_iterator();
       ++it) {
    const double d = std::stod((*it)[2]), e = std::stod((*it)[3]), f = std::stod((*it)[4]);
    if (seen == 0 && d == 1) {
      placed.x = e;
      placed.y = f;
    } else if (seen == 1 && d == -1) {
      placed.flip = f;
    } else if (d == 1) {
      placed.baselines.push_back(placed.y + placed.flip - f);
      placed.lineXs.push_back(placed.x + e);
    }
    ++seen;
  }
  return placed;
}

ISmartPtr<XHTML::CXHTMLText> Rich(const std::u16string& xhtml) {
  ISmartPtr<XHTML::CXHTMLText> text = XHTML::CXHTMLText::Create();
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  const std::string bytes(xhtml.begin(), xhtml.end());
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  text->LoadFromStream(stream.Get(), true, 0);
  return text;
}

TEST(RichTextAppearance, TextStandsUprightInsideTheBox) {
  CAnnotDoc doc(AnnotFile({}, {}));
  ISmartPtr<XHTML::CXHTMLText> text = Rich(
      u"<body style=\"font-size:10pt\"><p>one two three four five six seven eight nine ten</p>"
      u"<p><b>bold</b> <i>slanted</i></p></body>");
  ASSERT_GT(text->GetLength(), 0);
  struct Case {
    const char* name;
    bool wrap, vCentre, hCentre;
    size_t lines;
  };
  const tq_rect rect(30, 40, 120, 80);
  const double top = rect.y + rect.height, middle = rect.y + rect.height / 2;
  for (const Case& c : {Case{"top", true, false, false, 3}, Case{"centred", true, true, false, 3},
                        Case{"one line centred", false, true, true, 2}}) {
    SCOPED_TRACE(c.name);
    AppearanceBuilder b;
    AppearanceBuilderInit(b, &doc.Dom());
    AppearanceDrawRichText(b, text.Get(), rect, c.wrap, c.vCentre, c.hCentre);
    IStreamObject* form = AppearanceBuilderFinish(b, tq_rect(0, 0, 200, 200), nullptr);
    ASSERT_TRUE(form);
    const std::string content = Decoded(form);
    const Placed placed = Placement(content);
    ASSERT_EQ(placed.baselines.size(), c.lines) << content;
    // Lines run down the page in reading order, all inside the box.
    for (size_t i = 0; i < placed.baselines.size(); ++i) {
      EXPECT_GT(placed.baselines[i], rect.y) << content;
      EXPECT_LT(placed.baselines[i], top - 5) << content;
      if (i > 0) {
        EXPECT_LT(placed.baselines[i], placed.baselines[i - 1]) << content;
      }
    }
    if (c.vCentre) {
      EXPECT_NEAR((placed.baselines.front() + placed.baselines.back()) / 2, middle, 6) << content;
    } else {
      // The first line hangs from the top: its baseline one ascent below it.
      EXPECT_GT(placed.baselines.front(), top - 12) << content;
    }
    // Left-aligned lines start at the box's left edge unless the box is centred across (the
    // unwrapped first line is wider than the box and overhangs it on both sides).
    EXPECT_EQ(std::fabs(placed.x - rect.x) > 1, c.hCentre) << content;
    const std::vector<std::string> fonts = FontNames(form);
    EXPECT_TRUE(AnyFont(fonts, {"Bold"})) << content;
    EXPECT_TRUE(AnyFont(fonts, {"Italic", "Oblique"})) << ::testing::PrintToString(fonts);
  }
}

TEST(RichTextAppearance, NoTextDrawsNothingAndOtherObjectsAreRefused) {
  CAnnotDoc doc(AnnotFile({}, {}));
  ISmartPtr<XHTML::CXHTMLText> empty = XHTML::CXHTMLText::Create();
  ISmartPtr<XHTML::CXHTMLText> text = Rich(u"<body><p>narrow box</p></body>");
  ISmartPtr<IStr> plain = CRefString::Create(u"<body>x</body>");
  AppearanceBuilder b;
  AppearanceBuilderInit(b, &doc.Dom());
  AppearanceDrawRichText(b, nullptr, tq_rect(0, 0, 100, 20), true, false, false);
  AppearanceDrawRichText(b, empty.Get(), tq_rect(0, 0, 100, 20), true, false, false);
  EXPECT_EQ(
      ErrorOf([&] { AppearanceDrawRichText(b, plain.Get(), tq_rect(0, 0, 100, 20), true, false, false); }),
      ErrorInvalidParam);
  IStreamObject* nothing = AppearanceBuilderFinish(b, tq_rect(0, 0, 100, 20), nullptr);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(Decoded(nothing), "");

  // A box narrower than any column the layout makes still gets its text, clipped by its caller.
  AppearanceBuilder narrow;
  AppearanceBuilderInit(narrow, &doc.Dom());
  AppearanceDrawRichText(narrow, text.Get(), tq_rect(0, 0, 8, 20), true, false, false);
  IStreamObject* form = AppearanceBuilderFinish(narrow, tq_rect(0, 0, 8, 20), nullptr);
  ASSERT_TRUE(form);
  EXPECT_NE(Decoded(form).find("Tj"), std::string::npos);
}

// A rich text longer than any box shows is laid out up to that length, its styles kept; the
// caller's text stays whole.
TEST(RichTextAppearance, LongTextsAreLaidOutUpToWhatABoxShows) {
  CAnnotDoc doc(AnnotFile({}, {}));
  std::u16string words;
  for (int i = 0; i < 15000; ++i) words += u"ab ";
  ISmartPtr<XHTML::CXHTMLText> text = Rich(u"<body><p><b>" + words + u"</b></p></body>");
  const int32_t length = text->GetLength();
  ASSERT_GT(length, 40000);
  AppearanceBuilder b;
  AppearanceBuilderInit(b, &doc.Dom());
  AppearanceDrawRichText(b, text.Get(), tq_rect(0, 0, 2000, 2000), true, false, false);
  IStreamObject* form = AppearanceBuilderFinish(b, tq_rect(0, 0, 2000, 2000), nullptr);
  ASSERT_TRUE(form);
  const std::string content = Decoded(form);
  size_t shown = 0;
  for (size_t at = content.find("(ab"); at != std::string::npos; at = content.find("ab", at + 2)) ++shown;
  EXPECT_GT(shown, 9000u);
  EXPECT_LT(shown, 11000u);
  EXPECT_TRUE(AnyFont(FontNames(form), {"Bold"}));
  EXPECT_EQ(text->GetLength(), length);
}

// The rich contents of a free text are drawn whether or not plain text stands beside them; rich
// contents that cannot be read leave the plain text to be drawn.
TEST(RichTextAppearance, FreeTextsDrawTheirRichContents) {
  // Decoded, the stream is larger than rich contents are read.
  const std::string huge = "<p>" + std::string(5u << 20, 'a') + "</p>";
  struct Case {
    const char* name;
    std::string entries;
    std::vector<std::string> drawn, absent;
    bool bold;
  };
  const std::vector<Case> cases = {
      {"rich only",
       "/RC (<body><p>Hi <b>there</b></p></body>) /DA (/Helv 12 Tf 0 0 1 rg)",
       {"(Hi )", "(there)", " 12 Tf", "0 0 1 rg"},
       {},
       true},
      {"rich beside plain",
       "/Contents (Plain) /RC (<p>Rich words</p>)",
       {"(Rich words)"},
       {"(Plain)"},
       false},
      {"unreadable rich", "/Contents (Plain) /RC 5 0 R", {"(Plain)"}, {"aaaa"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(
        AnnotFile({"<< /Subtype /FreeText /Rect [10 10 210 60] /BS << /W 0 >> " + c.entries + " >>",
                   "<< /Length " + std::to_string(huge.size()) + " >>\nstream\n" + huge + "\nendstream"},
                  {4}));
    auto* annot = dynamic_cast<IFreeTextEx*>(CreateAnnotObject(doc.Annot(0), 0));
    ASSERT_TRUE(annot);
    annot->RebuildAppearance();
    IStreamObject* form = doc.Annot(0)->GetDictionary("AP")->GetStream("N");
    ASSERT_TRUE(form);
    const std::string content = Decoded(form);
    for (const std::string& piece : c.drawn) EXPECT_NE(content.find(piece), std::string::npos) << content;
    for (const std::string& piece : c.absent) EXPECT_EQ(content.find(piece), std::string::npos) << content;
    if (c.bold) {
      EXPECT_TRUE(AnyFont(FontNames(form), {"Bold"})) << ::testing::PrintToString(FontNames(form));
    }
  }
}

// A rich-text field draws its rich value inside the widget's border, in a /Tx block; a field
// whose rich value cannot be read draws its plain value.
TEST(RichTextAppearance, RichTextFieldsDrawTheirRichValue) {
  const std::string huge = "<p>" + std::string(5u << 20, 'a') + "</p>";
  struct Case {
    const char* name;
    std::string rv;
    std::vector<std::string> drawn;
  };
  const std::vector<Case> cases = {
      {"rich", "(<body><p>Total <i>due</i></p></body>)", {"/Tx BMC", "(Total )", "(due)", "1 0 0 rg"}},
      {"unreadable rich", "6 0 R", {"/Tx BMC", "(plain value)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(Testing::MakePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [5 0 R] >>",
        "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (rich) /Ff 33554432 /V (plain value) /RV " +
            c.rv + " /DA (/Helv 11 Tf 1 0 0 rg) /MK << /BC [0 0 0] >> /Rect [20 300 220 330] >>",
        "<< /Length " + std::to_string(huge.size()) + " >>\nstream\n" + huge + "\nendstream",
    }));
    IFormField* field = CreateFieldObject(doc.Annot(0));
    ASSERT_TRUE(field);
    ISmartPtr<IWidget> widget = field->GetFirstWidget();
    ASSERT_TRUE(widget);
    widget->UpdateAppearance(false);
    IDictionary* ap = doc.Annot(0)->GetDictionary("AP");
    IStreamObject* form = ap ? ap->GetStream("N") : nullptr;
    ASSERT_TRUE(form);
    const std::string content = Decoded(form);
    for (const std::string& piece : c.drawn) EXPECT_NE(content.find(piece), std::string::npos) << content;
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
