/*
 * Builds article threads over small in-memory dictionaries, edits them through the article classes
 * and checks the dictionaries themselves. A thread's "F" names its first bead, "N" and "V" link
 * the beads forwards and backwards into a ring, "T" leads from a bead to its thread, and a page's
 * "B" lists the beads on it. Most tests start from ArticlesDoc and read the outcome back with
 * Ring. Damaged rings are put together by hand to show that walks over them end. The last test
 * opens, edits and saves a whole file, then hands it to qpdf and a Python script, so it needs
 * both.
 */
#include "engine/pdf/document/navigation/articles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/doc_test_dom.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

// Members are initialised in the order written, and that order matters: dom makes the catalog and
// the pages, and articles is constructed from the catalog.
struct ArticlesDoc {
  CDocTestDom dom;
  IDictionary* catalog = dom.Dict({{"Type", dom.Name("Catalog")}});
  CArticles articles{catalog};
  std::vector<IDictionary*> pages = {dom.Page(), dom.Page()};

  // The index is not checked, so i must be 0 or 1.
  CPage* Page(size_t i) { return CPage::FromDictionary(pages[i]); }
};

// The ring as "N" gives it from "F", checked against "V" on the way.
std::vector<IDictionary*> Ring(IDictionary* thread) {
  // A thread without "F" gives an empty vector, as the loop body never runs.
  std::vector<IDictionary*> ring;
  IDictionary* first = thread->GetDictionary("F");
  for (IDictionary* bead = first; bead; bead = bead->GetDictionary("N")) {
    ring.push_back(bead);
    // Each bead needs an "N" here, since its result is used without a null check. Chains that end
    // are therefore not passed to Ring.
    EXPECT_EQ(bead->GetDictionary("N")->GetDictionary("V"), bead);
    // The walk normally ends when "N" leads back to the first bead. The size limit ends it after
    // 101 beads if a broken edit leaves a loop that misses "F".
    if (bead->GetDictionary("N") == first || ring.size() > 100) break;
  }
  return ring;
}

// A new thread must show up in three places at once: the catalog's "Threads" array, the article
// object, and the collection, which hands out that same object for index 0.
TEST(Articles, AddedThreadHasTypeTitleAndDates) {
  ArticlesDoc doc;
  ISmartPtr<CArticle> article = doc.articles.AddArticle(u"Zürich");
  IArray* threads = doc.catalog->GetArray("Threads");
  ASSERT_NE(threads, nullptr);
  ASSERT_EQ(threads->GetCount(), 1u);
  IDictionary* thread = threads->GetDictionaryAt(0);
  EXPECT_EQ(thread, article->GetDictionary());
  EXPECT_EQ(thread->GetName("Type")->GetValue(), "Thread");
  EXPECT_EQ(GetRefStringText(article->GetPropertyValue(u"Title").Get()), WString(u"Zürich"));
  EXPECT_NE(article->GetCreationDate().year, 0);
  EXPECT_NE(article->GetModDate().year, 0);
  EXPECT_EQ(doc.articles.GetAt(0).Get(), article.Get());
  // With one thread, 1 is the first index out of range. After the removal below even 0 is, while
  // the empty "Threads" array stays in the catalog.
  EXPECT_EQ(ErrorOf([&] { doc.articles.GetAt(1); }), ErrorOutOfRange);
  doc.articles.RemoveAt(0);
  EXPECT_EQ(doc.catalog->GetArray("Threads")->GetCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { doc.articles.RemoveAt(0); }), ErrorOutOfRange);
}

// Follows one thread from its first bead to none, checking after the edits that "F", the ring
// order and the "B" arrays of the pages agree.
TEST(Articles, BeadEditsKeepTheRingAndThePagesInStep) {
  ArticlesDoc doc;
  ISmartPtr<CArticle> article = doc.articles.AddArticle(u"T");
  IDictionary* thread = article->GetDictionary();
  ISmartPtr<CArticlePage> a = article->AddBead(doc.Page(0));
  // A single bead is its own neighbour, so "N" and "V" both point to itself rather than being
  // absent.
  EXPECT_EQ(a->GetDictionary()->GetDictionary("N"), a->GetDictionary());
  EXPECT_EQ(a->GetDictionary()->GetDictionary("V"), a->GetDictionary());
  EXPECT_EQ(thread->GetDictionary("F"), a->GetDictionary());
  EXPECT_EQ(a->GetDictionary()->GetDictionary("T"), thread);

  ISmartPtr<CArticlePage> b = article->AddBead(doc.Page(1));
  // Inserting at 0 puts c in front of a, so "F" has to move to c. Page 0 then lists two beads, a
  // and c, and b ends up at index 2.
  ISmartPtr<CArticlePage> c = article->InsertBead(doc.Page(0), 0);
  EXPECT_EQ(thread->GetDictionary("F"), c->GetDictionary());
  EXPECT_EQ(Ring(thread),
            (std::vector<IDictionary*>{c->GetDictionary(), a->GetDictionary(), b->GetDictionary()}));
  EXPECT_EQ(doc.pages[0]->GetArray("B")->GetCount(), 2u);
  EXPECT_EQ(article->IndexOfBead(b.Get()), 2);
  EXPECT_EQ(article->IndexOfBead(nullptr), -1);
  EXPECT_EQ(b->GetArticle().Get(), article.Get());

  // From c, a, b the bead at 2 goes to the front, giving b, c, a, and "F" follows it.
  article->MoveBead(2, 0);
  EXPECT_EQ(Ring(thread),
            (std::vector<IDictionary*>{b->GetDictionary(), c->GetDictionary(), a->GetDictionary()}));
  EXPECT_EQ(thread->GetDictionary("F"), b->GetDictionary());
  // The target index counts positions before the bead is taken out: in b, c, a index 2 is a, so b
  // lands in front of a and the ring is c, b, a. Counting after the removal would give c, a, b.
  article->MoveBead(0, 2);
  EXPECT_EQ(Ring(thread),
            (std::vector<IDictionary*>{c->GetDictionary(), b->GetDictionary(), a->GetDictionary()}));

  // Removing c, the first bead, must pass both "F" and the "T" link on to b, and must take c out
  // of page 0, which keeps only a.
  article->RemoveBead(0);
  EXPECT_EQ(thread->GetDictionary("F"), b->GetDictionary());
  EXPECT_EQ(b->GetDictionary()->GetDictionary("T"), thread);
  EXPECT_EQ(Ring(thread), (std::vector<IDictionary*>{b->GetDictionary(), a->GetDictionary()}));
  EXPECT_EQ(doc.pages[0]->GetArray("B")->GetCount(), 1u);
  EXPECT_EQ(doc.pages[0]->GetArray("B")->GetDictionaryAt(0), a->GetDictionary());
  // The higher index goes first, so that b is still at 0 for the second call. Once the ring is
  // empty "F" is removed, whereas page 1 keeps an empty "B" array.
  article->RemoveBead(1);
  article->RemoveBead(0);
  EXPECT_EQ(thread->Get("F"), nullptr);
  EXPECT_EQ(doc.pages[1]->GetArray("B")->GetCount(), 0u);

  // In an empty thread 0 is the only place to insert, so 1 is already out of range.
  EXPECT_EQ(ErrorOf([&] { article->InsertBead(doc.Page(0), 1); }), ErrorOutOfRange);
  CDocTestDom other;
  // A bead cannot link to a page of another document. Such a page is refused with the same error
  // as a null page.
  EXPECT_EQ(ErrorOf([&] { article->AddBead(CPage::FromDictionary(other.Page())); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { article->AddBead(nullptr); }), ErrorInvalidParam);
}

// Swaps positions in a ring of four, where neighbours share links and a swap can also change which
// bead is first.
TEST(Articles, SwappedBeadsTradeTheirLinksBothWays) {
  ArticlesDoc doc;
  ISmartPtr<CArticle> article = doc.articles.AddArticle(u"T");
  IDictionary* thread = article->GetDictionary();
  std::vector<IDictionary*> beads;
  for (size_t i = 0; i < 4; ++i) beads.push_back(article->AddBead(doc.Page(i % 2))->GetDictionary());
  // The numbers name beads by the order they were created, not by their current position, so an
  // expected ring can be written as a list of indexes into beads.
  auto order = [&](std::vector<size_t> indexes) {
    std::vector<IDictionary*> expected;
    for (size_t i : indexes) expected.push_back(beads[i]);
    return expected;
  };
  // Every bead's "V" is the one before it in the "N" ring.
  auto backLinked = [&] {
    std::vector<IDictionary*> ring = Ring(thread);
    for (size_t i = 0; i < ring.size(); ++i) {
      // Adding the size before subtracting one keeps the unsigned index from going below zero: for
      // i = 0 in a ring of four it gives 3, the last bead.
      if (ring[i]->GetDictionary("V") != ring[(i + ring.size() - 1) % ring.size()]) return false;
    }
    return true;
  };
  struct Case {
    uint32_t first, second;
    std::vector<size_t> ring;
  };
  // The cases build on each other, so their order matters. Swapping positions 3 and 0 starts from
  // 0, 2, 1, 3 and gives 3, 2, 1, 0; swapping 0 and 2 then gives 1, 2, 3, 0.
  const Case cases[] = {
      {1, 1, {0, 1, 2, 3}},  // nothing
      {1, 2, {0, 2, 1, 3}},  // neighbours
      {3, 0, {3, 2, 1, 0}},  // the first and the last, which are neighbours in the ring too
      {0, 2, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
    article->SwapBeads(c.first, c.second);
    EXPECT_EQ(Ring(thread), order(c.ring));
    EXPECT_TRUE(backLinked());
    EXPECT_EQ(thread->GetDictionary("F"), beads[c.ring[0]]);
    EXPECT_EQ(beads[c.ring[0]]->GetDictionary("T"), thread);
    // Looking a bead up by index after every swap shows that GetBead follows the new order and not
    // one remembered from before.
    ISmartPtr<CArticlePage> bead = article->GetBead(2);
    EXPECT_EQ(bead->GetDictionary(), beads[c.ring[2]]);
  }
  EXPECT_EQ(ErrorOf([&] { article->SwapBeads(0, 4); }), ErrorOutOfRange);
}

// The inner scope drops the test's only pointer to the article, while the bead lives on.
// GetArticle must then still lead to the thread dictionary listed in the catalog.
TEST(Articles, ABeadFindsItsThreadOnceTheThreadObjectHasGone) {
  ArticlesDoc doc;
  ISmartPtr<CArticlePage> bead;
  {
    ISmartPtr<CArticle> article = doc.articles.AddArticle(u"T");
    article->AddBead(doc.Page(0));
    bead = article->AddBead(doc.Page(1));
  }
  ISmartPtr<CArticle> found = bead->GetArticle();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetDictionary(), doc.catalog->GetArray("Threads")->GetDictionaryAt(0));
  EXPECT_EQ(found->IndexOfBead(bead.Get()), 1);
}

TEST(Articles, BeadRectanglesAreNormalisedAndFinite) {
  ArticlesDoc doc;
  ISmartPtr<CArticle> article = doc.articles.AddArticle(u"T");
  ISmartPtr<CArticlePage> bead = article->AddBead(doc.Page(0));
  // The rectangle is given as x, y, width and height but stored as two corners: 10 + 30 = 40 on
  // the right and 20 + 40 = 60 at the top.
  bead->SetRect({10, 20, 30, 40});
  IArray* r = bead->GetDictionary()->GetArray("R");
  EXPECT_EQ(r->GetNumericAt(2)->GetReal(), 40);
  EXPECT_EQ(r->GetNumericAt(3)->GetReal(), 60);
  // Corners stored in reverse order are sorted on reading: x is the smaller of 50 and 10, and the
  // height is 60 - 20 = 40.
  bead->GetDictionary()->GetEntries()->Set("R", doc.dom.Box(50, 60, 10, 20));
  const tq_rect rect = bead->GetRect();
  EXPECT_EQ(rect.x, 10);
  EXPECT_EQ(rect.height, 40);
  EXPECT_EQ(ErrorOf([&] { bead->SetRect({0, 0, std::nan(""), 1}); }), ErrorInvalidParam);
  EXPECT_EQ(bead->GetPage().Get(), doc.Page(0));
}

// Rings damaged in the file: one that never comes back to "F", one that ends, one that is long.
TEST(Articles, DamagedRingsEndAndBeadsStillFindTheirThread) {
  CDocTestDom dom;
  std::vector<IDictionary*> beads;
  for (int i = 0; i < 4; ++i) beads.push_back(dom.Dict({{"Type", dom.Name("Bead")}}));
  IDictionary* thread = dom.Dict({{"Type", dom.Name("Thread")}, {"F", dom.Ref(beads[0])}});
  // 0 -> 1 -> 2 -> 3 -> 1: the loop misses "F"; "V" loops among 1, 2 and 3 without "T".
  for (int i = 0; i < 4; ++i) {
    beads[i]->GetEntries()->Set("N", dom.Ref(beads[i == 3 ? 1 : i + 1]));
    beads[i]->GetEntries()->Set("V", dom.Ref(beads[i == 1 ? 3 : (i + 3) % 4]));
  }
  IDictionary* catalog = dom.Dict({{"Threads", dom.Array({dom.Ref(thread)})}});
  CArticles articles(catalog);
  ISmartPtr<CArticle> article = articles.GetAt(0);
  // Four means that each bead is counted once and the walk stops on coming back to bead 1,
  // although it never meets "F" again.
  EXPECT_EQ(article->GetBeadCount(), 4u);
  ISmartPtr<CArticlePage> last = article->GetBead(3);
  // No bead on the "V" loop carries "T".
  EXPECT_EQ(last->GetArticle().Get(), nullptr);

  // A chain without "N" at its end; a chain of 10,000 beads.
  beads[3]->GetEntries()->Remove("N");
  IDictionary* open = dom.Dict({{"F", dom.Ref(beads[0])}});
  EXPECT_EQ(GetOrCreateDocObject<CArticle>(open)->GetBeadCount(), 4u);

  // The head stands for bead 0 and the loop adds 9,999 more. The head gets no "V", and it alone
  // carries "T".
  IDictionary* head = dom.Dict();
  IDictionary* previous = head;
  for (int i = 1; i < 10000; ++i) {
    IDictionary* bead = dom.Dict();
    previous->GetEntries()->Set("N", dom.Ref(bead));
    bead->GetEntries()->Set("V", dom.Ref(previous));
    previous = bead;
  }
  previous->GetEntries()->Set("N", dom.Ref(head));
  IDictionary* longThread = dom.Dict({{"F", dom.Ref(head)}});
  head->GetEntries()->Set("T", dom.Ref(longThread));
  // Finding the thread of bead 9999 means following "V" all the way back to the head. The CPU time
  // limit catches walks whose cost grows with the square of the length.
  const double seconds = Testing::CpuSeconds([&] {
    ISmartPtr<CArticle> chain = GetOrCreateDocObject<CArticle>(longThread);
    EXPECT_EQ(chain->GetBeadCount(), 10000u);
    EXPECT_EQ(chain->GetBead(9999)->GetArticle().Get(), chain.Get());
  });
  EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
}

// ---------------------------------------------------------------------------------------------
// Against qpdf, on files the engine writes

// Two pages; two threads of three beads each over both pages, as a file gives them.
std::string ThreadsFile() {
  // Objects are numbered by their place in the vector, starting at 1: the pages are 3 and 4, the
  // threads 5 and 6, and the beads added below 7 to 12.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Threads [5 0 R 6 0 R] >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /B [7 0 R 8 0 R 10 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /B [9 0 R 11 0 R 12 0 R] >>",
      "<< /Type /Thread /F 7 0 R /I << /Title (One) >> >>",
      "<< /Type /Thread /F 10 0 R /I << /Title (Two) >> >>"};
  // Beads 7 8 9 on pages 3 3 4; beads 10 11 12 on pages 3 4 4.
  const int pages[] = {3, 3, 4, 3, 4, 4};
  for (int i = 0; i < 6; ++i) {
    // The first bead of the ring is 7 for i below 3 and 10 after that. For i = 5, bead 12, next
    // wraps round to 10 and previous is 11.
    const int ring = i / 3 * 3 + 7;
    const int next = ring + (i % 3 + 1) % 3;
    const int previous = ring + (i % 3 + 2) % 3;
    std::string bead = "<< /Type /Bead /P " + std::to_string(pages[i]) + " 0 R /N " + std::to_string(next) +
                       " 0 R /V " + std::to_string(previous) + " 0 R /R [10 10 50 50]";
    // Only the first bead of each thread carries "T": bead 7 points to thread 5 and bead 10 to
    // thread 6.
    if (i % 3 == 0) bead += " /T " + std::to_string(5 + i / 3) + " 0 R";
    objects.push_back(bead + " >>");
  }
  return Testing::MakePdf(objects);
}

using Test::Open;
using Test::Saved;

TEST(Articles, AfterBeadEditsEveryPageListsItsBeadsForQpdf) {
  // insertAt and removeAt are bead indexes, and removeAt counts after the insertion. Three beads
  // become four, so 3 is both the append position and then the last bead.
  struct Case {
    const char* name;
    uint32_t insertAt;
    uint32_t page;
    uint32_t removeAt;
  } cases[] = {
      {"add last, remove first", 3, 1, 0},
      {"add first, remove last", 0, 0, 3},
      {"add in the middle, remove the new one", 1, 1, 1},
  };
  Testing::CTempFolder folder("articles");
  ASSERT_TRUE(folder.Ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDom> dom = Open(ThreadsFile());
    CDocProps* props = dom->GetDocProps();
    CArticles* articles = props->GetArticles();
    ASSERT_EQ(articles->GetCount(), 2u);
    // Both threads have beads on both pages, so editing one must leave the other's entries in the
    // shared "B" arrays alone.
    for (uint32_t t = 0; t < 2; ++t) {
      ISmartPtr<CArticle> article = articles->GetAt(t);
      ASSERT_EQ(article->GetBeadCount(), 3u);
      ISmartPtr<IPageEx> page = props->GetPageTree()->GetPage(c.page);
      article->InsertBead(dynamic_cast<CPage*>(page.Get()), c.insertAt);
      article->RemoveBead(c.removeAt);
      EXPECT_EQ(article->GetBeadCount(), 3u);
    }
    // insertAt differs in each case, so the cases write separate files: 3.pdf, 0.pdf and 1.pdf.
    const std::string path = folder.Write(std::to_string(c.insertAt) + ".pdf", Saved(*dom));
    const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
    EXPECT_EQ(check.status, 0) << check.output;
    const Testing::ProgramResult beads = Testing::RunProgram({"python3", TQ_BEADS_SCRIPT, path});
    EXPECT_EQ(beads.status, 0) << beads.output;
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
