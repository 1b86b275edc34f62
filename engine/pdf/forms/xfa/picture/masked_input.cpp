/*
 * Decides which typed characters a picture lets into a field's value, and how the value and the
 * caret appear meanwhile. The text variant reduces the picture to a mask and walks it from the
 * start for each query; the numeric variant reduces it to two digit limits. Both only read the
 * value: CanInsert says how many characters fit, and the caller does the insertion. A text mask
 * needs SetPicture first, as an empty mask accepts nothing, while the numeric variant starts with
 * default limits.
 */
#include "engine/pdf/forms/xfa/picture/masked_input.h"

#include <string_view>

#include "engine/pdf/forms/xfa/picture/format_number.h"
#include "engine/pdf/forms/xfa/picture/format_text.h"

namespace TQ::PDFXFA {
namespace {

constexpr char16_t kPlaceholder = u'_';

// What a text mask keeps of a picture outside quotes.
bool IsMaskCharacter(char16_t c) {
  switch (c) {
    case u' ':
    case u'\'':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u'0':
    case u'9':
    case u':':
    case u'?':
    case u'A':
    case u'O':
    case u'X':
      return true;
    default:
      return false;
  }
}

bool IsShownSeparator(char16_t c) {
  return c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/' || c == u':';
}

// One element of a text mask: a symbol, a literal that is shown, or nothing shown.
enum class MaskItem { Symbol, Shown, Hidden };

}  // namespace

class CMaskedInputText final : public IMaskedInput, public CBaseMemObject {
 public:
  explicit CMaskedInputText(const WString* value) : m_value(value) {}

  void SetPicture(const char16_t* picture, OS::ILocale*) override {
    m_mask.clear();
    bool quoted = false;
    // The category name and the braces drop out here: "text{'ID-'9999}" leaves the mask 'ID-'9999.
    // Both apostrophes are kept, since Classify needs them to follow the quoting.
    for (const char16_t* p = picture; p && *p; ++p) {
      if (*p == u'\'') quoted = !quoted;
      if (quoted || IsMaskCharacter(*p)) m_mask += *p;
    }
  }

  // With the mask 'ID-'9999 and the value "12", position 2 gives 5, in front of the first
  // placeholder of "ID-12__". When the mask has no symbol left for the position, the result is the
  // display's end.
  int32_t ValueToDisplayPosition(int32_t position) override {
    position = ClampToValue(position);
    int32_t shown = 0, symbol = 0;
    bool quoted = false;
    for (char16_t c : m_mask) {
      const MaskItem item = Classify(c, quoted);
      if (item == MaskItem::Symbol) {
        if (symbol == position) return shown;
        ++symbol;
      }
      if (item != MaskItem::Hidden) ++shown;
    }
    return shown;
  }

  // A position inside a literal goes to the symbol after it: in "ID-12__" display position 1 gives
  // 0. Position 7 passes four symbols, and the clamp brings it back to 2, the length of the value.
  int32_t DisplayToValuePosition(int32_t position) override {
    int32_t shown = 0, symbol = 0;
    bool quoted = false;
    for (char16_t c : m_mask) {
      if (shown >= position) break;
      const MaskItem item = Classify(c, quoted);
      if (item == MaskItem::Symbol) ++symbol;
      if (item != MaskItem::Hidden) ++shown;
    }
    return ClampToValue(symbol);
  }

  int32_t CanInsert(const char16_t* text, int32_t position) override {
    if (!text || position < 0) return 0;
    // The symbols from the one that receives the value character at `position`.
    int32_t symbol = 0, accepted = 0;
    bool quoted = false;
    const char16_t* next = text;
    for (char16_t c : m_mask) {
      if (!*next) break;
      if (Classify(c, quoted) != MaskItem::Symbol) continue;
      // Counting stops at the first refused character or at the mask's end: "345" at position 2 of
      // 'ID-'9999 gives 2, as only the third and fourth symbols are left.
      if (symbol++ < position) continue;
      if (!TextSymbolAccepts(c, *next)) break;
      ++next;
      ++accepted;
    }
    return accepted;
  }

  WString GetDisplayText() override {
    WString display;
    size_t index = 0;
    bool quoted = false;
    for (char16_t c : m_mask) {
      switch (Classify(c, quoted)) {
        case MaskItem::Symbol:
          display += m_value && index < m_value->size() ? (*m_value)[index] : kPlaceholder;
          ++index;
          break;
        case MaskItem::Shown:
          display += c;
          break;
        case MaskItem::Hidden:
          break;
      }
    }
    return display;
  }

  // Value characters beyond the last symbol are not looked at, and a mask without symbols is
  // complete.
  bool IsComplete() override {
    size_t index = 0;
    bool quoted = false;
    for (char16_t c : m_mask) {
      if (Classify(c, quoted) != MaskItem::Symbol) continue;
      if (!m_value || index >= m_value->size() || !TextSymbolAccepts(c, (*m_value)[index])) return false;
      ++index;
    }
    return true;
  }

 private:
  // Apostrophes switch quoting and are not shown; quoted characters are shown; outside quotes
  // the symbols take value characters, the separators are shown and "*", "+", "?" are not.
  static MaskItem Classify(char16_t c, bool& quoted) {
    // Tested before `quoted`; otherwise the closing apostrophe would be shown and the quoting
    // would not end.
    if (c == u'\'') {
      quoted = !quoted;
      return MaskItem::Hidden;
    }
    if (quoted) return MaskItem::Shown;
    if (IsTextSymbol(c)) return MaskItem::Symbol;
    return IsShownSeparator(c) ? MaskItem::Shown : MaskItem::Hidden;
  }

  int32_t ClampToValue(int32_t position) const {
    const auto length = static_cast<int32_t>(m_value ? m_value->size() : 0);
    if (position < 0) return 0;
    return position > length ? length : position;
  }

  const WString* m_value;
  WString m_mask;
};

class CMaskedInputNum final : public IMaskedInput, public CBaseMemObject {
 public:
  explicit CMaskedInputNum(const WString* value) : m_value(value) {}

  void SetPicture(const char16_t* picture, OS::ILocale* locale) override {
    // Set first, so that a missing picture, or one that Scan refuses, does not keep the limits of
    // an earlier one.
    m_integer = kDefaultInteger;
    m_fraction = kDefaultFraction;
    if (!picture || !*picture) return;
    CFormatNumberInfo info(locale);
    size_t start = 0, length = 0;
    if (!info.Scan(picture, start, length)) return;
    int64_t integer = info.GetIntegerPositions();
    int64_t fraction = info.GetFractionPositions();
    // Three integer positions and no fraction become one and two, so that 125% can be typed as
    // 1.25. No integer and three fraction positions also become one and two. A picture with both
    // kinds keeps its counts.
    if (info.HasPercent()) {
      // A percentage is typed as the number it shows divided by 100.
      if (integer == 0 && fraction > 0) {
        integer = 1;
        --fraction;
      } else if (fraction == 0) {
        fraction = integer < 2 ? integer : 2;
        integer -= fraction;
      }
    }
    m_integer = integer;
    m_fraction = fraction;
  }

  int32_t ValueToDisplayPosition(int32_t position) override { return position; }
  int32_t DisplayToValuePosition(int32_t position) override { return position; }

  int32_t CanInsert(const char16_t* text, int32_t position) override {
    if (!text || position < 0) return 0;
    // Each accepted character goes into a copy, so that the next is tested against the value it
    // would meet. Under the default limits "1.5.2" typed into an empty value gives 3: the second
    // point finds the first.
    WString value = m_value ? *m_value : WString();
    auto at = static_cast<size_t>(position);
    if (at > value.size()) return 0;
    int32_t accepted = 0;
    for (const char16_t* p = text; *p; ++p) {
      if (!Accepts(value, at, *p)) break;
      value.insert(at, 1, *p);
      ++at;
      ++accepted;
    }
    return accepted;
  }

  WString GetDisplayText() override { return m_value ? *m_value : WString(); }
  bool IsComplete() override { return true; }

 private:
  static constexpr int64_t kDefaultInteger = 15;
  static constexpr int64_t kDefaultFraction = 53;

  bool Accepts(const WString& value, size_t at, char16_t c) const {
    const bool signed_ = !value.empty() && value[0] == u'-';
    // Nothing may go in front of the minus sign.
    if (signed_ && at == 0) return false;
    const size_t dot = value.find(u'.');
    if (c >= u'0' && c <= u'9') {
      if (dot != WString::npos && at >= dot + 1)
        return static_cast<int64_t>(value.size() - dot - 1) < m_fraction;
      if (dot != WString::npos && at == dot) return static_cast<int64_t>(value.size() - dot - 1) < m_fraction;
      const size_t end = dot == WString::npos ? value.size() : dot;
      // The sign takes no digit position: "-12" holds two digits.
      const int64_t digits = static_cast<int64_t>(end) - (signed_ ? 1 : 0);
      return digits < m_integer;
    }
    // The digits to the right of a new point become the fraction: with two fraction digits
    // allowed, "1234" takes a point at position 2 but not at 1.
    if (c == u'.') return dot == WString::npos && static_cast<int64_t>(value.size() - at) <= m_fraction;
    if (c == u'-') return at == 0 && !signed_;
    return false;
  }

  const WString* m_value;
  int64_t m_integer = kDefaultInteger;
  int64_t m_fraction = kDefaultFraction;
};

std::unique_ptr<IMaskedInput> CreateMaskedInput(const WString* value, bool numeric) {
  if (numeric) return std::make_unique<CMaskedInputNum>(value);
  return std::make_unique<CMaskedInputText>(value);
}

}  // namespace TQ::PDFXFA
