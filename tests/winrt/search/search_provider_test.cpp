// The public search over a ten-page text PDF made by Ghostscript: the same matches as the
// engine's own search, match boxes that hold the word boxes pdftotext reads, progress that
// stops the search, context, replacement, and the text region's ranges.

#include "engine/documents/search/search_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"

namespace TQ::UWP {
namespace {

using Testing::Boundary;
using Testing::ResultOf;
using ::TQ::Testing::RunProgram;

// Pages count from zero, so valid indexes are 0 to 9. The value 10 is one past the last page:
// GetPage reports it once a search has run out, and Start refuses it as a first page.
constexpr uint32_t kPages = 10;

// The order of the members matters: the path is built from the folder, so the folder has to be
// constructed first. A failing script is reported in whichever test asks for the file first.
struct Fixture {
  ::TQ::Testing::CTempFolder folder{"winrt-search"};
  std::string pdf = folder.File("search10.pdf");
  Fixture() {
    const auto made = RunProgram({"python3", TQ_SEARCH_FIXTURES_SCRIPT, pdf, std::to_string(kPages)});
    EXPECT_EQ(made.status, 0) << made.output;
  }
};

// The PDF is made on the first call and shared by the tests that follow, so no test may write to
// it. The object lives until the process ends, which keeps the path valid for all of them.
const Fixture& File() {
  static const Fixture* fixture = new Fixture();
  return *fixture;
}

ISmartPtr<::TQ::PDF::CDoc> Open() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  // Each byte of the path becomes one UTF-16 unit, which gives the right path as long as it is
  // plain ASCII.
  const std::u16string wide(File().pdf.begin(), File().pdf.end());
  doc->OpenFile(wide.c_str(), UINT64_MAX);
  return doc;
}

// The public search provider of the PDF document, through the document wrapper every document
// class holds (the PDF document classes come later).
Platform::CRuntimePtr<SearchProvider> PublicSearch(::TQ::PDF::CDoc* doc) {
  return WrapBaseDocument(doc)->GetSearchProvider();
}

// The view is built from a bare pointer, so the text ends at its first null character.
std::string Narrow(const Platform::HString& text) {
  return text.IsEmpty() ? "" : Utf16ToUtf8<std::string>(std::u16string_view(text.Data()));
}
// A view cannot be built from a null pointer, so null text becomes an empty string here.
std::string Narrow(const char16_t* text) {
  return text ? Utf16ToUtf8<std::string>(std::u16string_view(text)) : "";
}

// One match, in a form both search routes can be reduced to. Coordinates compare within 1e-9 to
// absorb rounding; the height takes no part in the comparison.
struct Found {
  int32_t page;
  std::string text;
  Graphics::tq_rect bounds;
  bool operator==(const Found& o) const {
    return page == o.page && text == o.text && std::abs(bounds.x - o.bounds.x) < 1e-9 &&
           std::abs(bounds.y - o.bounds.y) < 1e-9 && std::abs(bounds.width - o.bounds.width) < 1e-9;
  }
};

TEST(PublicSearch, FindsWhatTheEngineRouteFindsForATableOfWords) {
  ISmartPtr<::TQ::PDF::CDoc> doc = Open();
  auto search = PublicSearch(doc.Get());
  auto engine = ISmartPtr<CSearchProvider>::Adopt(doc->CreateSearchProvider());
  struct Case {
    const char16_t* word;
    int32_t flags;
  };
  // Plain, capitals with and without the case flag, ligature words, a hyphen-broken word, a
  // pattern across a line end, whole words.
  const Case cases[] = {{u"cat", 0},
                        {u"CAT", 0},
                        {u"CAT", SearchMatchCase},
                        {u"office", 0},
                        {u"flow", 0},
                        {u"docu-", 0},
                        {u"ment concat", 0},
                        {u"cat", SearchWholeWords},
                        {u"colour", SearchWholeWords | SearchMatchCase}};
  // One pair of providers serves all the words, so every round also checks that Start drops the
  // state of the search before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.word));
    search->Start(Platform::HString(c.word), 0, c.flags);
    // From the second word on, this shows that no text of the previous search is left before the
    // first FindNext.
    EXPECT_TRUE(search->GetMatchText().IsEmpty());
    std::vector<Found> viaPublic, viaEngine;
    while (search->FindNext()) {
      auto region = search->GetMatchRegion();
      // The next line dereferences the region, so a null one has to end the test here.
      ASSERT_TRUE(region);
      viaPublic.push_back({search->GetPage(), Narrow(search->GetMatchText()), region->GetBounds()});
    }
    // An exhausted search stands one past the last page, at 10 and not at 9.
    EXPECT_EQ(search->GetPage(), static_cast<int32_t>(kPages));
    engine->Start(c.word, 0, static_cast<uint32_t>(c.flags));
    while (engine->FindNext(nullptr)) {
      // The engine's region goes through the same public wrapper, so both lists hold bounds that
      // were read the same way.
      auto region = Graphics::WrapRegion(ISmartPtr<::TQ::Graphics::IRegion>::Adopt(engine->GetMatchRegion()));
      viaEngine.push_back(
          {static_cast<int32_t>(engine->GetPage()), Narrow(engine->GetMatchText()), region->GetBounds()});
    }
    // Without this, two routes that both found nothing would compare as equal.
    EXPECT_FALSE(viaPublic.empty());
    EXPECT_EQ(viaPublic, viaEngine);
  }
}

// The word boxes pdftotext reads on a page, turned from its top-down (xMin, yMin, xMax, yMax)
// into page space, whose y runs up from the bottom.
std::vector<std::array<double, 4>> WordBoxes(uint32_t page, const std::string& word) {
  ::TQ::Testing::CTempFolder out("winrt-bbox");
  const std::string html = out.File("page.html");
  // pdftotext counts pages from 1, so page index 2 is asked for as "3".
  const std::string n = std::to_string(page + 1);
  EXPECT_EQ(RunProgram({"pdftotext", "-bbox-layout", "-f", n, "-l", n, File().pdf, html}).status, 0);
  std::string text;
  // If the file cannot be opened the text stays empty, and the search for the page height below
  // reports it.
  if (FILE* f = std::fopen(html.c_str(), "rb")) {
    char buffer[4096];
    for (size_t k; (k = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, k);
    std::fclose(f);
  }
  std::smatch size;
  EXPECT_TRUE(std::regex_search(text, size, std::regex("<page width=\"[0-9.]+\" height=\"([0-9.]+)\"")));
  // The height is needed to turn the y axis over; 0 only keeps the code running after the check
  // above has failed.
  const double height = size.empty() ? 0 : std::stod(size[1]);
  std::vector<std::array<double, 4>> boxes;
  // The word goes into the pattern as it is, so it must hold no characters that mean something in
  // a regular expression.
  const std::regex entry(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" + word +
      "</word>");
  // The lower edge comes from yMax and the upper one from yMin. On a page 792 high, a word from
  // yMin 72 to yMax 84 becomes 708 to 720.
  for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
    boxes.push_back({std::stod((*it)[1]), height - std::stod((*it)[4]), std::stod((*it)[3]),
                     height - std::stod((*it)[2])});
  return boxes;
}

TEST(PublicSearch, EachMatchHoldsTheWordBoxPdftotextReads) {
  ISmartPtr<::TQ::PDF::CDoc> doc = Open();
  auto search = PublicSearch(doc.Get());
  for (const char16_t* word : {u"catalog", u"river"}) {
    SCOPED_TRACE(Narrow(word));
    const auto boxes = WordBoxes(2, Narrow(word));
    // With no boxes to compare, a search that found nothing would pass the count at the end.
    ASSERT_FALSE(boxes.empty());
    search->Start(Platform::HString(word), 2, SearchWholeWords | SearchMatchCase);
    size_t matched = 0;
    // The search goes on into later pages, so the loop also ends at the first match beyond page
    // index 2.
    while (search->FindNext() && search->GetPage() == 2) {
      const Graphics::tq_rect r = search->GetMatchRegion()->GetBounds();
      // A pdftotext box inside the match's bounds, within a point.
      bool found = false;
      for (const auto& b : boxes) {
        // For a match at x 100 and 40 wide, a box from 99.2 to 140.5 is accepted and one starting
        // at 98.5 is not.
        const bool x = b[0] >= r.x - 1 && b[2] <= r.x + r.width + 1;
        const bool y = b[1] >= r.y - 1 && b[3] <= r.y + r.height + 1;
        found = found || (x && y);
      }
      EXPECT_TRUE(found) << r.x << "," << r.y << " " << r.width << "x" << r.height;
      ++matched;
    }
    // The loop only judges matches that were found; the count catches a word that the search
    // missed or reported twice.
    EXPECT_EQ(matched, boxes.size());
  }
}

TEST(PublicSearch, ProgressHandlersStopTheSearchWithinThePageTheyAnswerFor) {
  ISmartPtr<::TQ::PDF::CDoc> doc = Open();
  auto search = PublicSearch(doc.Get());
  // FindNext needs a Start before it, and says so with an error instead of returning false.
  EXPECT_EQ(ResultOf([&] { search->FindNext(); }), Boundary(ErrorInvalidUse));
  std::vector<int32_t> pages;
  // Returning true lets the search go on and false stops it. Pages 0, 1 and 2 answer true, and
  // page 3 answers false.
  const auto token = search->AddSearchStatus([&](int32_t page, int32_t count) {
    EXPECT_EQ(count, static_cast<int32_t>(kPages));
    pages.push_back(page);
    return page < 3;
  });
  // "zebra" is on no page: without the stop the search would read all ten.
  search->Start(Platform::HString(u"zebra"), 0, 0);
  EXPECT_FALSE(search->FindNext());
  EXPECT_TRUE(search->GetMatchText().IsEmpty());
  // The list ends with the page that was refused, so page 4 was never begun.
  EXPECT_EQ(pages, (std::vector<int32_t>{0, 1, 2, 3}));
  search->RemoveSearchStatus(token);
  // With only the built-in handler the search runs to the end.
  EXPECT_FALSE(search->FindNext());
  // There is no new Start in between: a search that a handler stopped can be continued, and here
  // it reaches the end.
  EXPECT_EQ(search->GetPage(), static_cast<int32_t>(kPages));
}

TEST(PublicSearch, ContextStaysOnTheMatchLineAndReplaceChangesOnlyTheMatch) {
  ISmartPtr<::TQ::PDF::CDoc> doc = Open();
  auto search = PublicSearch(doc.Get());
  search->Start(Platform::HString(u"catalog"), 1, SearchMatchCase | SearchWholeWords);
  ASSERT_TRUE(search->FindNext());
  const std::string context = Narrow(search->GetContext(200));
  EXPECT_NE(context.find("catalog"), std::string::npos);
  EXPECT_EQ(context.find('\n'), std::string::npos);
  EXPECT_EQ(context.find('\r'), std::string::npos);
  const int32_t page = search->GetPage();
  // The page's lines join with a space in the search text; the context still keeps to the
  // match's line, which pdftotext lays out on one row (the other column's line beside it).
  const auto collapse = [](const std::string& text) {
    // Drops leading and trailing spaces and shortens runs to one, so "  a   b " becomes "a b". The
    // layout output pads columns with spaces, which would otherwise hide an equal text.
    std::string out;
    for (char c : text) {
      if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
      out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  const std::string pageNumber = std::to_string(page + 1);
  std::istringstream layout(
      RunProgram({"pdftotext", "-layout", "-f", pageNumber, "-l", pageNumber, File().pdf, "-"}, false).output);
  bool onOneRow = false;
  for (std::string row; std::getline(layout, row);)
    onOneRow = onOneRow || collapse(row).find(collapse(context)) != std::string::npos;
  EXPECT_TRUE(onOneRow) << context;
  // A context that held nothing but the match would pass the row check, so it must also be longer
  // than the word.
  EXPECT_GT(collapse(context).size(), std::string("catalog").size()) << context;
  // An empty replacement is refused and leaves the match in place, since the next call still
  // replaces it.
  EXPECT_FALSE(search->Replace(Platform::HString(), 0));
  ASSERT_TRUE(search->Replace(Platform::HString(u"dog"), 0));
  EXPECT_EQ(Narrow(search->GetMatchText()), "dog");
  ::TQ::Testing::CTempFolder out("winrt-replaced");
  const std::string saved = out.File("replaced.pdf");
  // Saved under a new name, because the other tests read the shared PDF and it is the "before"
  // text below.
  doc->SaveFile(std::u16string(saved.begin(), saved.end()).c_str());
  const std::string n = std::to_string(page + 1);
  const auto before = RunProgram({"pdftotext", "-f", n, "-l", n, File().pdf, "-"}, false).output;
  const auto after = RunProgram({"pdftotext", "-f", n, "-l", n, saved, "-"}, false).output;
  // One catalog became a dog; every other word of the page reads as before.
  size_t dogs = 0, catalogsBefore = 0, catalogsAfter = 0;
  for (size_t p = after.find("dog"); p != std::string::npos; p = after.find("dog", p + 1)) ++dogs;
  for (size_t p = before.find("catalog"); p != std::string::npos; p = before.find("catalog", p + 1))
    ++catalogsBefore;
  for (size_t p = after.find("catalog"); p != std::string::npos; p = after.find("catalog", p + 1))
    ++catalogsAfter;
  EXPECT_EQ(dogs, 1u);
  EXPECT_EQ(catalogsAfter + 1, catalogsBefore);
  // Turns the new word back into the old one and sorts, so a changed reading order does not count
  // as a difference. Only a "dog" that stands alone between blanks is turned back.
  const auto words = [](const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    for (std::string word; in >> word;) list.push_back(word == "dog" ? "catalog" : word);
    std::sort(list.begin(), list.end());
    return list;
  };
  EXPECT_EQ(words(after), words(before));
}

TEST(PublicSearch, ArgumentsOutsideTheDocumentAreRefusedAndAHugeTextFindsNothing) {
  ISmartPtr<::TQ::PDF::CDoc> doc = Open();
  auto search = PublicSearch(doc.Get());
  EXPECT_EQ(ResultOf([&] { search->Start(Platform::HString(), 0, 0); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { search->Start(Platform::HString(u"cat"), kPages, 0); }),
            Boundary(ErrorOutOfRange));
  // After the two refused starts there is still no match, so the context is empty and the region
  // null.
  EXPECT_TRUE(search->GetContext(40).IsEmpty());
  EXPECT_FALSE(search->GetMatchRegion());
  // The text is 1,048,576 characters long; it is accepted by Start and simply has no match.
  search->Start(Platform::HString(std::u16string(1 << 20, u'a')), 0, 0);
  EXPECT_FALSE(search->FindNext());
}

TEST(TextRegion, CharactersTextsAndRegionsOfRanges) {
  auto quads = MakeRef<::TQ::Graphics::CRegion>();
  for (int i = 0; i < 5; ++i) {
    ::TQ::tq_quad q{};
    // Box i runs from 10i to 10i + 8 and is 12 high, which leaves a gap of 2 between neighbours.
    q.p[0] = {10.0 * i, 0}, q.p[1] = {10.0 * i + 8, 0}, q.p[2] = {10.0 * i, 12}, q.p[3] = {10.0 * i + 8, 12};
    quads->Add(q);
  }
  // Four characters over five boxes: the length follows the text, and the spare box adds no
  // character.
  auto region = WrapTextRegion(MakeRef<Content::CTextRegion>(quads.Get(), u"\u00e9t\u00e9s"));
  ASSERT_EQ(region->GetLength(), 4u);
  EXPECT_EQ(region->GetChar(0), 0xE9);
  // Both ends of a range are included, so 1 to 3 gives three characters.
  EXPECT_EQ(Narrow(region->GetText(1, 3)), "t\u00e9s");
  EXPECT_EQ(region->GetCharQuad(2).p2.x, 28);
  auto part = region->GetRegion(1, 2);
  EXPECT_EQ(part->GetCount(), 2);
  EXPECT_EQ(part->GetBounds().x, 10);
  // Boxes 1 and 2 cover 10 to 18 and 20 to 28, so their union starts at 10 and is 18 wide, gap
  // included.
  EXPECT_EQ(part->GetBounds().width, 18);
  struct Case {
    uint32_t first, last;
  };
  // A reversed range, one whose last index equals the length, and one that lies wholly past the
  // end.
  for (const Case c : {Case{3, 2}, Case{0, 4}, Case{4, 4}}) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
    EXPECT_EQ(ResultOf([&] { region->GetText(c.first, c.last); }), Boundary(ErrorOutOfRange));
    EXPECT_EQ(ResultOf([&] { region->GetRegion(c.first, c.last); }), Boundary(ErrorOutOfRange));
  }
  EXPECT_EQ(ResultOf([&] { region->GetChar(4); }), Boundary(ErrorOutOfRange));
  // Index 4 is refused although a fifth box was added, because the text has only four characters.
  EXPECT_EQ(ResultOf([&] { region->GetCharQuad(4); }), Boundary(ErrorOutOfRange));
}

}  // namespace
}  // namespace TQ::UWP
