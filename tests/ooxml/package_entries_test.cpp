// The entries of Office packages written here: the sheet and section lists, the import
// settings, and the parts an entry agrees to open (never an External target, one with a
// scheme, or a part declaring a document type).

#include "engine/ooxml/package_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"
#include "tests/ooxml/office_package_maker.h"

namespace TQ::OOXML {
namespace {

using Testing::COfficePackageMaker;
using Testing::ErrorOf;

// Keeps the low byte of each code unit, so it suits ASCII text only. Null gives an empty string,
// which means a comparison through it can't tell null from empty.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// Opens the maker's package, checks its kind and casts the package info to the wanted entry class.
// A wrong kind is recorded without stopping the test, and a failed cast gives null, so callers
// assert the result before using it. The local package reference ends on return; the caller keeps
// only the entry.
template <class Entry>
ISmartPtr<Entry> EntryOf(const COfficePackageMaker& maker, int32_t kind) {
  ISmartPtr<IPackage> package = maker.Open();
  EXPECT_EQ(package->GetKind(), kind);
  ISmartPtr<IPackageInfo> info = package->GetPackageInfo();
  return ISmartPtr<Entry>(dynamic_cast<Entry*>(info.Get()));
}

// The sheets must come in the order of the markup, not sorted by name or id: "B" with rId2 is
// expected before "A" with rId1. The foreign child between them is passed over without leaving a
// gap in the indexes.
TEST(PackageEntriesTest, WorkbookListsSheetsInDocumentOrderWithTheActiveTab) {
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> sheets;
    int32_t activeTab;
  } cases[] = {
      {"no sheets, no views", "", {}, 0},
      {"other children skipped",
       "<bookViews><workbookView activeTab=\"2\"/></bookViews><sheets><sheet name=\"B\" r:id=\"rId2\"/>"
       "<definedName/><sheet name=\"A\" r:id=\"rId1\"/><sheet/></sheets>",
       {"B:rId2", "A:rId1", ":"},
       2},
      {"a view without activeTab",
       "<bookViews><workbookView/></bookViews><sheets><sheet name=\"S\"/></sheets>",
       {"S:"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    COfficePackageMaker maker;
    maker.Main("xl/workbook.xml",
               "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
                   c.body + "</workbook>",
               Testing::kSheetMainType);
    ISmartPtr<IExcelWorkbook> book = EntryOf<IExcelWorkbook>(maker, PackageSpreadsheet);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->GetActiveTab(), c.activeTab);
    std::vector<std::string> seen;
    // Each sheet becomes "name:id", so a bare sheet element still counts and shows up as ":".
    for (uint32_t i = 0; i < book->GetSheetCount(); ++i)
      seen.push_back(Narrow(book->GetSheet(i)->GetName()) + ":" +
                     Narrow(book->GetSheet(i)->GetRelationshipId()));
    EXPECT_EQ(seen, c.sheets);
    // The count itself is the first index past the end; in the case without sheets this asks for
    // index 0.
    EXPECT_EQ(ErrorOf([&] { book->GetSheet(book->GetSheetCount()); }), ErrorOutOfRange);
  }
}

// Two of the names differ only in case and one is repeated, so the lookups show that case matters
// and that the first of two equal names wins. The third sheet can be reached by index only.
TEST(PackageEntriesTest, WorksheetsAreFoundByExactNameAndKeepTheirImportOptions) {
  COfficePackageMaker maker;
  maker.Main("xl/workbook.xml",
             "<workbook><sheets><sheet name=\"Data\"/><sheet name=\"data\"/><sheet "
             "name=\"Data\"/></sheets></workbook>",
             Testing::kSheetMainType);
  ISmartPtr<IExcelWorkbook> book = EntryOf<IExcelWorkbook>(maker, PackageSpreadsheet);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->GetSheetByName(u"Data"), book->GetSheet(0));
  EXPECT_EQ(book->GetSheetByName(u"data"), book->GetSheet(1));
  EXPECT_FALSE(book->GetSheetByName(u"DATA"));
  EXPECT_FALSE(book->GetSheetByName(nullptr));
  IExcelImport* import = book->GetSheet(1)->GetImport();
  // All five flags start out true, so switching one off below is a visible change.
  EXPECT_TRUE(import->GetImportFlag1() && import->GetImportFlag2() && import->GetImportFlag3() &&
              import->GetImportFlag4() && import->GetImportFlag5());
  import->SetImportFlag3(false);
  // The flag is read through a fresh GetImport call, which shows that the setting is stored with
  // the sheet. Sheet 0 still has its flag, so the options are not shared between sheets.
  EXPECT_FALSE(book->GetSheet(1)->GetImport()->GetImportFlag3());
  EXPECT_TRUE(book->GetSheet(0)->GetImport()->GetImportFlag3());
  EXPECT_TRUE(import->GetImportFlag2() && import->GetImportFlag4());
}

// Only the extension with the expected uri supplies sections: the same markup under "{0000}" or
// under an ext without a uri gives none. A section without a name is kept under the empty name,
// and it sorts first. "Alpha" comes before "beta" although the markup has them the other way
// round.
TEST(PackageEntriesTest, PresentationSectionsComeFromTheSectionExtensionInNameOrder) {
  const std::string ext = "{521415D9-36F7-43E2-AB2F-B90AF26B5E84}";
  const struct {
    const char* name;
    std::string extensions;
    std::vector<std::string> sections;
  } cases[] = {
      {"no extension list", "", {}},
      {"another extension",
       "<p:extLst><p:ext uri=\"{0000}\"><p14:sectionLst><p14:section name=\"X\"/>"
       "</p14:sectionLst></p:ext></p:extLst>",
       {}},
      {"names sorted, a repeated name once, an ext without uri skipped",
       "<p:extLst><p:ext><p14:sectionLst><p14:section name=\"Skipped\"/></p14:sectionLst></p:ext>"
       "<p:ext uri=\"" +
           ext +
           "\"><p14:sectionLst><p14:section name=\"beta\"/><p14:section name=\"Alpha\"/>"
           "<p14:section name=\"beta\"/><p14:section/></p14:sectionLst></p:ext></p:extLst>",
       {"", "Alpha", "beta"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    COfficePackageMaker maker;
    maker.Main(
        "ppt/presentation.xml",
        "<p:presentation xmlns:p=\"urn:p\" xmlns:p14=\"urn:p14\">" + c.extensions + "</p:presentation>",
        Testing::kSlidesMainType);
    ISmartPtr<IPPointPresentation> slides = EntryOf<IPPointPresentation>(maker, PackagePresentation);
    ASSERT_TRUE(slides);
    std::vector<std::string> seen;
    for (uint32_t i = 0; i < slides->GetSectionCount(); ++i)
      seen.push_back(Narrow(slides->GetSectionAt(i)->GetName()));
    EXPECT_EQ(seen, c.sections);
    EXPECT_EQ(ErrorOf([&] { slides->GetSectionAt(slides->GetSectionCount()); }), ErrorOutOfRange);
    EXPECT_FALSE(slides->GetSection(nullptr));
    // Only the last case has sections. Its sorted list is "", "Alpha", "beta", so "beta" sits at
    // index 2 although it is written first; "Beta" finds nothing because case matters.
    if (!c.sections.empty()) {
      EXPECT_EQ(slides->GetSection(u"beta"), slides->GetSectionAt(2));
      EXPECT_FALSE(slides->GetSection(u"Beta"));
    }
  }
}

class CPages final : public IWordImportCallback {
 public:
  // Pages below 2 answer true and later ones false, so one object gives both answers that
  // ReportPage has to pass on.
  bool OnImportPage(uint32_t page, int32_t index) override {
    seen.push_back(std::to_string(page) + "/" + std::to_string(index));
    return page < 2;
  }
  // Each report that arrived, as "page/index" in call order.
  std::vector<std::string> seen;
};

TEST(PackageEntriesTest, ImportSettingsReportPagesToTheCallbackOnlyWhileAnImportRuns) {
  COfficePackageMaker maker;
  maker.Main("word/document.xml", "<w:document xmlns:w=\"urn:w\"><w:body/></w:document>",
             Testing::kWordMainType);
  ISmartPtr<DOCX::CWordProcessing> word = EntryOf<DOCX::CWordProcessing>(maker, PackageWordProcessing);
  ASSERT_TRUE(word);
  DOCX::CWordImport& import = word->GetWordImport();
  // The class accessor and the interface accessor must lead to one settings object. Both sides are
  // cast to the same base so that their addresses can be compared.
  EXPECT_EQ(static_cast<IWordImport*>(word->GetImport()), static_cast<IWordImport*>(&import));
  EXPECT_FALSE(import.GetFlag());
  import.SetFlag(true);
  EXPECT_TRUE(word->GetImport()->GetFlag());
  // No callback: every report goes on and is kept.
  EXPECT_TRUE(import.ReportPage(4, 1, true));
  EXPECT_EQ(import.GetLastPage(), 4u);
  EXPECT_EQ(import.GetLastPageIndex(), 1);
  CPages pages;
  import.SetCallback(&pages);
  EXPECT_TRUE(import.ReportPage(1, 0, true));
  // With false as the last argument the callback isn't asked: "7/3" is absent from the list below,
  // and the report still answers true.
  EXPECT_TRUE(import.ReportPage(7, 3, false));
  EXPECT_FALSE(import.ReportPage(2, 1, true));
  EXPECT_EQ(pages.seen, (std::vector<std::string>{"1/0", "2/1"}));
  // The callback refused page 2, yet it is kept as the last page.
  EXPECT_EQ(import.GetLastPage(), 2u);
  import.SetCallback(nullptr);
  // The import holds the callback only while it runs, also when the layout raises.
  try {
    // Both a finished import and one that raises are accepted, because only the state of the
    // callback afterwards matters here.
    word->ImportDocument(&pages);
  } catch (const IException&) {
  }
  // `pages` is a local declared after `word`, so it is destroyed first; a pointer left in the
  // import would dangle from then on.
  EXPECT_EQ(import.GetCallback(), nullptr);
  int target = 0;
  import.SetTarget(&target);
  EXPECT_EQ(word->GetImport()->GetTarget(), &target);
}

// Each relationship has a type of its own, so a lookup by type can mean just one target. That is
// why the picture uses "image2": "image" already belongs to the http target.
TEST(PackageEntriesTest, RelatedPartsStayInsideThePackage) {
  COfficePackageMaker maker;
  maker.Main("word/document.xml", "<w:document xmlns:w=\"urn:w\"/>", Testing::kWordMainType)
      .Part("word/styles.xml", "<w:styles xmlns:w=\"urn:w\"/>")
      .Part("word/doctype.xml",
            "<?xml version=\"1.0\"?><!-- note --><!DOCTYPE w [<!ENTITY x SYSTEM "
            "\"file:///etc/passwd\">]><w>&x;</w>")
      .Part("media/up.xml", "<up/>")
      .Part("word/media/a.png", "PNG")
      .Rel("word/document.xml", "rStyles", "styles", "styles.xml")
      .Rel("word/document.xml", "rExt", "header", "http://127.0.0.1:9/h.xml", true)
      .Rel("word/document.xml", "rFile", "footer", "file:///etc/passwd")
      .Rel("word/document.xml", "rHttp", "image", "http://127.0.0.1:9/a.png")
      .Rel("word/document.xml", "rMarked", "fontTable", "styles.xml", true)
      .Rel("word/document.xml", "rDtd", "settings", "doctype.xml")
      .Rel("word/document.xml", "rUp", "numbering", "../../../media/up.xml")
      .Rel("word/document.xml", "rPng", "image2", "media/a.png");
  ISmartPtr<IPackage> package = maker.Open();
  // The pointer is borrowed from a temporary reference, so `package` has to stay in scope for as
  // long as `word` is used.
  auto* word = dynamic_cast<DOCX::CWordProcessing*>(package->GetPackageInfo().Get());
  ASSERT_TRUE(word);
  EXPECT_EQ(word->GetMainPartName(), "word/document.xml");
  const char* main = word->GetMainPartName().c_str();
  const char16_t* kStem = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // Adds the stem the maker put before the short type names. The temporary string lives until the
  // end of the full expression, so its c_str() is valid during the call below.
  const auto type = [&](const char16_t* path) { return WString(kStem) + path; };
  const struct {
    const char16_t* type;
    const char16_t* id;
    const char* opens;  // null: refused
  } cases[] = {
      {u"styles", u"rStyles", "word/styles.xml"},
      {u"header", u"rExt", nullptr},
      {u"footer", u"rFile", nullptr},
      {u"image", u"rHttp", nullptr},
      // External by its mode, although the target would name a part.
      {u"fontTable", u"rMarked", nullptr},
      {u"settings", u"rDtd", nullptr},
      // "../" never climbs above the root.
      {u"numbering", u"rUp", "media/up.xml"},
  };
  // Every target is asked for by type and by id, and both ways must agree, so a refusal made in
  // only one of them fails the test. For rUp, the first "../" leaves "word" and the other two have
  // nothing left to leave, which gives "media/up.xml".
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.id));
    ISmartPtr<OPC::XmlPart> byType = word->OpenRelatedPart(type(c.type).c_str(), main);
    ISmartPtr<OPC::Part> byId = word->OpenPartById(c.id, main);
    // A refused part is compared as the text "null", so a failure prints which part was opened
    // instead.
    EXPECT_EQ(byType ? std::string(byType->GetName()) : "null", c.opens ? c.opens : "null");
    EXPECT_EQ(byId ? std::string(byId->GetName()) : "null", c.opens ? c.opens : "null");
  }
  // Ids compare without case; a plain part opens by id but is no XML part.
  EXPECT_TRUE(word->OpenPartById(u"rpng", main));
  EXPECT_FALSE(word->OpenXmlPartById(u"rPng", main));
  // An unknown id gives null and does not raise.
  EXPECT_FALSE(word->OpenPartById(u"missing", main));
}

// A scheme begins with a letter and its colon comes before any slash. So "media/a:b.png" is
// relative because the slash comes first, and "9p:x" because it starts with a digit, while the
// drive letter in "C:\x.xml" counts as a scheme.
TEST(PackageEntriesTest, SchemesAreToldFromRelativeTargets) {
  const struct {
    const char16_t* target;
    bool scheme;
  } cases[] = {
      {u"file:///etc/passwd", true},
      {u"http://127.0.0.1:8000/", true},
      {u"C:\\x.xml", true},
      {u"mailto:a@b", true},
      {u"media/a:b.png", false},
      {u"../x.xml", false},
      {u"/word/x.xml", false},
      {u"9p:x", false},
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasUriScheme(c.target), c.scheme) << Narrow(c.target);
}

}  // namespace
}  // namespace TQ::OOXML
