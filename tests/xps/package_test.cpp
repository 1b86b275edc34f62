// XPS packages over the fixtures of make_xps_fixtures.py (both formats, several documents in one
// sequence, core properties of another producer, hostile names and targets): opening, the
// document sequence, pages added, moved and removed, the loaded-page limit, core properties,
// links, format conversion and saving, with mutool, unzip and xmllint reading what is saved.

#include "engine/xps/package.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/core_props.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XPS {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

// Drives CPackage and the documents, pages, links and properties under it through opening,
// editing, saving and reopening, and compares the results with fixed expectations and with outside
// programs. The fixtures are generated once into a shared temporary folder, where the tests also
// write the files they save. A typical test opens a fixture or starts an empty package, calls
// OpenDocumentSequence before touching documents, edits, saves to a memory stream or file, and
// checks a second package opened from the result. Engine failures are caught as codes by ErrorOf,
// and observer events are recorded by EventLog as single numbers.
Testing::CTempFolder& Temp() {
  static Testing::CTempFolder folder("xps-package");
  return folder;
}

// The script runs inside the initialiser of a static, so the first call generates the whole folder
// and later calls just build a path. If the script fails, its output is reported as a test failure
// and the path is still returned, so the opens that follow fail as well.
std::string Fixture(const std::string& name) {
  static const std::string dir = [] {
    const std::string path = Temp().File("fixtures");
    const auto made = RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir + "/" + name;
}

// A null pointer becomes the text "<null>", which keeps a missing attribute or property apart from
// an empty one in a comparison and avoids building a view from null.
std::string Narrow(const char16_t* text) { return text ? Utf16ToUtf8(std::u16string_view(text)) : "<null>"; }
std::string Narrow(const WString& text) { return Narrow(text.c_str()); }
WString Wide(const std::string& text) { return OPC::OpcWide(text.c_str()); }

ISmartPtr<CPackage> Open(const std::string& path) {
  auto package = MakeRef<CPackage>();
  package->OpenFile(Wide(path).c_str());
  return package;
}

// Page sizes as mutool renders the file at 96 dpi.
std::vector<std::pair<int, int>> PeerPageSizes(const std::string& file) {
  const std::string pattern = Temp().File("peer-%d.pnm");
  // The loop further down counts files until a number is missing, so pages left by an earlier,
  // longer file would be counted as pages of this one. Numbers 1 to 63 are cleared, which bounds
  // the page count this helper can compare reliably.
  for (int i = 1; i < 64; ++i) std::filesystem::remove(Temp().File("peer-" + std::to_string(i) + ".pnm"));
  // XPS lengths are in units of 1/96 inch, so at 96 dpi one pixel is one unit and the image sizes
  // can be compared directly with GetWidth and GetHeight.
  const auto run = RunProgram({"mutool", "draw", "-q", "-r", "96", "-o", pattern, file});
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::pair<int, int>> sizes;
  for (int i = 1;; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "peer-%d.pnm", i);
    FILE* f = std::fopen(Temp().File(name).c_str(), "rb");
    if (!f) break;
    int w = 0, h = 0;
    // The header starts like "P6 816 1056". The digit after P is read but not stored, and a
    // suppressed field is not counted, so a good header gives 2, not 3.
    if (std::fscanf(f, "P%*d %d %d", &w, &h) != 2) ADD_FAILURE() << name;
    std::fclose(f);
    sizes.emplace_back(w, h);
  }
  return sizes;
}

// Packs an event into one number, kind * 1000 + page, so a whole sequence compares as a plain
// list: 11001 is kind 11 at index 1. An event that is no IDocPageEvent counts as index 0. The
// packing is unambiguous while indexes stay below 1000.
struct EventLog final : IDocEvents {
  bool OnDocEvent(IDocEvent* event) override {
    auto* page = dynamic_cast<IDocPageEvent*>(event);
    kinds.push_back(event->GetKind() * 1000 + (page ? page->GetPage() : 0));
    return false;
  }
  std::vector<int32_t> kinds;
};

// Looks at direct children and returns the first match, or null. The name is compared with its
// prefix as written, so "category" does not find an element stored as "cp:category".
XML::Node* Child(XML::Node* parent, const char* name) {
  for (XML::Node* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
    if (Narrow(child->GetName()) == name) return child;
  return nullptr;
}

// Reads the names in the document's current page order, which lets a test check moves and removals
// by comparing one list.
std::vector<std::string> PageNames(CDocument* document) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < document->GetPageCount(); ++i)
    names.push_back(document->GetPage(i)->GetPartName());
  return names;
}

// Sizes are gathered over all documents of a file and compared in one list with what mutool draws.
// For letter_xps.xps that is 2 + 3 = 5 entries, so a wrong order of documents or pages shows up
// when their sizes differ.
TEST(XpsPackage, OpensBothFormatsWithTheirDocumentsAndPageSizes) {
  struct Case {
    const char* file;
    int32_t format;
    std::vector<std::vector<std::string>> documents;
  };
  const Case cases[] = {
      {"letter_xps.xps",
       FormatXPS,
       {{"/Documents/1/Pages/1.fpage", "/Documents/1/Pages/2.fpage"},
        {"/Documents/2/Pages/1.fpage", "/Documents/2/Pages/2.fpage", "/Documents/2/Pages/3.fpage"}}},
      {"letter_oxps.oxps", FormatOpenXPS, {{"/Documents/1/Pages/1.fpage", "/Documents/1/Pages/2.fpage"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<CPackage> package = Open(Fixture(c.file));
    // The format is known once the sequence has been read.
    EXPECT_EQ(package->GetFormat(), FormatXPS);
    EXPECT_FALSE(package->IsEmpty());
    CDocuments* documents = package->OpenDocumentSequence();
    // The OpenXPS row is the one that shows a change here: its package still answered FormatXPS
    // before the sequence was opened.
    EXPECT_EQ(package->GetFormat(), c.format);
    // This has to be an ASSERT: the loop below indexes c.documents by the package's own count and
    // would read past the end if the package reported more documents.
    ASSERT_EQ(documents->GetCount(), c.documents.size());
    std::vector<std::pair<int, int>> sizes;
    for (uint32_t d = 0; d < documents->GetCount(); ++d) {
      ISmartPtr<CDocument> document = documents->GetAt(d);
      EXPECT_EQ(PageNames(document.Get()), c.documents[d]);
      for (uint32_t p = 0; p < document->GetPageCount(); ++p) {
        ISmartPtr<CPage> page = document->GetPage(p);
        // The cast drops the fraction to match whole pixels. A page of 793.76 by 1122.56 is
        // compared as 793 by 1122.
        sizes.emplace_back(static_cast<int>(page->GetWidth()), static_cast<int>(page->GetHeight()));
      }
    }
    EXPECT_EQ(sizes, PeerPageSizes(Fixture(c.file)));
    // Opening the sequence and reading page sizes must leave the package unmodified.
    EXPECT_FALSE(package->IsModified());
  }
  ISmartPtr<CPackage> open = Open(Fixture("letter_oxps.oxps"));
  // A margin of 48 units on each side of 816 by 1056 leaves 720 by 960, the first page's box. The
  // second page answers the full 816 by 1056 from the origin.
  const PageBox box = open->OpenDocumentSequence()->GetAt(0)->GetPage(0)->GetContentBox();
  EXPECT_EQ(std::vector<double>({box.x, box.y, box.width, box.height}),
            std::vector<double>({48, 48, 720, 960}));
  const PageBox whole = open->OpenDocumentSequence()->GetAt(0)->GetPage(1)->GetContentBox();
  EXPECT_EQ(std::vector<double>({whole.x, whole.y, whole.width, whole.height}),
            std::vector<double>({0, 0, 816, 1056}));
}

// Runs in two halves: first the properties written by another producer are read, then
// ResetCoreProps swaps them for a new part that is filled, saved and read back from a second
// package.
TEST(XpsPackage, ReadsCorePropertiesOfAnotherProducerAndWritesItsOwn) {
  ISmartPtr<CPackage> package = Open(Fixture("letter_xps.xps"));
  ICoreProperties* props = package->GetCoreProps();
  ASSERT_NE(props, nullptr);
  // The literal is split after \x9C because a hexadecimal escape takes in as many hex digits as
  // follow, and the "b" of the next word is one.
  EXPECT_EQ(Narrow(props->GetTitle()),
            "\xC3\x9C"
            "bersicht \xE2\x80\x93 \xCE\xA9mega");
  EXPECT_EQ(Narrow(props->GetCreator()), "Fixture Writer");
  EXPECT_EQ(Narrow(props->GetCategory()), "Reports");  // written with the cp prefix
  EXPECT_EQ(Narrow(props->GetKeywords()), "alpha beta");
  EXPECT_EQ(props->GetSubject(), nullptr);
  DateRecord created{};
  EXPECT_TRUE(props->GetCreated(created));
  DateRecord expected{};
  ParseW3CDTF(u"2024-03-05T10:07:09Z", expected);
  EXPECT_EQ(CompareDates(created, expected), 0);
  // The record starts with a real date so that the check on year 0 proves something: a missing
  // date must return false and also clear what the caller passed in.
  DateRecord printed = MakeDate(2020, 1, 1, 0, 0, 0);
  EXPECT_FALSE(props->GetLastPrinted(printed));
  EXPECT_EQ(printed.year, 0);

  // Replaced by a part of this engine's own.
  props = package->ResetCoreProps(false);
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->GetTitle(), nullptr);
  props->SetTitle(u"First");
  // The second call must replace the first value, not add another element. The count of dc:title
  // elements at the end of the test relies on this pair of calls.
  props->SetTitle(u"Zweiter \u00c4rger");
  props->SetCategory(u"Letters");
  const DateRecord when = MakeDate(2024, 3, 5, 10, 7, 9);
  props->SetCreated(when);
  EXPECT_TRUE(package->IsModified());
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  package->SaveStream(saved.Get());

  auto again = MakeRef<CPackage>();
  saved->Rewind();
  again->OpenStream(saved.Get());
  ICoreProperties* read = again->GetCoreProps();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Narrow(read->GetTitle()), "Zweiter \xC3\x84rger");
  EXPECT_EQ(Narrow(read->GetCategory()), "Letters");
  DateRecord back{};
  EXPECT_TRUE(read->GetCreated(back));
  EXPECT_EQ(CompareDates(back, when), 0);
  // A package may hold one core properties part, so the old producer's part has to be gone from
  // the saved container once the new one at /props/core.xml takes its place.
  EXPECT_EQ(again->GetOPCPackage()->OpenPart("docProps/core.xml"), nullptr);
  EXPECT_EQ(std::string(again->GetContentType("/props/core.xml").c_str()),
            "application/vnd.openxmlformats-package.core-properties+xml");
  // One title element, the category without a prefix, the created date typed.
  ISmartPtr<OPC::Part> part = again->OpenPart("props/core.xml");
  XML::Node* root = dynamic_cast<OPC::XmlPart*>(part.Get())->GetDocument()->GetRoot();
  int titles = 0;
  for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling())
    if (Narrow(child->GetName()) == "dc:title") ++titles;
  EXPECT_EQ(titles, 1);
  EXPECT_NE(Child(root, "category"), nullptr);
  ASSERT_NE(Child(root, "dcterms:created"), nullptr);
  // The packaging standard requires this type attribute on the created date, so a date written
  // without it would be invalid for other readers.
  EXPECT_EQ(Narrow(Child(root, "dcterms:created")->GetAttribute(u"xsi:type")), "dcterms:W3CDTF");
  EXPECT_EQ(Narrow(root->GetFirstAttribute()->GetName()), "xmlns:cp");
}

// What every saved package must pass: unzip tests it, every entry has a content type, every XML
// part is well-formed, mutool draws every page and xpstopdf converts the first document.
void ExpectReadableByPeers(const std::string& file, size_t pages, int firstDocumentPages) {
  const auto unzip = RunProgram({"unzip", "-tq", file});
  EXPECT_EQ(unzip.status, 0) << unzip.output;
  const auto listing = RunProgram({"unzip", "-Z1", file}, false);
  std::vector<std::string> entries;
  // Cuts the listing at line ends: find gives the end of a name and the next search starts one
  // character later. Text after the last line end is not taken as an entry.
  for (size_t at = 0, end; (end = listing.output.find('\n', at)) != std::string::npos; at = end + 1)
    entries.push_back(listing.output.substr(at, end - at));
  ISmartPtr<CPackage> again = Open(file);
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    // The content types stream describes the parts and is not a part itself, so it has no content
    // type to look up.
    if (entry == "[Content_Types].xml") continue;
    EXPECT_FALSE(again->GetContentType(entry.c_str()).empty());
    if (entry.find(".jpg") != std::string::npos || entry.find(".ttf") != std::string::npos) continue;
    const std::string extracted = Temp().File("part.xml");
    // The shell is there for the redirection into a file that xmllint can read. The file is
    // overwritten for each entry, and xmllint rejects an empty one, so a failed extraction shows
    // at the next check.
    const auto out = RunProgram({"sh", "-c", "unzip -p '" + file + "' '" + entry + "' > " + extracted});
    const auto lint = RunProgram({"xmllint", "--noout", extracted});
    EXPECT_EQ(lint.status, 0) << lint.output;
  }
  EXPECT_EQ(PeerPageSizes(file).size(), pages);
  const std::string pdf = Temp().File("peer.pdf");
  const auto converted = RunProgram({"xpstopdf", file, pdf});
  EXPECT_EQ(converted.status, 0) << converted.output;
  const auto info = RunProgram({"pdfinfo", pdf});
  // pdfinfo pads its labels to a fixed column, so the run of blanks belongs to the text searched
  // for.
  EXPECT_NE(info.output.find("Pages:           " + std::to_string(firstDocumentPages)), std::string::npos)
      << info.output;
}

// One counter numbers documents and pages together. The first document is X000 with pages X001,
// X002 and the inserted X003; the second is X004 with pages X005 and X006. The names expected
// after reopening follow from this order of calls, so adding a call in between shifts the later
// ones.
TEST(XpsPackage, NewPackageGetsTheWritersNamesAndSavesWhole) {
  CAppFactory factory;
  ISmartPtr<XPS::IPackageEx> made = factory.CreateXPSPackage();
  auto* package = dynamic_cast<CPackage*>(made.Get());
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->GetType(), 34);
  EXPECT_TRUE(package->IsEmpty());
  ISmartPtr<CMemoryStream> early = CMemoryStream::Create();
  // Before OpenDocumentSequence has made a sequence there is nothing to save, and SaveStream
  // refuses with ErrorInvalidUse.
  EXPECT_EQ(ErrorOf([&] { package->SaveStream(early.Get()); }), ErrorInvalidUse);
  CDocuments* documents = package->OpenDocumentSequence();
  EXPECT_EQ(std::string(package->GetContentType("FixedDocSeq.fdseq").c_str()),
            "application/vnd.ms-package.xps-fixeddocumentsequence+xml");
  CDocument* first = documents->AddDocument();
  EXPECT_EQ(std::string(first->GetPartName()), "Documents/X000/FixedDoc.fdoc");
  CPage* page = first->AppendPage();
  EXPECT_EQ(std::string(page->GetPartName()), "/Documents/X000/Pages/X001.fpage");
  // The entry stores the page relative to the folder of the document part, while GetPartName gives
  // the absolute name.
  EXPECT_EQ(Narrow(first->GetPageContent(0)->GetAttribute(u"Source")), "Pages/X001.fpage");
  first->AppendPage();
  first->InsertPage(0);
  CDocument* second = documents->AddDocument();
  second->AppendPage();
  second->AppendPage();
  // The order before this call is X003, X001, X002. The target index counts positions before the
  // move, so 2 means in front of X002 and the page lands at index 1. The link target and the
  // outline entry added below therefore belong to X003.
  first->MovePage(0, 2);
  second->RemovePage(0);
  first->AddLinkTarget(u"intro", 1);
  // A link on a page and an outline part: the same checks hold for the parts they write.
  first->GetPage(0)->GetLinks()->AddLink(u"https://example.org/", tq_rect(10, 10, 50, 20));
  first->WriteDocStructure(true)
      ->GetOutline(u"en-US")
      ->InsertChild(u"Start", nullptr)
      ->SetTarget(u"intro", first->GetPage(1).Get());
  package->ResetCoreProps(false)->SetTitle(u"Neu");
  EXPECT_EQ(package->GetPageCount(), 4u);

  const std::string file = Temp().File("new.xps");
  package->SaveFile(Wide(file).c_str());
  // Saving to a file also makes that file the package's own file name.
  EXPECT_EQ(Narrow(package->GetFileName()), file);
  ExpectReadableByPeers(file, 4, 3);
  ISmartPtr<CPackage> again = Open(file);
  CDocuments* read = again->OpenDocumentSequence();
  ASSERT_EQ(read->GetCount(), 2u);
  // InsertPage(0) made X003; MovePage(0, 2) put it after X001.
  EXPECT_EQ(PageNames(read->GetAt(0).Get()),
            std::vector<std::string>({"/Documents/X000/Pages/X001.fpage", "/Documents/X000/Pages/X003.fpage",
                                      "/Documents/X000/Pages/X002.fpage"}));
  EXPECT_EQ(PageNames(read->GetAt(1).Get()), std::vector<std::string>({"/Documents/X004/Pages/X006.fpage"}));
  // Removing the page must drop its part from the saved file, not just its entry in the document.
  // Its number stays unused, so the remaining page is still X006.
  EXPECT_EQ(again->GetOPCPackage()->OpenPart("Documents/X004/Pages/X005.fpage"), nullptr);
  EXPECT_EQ(Narrow(again->GetCoreProps()->GetTitle()), "Neu");
  EXPECT_EQ(read->GetAt(0)->FindLinkTarget(u"intro"), 1);
  CLinks* links = read->GetAt(0)->GetPage(0)->GetLinks();
  ASSERT_EQ(links->GetCount(), 1u);
  EXPECT_EQ(links->GetAt(0)->GetRect(), tq_rect(10, 10, 50, 20));
  CDocStructure* structure = read->GetAt(0)->WriteDocStructure(false);
  ASSERT_NE(structure, nullptr);
  EXPECT_EQ(structure->GetOutline(nullptr)->GetFirstChild()->GetTargetPageIndex(), 1);
}

// The new page is appended at index 3 and moved to the front, so each original page of the first
// document moves up by one. GetPage(1) below is the former first page and GetPage(3) the former
// third.
TEST(XpsPackage, OpenedPackageEditedAndSavedStaysReadable) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  CDocuments* documents = package->OpenDocumentSequence();
  CDocument* first = documents->GetAt(0).Get();
  first->AppendPage();
  first->MovePage(3, 0);
  documents->GetAt(1)->RemovePage(0);
  package->ResetCoreProps(false)->SetTitle(u"Bearbeitet");
  first->GetPage(1)->GetLinks()->RemoveAt(0);
  COutlineItem* root = first->WriteDocStructure(false)->GetOutline(nullptr);
  // Passing the current first child as the second argument puts the new item in front of it, which
  // is why the reopened outline has "Neu" first.
  root->InsertChild(u"Neu", root->GetFirstChild())->SetTarget(u"chapter2", first->GetPage(3).Get());
  const std::string file = Temp().File("edited.xps");
  package->SaveFile(Wide(file).c_str());
  ExpectReadableByPeers(file, 5, 4);
  ISmartPtr<CPackage> again = Open(file);
  CDocument* read = again->OpenDocumentSequence()->GetAt(0).Get();
  // One of the page's ten links was removed before saving, so nine must remain, on the page now at
  // index 1.
  EXPECT_EQ(read->GetPage(1)->GetLinks()->GetCount(), 9u);
  EXPECT_EQ(read->GetNamedDests()->GetPageIndex(u"chapter2"), 3);
  COutlineItem* item = read->WriteDocStructure(false)->GetOutline(nullptr)->GetFirstChild();
  EXPECT_EQ(Narrow(item->GetDescription()->GetText()), "Neu");
  EXPECT_EQ(item->GetTargetPageIndex(), 3);
  EXPECT_EQ(Narrow(again->GetCoreProps()->GetTitle()), "Bearbeitet");
}

TEST(XpsDocument, MovesAndRemovesPagesWithTheirEvents) {
  struct Case {
    // The target is a position counted before the page is taken out, so moving forward ends one
    // lower than asked: from 0 to 2 lands at 1. Moving back lands at the index given. From 0 to 1
    // means in front of the next page, which changes nothing.
    uint32_t from, to;
    std::vector<int> order;  // original indexes after the move
    int32_t finalIndex;
  };
  const Case cases[] = {
      {0, 2, {1, 0, 2}, 1},
      {2, 0, {2, 0, 1}, 0},
      {0, 1, {0, 1, 2}, 0},
      {1, 0, {1, 0, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    auto package = MakeRef<CPackage>();
    CDocument* document = package->OpenDocumentSequence()->AddDocument();
    std::vector<std::string> before;
    for (int i = 0; i < 3; ++i) before.push_back(document->AppendPage()->GetPartName());
    EventLog log;
    // The observer is set after the pages are appended, so the log holds just what the move sends.
    document->SetObserver(&log);
    document->MovePage(c.from, c.to);
    std::vector<std::string> expected;
    for (int i : c.order) expected.push_back(before[i]);
    EXPECT_EQ(PageNames(document), expected);
    // The PageContent list follows the pages.
    for (uint32_t i = 0; i < 3; ++i) {
      AString name;
      ASSERT_TRUE(TryResolvePartName(
          "/Documents/X000/", OPC::OpcNarrow(document->GetPageContent(i)->GetAttribute(u"Source")).c_str(),
          name));
      EXPECT_EQ(std::string(name.c_str()), expected[i]);
    }
    // A move is reported as one event carrying the final index, not as a removal and an insertion.
    // It is sent even when the order stays the same, as in the 0 to 1 row.
    EXPECT_EQ(log.kinds, std::vector<int32_t>({EventPageMoved * 1000 + c.finalIndex}));
  }
  auto package = MakeRef<CPackage>();
  CDocument* document = package->OpenDocumentSequence()->AddDocument();
  EventLog log;
  document->SetObserver(&log);
  for (int i = 0; i < 3; ++i) document->AppendPage();
  const std::string removed = document->GetPage(1)->GetPartName();
  // With three pages, position 3 is already out of range for a move, so a page cannot be moved
  // behind the last one this way. RemovePage answers a bad index with ErrorInvalidParam, unlike
  // the other three calls. None of the four failures may send an event, as the list checked below
  // shows.
  EXPECT_EQ(ErrorOf([&] { document->MovePage(1, 3); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { document->InsertPage(4); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { document->RemovePage(3); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { document->GetPage(3); }), ErrorOutOfRange);
  document->RemovePage(1);
  // The part leaves the container at once, without waiting for a save.
  EXPECT_FALSE(package->GetOPCPackage()->HasPart(removed.c_str()));
  EXPECT_EQ(log.kinds, std::vector<int32_t>({10000, 10001, 10002, 11001}));
  // Without an observer of its own the document's events reach the package's.
  document->SetObserver(nullptr);
  EventLog packageLog;
  package->SetObserver(&packageLog);
  package->OpenDocumentSequence()->AddDocument();
  document->AppendPage();
  // 70001 is kind 70 for the document added at index 1. 10002 is a page inserted at index 2, since
  // two pages were left after the removal; it comes from the document but arrives at the package's
  // observer.
  EXPECT_EQ(packageLog.kinds, std::vector<int32_t>({70001, 10002}));
  package->OpenDocumentSequence()->RemoveDocument(1);
  EXPECT_EQ(packageLog.kinds.back(), 71001);
  package->SetObserver(nullptr);
}

// Copying takes two steps: CreatePagePart writes the page's content into a new part and returns
// its name, then InsertPageEntry lists that part among the document's pages. The page count and
// the events change with the second step.
TEST(XpsDocument, CopiesAPageOfAnotherPackageIntoANewPart) {
  ISmartPtr<CPackage> source = Open(Fixture("letter_xps.xps"));
  ISmartPtr<CPage> wide = source->OpenDocumentSequence()->GetAt(1)->GetPage(1);
  auto package = MakeRef<CPackage>();
  CDocument* document = package->OpenDocumentSequence()->AddDocument();
  document->AppendPage();
  const AString name = document->CreatePagePart(wide.Get());
  EXPECT_EQ(std::string(name.c_str()), "/Documents/X000/Pages/X002.fpage");
  EventLog log;
  document->SetObserver(&log);
  CPage* copy = document->InsertPageEntry(name.c_str(), 0);
  EXPECT_EQ(document->IndexOfPage(copy), 0);
  EXPECT_EQ(log.kinds, std::vector<int32_t>({EventPageInserted * 1000}));
  EXPECT_EQ(copy->GetWidth(), 793.76);
  // InsertPageEntry keeps the name as it was given, here absolute, whereas AppendPage writes a
  // reference relative to the document's folder.
  EXPECT_EQ(Narrow(document->GetPageContent(0)->GetAttribute(u"Source")), "/Documents/X000/Pages/X002.fpage");
  EXPECT_EQ(ErrorOf([&] { document->InsertPageEntry("/Documents/../x.fpage", 0); }), ErrorInvalidParam);
  // The log is declared after the package and so is destroyed before it. Detaching it keeps later
  // events from reaching a dead object.
  document->SetObserver(nullptr);
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  package->SaveStream(saved.Get());
  auto again = MakeRef<CPackage>();
  saved->Rewind();
  again->OpenStream(saved.Get());
  EXPECT_EQ(again->OpenDocumentSequence()->GetAt(0)->GetPage(0)->GetHeight(), 1122.56);
}

TEST(XpsDocument, KeepsAtMostTheLoadedPageLimitParsed) {
  auto package = MakeRef<CPackage>();
  CDocument* document = package->OpenDocumentSequence()->AddDocument();
  for (int i = 0; i < 12; ++i) document->AppendPage();
  EXPECT_EQ(document->GetLoadedPageLimit(), 10u);
  // Edits of a page survive its unloading.
  document->GetPage(0)->GetMarkup()->SetAttribute(u"Width", u"500");
  // GetMarkup is what loads a page. Pages 1 to 10 are ten more after page 0, so the eleventh load
  // pushes out page 0, the one used longest ago.
  for (uint32_t i = 1; i < 11; ++i) document->GetPage(i)->GetMarkup();
  EXPECT_FALSE(document->GetPage(0)->IsLoaded());
  EXPECT_TRUE(document->GetPage(1)->IsLoaded());
  EXPECT_EQ(document->GetLoadedPageCount(), 10u);
  // Its size is read off the part it was written back to, without loading it.
  EXPECT_EQ(document->GetPage(0)->GetWidth(), 500);
  EXPECT_FALSE(document->GetPage(0)->IsLoaded());
  document->GetPage(0)->GetMarkup();
  // Loading page 0 again makes page 1 the oldest, so it is dropped in turn.
  EXPECT_FALSE(document->GetPage(1)->IsLoaded());
  document->SetLoadedPageLimit(2);
  // A lower limit takes effect at once and keeps the pages used last: page 10, then page 0.
  EXPECT_EQ(document->GetLoadedPageCount(), 2u);
  EXPECT_TRUE(document->GetPage(0)->IsLoaded());
  EXPECT_TRUE(document->GetPage(10)->IsLoaded());
  // Zero means no limit, so all twelve pages stay loaded.
  document->SetLoadedPageLimit(0);
  for (uint32_t i = 0; i < 12; ++i) document->GetPage(i)->GetMarkup();
  for (uint32_t i = 0; i < 12; ++i) EXPECT_TRUE(document->GetPage(i)->IsLoaded()) << i;
}

// A bare number counts pages over the whole sequence. With documents of 2 and 3 pages, #3 is page
// 1 of the second document, #4 is its last page, and #5 lies past the end and gives null.
TEST(XpsPackage, ResolvesLinksAcrossTheSequence) {
  ISmartPtr<CPackage> package = Open(Fixture("letter_xps.xps"));
  struct Case {
    const char16_t* uri;
    const char16_t* base;
    int document;  // -1: null
    int32_t page;
    const char* fragment;
  };
  // The long number is 2^64 + 1, which would wrap to page 1 in 64-bit arithmetic and must give
  // null instead. Surplus ".." steps stop at the root, so the last row still finds the second
  // document.
  const Case cases[] = {
      {u"#0", u"/", 0, 0, ""},
      {u"#3", u"/", 1, 1, ""},
      {u"#4", u"/", 1, 2, ""},
      {u"#5", u"/", -1, -7, ""},
      {u"#18446744073709551617", u"/", -1, -7, ""},
      {u"/Documents/2/FixedDoc.fdoc#chapter2", u"/", 1, 1, "chapter2"},
      {u"../2/FixedDoc.fdoc#Kapitel_\u00dc", u"/Documents/1/", 1, 1, "Kapitel_\u00dc"},
      {u"Documents/1/FixedDoc.fdoc#x", u"/", -1, -7, "x"},  // the document has no such target: raises
      {u"no-fragment", u"/", -1, -7, "<untouched>"},
      {u"file:///etc/passwd#chapter2", u"/", -1, -7, "chapter2"},
      {u"../../../../Documents/2/FixedDoc.fdoc#chapter2", u"/Documents/1/", 1, 1, "chapter2"},
  };
  ISmartPtr<CDocument> second = package->OpenDocumentSequence()->GetAt(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.uri));
    // The fragment and page start with values no result would have. Rows that expect "<untouched>"
    // or -7 thereby check that ResolveLink leaves the output alone when it finds nothing.
    WString fragment = u"<untouched>";
    int32_t page = -7;
    CDocument* document = nullptr;
    const EngineErrorCode error =
        ErrorOf([&] { document = package->ResolveLink(c.uri, fragment, page, c.base); });
    // A document that exists but lacks the named target raises an error, while an address that
    // leads to no document returns null. This row's other expected values are not compared.
    if (std::u16string_view(c.uri) == u"Documents/1/FixedDoc.fdoc#x") {
      EXPECT_EQ(error, ErrorInvalidParam);
      continue;
    }
    EXPECT_EQ(error, 0);
    if (c.document < 0) {
      EXPECT_EQ(document, nullptr);
    } else {
      EXPECT_EQ(document, package->OpenDocumentSequence()->GetAt(c.document).Get());
    }
    EXPECT_EQ(page, c.page);
    if (*c.fragment) {
      EXPECT_EQ(Narrow(fragment), Narrow(Wide(c.fragment)));
    }
  }
  // Made links resolve back.
  const WString uri = package->MakeLinkUri(u"chapter2", second.Get(), u"/Documents/1/Pages/1.fpage");
  // The base is a page part, so its file name is dropped and the path climbs two folders, Pages
  // and 1, before going down into 2. With a null base the name is absolute.
  EXPECT_EQ(Narrow(uri), "../../2/FixedDoc.fdoc#chapter2");
  EXPECT_EQ(Narrow(package->MakeLinkUri(u"chapter2", second.Get(), nullptr)),
            "/Documents/2/FixedDoc.fdoc#chapter2");
  WString fragment;
  int32_t page = -1;
  // ResolveLink takes the folder as its base, while MakeLinkUri was given the page part itself.
  EXPECT_EQ(package->ResolveLink(uri.c_str(), fragment, page, u"/Documents/1/Pages/"), second.Get());
  EXPECT_EQ(page, 1);
}

TEST(XpsPackage, ConvertsBetweenTheFormatsAndBack) {
  ISmartPtr<CPackage> package = Open(Fixture("letter_xps.xps"));
  package->SetFormat(FormatOpenXPS);
  EXPECT_TRUE(package->IsOpenXPS());
  ISmartPtr<CDocument> first = package->OpenDocumentSequence()->GetAt(0);
  EXPECT_EQ(Narrow(first->GetPageContent(1)->GetAttribute(u"Source")), "Pages/2.fpage");
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  package->SaveStream(saved.Get());
  const std::string file = Temp().File("converted.oxps");
  {
    // mutool needs a file, so the saved stream is rewound and copied to disk byte for byte.
    saved->Rewind();
    FILE* f = std::fopen(file.c_str(), "wb");
    std::vector<char> bytes(saved->GetSize());
    saved->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  auto oxps = MakeRef<CPackage>();
  EventLog log;
  oxps->SetObserver(&log);
  oxps->OpenFile(Wide(file).c_str());
  // Opening closes the previous content first, even in a package that held none, so the closing
  // event comes between the two load events.
  EXPECT_EQ(log.kinds, std::vector<int32_t>(
                           {EventBeforeLoad * 1000, EventPackageClosing * 1000, EventAfterLoad * 1000}));
  oxps->SetObserver(nullptr);
  CDocuments* documents = oxps->OpenDocumentSequence();
  EXPECT_EQ(oxps->GetFormat(), FormatOpenXPS);
  EXPECT_EQ(documents->GetPageCount(), 5u);
  EXPECT_EQ(Narrow(documents->GetAt(1)->GetPage(0)->GetMarkup()->GetAttribute(u"xmlns")),
            "http://schemas.openxps.org/oxps/v1.0");
  EXPECT_EQ(PeerPageSizes(file).size(), 5u);
  oxps->SetFormat(FormatXPS);
  // Converting an opened package must change the relationship type at the package root as well as
  // the markup; otherwise the sequence could not be found under the XPS type.
  EXPECT_EQ(Narrow(oxps->GetRelsPart("", false)->GetTargetByType(
                GetFormatName(NameFixedRepresentation, FormatXPS))),
            "/FixedDocSeq.fdseq");
  EXPECT_EQ(Narrow(documents->GetAt(0)->GetPart()->GetDocument()->GetRoot()->GetAttribute(u"xmlns")),
            "http://schemas.microsoft.com/xps/2005/06");
  oxps->SetFormat(FormatXPS);  // the same format changes nothing
  EXPECT_EQ(oxps->GetFormat(), FormatXPS);
}

TEST(XpsPackage, SavesOverTheFileItWasOpenedFromAndFailsWithoutDamage) {
  const std::string file = Temp().File("in-place.xps");
  // The test overwrites the file it opens, so it works on a copy and leaves the shared fixture as
  // it was for the other tests.
  std::filesystem::copy_file(Fixture("letter_xps.xps"), file,
                             std::filesystem::copy_options::overwrite_existing);
  {
    ISmartPtr<CPackage> package = Open(file);
    ISmartPtr<CDocument> second = package->OpenDocumentSequence()->GetAt(1);
    second->RemovePage(0);
    package->ResetCoreProps(false)->SetTitle(u"In place");
    // Pages not read before the save are read from the old file's data afterwards.
    package->SaveFile(Wide(file).c_str());
    EXPECT_EQ(second->GetPage(1)->GetWidth(), 816);
    const std::string bytes = Testing::ReadFileBytes(file);
    EXPECT_EQ(ErrorOf([&] { package->SaveFile(Wide(Temp().File("missing/dir/out.xps")).c_str()); }) != 0,
              true);
    // A save to a folder that does not exist must fail without touching the file written before,
    // so its bytes are compared before and after.
    EXPECT_EQ(Testing::ReadFileBytes(file), bytes);
  }
  ISmartPtr<CPackage> again = Open(file);
  // Five pages less the one removed. Reading the width of each page of the second document then
  // shows that pages not loaded before the save were written whole.
  EXPECT_EQ(again->GetPageCount(), 4u);
  EXPECT_EQ(Narrow(again->GetCoreProps()->GetTitle()), "In place");
  ISmartPtr<CDocument> second = again->OpenDocumentSequence()->GetAt(1);
  for (uint32_t i = 0; i < second->GetPageCount(); ++i) EXPECT_GT(second->GetPage(i)->GetWidth(), 0) << i;
  EXPECT_EQ(RunProgram({"unzip", "-tq", file}).status, 0);
}

TEST(XpsPackage, DecidesTheFormatFromTheRootRelationships) {
  ISmartPtr<CPackage> both = Open(Fixture("both_types.xps"));
  EXPECT_EQ(both->GetPageCount(), 1u);
  EXPECT_EQ(both->GetFormat(), FormatXPS);
  EXPECT_EQ(std::string(both->OpenDocumentSequence()->GetPartName()), "FixedDocSeq.fdseq");

  // Without root relationships the package is new: the sequence is made as for a new package.
  ISmartPtr<CPackage> bare = Open(Fixture("no_rels.xps"));
  // A file was opened here, yet the package counts as empty, and OpenDocumentSequence creates a
  // sequence instead of failing.
  EXPECT_TRUE(bare->IsEmpty());
  CDocuments* documents = bare->OpenDocumentSequence();
  EXPECT_EQ(documents->GetCount(), 0u);
  EXPECT_EQ(Narrow(bare->GetRelsPart("", false)->GetTargetByType(GetFormatName(NameFixedRepresentation, 1))),
            "FixedDocSeq.fdseq");
  EXPECT_EQ(std::string(bare->GetContentType("/FixedDocSeq.fdseq").c_str()),
            "application/vnd.ms-package.xps-fixeddocumentsequence+xml");
}

TEST(XpsPackage, HostilePackagesNeverReachOutsideThePackage) {
  {
    ISmartPtr<CPackage> package = Open(Fixture("hostile_targets.xps"));
    EXPECT_EQ(package->GetCoreProps(), nullptr);
    ISmartPtr<CDocument> document = package->OpenDocumentSequence()->GetAt(0);
    // The count comes from the document's entries, so all six are listed. A bad target is refused
    // when its page is read, and the good first page stays usable.
    ASSERT_EQ(document->GetPageCount(), 6u);
    EXPECT_EQ(document->GetPage(0)->GetWidth(), 816);
    for (uint32_t i = 1; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ErrorOf([&] { document->GetPage(i)->GetWidth(); }), ErrorInvalidFormat);
    }
    EXPECT_EQ(ErrorOf([&] { package->OpenPart("../../etc/passwd"); }), ErrorInvalidParam);
    EXPECT_EQ(ErrorOf([&] { package->OpenPart("/Documents/1/Pages/%2e%2e/1.fpage"); }), ErrorInvalidParam);
    // Part names ignore case and %31 is the digit 1, so this is the same part as
    // /Documents/1/Pages/1.fpage.
    EXPECT_NE(package->OpenPart("/documents/1/pages/%31.FPAGE"), nullptr);
  }
  for (const char* name :
       {"hostile_sequence.xps", "hostile_remote.xps", "hostile_doctype.xps", "hostile_ratio.xps"}) {
    SCOPED_TRACE(name);
    ISmartPtr<CPackage> package = Open(Fixture(name));
    EXPECT_EQ(ErrorOf([&] { package->OpenDocumentSequence(); }), ErrorInvalidFormat);
    // The second call meets the same error, so a failed first attempt must not leave behind a
    // sequence that looks open.
    EXPECT_EQ(ErrorOf([&] { package->GetPageCount(); }), ErrorInvalidFormat);
  }
  auto fresh = MakeRef<CPackage>();
  // A plain text file is no package: the open fails and the package still counts as empty.
  EXPECT_EQ(ErrorOf([&] { fresh->OpenFile(Wide(Fixture("canary.txt")).c_str()); }), ErrorInvalidFormat);
  EXPECT_TRUE(fresh->IsEmpty());
}

}  // namespace
}  // namespace TQ::XPS
