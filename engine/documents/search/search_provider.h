#pragma once
// Search and replace over the text of any document's pages, page by page, forwards and backwards,
// through nothing but its viewable provider; and the one-shot text match of the e-book packages.
//
// Regular expressions are ICU's, not ECMAScript's. Patterns written for ECMAScript mostly carry
// over; where the two differ:
// - \w, \d, \b and [[:alpha:]]-style classes are Unicode-wide: \d takes every decimal digit, \w
//   every letter, mark, digit and connector, where ECMAScript takes ASCII only.
// - Inside a set, "[" opens a nested set and "&&" and "--" intersect and subtract, so "[[]" does
//   not compile; write "[\[]".
// - A lone "{" or "}" is an error, where ECMAScript takes it literally.
// - A back reference to a group that has not matched fails, where ECMAScript matches it as empty.
// - "." and a negated set step over a whole surrogate pair; "." also refuses U+0085, U+000B and
//   U+000C besides the line ends ECMAScript names.
// - "$" also matches before a line end that closes the text.
// - ICU adds possessive quantifiers, atomic groups, \Q...\E, inline flags "(?i)" and
//   \p{...} properties without a flag; case folding is Unicode's simple folding.
// - Work and backtracking memory are bounded per page: a pattern that runs away on a page, or
//   nests groups so deep that a match cannot be tried, ends that page's search with
//   ErrorInvalidParam.

#include <cstdint>
#include <memory>

#include "engine/documents/search/page_text_cache.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
class IBaseDocument;
namespace Graphics {
class IRegion;
}
namespace Content {
class ITextRegion;
}
namespace Platform {
class CRegex;
}
namespace Viewer {
class IDocumentProvider;
}

// Search options.
enum SearchOption : uint32_t {
  SearchMatchCase = 1,
  SearchWholeWords = 2,
  SearchRegex = 4,
  // Without it the page text leaves out invisible text and duplicated glyphs and puts spaces
  // between words; without the next, ligatures are expanded.
  SearchRawText = 8,
  SearchKeepLigatures = 0x20,
};

// The caller's progress: false stops the search, which the next call resumes on the same page.
class ISearchStatus {
 public:
  virtual bool OnSearchPage(uint32_t page, uint32_t pageCount) = 0;

 protected:
  ~ISearchStatus() = default;
};

class ISearchProvider : public IRefObject {
 public:
  // The current match's text (owned here, valid until the match changes); null without one.
  virtual const char16_t* GetMatchText() = 0;
  // The page searched: 0xFFFFFFFF before the first page, the page count after the last.
  virtual uint32_t GetPage() = 0;
  // The current match's area in page units with a reference for the caller, or null.
  virtual Graphics::IRegion* GetMatchRegion() = 0;
  // A new search of `text` from `page` on; ErrorOutOfRange for a page not below the count,
  // ErrorInvalidParam for no text.
  virtual void Start(const char16_t* text, uint32_t page, uint32_t options) = 0;
  // Steps to the next or previous match; ErrorInvalidUse before Start.
  virtual bool FindNext(ISearchStatus* status) = 0;
  virtual bool FindPrev(ISearchStatus* status) = 0;

 protected:
  ~ISearchProvider() = default;
};

class ISearchProviderEx : public ISearchProvider {
 public:
  // The current match with the words around it, at most about `maxLength` characters; null
  // without a match.
  virtual ISmartPtr<IStr> GetContext(uint32_t maxLength) = 0;
  // Replaces the current match through the provider; false when there is none or the provider
  // refused. The matches after it follow the changed text.
  virtual bool Replace(const char16_t* replacement, int32_t option) = 0;
  // The current match's area in device pixels at zoom 1, with a reference for the caller.
  virtual Graphics::IRegion* GetMatchBounds() = 0;

 protected:
  ~ISearchProviderEx() = default;
};

class CSearchProvider final : public CRefCounter<ISearchProviderEx> {
 public:
  // Takes a reference to `provider` (ErrorInvalidParam for none).
  explicit CSearchProvider(Viewer::IDocumentProvider* provider);
  // A new search provider (one reference) over a new viewable of `document`, which the search
  // provider holds alone; ErrorInvalidParam when the viewable is not a page provider.
  static CSearchProvider* CreateFor(IBaseDocument* document);

  int32_t GetType() const override { return 32; }
  const char16_t* GetMatchText() override;
  uint32_t GetPage() override { return m_page; }
  Graphics::IRegion* GetMatchRegion() override;
  void Start(const char16_t* text, uint32_t page, uint32_t options) override;
  bool FindNext(ISearchStatus* status) override;
  bool FindPrev(ISearchStatus* status) override;
  ISmartPtr<IStr> GetContext(uint32_t maxLength) override;
  bool Replace(const char16_t* replacement, int32_t option) override;
  Graphics::IRegion* GetMatchBounds() override;

  // The current match's first character in the page text (0 without a match), and its context
  // with the offset of the match inside it.
  uint32_t GetMatchStart() const;
  ISmartPtr<IStr> GetContext(uint32_t maxLength, uint32_t& matchOffset);

  // Whether `text` holds `pattern` with the options SearchMatchCase, SearchWholeWords and
  // SearchRegex; ErrorInvalidParam for a regular expression that does not compile or runs away.
  static bool TextContainsMatch(const WString& text, const WString& pattern, uint32_t flags);
  // True when the range starts the text or follows a delimiter, and ends the text or precedes one.
  static bool IsWholeWordAt(const WString& text, uint32_t start, uint32_t length);

 private:
  ~CSearchProvider() override;

  struct Match {
    uint32_t start;
    uint32_t length;
  };

  uint32_t TextFlags() const;
  // False when the status callback stopped the search. A page whose search fails counts as
  // searched without matches, so that the next step goes on past it, and the error goes on.
  bool SearchPage(ISearchStatus* status);
  bool ReadAndSearchPage();
  void SearchPageRegex();
  void SearchPagePlain();
  void SelectMatch(uint32_t start, uint32_t end);
  Graphics::IRegion* MatchRegion();
  void ClearMatch();
  void UpdateAfterReplace(const WString& oldText, const WString& newText, const WString& replacement);

  WString m_pattern;
  WString m_searchText;
  WString m_pageText;
  WString m_matchText;
  uint32_t m_options = 0;
  uint32_t m_page = 0xFFFFFFFF;
  int32_t m_match = -1;
  tq_array<Match> m_results;
  ISmartPtr<Content::ITextRegion> m_pageRegion;
  // The current match's characters in the region they were found in, and their area once asked.
  ISmartPtr<Content::ITextRegion> m_matchSource;
  uint32_t m_matchFirst = 0;
  uint32_t m_matchEnd = 0;
  ISmartPtr<Graphics::IRegion> m_matchRegion;
  ISmartPtr<Graphics::IRegion> m_matchBounds;
  ISmartPtr<Viewer::IDocumentProvider> m_provider;
  // The pages read by earlier searches, and the current page's entry there (null when the page
  // was not kept).
  CPageTextCache m_cache;
  CPageTextCache::Entry* m_cached = nullptr;
  // The regular expression, compiled on the first page that needs it.
  std::unique_ptr<Platform::CRegex> m_regex;
};

}  // namespace TQ
