// The public XPS package classes over packages made here and over the fixture packages: saving and
// reopening through streams, formats, documents and pages, rendering, link targets and links, the
// outline and the core properties, and signatures and signature spots with their refusals.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "platform/rt/platform_streams.h"
#include "tests/winrt/support/result_of.h"
#include "tests/xps/xps_fixtures.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/xps/core_properties.h"
#include "tq/uwp/xps/doc_structure.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/documents.h"
#include "tq/uwp/xps/link.h"
#include "tq/uwp/xps/links.h"
#include "tq/uwp/xps/named_dests.h"
#include "tq/uwp/xps/outline_item.h"
#include "tq/uwp/xps/package.h"
#include "tq/uwp/xps/page.h"
#include "tq/uwp/xps/signature.h"
#include "tq/uwp/xps/signature_spot.h"
#include "tq/uwp/xps/signature_spots.h"
#include "tq/uwp/xps/signatures.h"

namespace TQ::UWP::XPS {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Boundary;
using Testing::ResultOf;

// Drives the public classes through small packages built in memory and through fixture files, and
// reads results back mostly from a second package. Factory supplies packages and streams;
// MakePackage builds documents with given page counts, OpenFixture loads a file, and Reopen saves
// and reads again, so that checks on its result depend on the stored form alone. Refusals are
// caught by ResultOf and compared with the engine error code mapped by Boundary. Wrappers handed
// out by a package share its state: a change made through one is seen through another. The last
// test starts from engine objects instead and checks which public class wraps them.
CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

// The file is copied into an SDK stream before it is opened. A file that can't be opened is
// reported by name through EXPECT, because the fatal ASSERT macros can't be used in a function
// that returns a value.
CRuntimePtr<Package> OpenFixture(const std::string& name) {
  CRuntimePtr<Platform::CByteStream> file =
      Platform::CByteStream::OpenFile(::TQ::Testing::XpsFixture(name), false);
  EXPECT_TRUE(file) << name;
  CRuntimePtr<Package> package = Factory()->CreateXPSPackage();
  package->Open(Factory()->CopyStream(file.Get()).Get());
  return package;
}

// The package saved into a new stream and read back into a new package.
CRuntimePtr<Package> Reopen(Package* package) {
  CRuntimePtr<SequentialStream> stream = Factory()->CreateStream();
  // Save returns a signed 64-bit size, so a positive value shows that something was written before
  // the stream is read again.
  EXPECT_GT(package->Save(stream.Get()), 0);
  CRuntimePtr<Package> again = Factory()->CreateXPSPackage();
  again->Open(stream.Get());
  return again;
}

// A new package with `pages` pages in each of its documents.
CRuntimePtr<Package> MakePackage(const std::vector<uint32_t>& pages) {
  // For example, {2, 1} gives document 0 with two pages and document 1 with one. An empty list
  // would leave the package without documents, a state in which Save refuses.
  CRuntimePtr<Package> package = Factory()->CreateXPSPackage();
  for (uint32_t count : pages) {
    CRuntimePtr<Document> document = package->GetDocuments()->Add();
    for (uint32_t i = 0; i < count; ++i) document->AddPage();
  }
  return package;
}

// Walks the chain of frames in the engine bitmap behind the wrapper until GetNextFrame gives null.
// A null bitmap at the start counts as 0 frames, so a failed rendering shows up as a wrong count.
uint32_t FrameCount(Graphics::BitmapData* bitmap) {
  uint32_t frames = 0;
  for (ISmartPtr<::TQ::Graphics::IBitmapDataEx> frame(Graphics::EngineBitmapOf(bitmap)); frame;
       frame = frame->GetNextFrame())
    ++frames;
  return frames;
}

TEST(XpsPackage, SavesOnlyWithDocumentsAndReadsBackItsFormatAndPages) {
  CRuntimePtr<Package> package = Factory()->CreateXPSPackage();
  EXPECT_TRUE(package->GetIsEmpty());
  // A package without documents can't be saved. This call has to come before the first Add, and a
  // null stream is refused with the same code.
  EXPECT_EQ(ResultOf([&] { package->Save(Factory()->CreateStream().Get()); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { package->Open(nullptr); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { package->Save(nullptr); }), Boundary(ErrorInvalidUse));

  CRuntimePtr<Document> first = package->GetDocuments()->Add();
  first->AddPage();
  first->AddPage();
  CRuntimePtr<Document> second = package->GetDocuments()->Add();
  second->AddPage();
  EXPECT_FALSE(package->GetIsEmpty());
  EXPECT_TRUE(package->GetIsModified());
  // Page indices count through the whole package: the first document has two pages, so page 0 of
  // the second is 0 + 2 = 2. The second has one page, which makes index 1 in the next call
  // invalid.
  EXPECT_EQ(package->GetPageIndex(second.Get(), 0), 2u);
  EXPECT_EQ(ResultOf([&] { package->GetPageIndex(second.Get(), 1); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { package->GetPageIndex(nullptr, 0); }), Boundary(ErrorInvalidParam));

  for (int32_t format : {1, 2}) {
    // The package is saved and reopened before its format is set, so the test covers changing the
    // format of content that was read, not just of new content.
    CRuntimePtr<Package> made = Reopen(MakePackage({2, 1}).Get());
    made->PutFormat(format);
    CRuntimePtr<Package> again = Reopen(made.Get());
    EXPECT_EQ(again->GetFormat(), format);
    ASSERT_EQ(again->GetDocuments()->GetCount(), 2u);
    EXPECT_EQ(again->GetDocuments()->GetAt(0)->GetPageCount(), 2u);
    EXPECT_EQ(again->GetDocuments()->GetAt(1)->GetPageCount(), 1u);
    // The package came from a stream, so there is no file path to report.
    EXPECT_TRUE(again->GetPath().IsEmpty());
  }
  EXPECT_EQ(ResultOf([&] { package->PutFormat(3); }), Boundary(ErrorInvalidParam));
}

TEST(XpsPackage, SavingOverALongerStreamLeavesOnlyTheNewPackage) {
  CRuntimePtr<SequentialStream> stream = Factory()->CreateStream();
  // The same stream is written twice, first with forty pages and then with one. An XPS package is
  // a ZIP archive, whose directory is located from the end of the data, so bytes left over from
  // the larger package could mislead the reader.
  const int64_t large = MakePackage({40})->Save(stream.Get());
  const int64_t small = MakePackage({1})->Save(stream.Get());
  // Without this the test would prove nothing: only a shorter second package can leave old bytes
  // behind it.
  ASSERT_LT(small, large);
  CRuntimePtr<Package> again = Factory()->CreateXPSPackage();
  again->Open(stream.Get());
  EXPECT_EQ(again->GetDocuments()->GetAt(0)->GetPageCount(), 1u);
}

TEST(XpsPackage, HandedOutObjectsKeepTheirPackage) {
  CRuntimePtr<Document> document;
  CRuntimePtr<NamedDests> dests;
  {
    // This pointer is the only one the test holds to the package. When the block ends, the
    // document and the targets must keep the underlying package alive by themselves.
    CRuntimePtr<Package> package = MakePackage({2});
    document = package->GetDocuments()->GetAt(0);
    dests = document->GetNamedDests();
  }
  dests->Add(HString(u"kept"), 1, Graphics::tq_point{});
  EXPECT_EQ(document->GetPageCount(), 2u);
  // GetNamedDests is called again here, so the new target is read through a fresh request and not
  // through the object that added it.
  EXPECT_EQ(document->GetNamedDests()->GetPageIndex(HString(u"kept")), 1);
  EXPECT_TRUE(document->GetDocStructure()->CreateOutline(HString(u"en")));
}

TEST(XpsPackage, FailedOpenKeepsThePreviousContent) {
  CRuntimePtr<Package> package = MakePackage({2});
  const uint8_t junk[] = {'P', 'K', 3, 4, 0, 0, 0, 0};
  CRuntimePtr<SequentialStream> bad =
      Factory()->CreateStreamFromBytes(Platform::PassArray<uint8_t>(junk, sizeof junk));
  // Eight bytes are too few to hold a ZIP directory, so Open must fail. Any error code is
  // accepted; what matters is that the two pages from before are still there afterwards.
  EXPECT_NE(ResultOf([&] { package->Open(bad.Get()); }), 0);
  EXPECT_EQ(package->GetDocuments()->GetAt(0)->GetPageCount(), 2u);
}

TEST(XpsDocuments, ListAndPageEditsRefuseBadIndices) {
  CRuntimePtr<Package> package = MakePackage({3, 1});
  CRuntimePtr<Documents> documents = package->GetDocuments();
  CRuntimePtr<Document> document = documents->GetAt(0);
  // One row holds a label for the failure message, the call and the code expected from it. The
  // lambdas capture the local pointers by reference, so they must run while this test's variables
  // exist.
  struct Case {
    const char* what;
    std::function<void()> call;
    EngineErrorCode code;
  };
  // The limits come from the {3, 1} package: document index 2 and page index 3 are each one past
  // the last. The two lists differ in their codes, as a bad document index gives ErrorInvalidParam
  // and a bad page index ErrorOutOfRange.
  const Case cases[] = {
      {"documents GetAt past the end", [&] { documents->GetAt(2); }, ErrorInvalidParam},
      {"documents Move to itself", [&] { documents->Move(1, 1); }, ErrorInvalidParam},
      {"documents Remove past the end", [&] { documents->Remove(2); }, ErrorInvalidParam},
      {"GetPage past the end", [&] { document->GetPage(3); }, ErrorOutOfRange},
      {"InsertPage past the end", [&] { document->InsertPage(4); }, ErrorOutOfRange},
      {"MovePage to itself", [&] { document->MovePage(1, 1); }, ErrorInvalidParam},
      {"RemovePage past the end", [&] { document->RemovePage(3); }, ErrorOutOfRange},
      {"IndexOfPage of null", [&] { document->IndexOfPage(nullptr); }, ErrorInvalidParam},
      {"CopyPdfPage of null", [&] { document->CopyPdfPage(nullptr, 0); }, ErrorInvalidParam},
      {"RenderPages without background", [&] { document->RenderPages(nullptr, 96, 0, 0, 0); },
       ErrorInvalidParam},
  };
  // The edits below count on three pages in the first document, so a refused call that still
  // changed the list would upset their results.
  for (const Case& c : cases) EXPECT_EQ(ResultOf(c.call), Boundary(c.code)) << c.what;

  CRuntimePtr<Page> inserted = document->InsertPage(0);
  EXPECT_EQ(document->IndexOfPage(inserted.Get()), 0);
  // A page of another document is not an error: the answer is -1, whereas null is refused in the
  // table above.
  EXPECT_EQ(documents->GetAt(1)->IndexOfPage(inserted.Get()), -1);
  // A moved page lands before the page that was at the target index.
  document->MovePage(0, 3);
  EXPECT_EQ(document->IndexOfPage(inserted.Get()), 2);
  // Index 3 was refused while there were three pages; with the inserted page it is the last one,
  // so removing it brings the count from 4 back to 3.
  document->RemovePage(3);
  EXPECT_EQ(document->GetPageCount(), 3u);
  // Documents move by another rule than pages: the moved document takes the target index itself.
  // Landing before the target, as pages do, would leave this order unchanged, but here the
  // one-page document comes first.
  documents->Move(0, 1);
  EXPECT_EQ(documents->GetAt(0)->GetPageCount(), 1u);
  documents->Remove(0);
  EXPECT_EQ(documents->GetCount(), 1u);
}

TEST(XpsDocuments, RenderPagesToTheLastAndAcrossDocuments) {
  CRuntimePtr<Package> package = OpenFixture("letter_xps.xps");
  CRuntimePtr<tq_color_i_rgba> white = tq_color_i_rgba::Create(255, 255, 255, 255);
  CRuntimePtr<Document> second = package->GetDocuments()->GetAt(1);
  ASSERT_EQ(second->GetPageCount(), 3u);
  // 0xFFFFFFFF as the last index means up to the end. Starting at 1 in a document of three pages,
  // it renders pages 1 and 2, hence two frames.
  EXPECT_EQ(FrameCount(second->RenderPages(white.Get(), 24, 0, 1, 0xFFFFFFFF).Get()), 2u);
  // The open end does not excuse a bad start: page 3 is one past the last.
  EXPECT_EQ(ResultOf([&] { second->RenderPages(white.Get(), 24, 0, 3, 0xFFFFFFFF); }),
            Boundary(ErrorOutOfRange));
  // The range here counts documents, not pages. All of them give five frames, while the range 1 to
  // 1 gives just the three pages of the second document.
  EXPECT_EQ(FrameCount(package->RenderDocuments(white.Get(), 24, 0, 0, 0xFFFFFFFF).Get()), 5u);
  EXPECT_EQ(FrameCount(package->RenderDocuments(white.Get(), 24, 0, 1, 1).Get()), 3u);
  // A document index past the end gives ErrorInvalidParam, whereas the page range above gives
  // ErrorOutOfRange.
  EXPECT_EQ(ResultOf([&] { package->RenderDocuments(white.Get(), 24, 0, 2, 2); }),
            Boundary(ErrorInvalidParam));
  // The page alone at its own size: 816 x 1056 units are pixels at 96 dpi.
  CRuntimePtr<Graphics::BitmapData> page = second->GetPage(0)->RenderBitmap();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetWidth(), 816u);
  EXPECT_EQ(page->GetHeight(), 1056u);
}

TEST(XpsNavigation, FixtureLinksAndTargetsReadAsWritten) {
  CRuntimePtr<Package> package = OpenFixture("links.xps");
  CRuntimePtr<Document> document = package->GetDocuments()->GetAt(0);
  CRuntimePtr<NamedDests> dests = document->GetNamedDests();
  EXPECT_EQ(dests->GetPageIndex(HString(u"intro")), 1);
  EXPECT_EQ(dests->GetPageIndex(HString(u"chapter2")), 2);
  // An unknown name is a normal answer, -1, while the empty name further down is refused as an
  // argument.
  EXPECT_EQ(dests->GetPageIndex(HString(u"nowhere")), -1);
  const Graphics::tq_point position = dests->GetPosition(HString(u"chapter2"));
  EXPECT_DOUBLE_EQ(position.x, 100);
  EXPECT_DOUBLE_EQ(position.y, 500);
  EXPECT_EQ(ResultOf([&] { dests->GetName(dests->GetCount()); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { dests->GetPageIndex(HString()); }), Boundary(ErrorInvalidParam));

  CRuntimePtr<Links> links = document->GetPage(0)->GetLinks();
  // The test goes on to read links 0 and 2, so at least three must exist; further links in the
  // fixture would not matter.
  ASSERT_GE(links->GetCount(), 3u);
  CRuntimePtr<Link> web = links->GetAt(0);
  EXPECT_FALSE(web->GetIsInternal());
  // XPS markup is XML, where an ampersand in an attribute has to be escaped. The plain & expected
  // here shows that the address comes back unescaped.
  EXPECT_EQ(std::u16string(web->GetUri().View()), u"https://example.org/a?b=1&c=2");
  EXPECT_TRUE(web->GetTargetName().IsEmpty());
  CRuntimePtr<Link> chapter = links->GetAt(2);
  // An internal link is the mirror image of the web link: it has a target name and an empty
  // address. Its page agrees with the one that the target list gives for chapter2.
  EXPECT_TRUE(chapter->GetIsInternal());
  EXPECT_TRUE(chapter->GetUri().IsEmpty());
  EXPECT_EQ(std::u16string(chapter->GetTargetName().View()), u"chapter2");
  EXPECT_EQ(chapter->GetTargetPage(), 2);
  EXPECT_TRUE(chapter->GetTargetDocument());
  // The link found at a point inside the first rectangle is the first link.
  CRuntimePtr<Link> found = links->FindAt(Graphics::tq_point{100, 100}, nullptr);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::u16string(found->GetUri().View()), u"https://example.org/a?b=1&c=2");
  // The valid range ends at count - 1, so the count itself is the smallest refused index.
  EXPECT_EQ(ResultOf([&] { links->GetAt(links->GetCount()); }), Boundary(ErrorOutOfRange));
}

TEST(XpsNavigation, AddedTargetsAndLinksSurviveASave) {
  CRuntimePtr<Package> package = MakePackage({2});
  CRuntimePtr<Document> document = package->GetDocuments()->GetAt(0);
  CRuntimePtr<NamedDests> dests = document->GetNamedDests();
  // The package has pages 0 and 1, so page 2 is one past the last. A target must point at an
  // existing page when it is added.
  EXPECT_EQ(ResultOf([&] { dests->Add(HString(u"far"), 2, Graphics::tq_point{}); }),
            Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { dests->Add(HString(), 0, Graphics::tq_point{}); }), Boundary(ErrorInvalidParam));
  dests->Add(HString(u"second"), 1, Graphics::tq_point{30, 40});
  CRuntimePtr<Links> links = document->GetPage(0)->GetLinks();
  links->AddUriLink(HString(u"https://example.org/x"), Graphics::tq_rect{10, 10, 50, 20});
  // The null document leaves the name to be looked up in the link's own document: after the save
  // the link leads to page 1, where the target was added.
  links->AddNamedLink(HString(u"second"), nullptr, Graphics::tq_rect{10, 60, 50, 20});
  EXPECT_EQ(ResultOf([&] { links->AddUriLink(HString(), Graphics::tq_rect{}); }),
            Boundary(ErrorInvalidParam));

  CRuntimePtr<Package> again = Reopen(package.Get());
  CRuntimePtr<Document> read = again->GetDocuments()->GetAt(0);
  EXPECT_EQ(read->GetNamedDests()->GetPageIndex(HString(u"second")), 1);
  CRuntimePtr<Links> readLinks = read->GetPage(0)->GetLinks();
  // Exactly two links also shows that the refused AddUriLink with an empty address left nothing
  // behind.
  ASSERT_EQ(readLinks->GetCount(), 2u);
  EXPECT_EQ(std::u16string(readLinks->GetAt(0)->GetUri().View()), u"https://example.org/x");
  EXPECT_EQ(readLinks->GetAt(1)->GetTargetPage(), 1);
  readLinks->Remove(0);
  EXPECT_EQ(readLinks->GetCount(), 1u);
  // Removing a target makes its name unknown again, so the lookup goes back to -1.
  read->GetNamedDests()->Remove(HString(u"second"));
  EXPECT_EQ(read->GetNamedDests()->GetPageIndex(HString(u"second")), -1);
}

TEST(XpsStructure, OutlineIsMadeOnceAndKeepsItsOrder) {
  CRuntimePtr<Package> package = MakePackage({3});
  CRuntimePtr<Document> document = package->GetDocuments()->GetAt(0);
  CRuntimePtr<DocStructure> structure = document->GetDocStructure();
  // A document has no outline until CreateOutline is called, and asking for one gives null and
  // does not create it.
  EXPECT_FALSE(structure->GetOutline());
  CRuntimePtr<OutlineItem> root = structure->CreateOutline(HString(u"de-DE"));
  EXPECT_EQ(std::u16string(structure->GetLanguage().View()), u"de-DE");
  EXPECT_EQ(ResultOf([&] { structure->CreateOutline(HString(u"en")); }), Boundary(ErrorInvalidParam));
  // Once the root exists, an empty language returns that same root, while another language is
  // refused as above. Callers can therefore use the empty form to fetch or create the outline.
  EXPECT_TRUE(structure->CreateOutline(HString())->IsEqual(root.Get()));
  // The root only holds the top entries together and can't carry a description of its own.
  EXPECT_EQ(ResultOf([&] { root->PutDescription(HString(u"x")); }), Boundary(ErrorInvalidUse));

  // A null second argument inserts at the front, so A, added after B, ends up before it. C is
  // placed after B, which gives A, B, C at the top level.
  CRuntimePtr<OutlineItem> b = root->InsertChild(HString(u"B"), nullptr);
  CRuntimePtr<OutlineItem> a = root->InsertChild(HString(u"A"), nullptr);
  CRuntimePtr<OutlineItem> c = root->InsertChild(HString(u"C"), b.Get());
  CRuntimePtr<OutlineItem> inner = b->InsertChild(HString(u"B.1"), nullptr);
  // The item B.1 is a child of B, not of the root. GetNextChild answers this with ErrorInvalidUse,
  // InsertChild with ErrorInvalidParam.
  EXPECT_EQ(ResultOf([&] { root->GetNextChild(inner.Get()); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { root->InsertChild(HString(u"D"), inner.Get()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { root->GetNextChild(nullptr); }), Boundary(ErrorInvalidParam));

  c->SetTargetText(HString(u"https://example.org/c"));
  EXPECT_FALSE(c->GetIsInternal());
  EXPECT_EQ(std::u16string(c->GetUri().View()), u"https://example.org/c");
  // An address outside the package has no page, which reads as -1.
  EXPECT_EQ(c->GetTargetPage(), -1);
  document->GetNamedDests()->Add(HString(u"third"), 2, Graphics::tq_point{0, 0});
  a->SetTarget(HString(u"third"), document.Get());
  EXPECT_TRUE(a->GetIsInternal());
  EXPECT_EQ(std::u16string(a->GetTargetName().View()), u"third");
  EXPECT_TRUE(a->GetUri().IsEmpty());
  // Unlike AddNamedLink, which takes a null document, SetTarget needs one to be named.
  EXPECT_EQ(ResultOf([&] { a->SetTarget(HString(u"third"), nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { a->SetTargetText(HString()); }), Boundary(ErrorInvalidParam));

  // C moves under B after B.1; A stays first.
  c->MoveTo(b.Get(), inner.Get());
  // The root can't be moved at all, and B is moreover one of its own children.
  EXPECT_EQ(ResultOf([&] { root->MoveTo(b.Get(), nullptr); }), Boundary(ErrorInvalidUse));

  CRuntimePtr<Package> again = Reopen(package.Get());
  CRuntimePtr<Document> read = again->GetDocuments()->GetAt(0);
  CRuntimePtr<OutlineItem> readRoot = read->GetDocStructure()->GetOutline();
  ASSERT_TRUE(readRoot);
  std::vector<std::u16string> top, under;
  // The parent does the stepping: it is given the current child and returns the one after it, or
  // null after the last, which ends the loop.
  for (auto item = readRoot->GetFirstChild(); item; item = readRoot->GetNextChild(item.Get()))
    top.emplace_back(item->GetDescription().View());
  EXPECT_EQ(top, (std::vector<std::u16string>{u"A", u"B"}));
  // The second child at the top is B, since A comes first.
  CRuntimePtr<OutlineItem> readB = readRoot->GetNextChild(readRoot->GetFirstChild().Get());
  for (auto item = readB->GetFirstChild(); item; item = readB->GetNextChild(item.Get()))
    under.emplace_back(item->GetDescription().View());
  EXPECT_EQ(under, (std::vector<std::u16string>{u"B.1", u"C"}));
  // This is A's link to the name third, resolved after the save to page 2.
  EXPECT_EQ(readRoot->GetFirstChild()->GetTargetPage(), 2);
  // IsEqual compares the items that the wrappers stand for, so the check does not depend on both
  // calls returning the same object.
  EXPECT_TRUE(readB->GetFirstChild()->GetParent()->IsEqual(readB.Get()));
}

TEST(XpsStructure, CorePropertiesReadNullUntilPutAndKeepTheirDates) {
  CRuntimePtr<Package> package = MakePackage({1});
  // Without core properties the getter gives null, so they have to be created before a value can
  // be put.
  EXPECT_FALSE(package->GetCoreProperties());
  package->CreateCoreProperties();
  CRuntimePtr<CoreProperties> core = package->GetCoreProperties();
  ASSERT_TRUE(core);
  EXPECT_TRUE(core->GetTitle().IsEmpty());
  // A date that was not set reads as 0, as text that was not set reads as empty; the same must
  // hold after the save.
  EXPECT_EQ(core->GetCreated().UniversalTime, 0);
  core->PutTitle(HString(u"Übersicht"));
  core->PutKeywords(HString(u"a b"));
  // UniversalTime counts units of 100 nanoseconds, so this value is 13353000000 seconds with no
  // remainder. A fraction of a second might not survive the stored text form, and the test
  // compares for equality.
  const Platform::DateTime when{133530000000000000};  // 2024-02-22, whole seconds
  core->PutCreated(when);

  // The reopened package is a temporary that is gone after this statement, so the properties must
  // keep its content alive on their own.
  CRuntimePtr<CoreProperties> read = Reopen(package.Get())->GetCoreProperties();
  ASSERT_TRUE(read);
  EXPECT_EQ(std::u16string(read->GetTitle().View()), u"Übersicht");
  EXPECT_EQ(std::u16string(read->GetKeywords().View()), u"a b");
  EXPECT_TRUE(read->GetSubject().IsEmpty());
  EXPECT_EQ(read->GetCreated().UniversalTime, when.UniversalTime);
  EXPECT_EQ(read->GetLastPrinted().UniversalTime, 0);

  CRuntimePtr<CoreProperties> fixture = OpenFixture("letter_xps.xps")->GetCoreProperties();
  ASSERT_TRUE(fixture);
  EXPECT_EQ(std::u16string(fixture->GetCreator().View()), u"Fixture Writer");
}

TEST(XpsSignatures, NewSignaturesAndSpotsAndTheirRefusals) {
  CRuntimePtr<Package> package = MakePackage({2});
  CRuntimePtr<Signatures> signatures = package->GetSignatures();
  EXPECT_FALSE(signatures->GetFirst());
  CRuntimePtr<Signature> signature = signatures->Add(HString(u"S1"));
  // Status 1 marks a new signature, the state in which Prepare is accepted.
  EXPECT_EQ(signature->GetStatus(), 1);
  // Ids are unique within the package and can't be empty.
  EXPECT_EQ(ResultOf([&] { signatures->Add(HString(u"S1")); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { signatures->Add(HString()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { signatures->Find(HString()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { signature->Sign(nullptr, nullptr); }), Boundary(ErrorInvalidParam));
  signature->Prepare(256, 256, 0, HString());
  EXPECT_EQ(signature->GetSignatureMethod(), 256);
  EXPECT_EQ(signature->GetDigestMethod(), 256);
  // Prepare was given an empty time format, and the full date and time pattern is what then reads
  // back.
  EXPECT_EQ(std::u16string(signature->GetTimeFormat().View()), u"YYYY-MM-DDThh:mm:ssTZD");
  EXPECT_TRUE(signatures->Find(HString(u"S1")));
  EXPECT_FALSE(signatures->GetNext(signature.Get()));
  // Null does not mean start from the beginning: the result is null although a signature exists.
  // GetFirst is the way to start.
  EXPECT_FALSE(signatures->GetNext(nullptr));

  CRuntimePtr<Document> document = package->GetDocuments()->GetAt(0);
  CRuntimePtr<SignatureSpots> spots = document->GetSignatureSpots();
  CRuntimePtr<SignatureSpot> spot = spots->Add(HString(u"Spot1"));
  // A spot without a location reads as page -1 and point 0, 0, so the page is what tells an unset
  // location from a real one at the origin.
  EXPECT_EQ(spot->GetLocationPage(), -1);
  EXPECT_EQ(spot->GetLocation().x, 0);
  EXPECT_EQ(spot->GetLocation().y, 0);
  // Page 5 does not exist in a document of two pages. The call raises no error and the page still
  // reads as -1, so a caller has to read it back to learn whether the location took effect.
  spot->SetLocation(5, Graphics::tq_point{1, 2});
  EXPECT_EQ(spot->GetLocationPage(), -1);
  spot->SetLocation(1, Graphics::tq_point{120, 340});
  spot->PutIntent(HString(u"I approve"));
  spot->PutSigningLocation(HString(u"Bern"));
  EXPECT_EQ(ResultOf([&] { spots->Add(HString()); }), Boundary(ErrorInvalidParam));

  CRuntimePtr<Package> again = Reopen(package.Get());
  CRuntimePtr<Signature> read = again->GetSignatures()->GetFirst();
  ASSERT_TRUE(read);
  EXPECT_EQ(std::u16string(read->GetId().View()), u"S1");
  // A signature read from a file is not new: it cannot be prepared again.
  EXPECT_NE(read->GetStatus(), 1);
  EXPECT_EQ(ResultOf([&] { read->Prepare(1, 1, 0, HString()); }), Boundary(ErrorInvalidUse));
  CRuntimePtr<SignatureSpot> readSpot =
      again->GetDocuments()->GetAt(0)->GetSignatureSpots()->Find(HString(u"Spot1"));
  ASSERT_TRUE(readSpot);
  // The second SetLocation, with the existing page 1, is the one that was stored.
  EXPECT_EQ(readSpot->GetLocationPage(), 1);
  EXPECT_DOUBLE_EQ(readSpot->GetLocation().x, 120);
  EXPECT_EQ(std::u16string(readSpot->GetIntent().View()), u"I approve");
  EXPECT_EQ(std::u16string(readSpot->GetSigningLocation().View()), u"Bern");
  // Only the location goes; the spot itself is still there and reads as unplaced again.
  readSpot->RemoveLocation();
  EXPECT_EQ(readSpot->GetLocationPage(), -1);
  again->GetSignatures()->Remove(read.Get());
  EXPECT_FALSE(again->GetSignatures()->GetFirst());
}

TEST(XpsPackage, GenericWrappingGivesTheXpsClasses) {
  // The engine objects are made directly, without the factory, so the wrapper class can come only
  // from what WrapDocument finds in the object it is given.
  auto engine = MakeRef<::TQ::XPS::CPackage>();
  ISmartPtr<::TQ::XPS::CDocument> document(engine->OpenDocumentSequence()->AddDocument());
  document->AppendPage();
  // Both calls pass the same engine base interface. The package must come back as Package and the
  // document inside it as Document.
  CRuntimePtr<IBaseDocument> wrapped = ::TQ::UWP::WrapDocument(ISmartPtr<::TQ::IBaseDocument>(engine.Get()));
  EXPECT_TRUE(dynamic_cast<Package*>(wrapped.Get()));
  CRuntimePtr<IBaseDocument> part = ::TQ::UWP::WrapDocument(ISmartPtr<::TQ::IBaseDocument>(document.Get()));
  ASSERT_TRUE(dynamic_cast<Document*>(part.Get()));
  EXPECT_TRUE(part->GetViewable());
}

}  // namespace
}  // namespace TQ::UWP::XPS
