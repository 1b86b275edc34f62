#include "engine/pdf/forms/xfa/picture/format_data.h"

#include "engine/os/locale.h"

namespace TQ::PDFXFA {
namespace {

struct Keyword {
  std::u16string_view name;
  int32_t category;
};

constexpr Keyword kKeywords[] = {
    {u"num", PictureNum},   {u"text", PictureText}, {u"date", PictureDate},
    {u"time", PictureTime}, {u"null", PictureNull}, {u"zero", PictureZero},
};

// The category keyword at the start of `rest`; its length in `length`, PictureNone without one.
int32_t KeywordAt(std::u16string_view rest, size_t& length) {
  for (const Keyword& k : kKeywords)
    if (rest.substr(0, k.name.size()) == k.name) {
      length = k.name.size();
      return k.category;
    }
  length = 0;
  return PictureNone;
}

// The position of the next "|" outside quotes at or after `from`, npos without one.
size_t NextAlternative(std::u16string_view picture, size_t from) {
  bool quoted = false;
  for (size_t i = from; i < picture.size(); ++i) {
    if (picture[i] == u'\'')
      quoted = !quoted;
    else if (picture[i] == u'|' && !quoted)
      return i;
  }
  return std::u16string_view::npos;
}

struct PredefinedName {
  std::u16string_view name;
  uint32_t kind;  // of GetNumberPattern, or of GetDatePattern and GetTimePattern
};

constexpr PredefinedName kNumberNames[] = {
    {u"integer", 0}, {u"decimal", 1}, {u"currency", 2}, {u"percent", 3}};
constexpr PredefinedName kDateNames[] = {
    {u"default", 2}, {u"full", 0}, {u"long", 1}, {u"medium", 2}, {u"short", 3}};

}  // namespace

size_t PictureRun(std::u16string_view picture) {
  if (picture.empty()) return 0;
  size_t run = 1;
  while (run < picture.size() && picture[run] == picture[0]) ++run;
  return run;
}

WString CFormatData::TextOf(const ISmartPtr<IStr>& text) {
  if (!text) return {};
  const std::u16string_view view = text->GetView();
  return WString(view.data(), view.size());
}

size_t CFormatData::OnPredefined(std::u16string_view name, int32_t category, WString& pattern) {
  if (!m_locale) return 0;
  auto match = [&](const auto& table) -> const PredefinedName* {
    for (const PredefinedName& entry : table) {
      // The name must end there: "short" is not "shortest".
      if (name.substr(0, entry.name.size()) != entry.name) continue;
      if (name.size() > entry.name.size() && name[entry.name.size()] != u'{') continue;
      return &entry;
    }
    return nullptr;
  };
  const PredefinedName* entry = nullptr;
  switch (category) {
    case PictureNum:
      entry = match(kNumberNames);
      if (entry) pattern = TextOf(m_locale->GetNumberPattern(entry->kind));
      break;
    case PictureDate:
      entry = match(kDateNames);
      if (entry) pattern = TextOf(m_locale->GetDatePattern(entry->kind));
      break;
    case PictureTime:
      entry = match(kDateNames);
      if (entry) pattern = TextOf(m_locale->GetTimePattern(entry->kind));
      break;
    default:
      break;
  }
  return entry ? entry->name.size() : 0;
}

bool CFormatData::ParsePicture(std::u16string_view picture, size_t& start, size_t& length) {
  const size_t n = picture.size();
  size_t i = 0;
  size_t altStart = 0;
  // The locale in force when the walk began, fetched when a block first names one.
  bool localeSaved = false;
  bool localeChanged = false;
  WString savedLocale;

  // Literals of a block or of the start state: a separator or quoted text at `i`. Returns 1 when
  // one was handed over, 0 when `i` holds none, -1 when a quote is not closed.
  auto literal = [&]() -> int {
    const char16_t c = picture[i];
    if (IsPictureSeparator(c)) {
      OnLiteral(&picture[i], 1, true);
      ++i;
      return 1;
    }
    if (c == u'\'') {
      const size_t close = picture.find(u'\'', i + 1);
      if (close == std::u16string_view::npos) return -1;
      OnLiteral(picture.data() + i + 1, close - i - 1, false);
      i = close + 1;
      return 1;
    }
    return 0;
  };

  // Symbols and literals of a block body up to "}" or the end; `body` is either the picture at
  // `i` or a predefined pattern. 1 when the body ended at "}" (or at the end of a pattern), 0
  // when a symbol was refused, -1 when the walk fails.
  auto walkPattern = [&](std::u16string_view body, int32_t category) -> int {
    size_t k = 0;
    while (k < body.size()) {
      const char16_t c = body[k];
      if (IsPictureSeparator(c)) {
        OnLiteral(&body[k], 1, true);
        ++k;
        continue;
      }
      if (c == u'\'') {
        const size_t close = body.find(u'\'', k + 1);
        if (close == std::u16string_view::npos) return -1;
        OnLiteral(body.data() + k + 1, close - k - 1, false);
        k = close + 1;
        continue;
      }
      const size_t used = OnSymbol(body.substr(k), category);
      if (used == 0) return 0;
      k += used;
    }
    return 1;
  };

  while (true) {
    bool abandon = false;
    if (i >= n) {
      if (!OnAlternativeDone()) {
        abandon = true;
      } else {
        start = altStart;
        length = n - altStart;
        return true;
      }
    } else if (picture[i] == u'|') {
      if (!OnAlternativeDone()) {
        abandon = true;
      } else {
        start = altStart;
        length = i - altStart;
        return true;
      }
    } else {
      const int lit = literal();
      if (lit < 0) return false;
      if (lit > 0) continue;

      size_t keywordLength = 0;
      const int32_t category = KeywordAt(picture.substr(i), keywordLength);
      if (category == PictureNone) {
        const size_t used = OnSymbol(picture.substr(i), PictureNone);
        if (used == 0)
          abandon = true;
        else
          i += used;
      } else if (category == PictureNull || category == PictureZero) {
        i += keywordLength;
        if (i >= n || picture[i] != u'{' || !(category == PictureNull ? IsNull() : IsZero())) {
          abandon = true;
        } else {
          ++i;
          while (!abandon) {
            if (i >= n) return false;
            if (picture[i] == u'}') {
              ++i;
              break;
            }
            const int l = literal();
            if (l < 0) return false;
            if (l == 0) abandon = true;
          }
        }
      } else {
        i += keywordLength;
        if (i < n && picture[i] == u'(') {
          const size_t close = picture.find(u')', i + 1);
          if (close == std::u16string_view::npos) return false;
          if (m_locale) {
            if (!localeSaved) {
              savedLocale = TextOf(m_locale->GetName());
              localeSaved = true;
            }
            const WString name(picture.data() + i + 1, close - i - 1);
            m_locale->SelectLocale(name.c_str());
            localeChanged = true;
          }
          i = close + 1;
        }
        if (i < n && picture[i] == u'.') {
          WString pattern;
          const size_t used = OnPredefined(picture.substr(i + 1), category, pattern);
          if (used == 0) {
            abandon = true;
          } else {
            i += 1 + used;
            const int r = walkPattern(pattern, category);
            if (r < 0) return false;
            if (r == 0) abandon = true;
          }
        }
        if (!abandon && (i >= n || picture[i] != u'{')) abandon = true;
        if (!abandon) {
          ++i;
          // The block body: literals and symbols until "}".
          while (true) {
            if (i >= n) return false;
            if (picture[i] == u'}') {
              ++i;
              break;
            }
            const int l = literal();
            if (l < 0) return false;
            if (l > 0) continue;
            const size_t used = OnSymbol(picture.substr(i), category);
            if (used == 0) {
              abandon = true;
              break;
            }
            i += used;
          }
        }
      }
    }
    if (!abandon) continue;

    const size_t bar = NextAlternative(picture, i);
    if (bar == std::u16string_view::npos) return false;
    Reset();
    if (localeChanged) {
      m_locale->SelectLocale(savedLocale.c_str());
      localeChanged = false;
    }
    i = bar + 1;
    altStart = i;
  }
}

}  // namespace TQ::PDFXFA
