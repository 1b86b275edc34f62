/*
 * Checks how a set of content resources finds, adds, copies and lets go of what a page names. The
 * tests build small PDFs in memory, open them, take a set from CPage::GetResources,
 * GetContentResources or CContentResources::FromDictionary, and compare what it returns with the
 * document's own objects, mostly by pointer. String n of a MakePdf list is object n, so the
 * numbers in the "n 0 R" references and in Object calls depend on the order of the strings. Each
 * test opens its own document, because lookups leave sets, fonts and programs behind that later
 * calls would find again.
 */
#include "engine/pdf/content/resources/content_resources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/pdf/content/content_support.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;

std::string Text(const AString& value) { return std::string(value.data(), value.size()); }

// Loads an object of generation 0. The cast is not checked, so the number must belong to a
// dictionary, or to a stream whose dictionary entries are wanted, as with the form XObjects below.
IDictionary* Object(CDom& dom, uint32_t number) {
  return static_cast<IDictionary*>(dom.LoadObject(number, 0));
}

// Page 1 has Resources of its own without F1, page 2 none; the page-tree node holds F1.
std::string InheritingPdf() {
  // The fonts differ in object number, 5 for F1 and 6 for F2, so a test can tell by pointer which
  // entry a lookup reached.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]/Resources<</Font<</F1 5 0 R>>>>>>",
      "<</Type/Page/Parent 2 0 R/Resources<</Font<</F2 6 0 R>>>>>>",
      "<</Type/Page/Parent 2 0 R>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Courier>>",
  });
}

TEST(ContentResourcesTest, FindsAFontThroughThePageTreeButNotThroughItsOwnDictionary) {
  std::unique_ptr<CDom> dom = OpenPdf(InheritingPdf());
  // With both arguments false the page is only read: the first would create and store a missing
  // Resources entry, the second would store a set that was made private.
  IResources* own = CPage::FromDictionary(PageDictionary(*dom, 0))->GetResources(false, false);
  // The page's Font category exists but lacks F1, so the search has to go on to the parent for a
  // single missing name, not just for a missing category.
  CFont* font = own->GetFont("F1");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetDictionary(), Object(*dom, 5));
  EXPECT_EQ(own->GetFont("F2")->GetDictionary(), Object(*dom, 6));
  // F9 is in neither dictionary: the climb ends at the root of the page tree with null, not with
  // an error.
  EXPECT_EQ(own->GetFont("F9"), nullptr);

  // Page 2 uses the node's dictionary itself: the first ancestor with Resources holds it.
  IResources* inherited = CPage::FromDictionary(PageDictionary(*dom, 1))->GetResources(false, false);
  EXPECT_EQ(inherited->GetDictionary(), Object(*dom, 2)->GetDictionary("Resources"));
  EXPECT_EQ(inherited->GetResource(ResourceFont, "F1"), Object(*dom, 5));
  // F2 belongs to the sibling page. The search goes up through Parent and does not come down into
  // other pages.
  EXPECT_EQ(inherited->GetResource(ResourceFont, "F2"), nullptr);
}

TEST(ContentResourcesTest, LookupsLeaveTheDictionaryAsItIsAndRefuseWhatIsNoKind) {
  std::unique_ptr<CDom> dom = OpenPdf(InheritingPdf());
  // An empty dictionary whose set gets no owner, so there is no Parent to climb to and whatever is
  // found must come from the set itself.
  IDictionary* dictionary = dom->GetObjectStorage()->CreateDictionary(nullptr, false);
  IResources* resources = GetContentResources(dictionary, nullptr);
  EXPECT_EQ(GetContentResources(dictionary, nullptr), resources) << "one set per dictionary";
  EXPECT_EQ(resources->GetResource(ResourceFont, "F1"), nullptr);
  EXPECT_EQ(resources->FindXObject("Im0"), nullptr);
  // Device colour spaces are known by name and need no entry in the dictionary.
  EXPECT_NE(resources->GetColorSpaceByName("DeviceRGB"), nullptr);
  EXPECT_TRUE(resources->GetResourceName(ResourceFont, dictionary).empty());
  // Reading writes nothing: a page drawn or read keeps its resources, and the file its bytes.
  EXPECT_EQ(dictionary->GetCount(), 0u);
  // This has to be asked before GetCategory below, which does add an entry to the dictionary.
  EXPECT_FALSE(dom->GetSaveOptions().m_modified);
  // Writers still get the category made for them.
  ASSERT_NE(resources->GetCategory(ResourceFont), nullptr);
  EXPECT_NE(dictionary->GetDictionary("Font"), nullptr);
  // None of these values is one of the seven kinds listed in the next test. They raise an error,
  // whereas a valid kind with an unknown name just gives null.
  for (int32_t kind : {0, 7, 9, -1}) {
    SCOPED_TRACE(kind);
    int32_t counter = 0;
    EXPECT_EQ(Testing::ErrorOf([&] { resources->GetResource(kind, "X"); }), ErrorInvalidParam);
    EXPECT_EQ(Testing::ErrorOf([&] { resources->AddResource(kind, dictionary, counter); }),
              ErrorInvalidParam);
    EXPECT_EQ(Testing::ErrorOf([&] { resources->GetCategory(kind); }), ErrorInvalidParam);
  }
}

TEST(ContentResourcesTest, AddResourceNamesByKindPrefixAndSkipsTakenNames) {
  std::unique_ptr<CDom> dom = OpenPdf(InheritingPdf());
  IObjectFactory* factory = dom->GetObjectStorage();
  // One kind of resource, the dictionary key its category is stored under, and the name the first
  // object added to it gets.
  struct Case {
    int32_t kind;
    const char* key;
    const char* first;
  };
  const Case cases[] = {
      {ResourceExtGState, "ExtGState", "Ex0"},   {ResourceColorSpace, "ColorSpace", "Cs0"},
      {ResourcePattern, "Pattern", "P0"},        {ResourceShading, "Shading", "Sh0"},
      {ResourceXObject, "XObject", "I0"},        {ResourceFont, "Font", "F0"},
      {ResourceProperties, "Properties", "Pr0"},
  };
  IDictionary* dictionary = factory->CreateDictionary(nullptr, false);
  IResources* resources = GetContentResources(dictionary, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    IDictionary* object = factory->CreateDictionary(nullptr, false);
    // The counter starts at 0 for each kind and is passed by reference. The call leaves it one
    // past the number it used, so a caller that keeps it does not try the same names again.
    int32_t counter = 0;
    EXPECT_EQ(Text(resources->AddResource(c.kind, object, counter)), c.first);
    EXPECT_EQ(counter, 1);
    // Get returns the entry as it is stored, while GetResolved would follow the reference and hide
    // what is checked here.
    IObject* stored = dictionary->GetDictionary(c.key)->Get(c.first);
    ASSERT_EQ(stored->GetType(), ObjectIndirect) << "stored by reference";
    EXPECT_EQ(static_cast<IIndirect*>(stored)->Resolve(), object);
    EXPECT_EQ(Text(resources->GetResourceName(c.kind, object)), c.first);
  }

  // Taken names still use up their value.
  IDictionary* xobjects = resources->GetCategory(ResourceXObject);
  // I0 was given out by the loop above. Its value becomes a null, which still counts as taken: the
  // presence of the key decides, not what it holds.
  xobjects->Remove("I0");
  xobjects->Set("I0", factory->CreateNull(false));
  xobjects->Set("I2", factory->CreateNull(false));
  // With I0 and I2 taken, the first call passes over 0, uses 1 and leaves 2. The second passes
  // over 2, uses 3 and leaves 4.
  int32_t counter = 0;
  IDictionary* image = factory->CreateDictionary(nullptr, false);
  EXPECT_EQ(Text(resources->AddResource(ResourceXObject, image, counter)), "I1");
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(Text(resources->AddResource(ResourceXObject, image, counter)), "I3");
  EXPECT_EQ(counter, 4);
  // Registered twice: the name that sorts first; unknown objects have none; removal forgets.
  EXPECT_EQ(Text(resources->GetResourceName(ResourceXObject, image)), "I1");
  // I0 and I2 hold nulls too, yet this new one matches neither, since objects are found by
  // identity and not by equal value.
  EXPECT_EQ(Text(resources->GetResourceName(ResourceXObject, factory->CreateNull(false))), "");
  // The image is still registered as I3, so the search by object must move on to that name once I1
  // is gone.
  resources->RemoveResource(ResourceXObject, "I1");
  EXPECT_EQ(Text(resources->GetResourceName(ResourceXObject, image)), "I3");
}

TEST(ContentResourcesTest, MakePrivateCopiesTheCategoriesOnceAndMovesTheSet) {
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources 4 0 R>>",
      "<</Font<</F1 5 0 R>>/ExtGState<</G0<</CA 0.5>>>>/ColorSpace<</C0/DeviceRGB>>/ProcSet[/PDF/Text]>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
  }));
  // The page refers to this dictionary as object 4, so other pages could share it. That is why it
  // must stay as it is when the set becomes private.
  IDictionary* old = Object(*dom, 4);
  CContentResources* resources = CContentResources::FromDictionary(old, nullptr);
  // The set object stays the same and changes its dictionary. The link is moved on both sides: the
  // copy now leads to this set, and the old dictionary to none.
  IDictionary* copy = resources->MakePrivate();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, old);
  EXPECT_EQ(resources->GetDictionary(), copy);
  EXPECT_EQ(CContentResources::FromDictionary(copy, nullptr), resources);
  EXPECT_EQ(old->GetDocObject(), nullptr) << "the old dictionary lost its set";

  // New category dictionaries naming the same objects; direct scalars copied.
  EXPECT_NE(copy->GetDictionary("Font"), old->GetDictionary("Font"));
  EXPECT_EQ(copy->GetDictionary("Font")->GetResolved("F1"), Object(*dom, 5));
  // G0 was written directly inside the old category. The copy names it by reference instead of
  // cloning it, so both categories lead to one object and a change inside G0 itself would show in
  // both.
  EXPECT_EQ(copy->GetDictionary("ExtGState")->Get("G0")->GetType(), ObjectIndirect);
  EXPECT_EQ(copy->GetDictionary("ExtGState")->GetResolved("G0"), old->GetDictionary("ExtGState")->Get("G0"));
  EXPECT_EQ(Text(copy->GetDictionary("ColorSpace")->GetName("C0")->GetValue()), "DeviceRGB");
  EXPECT_NE(copy->GetArray("ProcSet"), old->GetArray("ProcSet"));
  EXPECT_EQ(copy->GetArray("ProcSet")->GetCount(), 2u);

  // Writing into the private set leaves the shared dictionary alone.
  int32_t counter = 0;
  // Object 5 is there as F1 already and is now added under a second name. Starting from 0 that is
  // F0, so the copy holds two fonts while the old category keeps its one.
  resources->AddResource(ResourceFont, Object(*dom, 5), counter);
  EXPECT_EQ(old->GetDictionary("Font")->GetCount(), 1u);
  EXPECT_EQ(copy->GetDictionary("Font")->GetCount(), 2u);
  EXPECT_EQ(resources->MakePrivate(), nullptr) << "private already";

  // The old dictionary has no set any more, so this builds a new one. MarkPrivate declares its
  // dictionary private without copying it, after which MakePrivate has nothing to do and returns
  // null.
  CContentResources* marked = CContentResources::FromDictionary(old, nullptr);
  marked->MarkPrivate();
  EXPECT_EQ(marked->MakePrivate(), nullptr);
}

// A list of modes counts by its first known mode, as the renderer reads it.
TEST(ContentResourcesTest, UsesBlendModesLooksIntoFormsAndIgnoresNormal) {
  struct Case {
    const char* mode;
    bool expected;
  };
  // Traced by the first known mode: NoSuchMode is passed over and Screen counts; Compatible is
  // known and ranks with Normal, so the Multiply behind it is not reached; a list without a known
  // mode counts as Normal.
  const Case cases[] = {{"/Multiply", true},
                        {"/Normal", false},
                        {"[/Multiply /Normal]", true},
                        {"[/NoSuchMode /Screen]", true},
                        {"[/Compatible /Multiply]", false},
                        {"[/NoSuchMode]", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
        "<</Type/Page/Parent 2 0 R/Resources<</XObject<</Fm0 4 0 R>>>>>>",
        StreamObject("/G0 gs",
                     "/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<</ExtGState<</G0 5 0 R>>>>"),
        std::string("<</Type/ExtGState/BM ") + c.mode + ">>",
    }));
    // The page itself has no ExtGState. The blend mode sits in the Resources of the form Fm0, so a
    // true answer needs the search to go down into the form.
    IResources* resources = CPage::FromDictionary(PageDictionary(*dom, 0))->GetResources(false, false);
    EXPECT_EQ(resources->UsesBlendModes(nullptr), c.expected);
    EXPECT_EQ(resources->UsesBlendModes(Object(*dom, 4)->GetDictionary("Resources")), c.expected);
    // A dictionary passed in is searched instead of the set's own: an empty one gives false even
    // for Multiply, where the set itself answers true. Null stands for the set's own dictionary.
    EXPECT_FALSE(resources->UsesBlendModes(dom->GetObjectStorage()->CreateDictionary(nullptr, false)));
  }
}

TEST(ContentResourcesTest, FindXObjectHandsOutOneFormObjectPerStream) {
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</XObject<</Fm0 4 0 R/Fm1 4 0 R/D 5 0 R>>>>>>",
      StreamObject("0 0 10 10 re f", "/Type/XObject/Subtype/Form/BBox[0 0 10 10]"),
      "<</Subtype/Form>>",
  }));
  // Fm0 and Fm1 both name object 4, so they must share one form object. D has the Subtype of a
  // form but is a plain dictionary without stream data.
  IResources* resources = CPage::FromDictionary(PageDictionary(*dom, 0))->GetResources(false, false);
  IRefObject* form = resources->FindXObject("Fm0");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetType(), CXOForm::kKind);
  EXPECT_EQ(resources->FindXObject("Fm1"), form);
  EXPECT_EQ(resources->FindXObject("D"), nullptr) << "not a stream";
  // static_cast checks nothing at run time; the kind compared above is what tells that this
  // pointer is a CXOForm.
  EXPECT_EQ(static_cast<CXOForm*>(static_cast<IXOFormEx*>(form))->GetDictionary(), Object(*dom, 4));
}

TEST(ContentResourcesTest, CompactingFontsDropsTheirProgramsUntilTheNextRequest) {
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 4 0 R/F2<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
  }));
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  IResources* resources = page->GetResources(false, false);
  // F1 is stored by reference and F2 directly in the category, so Compact is tried on fonts held
  // either way.
  CFont* fonts[] = {resources->GetFont("F1"), resources->GetFont("F2")};
  for (CFont* font : fonts) {
    ASSERT_NE(font, nullptr);
    // Asking for a glyph loads the font program, so this must come before the source is checked.
    ASSERT_NE(font->GetEncoding()->GetGlyph('A'), 0);
    ASSERT_EQ(font->GetProgramSource(), CFont::SourceStandard);
  }
  // These flags lack 0x08, the one that releases font programs.
  page->Compact(0x06);
  EXPECT_EQ(fonts[0]->GetProgramSource(), CFont::SourceStandard) << "fonts stay without 0x08";

  page->Compact(0x08);
  for (CFont* font : fonts) {
    EXPECT_EQ(font->GetProgramSource(), CFont::SourceNone);
    // The encoding still answers after the program is gone, by loading it again; the next check
    // depends on this call.
    EXPECT_NE(font->GetEncoding()->GetGlyph('A'), 0);
    EXPECT_EQ(font->GetProgramSource(), CFont::SourceStandard) << "loaded again when asked";
  }
}

TEST(ContentResourcesTest, APageCompactedGivesBackOnlyItsShareOfAStandardProgram) {
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 5 0 R>>>>>>",
      "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
  }));
  // Both pages use Helvetica, but through two font dictionaries: object 5 and one written directly
  // in page 2. That gives two CFont objects over one shared program.
  CPage* pages[] = {CPage::FromDictionary(PageDictionary(*dom, 0)),
                    CPage::FromDictionary(PageDictionary(*dom, 1))};
  CFont* fonts[2] = {};
  ISmartPtr<IFontFile> programs[2];
  for (int i = 0; i < 2; ++i) {
    fonts[i] = pages[i]->GetResources(false, false)->GetFont("F1");
    ASSERT_NE(fonts[i], nullptr);
    fonts[i]->GetFontFile(programs[i], true, false);
  }
  ASSERT_NE(fonts[0], fonts[1]);
  ASSERT_TRUE(programs[0]);
  ASSERT_EQ(programs[1], programs[0]) << "one program for the document";
  const uint16_t glyph = fonts[1]->GetEncoding()->GetGlyph('A');
  ASSERT_NE(glyph, 0);
  // A plain pointer, kept just to compare addresses. The smart pointers are cleared so that the
  // test's own references do not keep the program alive when the first page lets go of it.
  IFontFile* shared = programs[0].Get();
  programs[0] = nullptr;
  programs[1] = nullptr;

  pages[0]->Compact(0x08);
  EXPECT_EQ(fonts[0]->GetProgramSource(), CFont::SourceNone);
  ISmartPtr<IFontFile> still;
  fonts[1]->GetFontFile(still, false, false);
  ASSERT_EQ(still.Get(), shared) << "the other page keeps drawing with it";
  EXPECT_TRUE(still->IsValid());
  // Building a glyph shows that the program can still be used, which the same address alone would
  // not prove.
  EXPECT_TRUE(still->BuildGlyph(glyph, nullptr, 0));

  EXPECT_EQ(fonts[0]->GetEncoding()->GetGlyph('A'), glyph) << "asked again";
  EXPECT_EQ(fonts[0]->GetProgramSource(), CFont::SourceStandard);
  ISmartPtr<IFontFile> again;
  fonts[0]->GetFontFile(again, false, false);
  EXPECT_EQ(again.Get(), shared);

  // Nothing keeps the program past the document but its holders' own references.
  again = nullptr;
  dom.reset();
  // AddRef returns the new count: the reference in still plus this one makes 2, so fonts and
  // document have released theirs. That is why again is cleared first; it would make 3. Release
  // takes back the extra one.
  EXPECT_EQ(still->AddRef(), 2);
  still->Release();
}

TEST(ContentResourcesTest, PageResourcesAreStoredOnlyWhenCreated) {
  const std::string pdf = MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R>>",
  });
  std::unique_ptr<CDom> dom = OpenPdf(pdf);
  IDictionary* page = PageDictionary(*dom, 0);
  // A page without Resources still gets a set to work with, never null here, but one the page
  // dictionary does not know of.
  IResources* loose = CPage::FromDictionary(page)->GetResources(false, false);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(page->Get("Resources"), nullptr) << "nothing stored without create";

  // Opened afresh from the same bytes, so that creating starts from a page that has not been asked
  // for its resources before.
  std::unique_ptr<CDom> other = OpenPdf(pdf);
  page = PageDictionary(*other, 0);
  IResources* stored = CPage::FromDictionary(page)->GetResources(true, false);
  ASSERT_EQ(page->Get("Resources")->GetType(), ObjectIndirect);
  EXPECT_EQ(page->GetResolved("Resources"), stored->GetDictionary());
  EXPECT_EQ(CPage::FromDictionary(page)->GetResources(false, false), stored) << "kept";

  // A set made private is stored when the caller asks for it.
  IDictionary* fresh = stored->MakePrivate();
  // Called for its effect on the page's Resources entry, which must then lead to the new
  // dictionary; the returned set is not needed.
  CPage::FromDictionary(page)->GetResources(false, true);
  EXPECT_EQ(page->GetResolved("Resources"), fresh);
}

TEST(ContentResourcesTest, ColourSpacesComeFromTheDocumentWithInheritedDefaults) {
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]"
      "/Resources<</ColorSpace<</DefaultRGB[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]>>>>>>",
      "<</Type/Page/Parent 2 0 R/Resources<</ColorSpace<</Cs1[/Indexed/DeviceRGB 1<FF000000FF00>]/Cs2 "
      "7>>>>>>",
  }));
  // The page has a ColorSpace category of its own without DefaultRGB, so the default must be
  // looked up in the parent like any other name.
  IResources* resources = CPage::FromDictionary(PageDictionary(*dom, 0))->GetResources(false, false);
  struct Case {
    const char* name;
    int32_t family;  // 0: none
  };
  // DeviceRGB is replaced by the inherited CalRGB; gray and CMYK have no default and stay
  // themselves. Cs1 has highest index 1, so its table is 2 entries of 3 bytes, the 6 bytes given.
  // Cs2 is the number 7, which describes no colour space and gives null.
  const Case cases[] = {
      {"DeviceRGB", FamilyCalRGB},
      {"DeviceGray", FamilyDeviceGray},
      {"DeviceCMYK", FamilyDeviceCMYK},
      {"Cs1", FamilyIndexed},
      {"Cs2", 0},
      {"Missing", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<ICSTransformer> transformer = resources->GetColorSpaceByName(c.name);
    if (c.family == 0) {
      EXPECT_FALSE(transformer);
      continue;
    }
    ASSERT_TRUE(transformer);
    EXPECT_EQ(transformer->GetFamily(), c.family);
  }
  EXPECT_EQ(resources->GetDefaultColorSpace(FamilyDeviceRGB)->GetFamily(), FamilyCalRGB);
}

TEST(ContentResourcesTest, AParentLoopEndsTheInheritedLookup) {
  // Page and node name each other as Parent; both have Resources without the name asked for.
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]/Parent 3 0 R/Resources<</Font<<>>>>>>",
      "<</Type/Page/Parent 2 0 R/Resources<</Font<<>>>>>>",
      "<</Type/Pages/Parent 4 0 R/Resources<</Font<<>>>>>>",
  }));
  // Started after the document is open, so that just the lookups count against the bound.
  const TQ::Testing::TimeBound start;
  IDictionary* page = Object(*dom, 3);
  // The owner passed second is where the climb starts: from page 3 to its Parent, node 2, whose
  // Parent is page 3 again.
  IResources* resources = GetContentResources(page->GetDictionary("Resources"), page);
  EXPECT_EQ(resources->GetResource(ResourceFont, "F1"), nullptr);
  // A node that is its own Parent, reached by a set whose owner is that node.
  IDictionary* self = Object(*dom, 4);
  EXPECT_EQ(GetContentResources(self->GetDictionary("Resources"), self)->GetResource(ResourceFont, "F1"),
            nullptr);
  EXPECT_TRUE(start.Within(2)) << start.Describe();
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
