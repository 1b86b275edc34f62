/*
 * Checks the removal of optional content from content streams, along with two neighbouring
 * operations: taking one image out of a stream, and deciding whether a stream's resource names can
 * be resolved. The tests build a PDF in memory, parse a content string against its resource
 * dictionary, run the operation on the parsed stream, then compare the rewritten operators and the
 * names left in the resources. Flatten does this for the layer cases and returns plain strings.
 * The expected text depends on the exact layout WriteContent produces, which Lines reproduces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/content/processors/content_layer_flatter.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::PDF::Content {
namespace {

using namespace Test;

// Layers: V (on, 10), H (off, 11), H2 (off, 12); M (13) is a membership dictionary over H.
// The page (3) draws with Resources 4: Properties for all four, a hidden image Im0 (/OC H),
// a plain image Im1 and Helvetica as F1.
std::string LayerPdf(const std::string& content) {
  // An object's number is its place in this list, so the null in ninth place keeps the layers at
  // 10 to 13; inserting or dropping an entry shifts every reference after it. The page holds its
  // Resources inline, and object 4 is just an empty dictionary. M asks for all its groups to be
  // on, and its one group H is off, so M counts as hidden.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[10 0 R 11 0 R 12 0 R]/D<</OFF[11 0 R 12 0 R]>>>>>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</Properties<</V 10 0 R/H 11 0 R/H2 12 0 R/M 13 0 R>>"
      "/XObject<</Im0 6 0 R/Im1 7 0 R>>/Font<</F1 8 0 R>>>>/Contents 5 0 R>>",
      "<<>>",
      StreamObject(content),
      StreamObject(
          "\xff",
          "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/OC 11 0 R"),
      StreamObject("\x80",
                   "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      "null",
      "<</Type/OCG/Name(V)>>",
      "<</Type/OCG/Name(H)>>",
      "<</Type/OCG/Name(H2)>>",
      "<</Type/OCMD/OCGs[11 0 R]/P/AllOn>>",
  });
}

// Holds strings and no pointers into the document, because Flatten closes the document when it
// returns.
struct Flattened {
  std::string content;
  std::string properties;
  std::string xobjects;
  bool changed;
};

// A missing category gives the empty string, the same as an empty one. Names come in the
// dictionary's order, not the file's: V, H, H2, M reads back as "H H2 M V ", with a space after
// the last name too.
std::string Keys(IDictionary* category) {
  std::string out;
  for (uint32_t i = 0; category && i < category->GetCount(); ++i)
    out += std::string(category->GetEntryAt(i)->first) + " ";
  return out;
}

// Without a target every hidden layer is removed; with one, the property name is resolved to its
// group and only that layer goes. The content is parsed separately from the page's own stream, but
// against the same resource dictionary, so names pruned by the run are seen missing from it
// afterwards.
Flattened Flatten(const std::string& content, bool unmark, const char* target = nullptr) {
  std::unique_ptr<CDom> dom = OpenPdf(LayerPdf(content));
  IDictionary* page = PageDictionary(*dom, 0);
  IDictionary* dictionary = page->GetDictionary("Resources");
  IResources* resources = GetContentResources(dictionary, page);
  ISmartPtr<CContentStream> stream = ParseContent(content, dictionary);
  IObject* layer = target ? dictionary->GetDictionary("Properties")->GetResolved(target) : nullptr;
  CContentLayerFlatter flatter(layer, unmark, true);
  Flattened result;
  result.changed = flatter.Run(stream.Get(), resources, false);
  result.content = WriteContent(*stream);
  result.properties = Keys(dictionary->GetDictionary("Properties"));
  result.xobjects = Keys(dictionary->GetDictionary("XObject"));
  return result;
}

// WriteContent ends its output with a space after the last newline, so an empty result is " " and
// not "".
std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\n";
  return out + " ";
}

// Removed text leaves its advance as a TJ number in thousandths of the font size, negative because
// TJ subtracts. Helvetica's A and B are 667 wide, so (AB) at size 10 with Tc 2 gives 667 + 667 + 2
// * 200 = 1734, and [(A) 100 (A)] gives 667 - 100 + 667 = 1234. A removed quote operator also
// leaves the T* it implies. At size 0 there is nothing to divide by and the array is empty; Tz 0
// does not matter at size 5, as it scales glyphs and TJ numbers alike.
TEST(LayerFlatterTest, HiddenBlocksGoWithWhatTheyDrawAndVisibleOnesMayLoseTheirMarking) {
  // Marked content does not save the graphics state, so what a hidden block sets has to survive
  // it: the clip, the colour, the font and the leading stay, while painting goes. If a hidden
  // block opens a text object and visible text follows, BT is written again with a Tm at the
  // current line start. There 5 5 Td and 2 0 Td add up to 7 5, then [-667] accounts for the last
  // hidden A; the first A needs nothing, since Td moves from the line start and not from the pen.
  struct Case {
    const char* what;
    std::string content;
    // When true, visible blocks lose their BDC and EMC too, together with marked content nested in
    // them such as a Span.
    bool unmark;
    // A name in Properties, or null for whatever is hidden. H is also off in the H2 case, yet its
    // block stays.
    const char* target;
    std::string expected;
  } cases[] = {
      {"hidden block with paint", "/OC /H BDC 0 0 10 10 re f EMC 1 0 0 rg", false, nullptr,
       Lines({"1 0 0 rg"})},
      {"visible block kept as is", "/OC /V BDC 0 0 m 1 1 l S EMC", false, nullptr,
       Lines({"/OC/V BDC", "0 0 m", "1 1 l", "S", "EMC"})},
      {"visible block unmarked with its inner BMC", "/OC /V BDC /Span BMC 0 0 m 1 1 l S EMC EMC", true,
       nullptr, Lines({"0 0 m", "1 1 l", "S"})},
      {"hidden inside unmarked visible", "/OC /V BDC /OC /H BDC 0 0 1 1 re f EMC 1 g EMC", true, nullptr,
       Lines({"1 g"})},
      {"membership dictionary over a hidden layer", "/OC /M BDC /Im1 Do EMC", false, nullptr, Lines({})},
      {"hidden XObject outside any block", "/Im0 Do /Im1 Do", false, nullptr, Lines({"/Im1 Do"})},
      {"target layer leaves the other layers", "/OC /H BDC 0 0 1 1 re f EMC /OC /H2 BDC 0 0 2 2 re f EMC",
       false, "H2", Lines({"/OC/H BDC", "0 0 1 1 re", "f", "EMC"})},
      {"clip set in a hidden block stays", "/OC /H BDC 0 0 5 5 re W n 0 0 9 9 re f EMC 0 0 9 9 re f", false,
       nullptr, Lines({"0 0 5 5 re", "W", "n", "0 0 9 9 re", "f"})},
      {"hidden Tj of a visible text object keeps its advance",
       "BT /F1 10 Tf 2 Tc /OC /H BDC (AB) Tj EMC (C) Tj ET", false, nullptr,
       Lines({"BT", "/F1 10 Tf", "2 Tc", "[-1734]TJ", "(C)Tj", "ET"})},
      {"hidden TJ and quote keep their advance", "BT /F1 10 Tf /OC /H BDC [(A) 100 (A)] TJ (A) ' EMC ET",
       false, nullptr, Lines({"BT", "/F1 10 Tf", "[-1234]TJ", "T*", "[-667]TJ", "ET"})},
      {"text object begun in a hidden block goes whole", "/OC /H BDC BT /F1 10 Tf 5 5 Td (A) ' EMC ET 0 g",
       false, nullptr, Lines({"/F1 10 Tf", "0 g"})},
      {"shown text after it starts where the pen stands",
       "/OC /H BDC BT /F1 10 Tf 12 TL 5 5 Td (A) Tj 2 0 Td (A) Tj EMC (B) Tj T* (C) Tj ET 0 g", false,
       nullptr,
       Lines(
           {"/F1 10 Tf", "12 TL", "BT", "1 0 0 1 7 5 Tm", "[-667]TJ", "(B)Tj", "T*", "(C)Tj", "ET", "0 g"})},
      {"extra Q first", "Q q BT /F1 10 Tf /OC /H BDC (A) Tj EMC ET Q", false, nullptr,
       Lines({"Q", "q", "BT", "/F1 10 Tf", "[-667]TJ", "ET", "Q"})},
      {"Tf 0 and Tz 0 write no NaN",
       "BT /F1 0 Tf 0 Tz /OC /H BDC (A) Tj EMC /F1 5 Tf /OC /H BDC (A) Tj EMC ET", false, nullptr,
       Lines({"BT", "/F1 0 Tf", "0 Tz", "[]TJ", "/F1 5 Tf", "[-667]TJ", "ET"})},
      {"stray EMC kept", "EMC /OC /H BDC 1 g EMC", false, nullptr, Lines({"EMC", "1 g"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flattened result;
    ASSERT_EQ(Testing::ErrorOf([&] { result = Flatten(c.content, c.unmark, c.target); }), 0);
    EXPECT_EQ(result.content, c.expected);
    // Openings minus closings over the written text. It compares totals and not the order, and the
    // stray EMC case is left out because it ends at -1 by design.
    int depth = 0;
    for (size_t at = 0; (at = result.content.find("BDC", at)) != std::string::npos; ++at) ++depth;
    for (size_t at = 0; (at = result.content.find("BMC", at)) != std::string::npos; ++at) ++depth;
    for (size_t at = 0; (at = result.content.find("EMC", at)) != std::string::npos; ++at) --depth;
    if (std::string(c.what) != "stray EMC kept") EXPECT_EQ(depth, 0) << "marked content stays balanced";
  }
}

TEST(LayerFlatterTest, UnusedPropertiesAndXObjectsLeaveOnlyResourcesTheContentOwns) {
  // Covers both ways an image disappears: Im1 because its block is hidden, Im0 because its own OC
  // entry names a hidden layer. V is visible and loses only its marking.
  const Flattened result = Flatten("/OC /H BDC /Im1 Do EMC /Im0 Do /OC /V BDC 1 g EMC", true);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.content, Lines({"1 g"}));
  EXPECT_EQ(result.properties, "H2 M ") << "H and V were named and now are not; H2 and M never were";
  EXPECT_EQ(result.xobjects, "") << "both images were drawn only where they are now gone";

  // Pruning looks at names whose uses the run removed, not at everything unused: this content
  // names no property at all, and the four entries stay.
  const Flattened untouched = Flatten("0 g", true);
  EXPECT_FALSE(untouched.changed);
  EXPECT_EQ(untouched.properties, "H H2 M V ");
}

// A document without OCProperties declares no layers: blocks naming groups or memberships of its
// own are shown, so flattening keeps them, each under its own property name, with what they draw.
TEST(LayerFlatterTest, ContentMarkedInADocumentWithoutLayersIsShown) {
  // MC3 is a membership dictionary over groups A and B, and MC5 is group A itself. They overlap,
  // so writing one under the other's name would change what the block belongs to.
  const std::string content = "BT /F1 10 Tf /OC /MC3 BDC (A) Tj EMC /OC /MC5 BDC (B) Tj EMC ET";
  // The declared variant lists both groups and turns neither off, so the two documents must give
  // the same result.
  for (const bool declared : {false, true}) {
    SCOPED_TRACE(declared ? "groups declared and on" : "no OCProperties");
    const std::string catalog = declared ? "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[6 0 R 7 0 R]>>>>"
                                         : "<</Type/Catalog/Pages 2 0 R>>";
    std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
        catalog,
        "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
        "<</Type/Page/Parent 2 0 R/Resources<</Properties<</MC3 5 0 R/MC5 6 0 R>>/Font<</F1 8 0 R>>>>>>",
        "null",
        "<</Type/OCMD/OCGs[6 0 R 7 0 R]>>",
        "<</Type/OCG/Name(A)>>",
        "<</Type/OCG/Name(B)>>",
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
    }));
    IDictionary* page = PageDictionary(*dom, 0);
    IDictionary* dictionary = page->GetDictionary("Resources");
    ISmartPtr<CContentStream> stream = ParseContent(content, dictionary);
    CContentLayerFlatter flatter(nullptr, false, true);
    // Nothing is hidden and unmarking is off, so the run has to report no change as well as make
    // none.
    EXPECT_FALSE(flatter.Run(stream.Get(), GetContentResources(dictionary, page), false));
    EXPECT_EQ(WriteContent(*stream),
              Lines({"BT", "/F1 10 Tf", "/OC/MC3 BDC", "(A)Tj", "EMC", "/OC/MC5 BDC", "(B)Tj", "EMC", "ET"}));
    EXPECT_EQ(Keys(dictionary->GetDictionary("Properties")), "MC3 MC5 ");
  }
}

// Forms drawing themselves, each other, or nested deeper than any walk follows: each is
// flattened at most once and the walk ends.
TEST(LayerFlatterTest, FormCyclesAndDeepNestingEnd) {
  // Large enough that following the whole chain by recursion would go ten thousand levels deep.
  const int kForms = 10000;
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[3 0 R]/D<</OFF[3 0 R]>>>>>>",
      "<</Type/Pages/Kids[]/Count 0>>",
      "<</Type/OCG/Name(H)>>",
  };
  // Object 4 + i is form i, drawing form i + 1 (the last draws form 0) and a hidden block.
  for (int i = 0; i < kForms; ++i) {
    // The last form wraps round: for i = 9999 this is 4 + 0, the first form. Self adds a second,
    // shorter cycle in the resources, though the content draws only X.
    const int next = 4 + (i + 1) % kForms;
    objects.push_back(StreamObject("/OC /H BDC 0 0 1 1 re f EMC /X Do",
                                   "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</X " +
                                       std::to_string(next) + " 0 R/Self " + std::to_string(4 + i) +
                                       " 0 R>>/Properties<</H 3 0 R>>>>"));
  }
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf(objects));
  // The page tree is empty, so the walk starts from form 0, fetched by its object number.
  auto* first = static_cast<IStreamObject*>(dom->LoadObject(4, 0));
  auto* form = dynamic_cast<CXOForm*>(GetXObject(first));
  ASSERT_NE(form, nullptr);
  auto* content = dynamic_cast<CContentStream*>(form->GetContentStream());
  CContentLayerFlatter flatter(nullptr, false, true);
  EXPECT_TRUE(flatter.Run(content, form->GetResources(false), false));
  EXPECT_EQ(WriteContent(*content), Lines({"/X Do"}));
  // Reads a form back by its index. The hidden block is gone, leaving the lone Do, exactly when
  // the walk reached that form.
  auto flattened = [&](int index) {
    auto* stream = static_cast<IStreamObject*>(dom->LoadObject(4 + index, 0));
    auto* deeper = dynamic_cast<CXOForm*>(GetXObject(stream));
    return WriteContent(*dynamic_cast<CContentStream*>(deeper->GetContentStream())) == Lines({"/X Do"});
  };
  EXPECT_TRUE(flattened(1));
  // Together with the check below this puts the nesting limit somewhere above 60 levels and below
  // the far end of the chain; a lower limit would leave hidden content in form 60.
  EXPECT_TRUE(flattened(60));
  EXPECT_FALSE(flattened(kForms - 1)) << "beyond the nesting limit forms are left alone";
}

// The image is matched by object, not by name: 7 is registered as Im1, while 8 is the font and
// appears nowhere under XObject. The result tells whether a Do was removed. Layers play no part,
// so Im0 keeps its Do although its layer is off, and the emptied q Q pair stays.
TEST(RemoveImageFromContentTest, RemovesEveryDoOfTheImageAndItsEntryUnlessShared) {
  struct Case {
    const char* what;
    uint32_t image;
    // Set when other content may use the same resources: the Do operators still go, but the entry
    // has to stay for those other users.
    bool shared;
    bool removed;
    std::string content;
    std::string xobjects;
  } cases[] = {
      {"drawn twice", 7, false, true, Lines({"q", "Q", "/Im0 Do"}), "Im0 "},
      {"shared resources keep the entry", 7, true, true, Lines({"q", "Q", "/Im0 Do"}), "Im0 Im1 "},
      {"not registered", 8, false, false, Lines({"q", "/Im1 Do", "Q", "/Im1 Do", "/Im0 Do"}), "Im0 Im1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = "q /Im1 Do Q /Im1 Do /Im0 Do";
    std::unique_ptr<CDom> dom = OpenPdf(LayerPdf(bytes));
    IDictionary* page = PageDictionary(*dom, 0);
    IDictionary* dictionary = page->GetDictionary("Resources");
    ISmartPtr<CContentStream> stream = ParseContent(bytes, dictionary);
    EXPECT_EQ(RemoveImageFromContent(GetContentResources(dictionary, page), stream.Get(),
                                     dom->LoadObject(c.image, 0), c.shared),
              c.removed);
    EXPECT_EQ(WriteContent(*stream), c.content);
    EXPECT_EQ(Keys(dictionary->GetDictionary("XObject")), c.xobjects);
  }
}

TEST(ResourcesUsableForAppearanceTest, EveryNamedResourceMustExist) {
  // The document built below has three objects, so 9 0 R refers to nothing. The first case is
  // usable all the same: a name has to be present in its category, while its target is not
  // examined.
  const std::string resources =
      "<</ColorSpace<</CS0 [/Pattern]>>/Pattern<</P0 9 0 R>>/Shading<</Sh0 9 0 R>>/XObject<</X0 9 0 R>>"
      "/ExtGState<</G0<<>>>>/Font<</F0 9 0 R>>/Properties<</OC0 9 0 R>>>>";
  // A few cases mark the edges. Device colour spaces are looked up like other names, so DeviceRGB
  // fails when it is not listed. Only a pattern name makes scn depend on resources, not a number.
  // A property name matters under the OC tag and not under Span.
  struct Case {
    const char* content;
    // Null takes the full dictionary above. An empty dictionary accepts any name, as the last case
    // shows with X1, which the full one rejects.
    const char* resources;
    bool usable;
  } cases[] = {
      {"/CS0 CS /CS0 cs /P0 scn /Sh0 sh /X0 Do /G0 gs BT /F0 9 Tf ET /OC /OC0 BDC EMC", nullptr, true},
      {"/DeviceRGB CS", nullptr, false},
      {"/P1 scn", nullptr, false},
      {"0.5 scn", nullptr, true},
      {"/Sh1 sh", nullptr, false},
      {"/X1 Do", nullptr, false},
      {"/G1 gs", nullptr, false},
      {"BT /F1 9 Tf ET", nullptr, false},
      {"/OC /OC1 BDC EMC", nullptr, false},
      {"/Span /OC1 BDC EMC", nullptr, true},
      {"/DeviceRGB CS /X1 Do", "<<>>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::unique_ptr<CDom> dom =
        OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>",
                         c.resources ? c.resources : resources}));
    auto* dictionary = static_cast<IDictionary*>(dom->LoadObject(3, 0));
    ISmartPtr<CContentStream> stream = ParseContent(c.content, dictionary);
    AppearanceResources state;
    state.resources = GetContentResources(dictionary, nullptr);
    EXPECT_EQ(ResourcesUsableForAppearance(state, stream.Get()), c.usable);
  }
  // With no resources set at all the answer is also yes, even for a name that could not be found.
  AppearanceResources none;
  ISmartPtr<CContentStream> stream = ParseContent("/X1 Do");
  EXPECT_TRUE(ResourcesUsableForAppearance(none, stream.Get()));
}

}  // namespace
}  // namespace TQ::PDF::Content
