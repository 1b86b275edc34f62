#include "engine/documents/search/search_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/regions/region.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/log_capture.h"
#include "tests/common/text_pages.h"

namespace TQ {
namespace {

using ::TQ::Testing::CTextPages;
using ::TQ::Testing::ErrorOf;

struct Search {
  explicit Search(std::vector<std::u16string> pages)
      : pages(MakeRef<CTextPages>(std::move(pages))), search(MakeRef<CSearchProvider>(this->pages.Get())) {}
  ISmartPtr<CTextPages> pages;
  ISmartPtr<CSearchProvider> search;
};

// Every match forwards from the start: (page, start, length) as the match region's quads tell.
struct Hit {
  uint32_t page, start, length;
  bool operator==(const Hit&) const = default;
};
Hit Current(CSearchProvider& search) {
  ISmartPtr<Graphics::IRegion> region = ISmartPtr<Graphics::IRegion>::Adopt(search.GetMatchRegion());
  tq_quad first;
  region->GetAt(0, first);
  return {search.GetPage(), static_cast<uint32_t>(first.p[0].x), region->GetCount()};
}
std::vector<Hit> All(CSearchProvider& search, const char16_t* text, uint32_t options, uint32_t page = 0) {
  search.Start(text, page, options);
  std::vector<Hit> hits;
  while (search.FindNext(nullptr)) hits.push_back(Current(search));
  return hits;
}

TEST(SearchProvider, PlainRegexWholeWordAndCaseFindWhatTheyShould) {
  struct Case {
    const char16_t* page;
    const char16_t* text;
    uint32_t options;
    std::vector<Hit> hits;
  };
  const Case cases[] = {
      {u"abab ab", u"ab", 0, {{0, 0, 2}, {0, 2, 2}, {0, 5, 2}}},
      {u"abab ab", u"ab", SearchWholeWords, {{0, 5, 2}}},
      // Occurrences do not overlap.
      {u"aaa", u"aa", 0, {{0, 0, 2}}},
      {u"Cat cat CAT cAt", u"Cat", 0, {{0, 0, 3}, {0, 4, 3}, {0, 8, 3}, {0, 12, 3}}},
      {u"Cat cat CAT cAt", u"Cat", SearchMatchCase, {{0, 0, 3}}},
      // Quotes, "_" and letters beyond ASCII are word characters; brackets and "-" are not.
      {u"cat catalog (cat) _cat cat's \u00e9cat cat-",
       u"cat",
       SearchWholeWords,
       {{0, 0, 3}, {0, 13, 3}, {0, 34, 3}}},
      {u"\u00c9t\u00e9 \u00e9t\u00e9", u"\u00e9t\u00e9", 0, {{0, 0, 3}, {0, 4, 3}}},
      {u"b"
       u"aaa",
       u"a*",
       SearchRegex,
       {}},
      {u"color colour colr", u"\\bcolou?r\\b", SearchRegex, {{0, 0, 5}, {0, 6, 6}}},
      {u"COLOR colour", u"colou?r", SearchRegex | SearchMatchCase, {{0, 6, 6}}},
      {u"2024-01 x2024-01", u"[0-9]{4}-[0-9]{2}", SearchRegex | SearchWholeWords, {{0, 0, 7}}},
      {u"", u"a", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page, c.page + std::char_traits<char16_t>::length(c.page)).c_str());
    Search s({c.page});
    EXPECT_EQ(All(*s.search, c.text, c.options), c.hits);
  }
}

TEST(SearchProvider, StepsAcrossPagesBothWaysWithTheStatusCallback) {
  struct Status final : ISearchStatus {
    std::vector<uint32_t> pages;
    bool stop = false;
    bool OnSearchPage(uint32_t page, uint32_t count) override {
      EXPECT_EQ(count, 4u);
      pages.push_back(page);
      return !stop;
    }
  } status;
  Search s({u"none", u"x one x", u"none", u"x"});
  CSearchProvider& search = *s.search;
  EXPECT_EQ(ErrorOf([&] { search.FindNext(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { search.FindPrev(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { search.Start(u"x", 4, 0); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { search.Start(u"", 0, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { search.Start(nullptr, 0, 0); }), ErrorInvalidParam);

  search.Start(u"x", 0, 0);
  EXPECT_EQ(search.GetMatchText(), nullptr);
  ASSERT_TRUE(search.FindNext(&status));
  EXPECT_EQ(status.pages, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Current(search), (Hit{1, 0, 1}));
  EXPECT_EQ(std::u16string(search.GetMatchText()), u"x");
  ASSERT_TRUE(search.FindNext(&status));
  ASSERT_TRUE(search.FindNext(&status));
  EXPECT_EQ(Current(search), (Hit{3, 0, 1}));
  EXPECT_FALSE(search.FindNext(&status));
  EXPECT_EQ(search.GetPage(), 4u);
  EXPECT_EQ(search.GetMatchText(), nullptr);
  // Past the end the search turns back at the last match.
  ASSERT_TRUE(search.FindPrev(nullptr));
  EXPECT_EQ(Current(search), (Hit{3, 0, 1}));
  ASSERT_TRUE(search.FindPrev(nullptr));
  EXPECT_EQ(Current(search), (Hit{1, 6, 1}));
  ASSERT_TRUE(search.FindPrev(nullptr));
  EXPECT_FALSE(search.FindPrev(nullptr));
  EXPECT_EQ(search.GetPage(), 0xFFFFFFFFu);
  EXPECT_FALSE(search.FindNext(nullptr));
  EXPECT_FALSE(search.FindPrev(nullptr));

  // A callback that stops leaves the cursor where it was; the next call searches that page.
  search.Start(u"x", 0, 0);
  status.pages.clear();
  status.stop = true;
  EXPECT_FALSE(search.FindNext(&status));
  EXPECT_EQ(search.GetPage(), 0u);
  status.stop = false;
  ASSERT_TRUE(search.FindNext(&status));
  EXPECT_EQ(status.pages, (std::vector<uint32_t>{0, 0, 1}));

  // Backwards from a page gives the forward list from that page, reversed.
  const std::vector<Hit> forward = All(search, u"x", 0);
  search.Start(u"x", 3, 0);
  std::vector<Hit> backward;
  while (search.FindPrev(nullptr)) backward.insert(backward.begin(), Current(search));
  EXPECT_EQ(backward, forward);
}

TEST(SearchProvider, MatchBoundsAreTheRegionAtTheProvidersResolution) {
  Search s({u"one two"});
  s.search->Start(u"two", 0, 0);
  ASSERT_TRUE(s.search->FindNext(nullptr));
  ISmartPtr<Graphics::IRegion> bounds = ISmartPtr<Graphics::IRegion>::Adopt(s.search->GetMatchBounds());
  tq_rect box;
  bounds->GetBounds(box);
  EXPECT_DOUBLE_EQ(box.x, 8);
  EXPECT_DOUBLE_EQ(box.width, 6);
  EXPECT_DOUBLE_EQ(box.height, 2);
}

TEST(SearchProvider, ContextTakesTheWordsAroundTheMatch) {
  struct Case {
    const char16_t* page;
    const char16_t* text;
    uint32_t maxLength;
    const char16_t* context;
  };
  const Case cases[] = {
      {u"One two three four five. Six seven", u"four", 20, u"three four five. "},
      {u"One two three four five. Six seven", u"four", 40, u"three four five. Six seven"},
      // A match inside a word brings the rest of it and the word before.
      {u"One two three fourteen", u"urt", 40, u"three fourteen"},
      // Backwards the context stops at a sentence end and at a line feed.
      {u"Done. word", u"word", 40, u"word"},
      {u"first\nsecond third", u"third", 40, u"third"},
      {u"word", u"word", 2, u"word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).c_str());
    Search s({c.page});
    EXPECT_EQ(s.search->GetContext(10), nullptr);
    s.search->Start(c.text, 0, SearchMatchCase);
    ASSERT_TRUE(s.search->FindNext(nullptr));
    ISmartPtr<IStr> context = s.search->GetContext(c.maxLength);
    ASSERT_TRUE(context);
    EXPECT_EQ(GetRefStringText(context.Get()), c.context);
  }
}

// Context around matches between long runs of blanks: each run is looked at once, not once per
// blank on each side of every position walked (that took minutes for a page of 60,000 blanks).
TEST(SearchProvider, ContextAcrossLongBlankRunsStaysLinear) {
  std::u16string page;
  for (int i = 0; i < 8; ++i) page += u"word" + std::u16string(30000, u' ');
  page += u"end";
  Search s({page});
  s.search->Start(u"word", 0, SearchMatchCase);
  const double seconds = ::TQ::Testing::CpuSeconds([&] {
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(s.search->FindNext(nullptr));
      for (uint32_t maxLength : {0u, 3u, 64u, 200000u}) {
        ISmartPtr<IStr> context = s.search->GetContext(maxLength);
        ASSERT_TRUE(context);
        EXPECT_NE(GetRefStringText(context.Get()).find(u"word"), std::u16string::npos);
      }
    }
  });
  EXPECT_LT(seconds, ::TQ::Testing::CpuLimit(2));
}

TEST(SearchProvider, ReplaceRealignsTheLaterMatchesOrDropsThoseItCannotTrust) {
  struct Case {
    const char* name;
    std::vector<CTextPages::Edit> extra;
    std::vector<Hit> after;  // the matches still ahead once the first is replaced
  };
  const Case cases[] = {
      {"as expected", {}, {{0, 13, 3}, {0, 17, 3}}},
      // One more character in between: the later matches move one further.
      {"shifted by one", {{8, 0, u"!"}}, {{0, 14, 3}, {0, 18, 3}}},
      // The text before the match changed: nothing of the page can be trusted, it is searched again.
      {"changed before", {{0, 1, u"A"}}, {{0, 13, 3}, {0, 17, 3}}},
      // A later match that is gone ends the list there.
      {"later match gone", {{13, 3, u"dog"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search s({u"a cat and a cat cat"});
    s.search->Start(u"cat", 0, 0);
    ASSERT_TRUE(s.search->FindNext(nullptr));
    s.pages->m_extraEdits = c.extra;
    ASSERT_TRUE(s.search->Replace(u"lion", 0));
    std::vector<Hit> after;
    while (s.search->FindNext(nullptr)) after.push_back(Current(*s.search));
    EXPECT_EQ(after, c.after);
  }

  Search s({u"a cat and a cat"});
  EXPECT_FALSE(s.search->Replace(u"lion", 0));
  s.search->Start(u"cat", 0, 0);
  ASSERT_TRUE(s.search->FindNext(nullptr));
  EXPECT_FALSE(s.search->Replace(nullptr, 0));
  s.pages->m_refuse = true;
  EXPECT_FALSE(s.search->Replace(u"lion", 0));
  EXPECT_EQ(s.pages->m_pages[0], u"a cat and a cat");
  s.pages->m_refuse = false;
  // The current match follows the new text; a replacement that empties the page reads as no text.
  ASSERT_TRUE(s.search->Replace(u"lion", 0));
  EXPECT_EQ(std::u16string(s.search->GetMatchText()), u"lion");
  EXPECT_EQ(Current(*s.search), (Hit{0, 2, 4}));
  Search empty({u"cat"});
  empty.search->Start(u"cat", 0, 0);
  ASSERT_TRUE(empty.search->FindNext(nullptr));
  ASSERT_TRUE(empty.search->Replace(u"", 0));
  EXPECT_FALSE(empty.search->FindNext(nullptr));
}

TEST(SearchProvider, TextContainsMatchFollowsItsFlags) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    uint32_t flags;
    bool expected;
  };
  const Case cases[] = {
      {u"The Catalogue", u"cat", 0, true},
      {u"The Catalogue", u"cat", 1, false},
      {u"The Catalogue", u"cat", 2, false},
      {u"The Cat, the end", u"cat", 2, true},
      {u"The Cat, the end", u"cat", 3, false},
      {u"The Cat, the end", u"Cat", 3, true},
      // The first occurrence is inside a word, the second stands alone.
      {u"concat cat", u"cat", 2, true},
      {u"\u00c9T\u00c9", u"\u00e9t\u00e9", 0, true},
      {u"The colour", u"COLOU?R", 4, true},
      {u"The colour", u"COLOU?R", 5, false},
      {u"2024-01", u"^[0-9]{4}-[0-9]{2}$", 4, true},
      {u"", u"cat", 0, false},
      {u"", u"a*", 4, true},
      {u"cat", u"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)) + " " +
                 std::to_string(c.flags));
    EXPECT_EQ(CSearchProvider::TextContainsMatch(c.text, c.pattern, c.flags), c.expected);
  }
}

// Patterns that do not compile, that backtrack without end or that nest too deep end in a clean
// error, and the search goes on past the page that failed.
TEST(SearchProvider, HostileRegularExpressionsEndThePageWithAnError) {
  const std::u16string as(100000, u'a');
  std::u16string nested(100000, u'(');
  nested += u"a";
  nested += std::u16string(100000, u')');
  struct Case {
    const char* name;
    std::u16string pattern;
  };
  const Case cases[] = {
      {"does not compile", u"a(b"},
      {"lone brace", u"x{"},
      {"backtracking", u"(a*)*b"},
      {"nested groups", nested},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] {
                CSearchProvider::TextContainsMatch(WString(as.data(), as.size()),
                                                   WString(c.pattern.data(), c.pattern.size()), SearchRegex);
              }),
              ErrorInvalidParam);
    Search s({as, u"b"});
    s.search->Start(c.pattern.c_str(), 0, SearchRegex);
    EXPECT_EQ(ErrorOf([&] { s.search->FindNext(nullptr); }), ErrorInvalidParam);
    EXPECT_EQ(s.search->GetPage(), 0u);
    // The next step moves on past the page that failed.
    ErrorOf([&] { s.search->FindNext(nullptr); });
    EXPECT_NE(s.search->GetPage(), 0u);
  }
}

TEST(SearchProvider, APatternThatDoesNotCompileIsLoggedWithItsOffset) {
  Testing::CLogCapture capture("search-log", 5);
  if (!capture.Ok()) GTEST_SKIP() << "the process logger cannot write here";
  capture.Lines();
  EXPECT_EQ(ErrorOf([] { CSearchProvider::TextContainsMatch(u"text", u"ab(c", SearchRegex); }),
            ErrorInvalidParam);
  const std::string lines = capture.Lines();
  EXPECT_NE(lines.find("TQ: Regular expression does not compile (U_REGEX_MISMATCHED_PAREN) at offset 4"),
            std::string::npos)
      << lines;
}

TEST(SearchProvider, APageProviderIsNeededAndTheKindIsSearch) {
  EXPECT_EQ(ErrorOf([] { MakeRef<CSearchProvider>(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([] { CSearchProvider::CreateFor(nullptr); }), ErrorInvalidParam);
  Search s({u"x"});
  EXPECT_EQ(s.search->GetType(), 32);
}

}  // namespace
}  // namespace TQ
