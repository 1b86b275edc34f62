// Search and replace over a 50-page PDF with two columns, ligatures and a hyphenated word on
// every page, against what pdftotext and grep read from the same pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/utf8.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace {

using ::TQ::Testing::RunProgram;

constexpr uint32_t kPages = 50;

struct Fixture {
  Testing::CTempFolder folder{"search-pdf"};
  std::string pdf = folder.File("search50.pdf");
  // pdftotext -layout's text of every page.
  std::vector<std::string> pages;

  Fixture() {
    const auto made = RunProgram({"python3", TQ_SEARCH_FIXTURES_SCRIPT, pdf, std::to_string(kPages)});
    EXPECT_EQ(made.status, 0) << made.output;
    for (uint32_t p = 1; p <= kPages; ++p) {
      const std::string n = std::to_string(p);
      const auto text = RunProgram({"pdftotext", "-layout", "-f", n, "-l", n, pdf, "-"}, false);
      EXPECT_EQ(text.status, 0) << "pdftotext is a declared dependency";
      pages.push_back(text.output);
    }
  }
};

const Fixture& File() {
  static const Fixture* fixture = new Fixture();
  return *fixture;
}

std::string Narrow(const char16_t* text) {
  return text ? Utf16ToUtf8<std::string>(std::u16string_view(text)) : "";
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Non-overlapping occurrences, as a reader of the text finds them.
uint32_t Occurrences(const std::string& text, const std::string& word) {
  uint32_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

// What grep prints for each page: every match on a line of its own.
std::vector<std::string> Grep(const std::vector<std::string>& options, const std::string& pattern,
                              const std::string& text) {
  Testing::CTempFolder folder("search-grep");
  const std::string file = folder.Write("page.txt", text);
  std::vector<std::string> args = {"grep", "-o"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(pattern);
  args.push_back(file);
  const auto result = RunProgram(args, false);
  EXPECT_LE(result.status, 1) << "grep is a declared dependency";
  std::vector<std::string> matches;
  size_t start = 0;
  for (size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1)
    matches.push_back(result.output.substr(start, end - start));
  return matches;
}

struct Found {
  uint32_t page, start;
  std::string text;
  bool operator==(const Found&) const = default;
};

std::vector<Found> SearchAll(CSearchProvider& search, const char16_t* pattern, uint32_t options) {
  search.Start(pattern, 0, options);
  std::vector<Found> found;
  while (search.FindNext(nullptr))
    found.push_back({search.GetPage(), search.GetMatchStart(), Narrow(search.GetMatchText())});
  return found;
}

ISmartPtr<PDF::CDoc> Open(const std::string& path) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  const std::u16string wide(path.begin(), path.end());
  doc->OpenFile(wide.c_str(), UINT64_MAX);
  return doc;
}

ISmartPtr<CSearchProvider> SearchOf(PDF::CDoc& doc) {
  return ISmartPtr<CSearchProvider>::Adopt(doc.CreateSearchProvider());
}

TEST(SearchPdf, PlainMatchesAreTheWordsPdftotextReadsOnEachPage) {
  const Fixture& file = File();
  ISmartPtr<PDF::CDoc> doc = Open(file.pdf);
  ISmartPtr<CSearchProvider> search = SearchOf(*doc);
  struct Case {
    const char16_t* word;
    uint32_t options;
  };
  // Ligatures (office, final, flow), a word across the hyphen's line end, case both ways.
  const Case cases[] = {{u"cat", 0},
                        {u"Cat", SearchMatchCase},
                        {u"CAT", SearchMatchCase},
                        {u"colour", 0},
                        {u"office", 0},
                        {u"final", 0},
                        {u"flow", 0},
                        {u"docu-", 0},
                        {u"ment concat", 0}};
  for (const Case& c : cases) {
    const std::string word = Narrow(c.word);
    SCOPED_TRACE(word);
    std::vector<uint32_t> perPage(kPages, 0);
    uint32_t total = 0;
    for (const Found& f : SearchAll(*search, c.word, c.options)) {
      EXPECT_EQ(c.options & SearchMatchCase ? f.text : Lower(f.text),
                c.options & SearchMatchCase ? word : Lower(word));
      ++perPage[f.page];
      ++total;
    }
    EXPECT_GT(total, 0u);
    for (uint32_t p = 0; p < kPages; ++p) {
      const std::string& text = file.pages[p];
      const uint32_t expected =
          c.options & SearchMatchCase ? Occurrences(text, word) : Occurrences(Lower(text), Lower(word));
      EXPECT_EQ(perPage[p], expected) << "page " << p + 1;
    }
  }
}

TEST(SearchPdf, WholeWordsAndRegularExpressionsAgreeWithGrep) {
  const Fixture& file = File();
  ISmartPtr<PDF::CDoc> doc = Open(file.pdf);
  ISmartPtr<CSearchProvider> search = SearchOf(*doc);
  struct Case {
    const char16_t* pattern;
    uint32_t options;
    std::vector<std::string> grep;
  };
  const Case cases[] = {
      // "catalog" and "concat" hold "cat" but are other words.
      {u"cat", SearchWholeWords, {"-i", "-w", "-F"}},
      {u"\\bcolou?r\\b", SearchRegex, {"-i", "-P"}},
      {u"[0-9]{4}-[0-9]{2}", SearchRegex, {"-P"}},
      {u"C[A-Z]T", SearchRegex | SearchMatchCase, {"-P"}},
  };
  for (const Case& c : cases) {
    const std::string pattern = Narrow(c.pattern);
    SCOPED_TRACE(pattern);
    std::vector<std::vector<std::string>> perPage(kPages);
    for (const Found& f : SearchAll(*search, c.pattern, c.options)) perPage[f.page].push_back(f.text);
    for (uint32_t p = 0; p < kPages; ++p) {
      // The columns come in another order than pdftotext -layout's lines: the matches compare as sets.
      std::vector<std::string> expected = Grep(c.grep, pattern, file.pages[p]);
      std::sort(expected.begin(), expected.end());
      std::sort(perPage[p].begin(), perPage[p].end());
      EXPECT_EQ(perPage[p], expected) << "page " << p + 1;
    }
  }
}

TEST(SearchPdf, BackwardsFromAPageIsTheForwardListReversed) {
  const Fixture& file = File();
  ISmartPtr<PDF::CDoc> doc = Open(file.pdf);
  ISmartPtr<CSearchProvider> search = SearchOf(*doc);
  for (const uint32_t options : {0u, uint32_t{SearchRegex}}) {
    const char16_t* pattern = options ? u"colou?r" : u"catalog";
    std::vector<Found> forward;
    for (const Found& f : SearchAll(*search, pattern, options))
      if (f.page <= 29) forward.push_back(f);
    search->Start(pattern, 29, options);
    std::vector<Found> backward;
    while (search->FindPrev(nullptr))
      backward.push_back({search->GetPage(), search->GetMatchStart(), Narrow(search->GetMatchText())});
    std::reverse(backward.begin(), backward.end());
    ASSERT_FALSE(forward.empty());
    EXPECT_EQ(backward, forward);
  }
}

// A replaced word is what pdftotext reads after a save, and the matches after it on the page
// still find their words.
TEST(SearchPdf, ASearchLeavesTheContentTheCallerParsedInPlace) {
  // The search reads the pages' text without keeping their parsed content; a page whose content
  // the caller holds, changed and not yet written back, keeps that very content.
  ISmartPtr<PDF::CDoc> doc = Open(File().pdf);
  ISmartPtr<PDF::IPageEx> page = doc->GetPages()->GetPage(4);
  PDF::Content::IContentStream* content = page->GetContentStream();
  ASSERT_TRUE(content);
  content->SetModified();
  // One the caller only read: its operators stay valid (the sanitizers see a use after free).
  ISmartPtr<PDF::IPageEx> read = doc->GetPages()->GetPage(7);
  PDF::Content::IContentStream* readContent = read->GetContentStream();
  ASSERT_TRUE(readContent);
  const uint32_t operators = readContent->GetOperators()->Count();
  ISmartPtr<CSearchProvider> search = SearchOf(*doc);
  search->Start(u"catalog", 0, 0);
  uint32_t matches = 0;
  while (search->FindNext(nullptr)) ++matches;
  EXPECT_GT(matches, kPages);
  auto* held = dynamic_cast<PDF::CPage*>(page.Get());
  ASSERT_TRUE(held);
  EXPECT_TRUE(held->IsModified());
  EXPECT_EQ(page->GetContentStream(), content);
  EXPECT_EQ(readContent->GetOperators()->Count(), operators);
  EXPECT_EQ(read->GetContentStream(), readContent);
}

TEST(SearchPdf, ReplacedTextIsReadBackAndLaterMatchesStayOnTheirWords) {
  const Fixture& file = File();
  ISmartPtr<PDF::CDoc> doc = Open(file.pdf);
  ISmartPtr<CSearchProvider> search = SearchOf(*doc);
  constexpr uint32_t kPage = 6;
  search->Start(u"catalog", kPage, SearchMatchCase);
  ASSERT_TRUE(search->FindNext(nullptr));
  ASSERT_EQ(search->GetPage(), kPage);
  ASSERT_TRUE(search->Replace(u"dog", 0));
  EXPECT_EQ(Narrow(search->GetMatchText()), "dog");
  uint32_t later = 0;
  while (search->FindNext(nullptr) && search->GetPage() == kPage) {
    EXPECT_EQ(Narrow(search->GetMatchText()), "catalog");
    ++later;
  }
  const std::string& before = file.pages[kPage];
  EXPECT_EQ(later + 1, Occurrences(before, "catalog"));

  Testing::CTempFolder out("search-replaced");
  const std::string saved = out.File("replaced.pdf");
  doc->SaveFile(std::u16string(saved.begin(), saved.end()).c_str());
  const std::string n = std::to_string(kPage + 1);
  const auto text = RunProgram({"pdftotext", "-layout", "-f", n, "-l", n, saved, "-"}, false);
  ASSERT_EQ(text.status, 0);
  EXPECT_EQ(Occurrences(text.output, "catalog"), later);
  EXPECT_EQ(Occurrences(text.output, "dog"), Occurrences(before, "dog") + 1);
}

// The pages one search read serve the next ones, but never past a change: a replace through
// another provider, content a caller changed in place without writing it back, a reopen, a page
// taken out.
TEST(SearchPdf, ASearchAfterAChangeSeesTheChangedText) {
  ISmartPtr<PDF::CDoc> doc = Open(File().pdf);
  ISmartPtr<CSearchProvider> reader = SearchOf(*doc);
  ISmartPtr<CSearchProvider> editor = SearchOf(*doc);
  constexpr uint32_t kReplaced = 6, kEmptied = 9;
  const auto perPage = [&](const char16_t* word) {
    std::vector<uint32_t> counts(kPages, 0);
    for (const Found& f : SearchAll(*reader, word, SearchMatchCase)) ++counts[f.page];
    return counts;
  };
  const std::vector<uint32_t> catalog = perPage(u"catalog");
  const std::vector<uint32_t> dog = perPage(u"dog");
  ASSERT_GT(catalog[kReplaced], 0u);
  ASSERT_GT(catalog[kEmptied], 0u);
  // Read again from what the first search kept: the same matches.
  EXPECT_EQ(perPage(u"catalog"), catalog);

  editor->Start(u"catalog", kReplaced, SearchMatchCase);
  ASSERT_TRUE(editor->FindNext(nullptr));
  ASSERT_TRUE(editor->Replace(u"dog", 0));
  std::vector<uint32_t> expectCatalog = catalog, expectDog = dog;
  --expectCatalog[kReplaced];
  ++expectDog[kReplaced];
  EXPECT_EQ(perPage(u"catalog"), expectCatalog);
  EXPECT_EQ(perPage(u"dog"), expectDog);

  // The caller's own edit of the parsed content, not yet written back, reaches the document
  // only through the page.
  ISmartPtr<PDF::IPageEx> page = doc->GetPages()->GetPage(kEmptied);
  PDF::Content::IContentStream* content = page->GetContentStream();
  ASSERT_TRUE(content);
  content->GetOperators()->Clear();
  content->SetModified();
  expectCatalog[kEmptied] = 0;
  EXPECT_EQ(perPage(u"catalog"), expectCatalog);

  // Opened again, the document shows the file's text.
  page = nullptr;
  doc->OpenFile(std::u16string(File().pdf.begin(), File().pdf.end()).c_str(), UINT64_MAX);
  EXPECT_EQ(perPage(u"catalog"), catalog);

  // A page taken out moves the later ones up.
  doc->GetPages()->DeletePage(0);
  std::vector<uint32_t> shifted(catalog.begin() + 1, catalog.end());
  shifted.push_back(0);
  EXPECT_EQ(perPage(u"catalog"), shifted);
}

}  // namespace
}  // namespace TQ
