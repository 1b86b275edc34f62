// Pages copied and combined into XPS documents through the public classes: the result saved and
// drawn by mutool holds the expected pages, each drawn as its source page is; the parts they use
// come along from another package; link targets follow; the progress event decides; and the
// combine refuses what it cannot do without changing the document.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "tests/winrt/support/result_of.h"
#include "tests/winrt/xps/xps_public_peers.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/documents.h"
#include "tq/uwp/xps/named_dests.h"
#include "tq/uwp/xps/package.h"
#include "tq/uwp/xps/page.h"

namespace TQ::UWP::XPS {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Factory;
using Testing::OpenFixture;
using Testing::Peer;
using ::TQ::UWP::Testing::Boundary;
using ::TQ::UWP::Testing::ResultOf;

// Copied markup draws as its source: only resampling differences are allowed.
constexpr double kPsnrFloor = 40;

// Holds what one mutool run left behind: the path stem of its pictures and how many pages it drew.
// Picture numbers start at 1 while page indexes in the classes start at 0, so the page at index 0
// is Page(1), the file "<prefix>-1.png".
struct Drawn {
  std::string prefix;
  size_t pages = 0;
  std::string Page(size_t number) const { return prefix + "-" + std::to_string(number) + ".png"; }
};

// Every page of the package file drawn by mutool at 48 dpi.
Drawn Draw(const std::string& path, const std::string& name) {
  // The name becomes the stem of the picture files in the one work folder that the tests share, so
  // two drawings compared with each other need different names, or the second would overwrite the
  // first.
  Drawn drawn{Testing::Work().File(name)};
  // at(0) throws when the peer printed no "pages" line, so a failed drawing ends the test here
  // instead of passing as a package of zero pages.
  drawn.pages = std::stoul(Peer({"pages", path, "48", drawn.prefix})["pages"].at(0));
  return drawn;
}

// std::stod also reads "inf", and infinity passes a comparison against the floor.
double Psnr(const std::string& a, const std::string& b) { return std::stod(Peer({"psnr", a, b})["psnr"].at(0)); }

TEST(XpsCopyPage, APageOfAnotherPackageBringsItsPartsAndDrawsAsItsSource) {
  CRuntimePtr<Package> source = OpenFixture("resources.xps");
  CRuntimePtr<Package> target = Factory()->CreateXPSPackage();
  CRuntimePtr<Document> document = target->GetDocuments()->Add();
  // This page is there first so that the copy at index 0 has something to push back. A copy that
  // was appended instead would show as index 1 below.
  document->AddPage();
  CRuntimePtr<Page> copy = document->CopyPage(source->GetDocuments()->GetAt(0)->GetPage(0).Get(), 0);
  ASSERT_TRUE(copy);
  EXPECT_EQ(document->GetPageCount(), 2u);
  EXPECT_EQ(document->IndexOfPage(copy.Get()), 0);
  EXPECT_DOUBLE_EQ(copy->GetWidth(), 816);

  const std::string saved = Testing::SaveToFile(target.Get(), "copied.xps");
  const Drawn ours = Draw(saved, "copied");
  const Drawn theirs = Draw(::TQ::Testing::XpsFixture("resources.xps"), "resources");
  // An assertion, because the comparison below needs the picture of page 1 to exist. Page 2 is the
  // page added before the copy and is not compared.
  ASSERT_EQ(ours.pages, 2u);
  const double psnr = Psnr(ours.Page(1), theirs.Page(1));
  std::printf("copied page: PSNR %.1f dB\n", psnr);
  EXPECT_GE(psnr, kPsnrFloor);
  // The fonts and the six images the page draws with, and nothing it does not use.
  auto parts = Peer({"parts", saved});
  // A key the peer never printed gives an empty list through operator[], so missing images show up
  // as a count of 0.
  EXPECT_EQ(parts["image"].size(), 6u);
  EXPECT_EQ(parts["font"].size(), 2u);
  // An obfuscated font keeps its file name: the GUID in it is the key to its data.
  EXPECT_NE(std::find(parts["font"].begin(), parts["font"].end(),
                      "/Resources/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0.odttf"),
            parts["font"].end());
  // The copy moves the font from /Resources/Fonts to /Resources, but its file name stays. The peer
  // must therefore read the same facts from both parts, which shows that the data still matches
  // the name.
  EXPECT_EQ(Peer({"font", saved, "/Resources/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0.odttf"}),
            Peer({"font", ::TQ::Testing::XpsFixture("resources.xps"),
                  "/Resources/Fonts/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0.odttf"}));
}

TEST(XpsCopyPage, APageOfTheSamePackageSharesItsParts) {
  CRuntimePtr<Package> package = OpenFixture("letter_xps.xps");
  CRuntimePtr<Document> first = package->GetDocuments()->GetAt(0);
  CRuntimePtr<Document> second = package->GetDocuments()->GetAt(1);
  // The second document has three pages, so index 3 equals its page count and appends. This copy
  // has to come before the next one: once a page is inserted at the front of the first document,
  // GetPage(1) would be 1.1 and no longer 1.2.
  second->CopyPage(first->GetPage(1).Get(), 3);
  first->CopyPage(first->GetPage(0).Get(), 0);
  EXPECT_EQ(first->GetPageCount(), 3u);
  EXPECT_EQ(second->GetPageCount(), 4u);
  const std::string saved = Testing::SaveToFile(package.Get(), "same.xps");
  // The whole answers are compared, so the two copies must not add, drop or rename any part that
  // the peer lists.
  EXPECT_EQ(Peer({"parts", saved}), Peer({"parts", ::TQ::Testing::XpsFixture("letter_xps.xps")}));
  const Drawn ours = Draw(saved, "same");
  const Drawn theirs = Draw(::TQ::Testing::XpsFixture("letter_xps.xps"), "letter");
  ASSERT_EQ(ours.pages, 7u);
  // Our pages: [copy of 1.1, 1.1, 1.2, 2.1, 2.2, 2.3, copy of 1.2]; theirs: [1.1, 1.2, 2.1 ...].
  EXPECT_GE(Psnr(ours.Page(1), theirs.Page(1)), kPsnrFloor);
  // The first document now holds 3 pages and the second 4, so the appended copy is the last
  // picture, 7. Its source 1.2 is picture 2 of the untouched fixture.
  EXPECT_GE(Psnr(ours.Page(7), theirs.Page(2)), kPsnrFloor);
}

TEST(XpsCombine, EveryPageOfAnotherPackageArrivesInOrderWithItsTargets) {
  CRuntimePtr<Package> source = OpenFixture("links.xps");
  CRuntimePtr<Document> from = source->GetDocuments()->GetAt(0);
  const uint32_t count = from->GetPageCount();
  // The target "chapter2" is expected on the third source page, index 2, so the source needs at
  // least three pages.
  ASSERT_GE(count, 3u);
  CRuntimePtr<Package> target = OpenFixture("letter_xps.xps");
  CRuntimePtr<Document> into = target->GetDocuments()->GetAt(0);
  std::vector<std::pair<uint32_t, uint32_t>> announced;
  // The handler runs once for each page and its answer true lets the run go on. It fills a local
  // vector by reference, so that vector has to outlive the combine.
  into->AddCombineStatus([&](uint32_t page, uint32_t total) {
    announced.emplace_back(page, total);
    return true;
  });
  // Link targets and hyperlinks come along.
  into->BeginCombine(from.Get(), 0x12);
  // The pages go in from index 1, between the two pages the document already has: 1.1, then all
  // source pages in order, then 1.2.
  into->CombineAll(1, 0);
  into->EndCombine();
  ASSERT_EQ(announced.size(), count);
  // The page number announced is an index from 0, while the total is the full count. Three pages
  // would give (0, 3), (1, 3), (2, 3).
  for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(announced[i], std::make_pair(i, count));
  EXPECT_EQ(into->GetPageCount(), 2 + count);
  // The target sat at index 2 in the source and its page moved behind one existing page, so it
  // must now resolve to index 3.
  EXPECT_EQ(into->GetNamedDests()->GetPageIndex(HString(u"chapter2")), 1 + 2);

  const std::string saved = Testing::SaveToFile(target.Get(), "combined.xps");
  const Drawn ours = Draw(saved, "combined");
  const Drawn theirs = Draw(::TQ::Testing::XpsFixture("links.xps"), "links");
  ASSERT_EQ(ours.pages, 5 + count);
  // The first combined page has index 1 and is therefore picture 2 of ours, matching picture 1 of
  // the source. With i = 2, picture 4 is held against picture 3.
  for (uint32_t i = 0; i < count; ++i) EXPECT_GE(Psnr(ours.Page(2 + i), theirs.Page(1 + i)), kPsnrFloor) << i;
}

TEST(XpsCombine, AFalseAnswerStopsTheRunAndSinglePagesStillCombine) {
  CRuntimePtr<Package> source = OpenFixture("letter_xps.xps");
  CRuntimePtr<Package> target = Factory()->CreateXPSPackage();
  CRuntimePtr<Document> into = target->GetDocuments()->Add();
  into->AddCombineStatus([](uint32_t, uint32_t) { return true; });
  // The last handler decides.
  into->AddCombineStatus([](uint32_t page, uint32_t) { return page < 0; });
  into->BeginCombine(source.Get(), 0);
  into->CombineAll(0, 0);
  // The run ended without leaving even the first page behind. The combine itself stays open, which
  // the single page calls below depend on.
  EXPECT_EQ(into->GetPageCount(), 0u);
  // The package as source counts the pages of its whole sequence.
  into->CombinePage(4, 0, 0);
  // Source page 4 went in at index 0 first, and this page at index 0 pushes it to index 1. The
  // result is source pages 0 and 4, pictures 1 and 5 of the fixture. The handlers are still
  // attached, yet they do not hold back single pages.
  into->CombinePage(0, 0, 0);
  into->EndCombine();
  EXPECT_EQ(into->GetPageCount(), 2u);
  const std::string saved = Testing::SaveToFile(target.Get(), "two.xps");
  const Drawn ours = Draw(saved, "two");
  const Drawn theirs = Draw(::TQ::Testing::XpsFixture("letter_xps.xps"), "letter-two");
  ASSERT_EQ(ours.pages, 2u);
  EXPECT_GE(Psnr(ours.Page(1), theirs.Page(1)), kPsnrFloor);
  EXPECT_GE(Psnr(ours.Page(2), theirs.Page(5)), kPsnrFloor);
}

TEST(XpsCombine, RefusalsLeaveTheDocumentAsItWas) {
  CRuntimePtr<Package> package = OpenFixture("letter_xps.xps");
  CRuntimePtr<Document> document = package->GetDocuments()->GetAt(0);
  CRuntimePtr<Document> sibling = package->GetDocuments()->GetAt(1);
  CRuntimePtr<Package> other = OpenFixture("links.xps");
  CRuntimePtr<Page> page = other->GetDocuments()->GetAt(0)->GetPage(0);
  // The call is kept as a closure so that it runs inside ResultOf, where its error becomes a value
  // to compare. The text names the row when a check fails.
  struct Case {
    const char* what;
    std::function<void()> call;
    EngineErrorCode code;
  };
  // These calls run while no combine is open. The document has two pages, so a copy to index 2
  // would still append and 3 is the first index refused.
  const Case closed[] = {
      {"EndCombine without BeginCombine", [&] { document->EndCombine(); }, ErrorInvalidUse},
      {"CombinePage without BeginCombine", [&] { document->CombinePage(0, 0, 0); }, ErrorInvalidUse},
      {"CombineAll without BeginCombine", [&] { document->CombineAll(0, 0); }, ErrorInvalidUse},
      {"combine from null", [&] { document->BeginCombine(nullptr, 0); }, ErrorInvalidParam},
      {"combine into itself", [&] { document->BeginCombine(document.Get(), 0); }, ErrorInvalidUse},
      {"combine from the same package", [&] { document->BeginCombine(sibling.Get(), 0); }, ErrorInvalidUse},
      {"combine from its own package", [&] { document->BeginCombine(package.Get(), 0); }, ErrorInvalidUse},
      {"copy of null", [&] { document->CopyPage(nullptr, 0); }, ErrorInvalidParam},
      {"copy past the end", [&] { document->CopyPage(page.Get(), 3); }, ErrorOutOfRange},
  };
  for (const Case& c : closed) EXPECT_EQ(ResultOf(c.call), Boundary(c.code)) << c.what;

  // This succeeds only if the refused BeginCombine calls above left no combine open, since a
  // second one is an invalid use.
  document->BeginCombine(other.Get(), 0);
  // With two pages in the document, target index 3 is the first one out of range, just as for
  // CopyPage. These refusals must also leave the open combine usable, as the plain EndCombine
  // after them shows.
  const Case open[] = {
      {"a second BeginCombine", [&] { document->BeginCombine(other.Get(), 0); }, ErrorInvalidUse},
      {"source page past the end", [&] { document->CombinePage(99, 0, 0); }, ErrorOutOfRange},
      {"target index past the end", [&] { document->CombinePage(0, 3, 0); }, ErrorOutOfRange},
      {"CombineAll past the end", [&] { document->CombineAll(3, 0); }, ErrorOutOfRange},
  };
  for (const Case& c : open) EXPECT_EQ(ResultOf(c.call), Boundary(c.code)) << c.what;
  document->EndCombine();
  EXPECT_EQ(ResultOf([&] { document->EndCombine(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(document->GetPageCount(), 2u);
  EXPECT_EQ(sibling->GetPageCount(), 3u);

  // A source whose package reads other content meanwhile has no pages left to give.
  for (bool whole : {false, true}) {
    // Each round needs a fresh source, because the round ends with the package reading other
    // content.
    CRuntimePtr<Package> source = OpenFixture("links.xps");
    if (whole)
      document->BeginCombine(source.Get(), 0x12);
    else
      document->BeginCombine(source->GetDocuments()->GetAt(0).Get(), 0x12);
    // One page arrives before the source changes, so the refusals below come from the change and
    // not from a combine that never worked.
    document->CombinePage(0, 0, 0);
    CRuntimePtr<Platform::CByteStream> file =
        Platform::CByteStream::OpenFile(::TQ::Testing::XpsFixture("text.xps"), false);
    source->Open(Factory()->CopyStream(file.Get()).Get());
    EXPECT_EQ(ResultOf([&] { document->CombinePage(1, 0, 0); }), Boundary(ErrorInvalidUse)) << whole;
    EXPECT_EQ(ResultOf([&] { document->CombineAll(0, 0); }), Boundary(ErrorInvalidUse)) << whole;
    // EndCombine reports the lost source but still closes the combine. Without that, BeginCombine
    // in the second round would be refused.
    EXPECT_EQ(ResultOf([&] { document->EndCombine(); }), Boundary(ErrorInvalidUse)) << whole;
    // The document is shared by both rounds and keeps the page each one added: 2 + 1 = 3 after the
    // first round, 4 after the second.
    EXPECT_EQ(document->GetPageCount(), whole ? 4u : 3u);
  }
  // The combine is closed again.
  EXPECT_EQ(ResultOf([&] { document->EndCombine(); }), Boundary(ErrorInvalidUse));
}

}  // namespace
}  // namespace TQ::UWP::XPS
