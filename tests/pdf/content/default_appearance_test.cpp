/*
 * Checks how an annotation's default appearance string (DA) is read: the font name, size and
 * colour parsed from it, and the font object the resource walker reports for it. Both tests build
 * a one-page form with FormPdf, open it and fetch the annotation as object 7, the number the first
 * annotation gets. CFontLog gathers the reported object numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/forms/annot_design.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::MakePdf;
using Content::Test::OpenPdf;

// Object 3 is the page, 5 the form's Helvetica, 6 a font only a page uses; the annotations from 7.
std::string FormPdf(const std::string& formDA, const std::vector<std::string>& annotations) {
  std::string kids;
  // Six fixed objects come first, so two annotations give "7 0 R 8 0 R ". Adding a fixed object
  // shifts this base and the 7 that the tests look up.
  for (size_t i = 0; i < annotations.size(); ++i) kids += std::to_string(7 + i) + " 0 R ";
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R/AcroForm 4 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Annots[" + kids +
          "]/Resources<</Font<</Co 6 0 R>>>>>>",
      "<</Fields[]/DR<</Font<</Helv 5 0 R>>>>" + formDA + ">>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Courier>>",
  };
  objects.insert(objects.end(), annotations.begin(), annotations.end());
  return MakePdf(objects);
}

class CFontLog final : public IResourceCallback, public CResourceWalker {
 public:
  // Passes itself as the callback while its base is being built; fonts doesn't exist yet at that
  // point, so OnFont may only be called later, during a walk.
  explicit CFontLog(uint32_t mask) : CResourceWalker(this, mask) {}
  bool OnFont(IDictionary* font) override {
    fonts.push_back(font->GetObjNum());
    return true;
  }
  std::vector<uint32_t> fonts;
};

TEST(DefaultAppearanceTest, ParsesFontSizeAndTheLastColour) {
  struct Case {
    const char* annotation;
    bool checkBox;
    const char* font;
    double size;
    uint8_t tag;
    std::vector<float> components;
  };
  // The last Tf and the last colour win. Without a usable DA the font is Helv, or ZaDb for a check
  // box, with size 0 and black; a DA that is a number counts as none, and one on the parent is
  // inherited.
  const Case cases[] = {
      {"<</DA(/Helv 0 Tf 0 g)>>", false, "Helv", 0, ColorTagGrayFloat, {0}},
      {"<</DA(1 0 0 rg /F#20A 9.75 Tf .5 g)>>", false, "F A", 9.75, ColorTagGrayFloat, {0.5f}},
      {"<</DA(/A 1 Tf /B 2 Tf 0 0 1 0 k % note\n BT ET)>>", false, "B", 2, ColorTagCMYKFloat, {0, 0, 1, 0}},
      {"<</DA(0 1 0 rg)>>", true, "ZaDb", 0, ColorTagRGBFloat, {0, 1, 0}},
      {"<<>>", false, "Helv", 0, ColorTagGrayFloat, {0}},
      {"<<>>", true, "ZaDb", 0, ColorTagGrayFloat, {0}},
      {"<</DA 12>>", false, "Helv", 0, ColorTagGrayFloat, {0}},
      {"<</Parent<</DA(/Cour 8 Tf)>>>>", false, "Cour", 8, ColorTagGrayFloat, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotation);
    std::unique_ptr<CDom> dom = OpenPdf(FormPdf("", {c.annotation}));
    auto* annotation = static_cast<IDictionary*>(dom->GetStorage().CreateReferenceByNumber(7, 0)->Resolve());
    AString font;
    // Starts at a size no case expects, so a 0 must come from the parser.
    double size = -1;
    ColorRecord colour{};
    ParseDefaultAppearance(annotation, font, size, colour, c.checkBox);
    EXPECT_EQ(std::string(font.data(), font.size()), c.font);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(colour.tag, c.tag);
    for (size_t i = 0; i < c.components.size(); ++i)
      EXPECT_EQ(colour.GetFloat(static_cast<int>(i)), c.components[i]);
  }
}

TEST(DefaultAppearanceTest, TheWalkerReportsTheFontTheDANamesInTheFormResources) {
  struct Case {
    const char* name;
    const char* formDA;
    const char* annotation;
    uint32_t mask;
    std::vector<uint32_t> fonts;
  };
  // Here the first Tf decides, unlike in the parse above. Object 6 is named only by the page's
  // resources, so /Co must report nothing.
  const Case cases[] = {
      {"named in DR", "", "<</Subtype/Widget/DA(/Helv 10 Tf 0 g)>>", 0x20, {5}},
      {"the first Tf counts", "", "<</Subtype/Widget/DA(/Helv 10 Tf /Nope 9 Tf)>>", 0x20, {5}},
      {"the form's DA", "/DA(/Helv 0 Tf)", "<</Subtype/Widget>>", 0x20, {5}},
      {"not in DR, though a page has it", "", "<</Subtype/FreeText/DA(/Co 10 Tf)>>", 0x20, {}},
      {"no DA anywhere", "", "<</Subtype/Widget>>", 0x20, {}},
      {"fonts not asked for", "", "<</Subtype/Widget/DA(/Helv 10 Tf)>>", 0x10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDom> dom = OpenPdf(FormPdf(c.formDA, {c.annotation}));
    auto* annotation = static_cast<IDictionary*>(dom->GetStorage().CreateReferenceByNumber(7, 0)->Resolve());
    CFontLog walker(c.mask);
    // The walk must succeed even in the cases where no font is reported.
    EXPECT_TRUE(walker.WalkAnnot(annotation));
    EXPECT_EQ(walker.fonts, c.fonts);
    walker.Reset();
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
