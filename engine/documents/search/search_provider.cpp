#include "engine/documents/search/search_provider.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/system_tools.h"
#include "platform/text/regex.h"

namespace TQ {

namespace {

// The matcher's work per match (steps of roughly a millisecond), its backtracking memory, and
// the time one page may take over all its matches.
constexpr int32_t kRegexSteps = 250;
constexpr int32_t kRegexStackBytes = 8 << 20;
constexpr std::chrono::milliseconds kRegexPageBudget{1000};

void LogSearch(const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) LogLine(log) << "TQ: " << text << "\n";
}

// Compiles `pattern` into `regex`; a pattern that does not compile is logged with the offset
// where it failed and raises ErrorInvalidParam.
void CompileRegex(Platform::CRegex& regex, const WString& pattern, bool ignoreCase) {
  int32_t offset = -1;
  std::string reason;
  const Platform::RegexStatus status =
      regex.Compile(pattern.data(), pattern.size(), ignoreCase, offset, reason);
  if (status == Platform::RegexStatus::Ok) return;
  if (status == Platform::RegexStatus::BadPattern) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5))
      LogLine(log) << "TQ: Regular expression does not compile (" << reason.c_str() << ") at offset "
                   << offset << "\n";
    ThrowEngineError(ErrorInvalidParam);
  }
  ThrowEngineError(ErrorNotImplemented);
}

void StartRegex(Platform::CRegex& regex, const WString& text) {
  if (regex.SetText(text.data(), text.size(), kRegexSteps, kRegexStackBytes) != Platform::RegexStatus::Ok)
    ThrowEngineError(ErrorInvalidParam);
}

WString WholeText(Content::ITextRegion* region) {
  const uint32_t length = region ? region->GetLength() : 0;
  if (length == 0) return WString();
  ISmartPtr<IStr> text = region->GetText(0, length);
  const std::u16string_view view = text->GetView();
  return WString(view.data(), view.size());
}

// Whether `text` holds `piece` at `start`, compared over the piece's length clamped at the end of
// the text; a start past the end holds nothing.
bool HoldsAt(const WString& text, uint64_t start, std::u16string_view piece) {
  if (start > text.size()) return false;
  const size_t count = std::min<size_t>(piece.size(), text.size() - start);
  return std::u16string_view(text).substr(start, count) == piece.substr(0, count);
}

// Whether `b` continues the line of `a`: its corner lies within half a line height of `a`'s
// baseline and not far back along it. Quads without a size cannot tell: they count as one line.
bool OnOneLine(const tq_quad& a, const tq_quad& b) {
  const double ux = a.p[1].x - a.p[0].x, uy = a.p[1].y - a.p[0].y;
  const double length = std::hypot(ux, uy);
  if (!(length > 0)) return true;
  const auto across = [&](const tq_point& p) {
    return ((p.y - a.p[0].y) * ux - (p.x - a.p[0].x) * uy) / length;
  };
  const double height =
      std::max({std::abs(across(a.p[1])), std::abs(across(a.p[2])), std::abs(across(a.p[3]))});
  if (!(height > 0)) return true;
  const double along = ((b.p[0].x - a.p[0].x) * ux + (b.p[0].y - a.p[0].y) * uy) / length;
  return std::abs(across(b.p[0])) < height / 2 && along > -height;
}

// Whether the delimiter at `index` of the page text stands where one line of the page ends and
// the next begins. The search text joins lines with a plain space (so that words and phrases
// are found across line ends): the characters' places on the page tell where lines end. Every
// delimiter of one run gets the same answer, which is kept, so that walking along a long run of
// blanks costs one look at the run, not one per character.
class CLineEnds {
 public:
  CLineEnds(Content::ITextRegion* region, const WString& text)
      : m_region(region && region->GetLength() == text.size() ? region : nullptr), m_text(text) {}

  bool At(uint32_t index) {
    const WString& text = m_text;
    if (index >= text.size()) return false;
    if (text[index] == u'\n') return true;
    if (!m_region || !IsTokenDelimiter(text[index])) return false;
    if (index >= m_runBegin && index < m_runEnd) return m_runAnswer;
    uint32_t before = index, after = index + 1;
    while (before > 0 && IsTokenDelimiter(text[before - 1])) --before;
    while (after < text.size() && IsTokenDelimiter(text[after])) ++after;
    m_runBegin = before;
    m_runEnd = after;
    m_runAnswer = false;
    if (before == 0 || after >= text.size()) return false;
    tq_quad a{}, b{};
    m_region->GetCharQuad(before - 1, a);
    m_region->GetCharQuad(after, b);
    m_runAnswer = !OnOneLine(a, b);
    return m_runAnswer;
  }

 private:
  Content::ITextRegion* const m_region;
  const WString& m_text;
  uint32_t m_runBegin = 0, m_runEnd = 0;
  bool m_runAnswer = false;
};

}  // namespace

CSearchProvider::CSearchProvider(Viewer::IDocumentProvider* provider) : m_provider(provider) {
  if (!provider) ThrowEngineError(ErrorInvalidParam);
}

CSearchProvider::~CSearchProvider() = default;

CSearchProvider* CSearchProvider::CreateFor(IBaseDocument* document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Viewer::IViewableDocument> viewable =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  auto* provider = dynamic_cast<Viewer::IDocumentProvider*>(viewable.Get());
  if (!provider) ThrowEngineError(ErrorInvalidParam);
  return new CSearchProvider(provider);
}

bool CSearchProvider::IsWholeWordAt(const WString& text, uint32_t start, uint32_t length) {
  const uint64_t end = uint64_t{start} + length;
  if (start > 0 && (start > text.size() || !IsTokenDelimiter(text[start - 1]))) return false;
  return end >= text.size() || IsTokenDelimiter(text[end]);
}

uint32_t CSearchProvider::TextFlags() const {
  uint32_t flags = m_options;
  if (!(m_options & SearchRawText)) flags |= 0x910;
  if (!(m_options & SearchKeepLigatures)) flags |= 0x1000000;
  return flags;
}

const char16_t* CSearchProvider::GetMatchText() {
  const bool current = m_match >= 0 && static_cast<uint32_t>(m_match) < m_results.Count();
  return !current || m_matchText.empty() ? nullptr : m_matchText.c_str();
}

// Made on request: a search through a long document steps over many matches whose areas
// nobody asks for.
Graphics::IRegion* CSearchProvider::MatchRegion() {
  if (!m_matchRegion && m_matchSource) m_matchRegion = m_matchSource->GetSubRegion(m_matchFirst, m_matchEnd);
  return m_matchRegion.Get();
}

Graphics::IRegion* CSearchProvider::GetMatchRegion() {
  Graphics::IRegion* region = MatchRegion();
  if (region) region->AddRef();
  return region;
}

void CSearchProvider::Start(const char16_t* text, uint32_t page, uint32_t options) {
  if (page >= m_provider->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
  m_page = page;
  m_searchText = text;
  m_pattern = text;
  m_match = -1;
  m_options = options;
  m_results.Clear();
  if (!(options & SearchMatchCase)) OS::CSystemTools::Instance()->ChangeCase(m_pattern, true);
  ClearMatch();
  m_regex.reset();
}

// The match text stays; GetMatchText reports it only while a match is current.
void CSearchProvider::ClearMatch() {
  m_matchRegion = nullptr;
  m_matchBounds = nullptr;
  m_matchSource = nullptr;
  m_pageRegion = nullptr;
}

bool CSearchProvider::SearchPage(ISearchStatus* status) {
  m_results.Clear();
  if (status && !status->OnSearchPage(m_page, m_provider->GetPageCount())) return false;
  try {
    return ReadAndSearchPage();
  } catch (...) {
    m_results.Clear();
    m_match = 0;
    throw;
  }
}

bool CSearchProvider::ReadAndSearchPage() {
  m_pageRegion = nullptr;
  m_pageText.clear();
  m_cached = nullptr;
  const uint32_t flags = TextFlags();
  if (CPageTextCache::Entry* entry = m_cache.Find(m_page, flags, m_provider->GetPageTextStamp(m_page))) {
    m_cached = entry;
    m_pageRegion = entry->region;
    m_pageText = entry->text;
  } else {
    ISmartPtr<IRefObject> regions = ISmartPtr<IRefObject>::Adopt(m_provider->GetTextRegions(m_page, flags));
    m_pageRegion.Assign(dynamic_cast<Content::ITextRegion*>(regions.Get()));
    if (m_pageRegion && m_pageRegion->GetLength() != 0) m_pageText = WholeText(m_pageRegion.Get());
    // The stamp after the read: reading may repair the file on the way.
    m_cached = m_cache.Keep(m_page, flags, m_provider->GetPageTextStamp(m_page), m_pageRegion, m_pageText);
  }
  if (!m_pageRegion || m_pageRegion->GetLength() == 0) return true;
  if (m_options & SearchRegex)
    SearchPageRegex();
  else
    SearchPagePlain();
  return true;
}

void CSearchProvider::SearchPageRegex() {
  if (!m_regex) {
    auto regex = std::make_unique<Platform::CRegex>();
    CompileRegex(*regex, m_searchText, !(m_options & SearchMatchCase));
    m_regex = std::move(regex);
  }
  StartRegex(*m_regex, m_pageText);
  const auto deadline = std::chrono::steady_clock::now() + kRegexPageBudget;
  for (;;) {
    bool found = false;
    size_t start = 0, length = 0;
    if (m_regex->FindNext(found, start, length) != Platform::RegexStatus::Ok) {
      LogSearch("Regular expression ran out of its budget on the page");
      ThrowEngineError(ErrorInvalidParam);
    }
    if (!found || length == 0) break;
    const Match match{static_cast<uint32_t>(start), static_cast<uint32_t>(length)};
    if (!(m_options & SearchWholeWords) || IsWholeWordAt(m_pageText, match.start, match.length))
      m_results.Append(match);
    if (std::chrono::steady_clock::now() > deadline) {
      LogSearch("Regular expression ran out of its budget on the page");
      ThrowEngineError(ErrorInvalidParam);
    }
  }
}

void CSearchProvider::SearchPagePlain() {
  if (m_pageText.size() < m_pattern.size()) return;
  WString folded;
  const WString* text = &m_pageText;
  if (!(m_options & SearchMatchCase)) {
    if (m_cached && !m_cached->hasFolded) {
      m_cached->folded = m_pageText;
      OS::CSystemTools::Instance()->ChangeCase(m_cached->folded, true);
      m_cached->hasFolded = true;
    }
    if (m_cached) {
      text = &m_cached->folded;
    } else {
      folded = m_pageText;
      OS::CSystemTools::Instance()->ChangeCase(folded, true);
      text = &folded;
    }
  }
  const std::u16string_view haystack(*text);
  const std::u16string_view needle(m_pattern);
  for (size_t at = haystack.find(needle); at != std::u16string_view::npos; at = haystack.find(needle, at)) {
    const Match match{static_cast<uint32_t>(at), static_cast<uint32_t>(needle.size())};
    if (!(m_options & SearchWholeWords) || IsWholeWordAt(*text, match.start, match.length))
      m_results.Append(match);
    at += needle.size();
  }
}

bool CSearchProvider::FindNext(ISearchStatus* status) {
  if (m_searchText.empty()) ThrowEngineError(ErrorInvalidUse);
  // The next match of the page searched last needs nothing from the provider: asking a large
  // document for its page count on every step costs more than the step.
  if (m_match >= 0 && static_cast<uint32_t>(m_match) + 1 < m_results.Count()) {
    const Match& match = m_results[static_cast<uint32_t>(++m_match)];
    SelectMatch(match.start, match.start + match.length);
    return true;
  }
  const uint32_t count = m_provider->GetPageCount();
  if (m_page >= count || count == 0) return false;
  for (;;) {
    if (m_match == -1 && !SearchPage(status)) return false;
    ++m_match;
    if (static_cast<uint32_t>(m_match) < m_results.Count()) {
      const Match& match = m_results[static_cast<uint32_t>(m_match)];
      SelectMatch(match.start, match.start + match.length);
      return true;
    }
    m_match = -1;
    if (++m_page >= count) break;
  }
  ClearMatch();
  m_page = count;
  return false;
}

bool CSearchProvider::FindPrev(ISearchStatus* status) {
  if (m_searchText.empty()) ThrowEngineError(ErrorInvalidUse);
  if (m_match > 0 && static_cast<uint32_t>(m_match) <= m_results.Count()) {
    const Match& match = m_results[static_cast<uint32_t>(--m_match)];
    SelectMatch(match.start, match.start + match.length);
    return true;
  }
  const uint32_t count = m_provider->GetPageCount();
  if (m_page == 0xFFFFFFFF || count == 0) return false;
  if (m_page >= count) m_page = count - 1;
  for (;;) {
    if (m_match == -1) {
      if (!SearchPage(status)) return false;
      m_match = static_cast<int32_t>(m_results.Count());
    }
    if (m_match-- > 0) {
      const Match& match = m_results[static_cast<uint32_t>(m_match)];
      SelectMatch(match.start, match.start + match.length);
      return true;
    }
    m_match = -1;
    if (m_page == 0) break;
    --m_page;
  }
  m_page = 0xFFFFFFFF;
  ClearMatch();
  return false;
}

void CSearchProvider::SelectMatch(uint32_t start, uint32_t end) {
  const uint32_t length = static_cast<uint32_t>(m_pageText.size());
  start = std::min(start, length);
  end = std::clamp(end, start, length);
  m_matchBounds = nullptr;
  m_matchRegion = nullptr;
  m_matchSource = nullptr;
  if (m_pageRegion && end <= m_pageRegion->GetLength()) {
    m_matchSource = m_pageRegion;
    m_matchFirst = start;
    m_matchEnd = end;
  }
  m_matchText = m_pageText.substr(start, end - start);
}

Graphics::IRegion* CSearchProvider::GetMatchBounds() {
  if (!m_matchBounds && MatchRegion()) {
    tq_matrix matrix;
    m_provider->GetPageMatrix(m_page, matrix, 0, m_provider->GetResolution(), 1, 0, 0);
    m_matchBounds = ISmartPtr<Graphics::IRegion>::Adopt(m_matchRegion->Clone(&matrix, false));
  }
  if (m_matchBounds) m_matchBounds->AddRef();
  return m_matchBounds.Get();
}

uint32_t CSearchProvider::GetMatchStart() const {
  return m_match < 0 || static_cast<uint32_t>(m_match) >= m_results.Count()
             ? 0
             : m_results[static_cast<uint32_t>(m_match)].start;
}

ISmartPtr<IStr> CSearchProvider::GetContext(uint32_t maxLength) {
  uint32_t offset = 0;
  return GetContext(maxLength, offset);
}

ISmartPtr<IStr> CSearchProvider::GetContext(uint32_t maxLength, uint32_t& matchOffset) {
  matchOffset = 0;
  if (m_match < 0 || static_cast<uint32_t>(m_match) >= m_results.Count()) return nullptr;
  const WString& text = m_pageText;
  const uint32_t size = static_cast<uint32_t>(text.size());
  const Match& match = m_results[static_cast<uint32_t>(m_match)];
  CLineEnds lineEnds(m_pageRegion.Get(), text);
  const uint32_t start = std::min(match.start, size);
  const uint32_t end = std::min(start + match.length, size);
  // Backwards: the rest of the word the match starts in and one word before it, not across a
  // line end or a sentence end.
  const uint32_t budget = std::min(start, maxLength - match.length);
  uint32_t first = start;
  if (start > 0) {
    uint32_t words = 2;
    bool wordRight = start < size && !IsTokenDelimiter(text[start]);
    const uint32_t limit = budget == 0 ? 0xFFFFFFFF : budget - 1;
    uint32_t looked = 0;
    bool passedStart = true;
    for (uint32_t p = start; p-- > 0; ++looked) {
      const char16_t c = text[p];
      if (looked >= limit || words == 0 || lineEnds.At(p)) {
        passedStart = false;
        break;
      }
      if (!IsTokenDelimiter(c)) {
        wordRight = true;
        continue;
      }
      if (wordRight) {
        first = p + 1;
        --words;
      }
      if (IsSentenceEnd(c)) {
        passedStart = false;
        break;
      }
      wordRight = false;
    }
    if (passedStart) first = 0;
  }
  // Forwards: whole words up to the length, a sentence end once past half of it, a line end or
  // the end of the text.
  uint32_t last = end;
  if (maxLength - (end - first) != 0 && end < size) {
    uint32_t used = end - first;
    bool wordLeft = false;
    bool sentence = false;
    uint32_t q = end;
    for (;;) {
      const char16_t c = text[q];
      if (lineEnds.At(q)) {
        // The last word of the line stays: the space that joins the next line ends it.
        if (wordLeft && c != u'\n') last = q;
        break;
      }
      if (!IsTokenDelimiter(c)) {
        wordLeft = true;
      } else {
        if (wordLeft) {
          last = q;
          if (IsSentenceEnd(c) && used + 1 > maxLength / 2) {
            last = q + 1;
            sentence = true;
            break;
          }
        }
        wordLeft = false;
      }
      ++used;
      ++q;
      if (used >= maxLength || q >= size) break;
    }
    if (!sentence && q == size) last = size;
  }
  const uint32_t count = std::min(size - first, last - first + 1);
  matchOffset = start - first;
  return CRefString::CreateFromWide(text.substr(first, count));
}

bool CSearchProvider::Replace(const char16_t* replacement, int32_t option) {
  if (m_match < 0 || static_cast<uint32_t>(m_match) >= m_results.Count() || !replacement) return false;
  const Match match = m_results[static_cast<uint32_t>(m_match)];
  const uint32_t flags = TextFlags();
  if (!m_provider->ReplaceText(m_page, match.start, match.start + match.length, replacement, flags, option))
    return false;
  // Whatever the provider's stamp says, the text kept from before the change is stale.
  m_cached = nullptr;
  m_cache.Clear();
  ISmartPtr<IRefObject> regions = ISmartPtr<IRefObject>::Adopt(m_provider->GetTextRegions(m_page, flags));
  ISmartPtr<Content::ITextRegion> region(dynamic_cast<Content::ITextRegion*>(regions.Get()));
  const WString oldText = WholeText(m_pageRegion.Get());
  // A page the replacement left without text reads as empty: the change is done and the matches
  // that can no longer be trusted go.
  WString newText = WholeText(region.Get());
  UpdateAfterReplace(oldText, newText, WString(replacement));
  m_pageRegion = region;
  m_pageText = std::move(newText);
  if (m_match != -1) {
    const Match& current = m_results[static_cast<uint32_t>(m_match)];
    SelectMatch(current.start, current.start + current.length);
  }
  return true;
}

void CSearchProvider::UpdateAfterReplace(const WString& oldText, const WString& newText,
                                         const WString& replacement) {
  const uint32_t current = static_cast<uint32_t>(m_match);
  const Match match = m_results[current];
  const size_t common =
      std::mismatch(oldText.begin(), oldText.begin() + std::min(oldText.size(), newText.size()),
                    newText.begin())
          .first -
      oldText.begin();
  uint32_t before = 0;
  for (uint32_t j = 0; j < current; ++j)
    if (m_results[j].start < common) ++before;
  if (common < match.start) {
    LogSearch("Invalid replace operation (1)");
    m_results.SetCount(before);
    m_match = static_cast<int32_t>(before) - 1;
    return;
  }
  if (!HoldsAt(newText, match.start, replacement)) {
    LogSearch("Invalid replace operation (2)");
    m_results.SetCount(current);
    m_match = static_cast<int32_t>(current) - 1;
    return;
  }
  m_results[current].length = static_cast<uint32_t>(replacement.size());
  int64_t shift = static_cast<int64_t>(replacement.size()) - match.length;
  const std::u16string_view old(oldText);
  for (uint32_t j = current + 1; j < m_results.Count(); ++j) {
    Match& later = m_results[j];
    const std::u16string_view piece = old.substr(std::min<size_t>(later.start, old.size()), later.length);
    bool found = false;
    for (const int64_t step : {0, 1, -1}) {
      const int64_t at = int64_t{later.start} + shift + step;
      if (at >= 0 && HoldsAt(newText, static_cast<uint64_t>(at), piece)) {
        shift += step;
        found = true;
        break;
      }
    }
    if (!found) {
      LogSearch("Invalid replace operation (3)");
      m_results.SetCount(j);
      break;
    }
    later.start = static_cast<uint32_t>(int64_t{later.start} + shift);
  }
}

bool CSearchProvider::TextContainsMatch(const WString& text, const WString& pattern, uint32_t flags) {
  // An empty pattern matches nothing (its callers never ask for one).
  if (pattern.empty()) return false;
  if (flags & SearchRegex) {
    Platform::CRegex regex;
    CompileRegex(regex, pattern, !(flags & SearchMatchCase));
    StartRegex(regex, text);
    bool found = false;
    size_t start = 0, length = 0;
    if (regex.FindNext(found, start, length) != Platform::RegexStatus::Ok) {
      LogSearch("Regular expression ran out of its budget on the text");
      ThrowEngineError(ErrorInvalidParam);
    }
    return found;
  }
  WString haystack = text;
  WString needle = pattern;
  if (!(flags & SearchMatchCase)) {
    OS::CSystemTools::Instance()->ChangeCase(haystack, false);
    OS::CSystemTools::Instance()->ChangeCase(needle, false);
  }
  const std::u16string_view view(haystack);
  for (size_t at = view.find(needle); at != std::u16string_view::npos;
       at = view.find(needle, at + needle.size()))
    if (!(flags & SearchWholeWords) ||
        IsWholeWordAt(haystack, static_cast<uint32_t>(at), static_cast<uint32_t>(needle.size())))
      return true;
  return false;
}

}  // namespace TQ
