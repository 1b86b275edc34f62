/*
 * Checks the document properties against small hand-built dictionaries, without loading a file.
 * Most tests start from LoadedDoc, set or read something through CDocProps, and then look at the
 * catalog, the trailer or the shared options to see where the value went. CDocProps attaches
 * itself to the trailer and works on the options it was given, so a test can change either side
 * and see the other follow. The modified flag of the test DOM tells real edits from reads and
 * repairs.
 */
#include "engine/pdf/document/properties/doc_props.h"

#include <gtest/gtest.h>


#include "engine/foundation/errors.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/save/save_options.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;

using ::TQ::Testing::ErrorOf;

// The result is a std::u16string so that it compares directly with the u"" literals in the tests.
std::u16string Text(const ISmartPtr<IStr>& text) {
  const WString wide = GetRefStringText(text.Get());
  return std::u16string(wide.begin(), wide.end());
}

// A document as the loader leaves it: a trailer with a Root catalog.
struct LoadedDoc {
  // The DOM and the two option objects are declared ahead of the pointers because CDocProps is
  // given dictionaries from the one and the addresses of the others, and they have to outlast its
  // use in a test.
  CDocTestDom dom;
  CCommonDocProps options;
  CDocSecurity security;
  IDictionary* trailer;
  IDictionary* catalog;
  CDocProps* props;

  LoadedDoc() {
    // The catalog comes first because the trailer refers to it, and the trailer has to be complete
    // before CDocProps is built on it.
    catalog = dom.Dict({{"Type", dom.Name("Catalog")}});
    trailer = dom.Dict({{"Root", dom.Ref(catalog)}});
    props = new CDocProps(trailer, &options, &security, false);
  }
};

TEST(DocProps, NewDocumentGetsCatalogWithVersionAndCreationDate) {
  CDocTestDom dom;
  CCommonDocProps options;
  IDictionary* trailer = dom.Dict();
  // The trailer is empty here, so the catalog and the "Info" dictionary checked below are created
  // by CDocProps. The constructor also registers the object with the trailer, where FromTrailer
  // finds it.
  auto* props = new CDocProps(trailer, &options, nullptr, false);
  EXPECT_EQ(CDocProps::FromTrailer(trailer), props);

  IDictionary* catalog = props->GetCatalog();
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(props->GetCatalog(), catalog);
  EXPECT_EQ(trailer->GetDictionary("Root"), catalog);
  EXPECT_EQ(catalog->GetName("Type")->GetValue(), "Catalog");
  EXPECT_EQ(catalog->GetName("Version")->GetValue(), "1.7");
  IDictionary* info = trailer->GetDictionary("Info");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->GetString("CreationDate"), nullptr);
  // Only the prefix is compared, as the rest depends on the time of the run.
  EXPECT_EQ(info->GetString("CreationDate")->GetValue().substr(0, 2), "D:");

  // The page tree has to be requested before the catalog's "Pages" entry is read, and asking twice
  // must give the same object.
  IPagesEx* pages = props->GetPages();
  IDictionary* root = catalog->GetDictionary("Pages");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName("Type")->GetValue(), "Pages");
  EXPECT_NE(root->GetFlags() & FlagIndirect, 0);
  EXPECT_EQ(props->GetPages(), pages);
  EXPECT_EQ(pages->GetCount(), 0u);
  EXPECT_EQ(ErrorOf([] { new CDocProps(nullptr, nullptr, nullptr, false); }), ErrorInvalidUse);
}

TEST(DocProps, FileIdentifiers) {
  LoadedDoc doc;
  EXPECT_FALSE(doc.props->GetPermanentID());
  // With no "ID" array yet, setting the changing identifier fills both entries. The text is hex:
  // "0a1B" is stored as the bytes 0A 1B and reads back in capitals.
  doc.props->SetChangingID(u"0a1B");
  IArray* ids = doc.trailer->GetArray("ID");
  ASSERT_NE(ids, nullptr);
  ASSERT_EQ(ids->GetCount(), 2u);
  EXPECT_EQ(Text(doc.props->GetPermanentID()), u"0A1B");
  EXPECT_EQ(Text(doc.props->GetChangingID()), u"0A1B");
  // Once the array exists, only the first entry changes and the changing identifier keeps its
  // value.
  doc.props->SetPermanentID(u"FF00");
  EXPECT_EQ(Text(doc.props->GetPermanentID()), u"FF00");
  EXPECT_EQ(Text(doc.props->GetChangingID()), u"0A1B");
  // The length is given because the second byte is zero and would otherwise end the string after
  // one byte.
  EXPECT_EQ(ids->GetStringAt(0)->GetValue(), AString("\xFF\x00", 2));

  // An odd number of digits, a character that is not hex, and null. The cast gives the three list
  // items one common type.
  for (const char16_t* bad : {u"ABC", u"0G", static_cast<const char16_t*>(nullptr)}) {
    SCOPED_TRACE(bad ? "text" : "null");
    EXPECT_EQ(ErrorOf([&] { doc.props->SetPermanentID(bad); }), ErrorInvalidParam);
  }
}

TEST(DocProps, SetVersionChecksTheTextAndAdjustsThePdfaLevel) {
  struct Case {
    const char16_t* version;
    int32_t levelBefore;
    int32_t levelAfter;  // -1: refused
  };
  // The level before decides the outcome as much as the version: "1.5" resets 27 to 0 but keeps
  // 43, while "2.0" resets 43. The refused texts include an unknown minor number, a comma for the
  // point, and an additional digit.
  const Case cases[] = {
      {u"1.5", 27, 0}, {u"1.5", 43, 43}, {u"2.0", 43, 0}, {u"1.4", 26, 26}, {u"1.0", 0, 0},
      {u"1.8", 0, -1}, {u"2.1", 0, -1},  {u"1,5", 0, -1}, {u"1.50", 0, -1}, {nullptr, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? std::string(c.version, c.version + std::char_traits<char16_t>::length(c.version))
                           : std::string("null"));
    // A fresh document for each case keeps one case's level from reaching the next.
    LoadedDoc doc;
    doc.options.m_pdfaConformance = c.levelBefore;
    if (c.levelAfter < 0) {
      EXPECT_EQ(ErrorOf([&] { doc.props->SetVersion(c.version); }), ErrorInvalidParam);
      continue;
    }
    doc.props->SetVersion(c.version);
    EXPECT_EQ(doc.options.m_pdfaConformance, c.levelAfter);
    EXPECT_EQ(Text(doc.props->GetVersion()), std::u16string(c.version));
    // An accepted version is exactly three characters long, so the first three make up the whole
    // text.
    EXPECT_EQ(doc.options.m_version, AString(c.version, c.version + 3));
  }
}

TEST(DocProps, VersionPrefersTheCatalogEntry) {
  LoadedDoc doc;
  doc.options.m_version = "1.7";
  // Without a catalog entry the version comes from the options. The entry set next is lower, 1.4
  // against 1.7, so the catalog wins by its place and not by being the higher one.
  EXPECT_EQ(Text(doc.props->GetVersion()), u"1.7");
  doc.catalog->GetEntries()->Set("Version", doc.dom.Name("1.4"));
  EXPECT_EQ(Text(doc.props->GetVersion()), u"1.4");
}

TEST(DocProps, InfoTextOperations) {
  LoadedDoc doc;
  EXPECT_EQ(doc.props->GetInfoCount(), 0u);
  EXPECT_FALSE(doc.props->GetInfoText(u"Title"));
  // With no entries at all, key 0 gives null; once there is one entry, asking for key 1 is an
  // error.
  EXPECT_FALSE(doc.props->GetInfoKey(0));

  doc.props->SetInfoText(u"Title", u"Zürich € report");
  EXPECT_EQ(Text(doc.props->GetInfoText(u"Title")), u"Zürich € report");
  EXPECT_EQ(doc.props->GetInfoCount(), 1u);
  EXPECT_EQ(Text(doc.props->GetInfoKey(0)), u"Title");
  EXPECT_EQ(ErrorOf([&] { doc.props->GetInfoKey(1); }), ErrorOutOfRange);

  // An unchanged value is not an edit.
  doc.dom.modified = false;
  doc.props->SetInfoText(u"Title", u"Zürich € report");
  EXPECT_FALSE(doc.dom.modified);
  // Null removes the entry, so the count drops back to 0.
  doc.props->SetInfoText(u"Title", nullptr);
  EXPECT_EQ(doc.props->GetInfoCount(), 0u);

  // "Producer" cannot be set through this call, whatever the value.
  EXPECT_EQ(ErrorOf([&] { doc.props->SetInfoText(u"Producer", u"x"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { doc.props->SetInfoText(nullptr, u"x"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.props->GetInfoText(nullptr); }), ErrorInvalidParam);

  // The date is written as a raw PDF string to test the parsing by itself. A missing date, as
  // below, gives a record with year 0 and no error.
  doc.props->GetInfo(true)->Set("ModDate", doc.dom.Factory()->CreateString("D:20240229133000Z", true, false));
  const DateRecord date = doc.props->GetModDate();
  EXPECT_EQ(date.month, 2);
  const DateRecord none = doc.props->GetCreationDate();
  EXPECT_EQ(none.year, 0);
}

TEST(DocProps, RevisionsLinearizationAndLoadStateComeFromTheSaveOptions) {
  LoadedDoc doc;
  doc.options.m_revisionCount = 3;
  doc.options.m_currentRevision = 2;
  doc.options.m_linearized = true;
  EXPECT_EQ(doc.props->GetRevisionCount(), 3);
  EXPECT_EQ(doc.props->GetCurrentRevision(), 2);
  EXPECT_TRUE(doc.props->IsLinearized());
  EXPECT_FALSE(doc.props->GetLoadState());
  EXPECT_EQ(doc.props->GetSaveOptions(), &doc.options);
}

TEST(DocProps, ExtensionsBaseUriPortfolioAndXfaState) {
  LoadedDoc doc;
  EXPECT_EQ(doc.props->GetExtensionLevel(u"TQXT"), 0u);
  doc.props->SetExtension(u"TQXT", u"1.7", 3);
  EXPECT_EQ(Text(doc.props->GetExtensionBaseVersion(u"TQXT")), u"1.7");
  EXPECT_EQ(doc.props->GetExtensionLevel(u"TQXT"), 3u);
  // A null base version removes the extension, and its level reads as 0 again.
  doc.props->SetExtension(u"TQXT", nullptr, 0);
  EXPECT_FALSE(doc.props->GetExtensionBaseVersion(u"TQXT"));
  EXPECT_EQ(ErrorOf([&] { doc.props->GetExtensionLevel(nullptr); }), ErrorInvalidParam);

  doc.props->SetBaseURI(u"https://example.org/");
  EXPECT_EQ(Text(doc.props->GetBaseURI()), u"https://example.org/");
  doc.props->SetBaseURI(u"");
  EXPECT_EQ(doc.catalog->Get("URI"), nullptr);

  EXPECT_FALSE(doc.props->IsPortfolio());
  doc.catalog->GetEntries()->Set("Collection", doc.dom.Dict());
  EXPECT_TRUE(doc.props->IsPortfolio());

  EXPECT_EQ(doc.props->GetXFAState(), 0);
  doc.catalog->GetEntries()->Set("AcroForm", doc.dom.Dict({{"XFA", doc.dom.Array()}}));
  doc.catalog->GetEntries()->Set("NeedsRendering", doc.dom.Factory()->CreateBoolean(true, true, true));
  IDictionary* pages = doc.dom.Node({doc.dom.Page()});
  doc.catalog->GetEntries()->Set("Pages", doc.dom.Ref(pages));
  // State 2 is reported with "NeedsRendering" set and a page count of one. Raising only "Count" to
  // 2, with "Kids" left alone, turns it into 1.
  EXPECT_EQ(doc.props->GetXFAState(), 2);
  pages->GetEntries()->Set("Count", doc.dom.Num(2));
  EXPECT_EQ(doc.props->GetXFAState(), 1);
}

TEST(DocProps, PagesRootThatIsAPageGetsAPagesRootAbove) {
  LoadedDoc doc;
  IDictionary* page = doc.dom.Dict({{"Type", doc.dom.Name("Page")}, {"MediaBox", doc.dom.Box(0, 0, 10, 10)}});
  doc.catalog->GetEntries()->Set("Pages", doc.dom.Ref(page));
  // The catalog points straight at a page here. Building the tree puts a new "Pages" dictionary
  // above it and links both ways, and this repair does not count as an edit.
  CPages* tree = doc.props->GetPageTree();
  ASSERT_EQ(tree->GetCount(), 1u);
  EXPECT_EQ(tree->GetPageDictionaries()[0], page);
  IDictionary* root = doc.catalog->GetDictionary("Pages");
  EXPECT_NE(root, page);
  EXPECT_EQ(root->GetName("Type")->GetValue(), "Pages");
  EXPECT_EQ(page->GetDictionary("Parent"), root);
  EXPECT_EQ(root->GetNumeric("Count")->GetInt(), 1);
  EXPECT_FALSE(doc.dom.modified);
}

TEST(DocProps, ResetCachesDetachesThePageTree) {
  LoadedDoc doc;
  IDictionary* root = doc.dom.Node({doc.dom.Page()});
  doc.catalog->GetEntries()->Set("Pages", doc.dom.Ref(root));
  doc.props->GetPages();
  // The built tree hangs on the root dictionary as its document object, which is what ResetCaches
  // has to take off again.
  ASSERT_NE(root->GetDocObject(), nullptr);
  doc.props->ResetCaches();
  EXPECT_EQ(root->GetDocObject(), nullptr);
  // The next request builds the tree again from the then current dictionaries.
  root->GetArray("Kids")->Add(doc.dom.Ref(doc.dom.Page()));
  EXPECT_EQ(doc.props->GetPages()->GetCount(), 2u);
}

TEST(DocProps, ATrailerCarryingAnotherObjectIsRefused) {
  CDocTestDom dom;
  IDictionary* trailer = dom.Dict();
  // This attaches a page object to the trailer, so FromTrailer finds an object of the wrong kind
  // and must refuse it instead of casting it.
  CPage::FromDictionary(trailer);
  EXPECT_EQ(ErrorOf([&] { CDocProps::FromTrailer(trailer); }), ErrorInvalidFormat);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
