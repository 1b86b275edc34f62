/*
 * Compares what the engine reads from fixture files with the results recorded for other PDF
 * readers. The fixtures come in named groups, and optional traits on a file add expectations or
 * exceptions to the recorded ones. The shared checks take an open document, resolve objects,
 * decode streams or walk the pages, and gather differences in CMismatches before failing. Further
 * tests switch between the revisions of a file and inspect the cross-reference slots to see which
 * objects opening has loaded.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/objects/xref/cross_reference.h"
#include "tests/pdf/files/fixture_set.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Test;

// Collects mismatches so that one broken file reports a few lines, not hundreds.
class CMismatches {
 public:
  // Keeps the first ten texts but counts all: 300 differences print "300 mismatches:" and ten
  // lines.
  void Add(const std::string& what) {
    if (m_lines.size() < 10) m_lines.push_back(what);
    ++m_count;
  }
  bool Empty() const { return m_count == 0; }
  std::string Text() const {
    std::ostringstream out;
    out << m_count << " mismatches:";
    for (const std::string& line : m_lines) out << "\n  " << line;
    return out.str();
  }

 private:
  std::vector<std::string> m_lines;
  size_t m_count = 0;
};

std::string Name(ObjectKey key) { return std::to_string(key.number) + " " + std::to_string(key.generation); }

// Every object qpdf lists resolves to the same kind (except those the damage destroyed).
void CheckObjectKinds(CDom& dom, const Expectation& expect, uint32_t lost) {
  CMismatches mismatches;
  for (const auto& [key, kind] : expect.objects) {
    // A lost value of 0 leaves out nothing that matters, because object number 0 is never in use
    // in a PDF.
    if (key.number == lost) continue;
    const char* got = "error";
    // Catching inside the loop turns an unreadable object into a mismatch with the error's name,
    // and the objects after it are still checked.
    try {
      got = KindName(ResolveNumber(dom, key));
    } catch (const IException& e) {
      got = EngineErrorText(e.GetCode());
    }
    if (kind != got) mismatches.Add(Name(key) + ": qpdf " + kind + ", engine " + got);
  }
  EXPECT_TRUE(mismatches.Empty()) << mismatches.Text();
}

void CheckFlateData(CDom& dom, const std::string& name, const Expectation& expect) {
  CMismatches mismatches;
  for (const ObjectKey& key : expect.flate) {
    const std::string wanted =
        ReadBytes(FixtureDir() + "/" + name + ".streams/" + std::to_string(key.number) + "_" +
                  std::to_string(key.generation) + ".bin");
    try {
      const std::string got = DecodedData(ResolveNumber(dom, key));
      if (got != wanted) {
        // The message gives sizes, not contents, so two equal numbers mean that the bytes differ
        // at the same length.
        mismatches.Add(Name(key) + ": " + std::to_string(got.size()) + " bytes decoded, qpdf " +
                       std::to_string(wanted.size()));
      }
    } catch (const IException& e) {
      mismatches.Add(Name(key) + ": " + EngineErrorText(e.GetCode()));
    }
  }
  EXPECT_TRUE(mismatches.Empty()) << mismatches.Text();
}

// The page list in qpdf's order; a trait "pages=6,7" names it where qpdf gives up on the tree.
// Pages that qpdf copied (numbers the file does not have) are compared by count only.
void CheckPages(CDom& dom, const FixtureFile& file, const Expectation& expect) {
  // The trait takes precedence over the recorded page list: "6,7" gives {6, 7}. Text that is not a
  // number makes stoul throw.
  std::vector<uint32_t> wanted;
  if (std::string listed = file.Trait("pages"); !listed.empty()) {
    std::istringstream in(listed);
    for (std::string number; std::getline(in, number, ',');) wanted.push_back(std::stoul(number));
  } else {
    for (const ObjectKey& key : expect.pages) wanted.push_back(key.number);
  }
  std::set<uint32_t> inFile;
  for (const auto& [key, kind] : expect.objects) inFile.insert(key.number);

  const tq_vector<IDictionary*>& pages = PageTree(dom)->GetPageDictionaries();
  // The sizes must agree before the loop indexes pages by positions in wanted. ASSERT leaves just
  // this function, so the caller goes on with its other checks.
  ASSERT_EQ(pages.size(), wanted.size());
  CMismatches mismatches;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (inFile.count(wanted[i]) && pages[i]->GetObjNum() != wanted[i]) {
      mismatches.Add("page " + std::to_string(i) + ": object " + std::to_string(pages[i]->GetObjNum()) +
                     ", qpdf " + std::to_string(wanted[i]));
    }
  }
  EXPECT_TRUE(mismatches.Empty()) << mismatches.Text();
}

// The words are those used by the "xref" trait, so the two can be compared as text.
const char* FormatName(uint32_t format) {
  switch (format) {
    case CXRefTable::FormatClassic:
      return "table";
    case CXRefTable::FormatStream:
      return "stream";
    case CXRefTable::FormatMixed:
      return "hybrid";
    default:
      return "none";
  }
}

// The tests below loop over these groups and would pass without checking anything if a group were
// empty; the minimum sizes make missing fixtures a failure.
TEST(RealFiles, FixturesWereMade) {
  EXPECT_GE(FilesOf("good").size(), 15u) << "no fixtures in " << FixtureDir();
  EXPECT_GE(FilesOf("damaged").size(), 8u);
  EXPECT_GE(FilesOf("hostile").size(), 10u);
}

TEST(RealFiles, WellFormedFilesReadAsQpdfReadsThem) {
  for (const FixtureFile& file : FilesOf("good")) {
    SCOPED_TRACE(file.name);
    std::unique_ptr<CDom> dom;
    ASSERT_EQ(ErrorOf([&] { dom = OpenFixture(file.name); }), 0);
    EXPECT_FALSE(dom->IsRepaired());
    const Expectation expect = LoadExpectation(file.name);
    // With an empty expectation the object check would have nothing to compare and would pass.
    ASSERT_FALSE(expect.objects.empty());
    CheckObjectKinds(*dom, expect, 0);
    CheckFlateData(*dom, file.name, expect);
    CheckPages(*dom, file, expect);
    if (std::string xref = file.Trait("xref"); !xref.empty()) {
      EXPECT_EQ(FormatName(dom->GetXRefTable().GetFormat()), xref);
    }
    if (std::string revisions = file.Trait("revisions"); !revisions.empty()) {
      EXPECT_EQ(dom->GetSaveOptions().m_revisionCount, std::stoi(revisions));
    }
    if (std::string linearized = file.Trait("linearized"); !linearized.empty()) {
      // An absent trait leaves the property unchecked, whereas a value other than "1" demands that
      // the file is not linearized.
      EXPECT_EQ(dom->GetSaveOptions().m_linearized, linearized == "1");
    }
  }
}

TEST(RealFiles, DamagedFilesOpenWithTheObjectsAndPagesOfTheirBase) {
  for (const FixtureFile& file : FilesOf("damaged")) {
    SCOPED_TRACE(file.name);
    std::unique_ptr<CDom> dom;
    ASSERT_EQ(ErrorOf([&] { dom = OpenFixture(file.name); }), 0);
    // The damaged file is held to the expectation of its intact base; the "lost" trait names the
    // one object that may differ.
    const Expectation base = LoadExpectation(file.Trait("base"));
    const std::string lost = file.Trait("lost");
    CheckObjectKinds(*dom, base, lost.empty() ? 0 : std::stoul(lost));
    uint32_t pages = 0;
    // The page tree is read after opening and can throw by itself, so it needs its own ErrorOf.
    ASSERT_EQ(ErrorOf([&] { pages = PageTree(*dom)->GetCount(); }), 0);
    EXPECT_EQ(pages, base.pages.size());
  }
}

// Files that qpdf or mutool open with pages: no header, only objects, a page tree that loops
// back or nests thousands deep, an object said to lie in an object stream that is none, an
// Encrypt entry that leads nowhere, stray tokens in a dictionary, a wrong table row.
TEST(RealFiles, DamagedFilesThatOtherReadersOpenGiveThePageCountOfOneOfThem) {
  const std::vector<FixtureFile> files = FilesOf("salvage");
  EXPECT_GE(files.size(), 10u);
  for (const FixtureFile& file : files) {
    SCOPED_TRACE(file.name);
    const int qpdf = std::stoi(file.Trait("qpdf"));
    const int mutool = std::stoi(file.Trait("mutool"));
    ASSERT_TRUE(qpdf > 0 || mutool > 0) << "no reader finds pages: not a file for this test";
    std::unique_ptr<CDom> dom;
    // Compares error names instead of codes, so a failure prints readable text. One side must be a
    // std::string, since two char pointers would be compared by address.
    ASSERT_EQ(std::string(EngineErrorText(ErrorOf([&] { dom = OpenFixture(file.name); }))),
              EngineErrorText(0));
    int pages = -1;
    ASSERT_EQ(
        std::string(EngineErrorText(ErrorOf([&] { pages = static_cast<int>(PageTree(*dom)->GetCount()); }))),
        EngineErrorText(0));
    // A reader that found no pages does not count as a model: with qpdf 0 and mutool 5, a result
    // of 5 passes and 0 fails.
    EXPECT_TRUE((pages == qpdf && qpdf > 0) || (pages == mutool && mutool > 0))
        << pages << " pages; qpdf " << qpdf << ", mutool " << mutool;
    EXPECT_EQ(dom->GetSecurity().GetKind(), CDocSecurity::KindNone);
  }
}

std::string InfoTitle(CDom& dom) {
  IDictionary* info = dom.GetTrailer()->GetDictionary("Info");
  IString* title = info ? info->GetString("Title") : nullptr;
  // The marker keeps a missing title apart from an empty one.
  return title ? std::string(title->GetValue()) : std::string("<none>");
}

TEST(RealFiles, IncrementalUpdatesShowEachRevisionAndSwitchBack) {
  for (const char* name : {"incremental_classic.pdf", "incremental_stream.pdf"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<CDom> dom = OpenFixture(name);
    ASSERT_EQ(dom->GetSaveOptions().m_revisionCount, 3);
    EXPECT_EQ(dom->GetSaveOptions().m_currentRevision, 2);

    // Revisions count from 0, so the newest of three is 2. The order selects the current one
    // again, then jumps back, forward and back. Object 900 exists in revision 2 alone and must
    // disappear after each step back, even though it was resolved before.
    struct Case {
      int32_t revision;
      const char* title;
      bool hasAddedObject;
    } cases[] = {{2, "Revision 2", true},
                 {0, "Revision 0", false},
                 {1, "Revision 1", false},
                 {2, "Revision 2", true},
                 {0, "Revision 0", false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.revision);
      dom->SelectRevision(c.revision);
      EXPECT_EQ(dom->GetSaveOptions().m_currentRevision, c.revision);
      EXPECT_EQ(InfoTitle(*dom), c.title);
      EXPECT_EQ(ResolveNumber(*dom, {900, 0}) != nullptr, c.hasAddedObject);
      EXPECT_EQ(PageTree(*dom)->GetCount(), 5u);
    }
  }
}

TEST(RealFiles, OpeningReadsOnlyTheCrossReferenceDataTrailerAndCatalog) {
  std::unique_ptr<CDom> dom = OpenFixture("gs_200_pages.pdf");
  IDictionary* catalog = dom->GetTrailer()->GetDictionary("Root");
  ASSERT_NE(catalog, nullptr);

  // Walks every slot of the table without resolving anything, as a lookup would itself load
  // objects. A slot with an object set has been loaded; its number is the subsection's first
  // number plus the index, so first 10 and index 3 mean object 13.
  std::vector<uint32_t> loaded;
  uint32_t slots = 0;
  CXRefTable& xref = dom->GetXRefTable();
  for (uint32_t g = 0; g < xref.GetGroupCount(); ++g) {
    CXRefGroup& group = xref.GetGroup(g);
    for (uint32_t s = 0; s < group.GetSubsectionCount(); ++s) {
      CXRefSubsection& sub = group.GetSubsection(s);
      for (uint32_t i = 0; i < sub.GetCount(); ++i, ++slots) {
        if (sub.GetSlot(i).object) loaded.push_back(sub.GetFirst() + i);
      }
    }
  }
  // Shows that the walk really covered a large table; without it, a short list of loaded objects
  // would prove little.
  EXPECT_GT(slots, 800u);
  EXPECT_EQ(loaded, std::vector<uint32_t>{catalog->GetObjNum()});
  // The trailer, the catalog and their direct values; nothing of the 200 pages.
  EXPECT_LT(dom->GetStorage().Count(), 60u);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
