// Catalog and page entries served by the catalog object: private application data, legal and
// permission entries, auto-text values, the collection slots and the page thumbnail.

#include <gtest/gtest.h>

#include <string>

#include "engine/content/model/auto_text.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/properties/doc_reqs.h"
#include "engine/pdf/document/navigation/articles.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/pdf/objects/save/save_options.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

// Reads and edits catalog and page entries through the engine's objects, then looks at the raw
// dictionaries beneath to see that both sides agree. This fixture builds an in-memory document for
// the tests that need a catalog; they call the properties object and compare with the catalog it
// was built over. A getter with a create argument must give null and add nothing when passed
// false, and make the entry when passed true, so the false call is tested before the true one.
struct CatalogDoc {
  CDocTestDom dom;
  CCommonDocProps options;
  IDictionary* catalog;
  CDocProps* props;

  // With no pages the catalog gets no Pages entry. CatalogDoc(3) gives a root with Count 3 and a
  // Kids array of three references, each page naming that root as its Parent.
  explicit CatalogDoc(int pages = 0) {
    catalog = dom.Dict({{"Type", dom.Name("Catalog")}});
    if (pages) {
      std::vector<IDictionary*> kids;
      IArray* array = dom.Array();
      IDictionary* root = dom.Dict({{"Type", dom.Name("Pages")}, {"Count", dom.Num(pages)}});
      for (int i = 0; i < pages; ++i) {
        IDictionary* page = dom.Page();
        // Root and page point at each other, so the links are references; holding each other
        // directly, they would nest without end.
        page->GetEntries()->Set("Parent", dom.Ref(root));
        array->Add(dom.Ref(page));
      }
      root->GetEntries()->Set("Kids", array);
      catalog->GetEntries()->Set("Pages", dom.Ref(root));
    }
    props = new CDocProps(dom.Dict({{"Root", dom.Ref(catalog)}}), &options, nullptr, false);
  }
};

TEST(CatalogEntries, PieceInfoOfCatalogAndPage) {
  CatalogDoc doc;
  EXPECT_EQ(doc.props->GetPieceInfo(u"Editor", false), nullptr);
  // The failed lookup must not leave an empty PieceInfo dictionary behind.
  EXPECT_EQ(doc.catalog->Get("PieceInfo"), nullptr);
  // A null name is refused even though creation is allowed.
  EXPECT_EQ(ErrorOf([&] { doc.props->GetPieceInfo(nullptr, true); }), ErrorInvalidParam);
  auto view = ISmartPtr<IRawProps>::Adopt(doc.props->GetPieceInfo(u"Editor", true));
  ASSERT_NE(view.Get(), nullptr);
  view->SetNumber(u"Level", 3);
  // The number set through the view shows up under PieceInfo, Editor, Level in the catalog, so the
  // view edits the document's own dictionary and not a copy.
  EXPECT_EQ(doc.catalog->GetDictionary("PieceInfo")->GetDictionary("Editor")->GetNumeric("Level")->GetReal(),
            3);
  // The same call that gave null at the start now succeeds with false, because the entry exists.
  auto again = ISmartPtr<IRawProps>::Adopt(doc.props->GetPieceInfo(u"Editor", false));
  EXPECT_EQ(again->GetNumber(u"Level"), 3);

  // Pages follow the same pattern, with the entry stored in the page's dictionary instead of the
  // catalog.
  IDictionary* dictionary = doc.dom.Page();
  CPage* page = CPage::FromDictionary(dictionary);
  EXPECT_EQ(page->GetPieceInfo(u"Editor", false), nullptr);
  auto pageView = ISmartPtr<IRawProps>::Adopt(page->GetPieceInfo(u"Editor", true));
  ASSERT_NE(dictionary->GetDictionary("PieceInfo")->GetDictionary("Editor"), nullptr);
}

TEST(CatalogEntries, LegalAndPermissionEntries) {
  CatalogDoc doc;
  EXPECT_EQ(doc.props->GetLegal(false), nullptr);
  auto legal = ISmartPtr<IRawProps>::Adopt(doc.props->GetLegal(true));
  legal->SetNumber(u"JavaScriptActions", 0);
  EXPECT_NE(doc.catalog->GetDictionary("Legal"), nullptr);

  // The test just needs an object whose dictionary belongs to this document; a requirement
  // supplies one.
  ISmartPtr<CDocReq> requirement = doc.props->GetRequirements()->Add(u"DigSig");
  EXPECT_EQ(ErrorOf([&] { doc.props->SetPermsEntry(u"", requirement.Get()); }), ErrorInvalidParam);
  doc.props->SetPermsEntry(u"UR3", requirement.Get());
  IDictionary* perms = doc.catalog->GetDictionary("Perms");
  ASSERT_NE(perms, nullptr);
  // Pointer equality shows that Perms refers to the requirement's dictionary itself and holds no
  // duplicate.
  EXPECT_EQ(perms->GetDictionary("UR3"), requirement->GetDictionary());
  // An object of another document cannot be referred to from this one.
  CatalogDoc other;
  ISmartPtr<CDocReq> foreign = other.props->GetRequirements()->Add(u"DigSig");
  EXPECT_EQ(ErrorOf([&] { doc.props->SetPermsEntry(u"DocMDP", foreign.Get()); }), ErrorInvalidParam);
  // Passing null removes the entry. The Perms dictionary fetched earlier is still the one being
  // looked at.
  doc.props->SetPermsEntry(u"UR3", nullptr);
  EXPECT_EQ(perms->Get("UR3"), nullptr);

  // No signature under a removed entry.
  EXPECT_EQ(doc.props->GetPermsSignature(u"UR3"), nullptr);
  // One object acts as both the form fields and the signature list; the cast selects its
  // ISignatures base for the comparison.
  EXPECT_EQ(doc.props->GetSignatures(), static_cast<ISignatures*>(doc.props->GetFormFields()));
  // The form's own data object, the one the form hands out.
  EXPECT_EQ(doc.props->GetFormData(), doc.props->GetFormFields()->GetFormData());
  // Document parts are created only when asked to.
  EXPECT_EQ(doc.props->GetDocParts(false), nullptr);
}

// Two calls must return the same pointer. A getter that built a new object each time would let
// callers edit separate collections over one catalog.
TEST(CatalogEntries, EverySlotComesFromOneMechanism) {
  CatalogDoc doc;
  EXPECT_EQ(doc.props->GetLayers(), doc.props->GetLayers());
  EXPECT_EQ(doc.props->GetOutlines(), doc.props->GetOutlines());
  EXPECT_EQ(doc.props->GetPageLabels(), doc.props->GetPageLabels());
  EXPECT_EQ(doc.props->GetNamedDests(), doc.props->GetNamedDests());
  EXPECT_EQ(doc.props->GetScripts(), doc.props->GetScripts());
  EXPECT_EQ(doc.props->GetArticles(), doc.props->GetArticles());
  EXPECT_EQ(doc.props->GetRequirements(), doc.props->GetRequirements());
  EXPECT_EQ(doc.props->GetViewerOptions(), doc.props->GetViewerOptions());
  EXPECT_EQ(doc.props->GetEmbeddedFiles(), doc.props->GetEmbeddedFiles());
  // Collections asked for but left empty leave nothing in the catalog.
  doc.props->FlushCollections();
  // The getters above have created their collections by now, so a flush that wrote empty ones
  // would leave these keys in the catalog.
  for (const char* key : {"Outlines", "PageLabels", "OCProperties", "Names", "Dests"}) {
    EXPECT_EQ(doc.catalog->Get(key), nullptr) << key;
  }
  ASSERT_NE(doc.props->GetFormFields(), nullptr);
  EXPECT_EQ(doc.props->GetFormFields(), doc.props->GetFormFields());
  EXPECT_TRUE(doc.props->GetFormFields()->IsEmpty());
  // The optimizer is made once and kept.
  EXPECT_EQ(doc.props->GetOptimizer(), doc.props->GetOptimizer());
  EXPECT_EQ(doc.props->GetPortfolio(false), nullptr);
}

// Feeds a page index and a pattern to the expansion and records what comes back. The pointer from
// GetPattern refers to m_pattern, so it is valid only while the macro lives.
class CMacro final : public ::TQ::Content::IAutoTextMacro {
 public:
  CMacro(int32_t page, std::u16string pattern) : m_page(page), m_pattern(std::move(pattern)) {}
  int32_t GetPageIndex() override { return m_page; }
  const char16_t* GetPattern() override { return m_pattern.c_str(); }
  void SetResult(const char16_t* text) override {
    result = text;
    set = true;
  }
  std::u16string result;
  // Tells a result that was never delivered from one that was delivered empty.
  bool set = false;

 private:
  int32_t m_page;
  std::u16string m_pattern;
};

TEST(CatalogEntries, AutoTextExpandsPageValuesAndInfo) {
  CatalogDoc doc(3);
  doc.props->SetInfoText(u"Title", u"Bericht Ä");
  // A single label range starts at page index 0 with lowercase roman numerals, so page index 1 is
  // labelled "ii".
  doc.catalog->GetEntries()->Set(
      "PageLabels",
      doc.dom.Dict({{"Nums", doc.dom.Array({doc.dom.Num(0), doc.dom.Dict({{"S", doc.dom.Name("r")}})})}}));
  // Page indexes count from 0 while the printed number counts from 1: index 1 gives "2", label
  // "ii" and a total of 3. Index 4 lies past the three pages, so number and label both become "0"
  // while the total stays 3. The third row needs no page and gets the title, and the two values
  // that were not set expand to nothing.
  struct Case {
    int32_t page;
    std::u16string pattern;
    // False for the last row, whose first placeholder is not known: it turns into "?", yet the
    // rest of the pattern is still expanded and delivered.
    bool complete;
    const char16_t* result;
  } cases[] = {
      {1, u"Page \uE001 (\uE002) of \uE003", true, u"Page 2 (ii) of 3"},
      {4, u"\uE001/\uE003 \uE002", true, u"0/3 0"},
      {-1, u"\uE004, \uE005\uE006.", true, u"Bericht Ä, ."},
      {0, u"\uE007 \uE001", false, u"? 1"},
  };
  for (const Case& c : cases) {
    CMacro macro(c.page, c.pattern);
    EXPECT_EQ(doc.props->ExpandAutoText(&macro), c.complete);
    EXPECT_EQ(macro.result, std::u16string(c.result));
  }
  // False here means that there was nothing to expand, and SetResult is not called. In the row
  // with "?" false came together with a result, so the return value alone does not tell the two
  // apart.
  CMacro plain(0, u"No macros");
  EXPECT_FALSE(doc.props->ExpandAutoText(&plain));
  EXPECT_FALSE(plain.set);
}

TEST(CatalogEntries, ThumbnailIsTheThumbImageOrNothing) {
  InstallImageObjects();
  CDocTestDom dom;
  IDictionary* page = dom.Page();
  CPage* object = CPage::FromDictionary(page);
  EXPECT_EQ(object->GetThumbnail(), nullptr);
  ISmartPtr<CMemoryStream> pixels = CMemoryStream::Create();
  // Two by two pixels of three 8-bit components take 2 * 2 * 3 = 12 bytes.
  const char bytes[12] = {};
  pixels->Write(bytes, sizeof(bytes));
  // Writing leaves the position at the end, so it goes back to the start before the stream object
  // takes the data.
  pixels->Rewind();
  IDictionary* entries = dom.Dict({{"Type", dom.Name("XObject")},
                                   {"Subtype", dom.Name("Image")},
                                   {"Width", dom.Num(2)},
                                   {"Height", dom.Num(2)},
                                   {"ColorSpace", dom.Name("DeviceRGB")},
                                   {"BitsPerComponent", dom.Num(8)}});
  IStreamObject* thumb = dom.Factory()->CreateStream(entries, ISmartPtr<IStream>(pixels.Get()), true);
  page->GetEntries()->Set("Thumb", dom.Ref(thumb));
  IImageObject* image = object->GetThumbnail();
  ASSERT_NE(image, nullptr);
  // The thumbnail arrives with a reference that the caller has to give up.
  image->Release();
  // An entry that is no image stream counts as no thumbnail and raises no error.
  page->GetEntries()->Set("Thumb", dom.Num(1));
  EXPECT_EQ(object->GetThumbnail(), nullptr);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
