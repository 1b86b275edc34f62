#pragma once
// The common base of the picture-clause formatters of each category, and the one walker that
// reads a picture clause left to right and hands its symbols and literals to the formatter.
// A picture is a list of alternatives separated by "|"; each is a run of items: separators
// (space , - . / :), quoted text, category blocks ("num{...}", "date(de_DE){...}",
// "date.short{}"), null and zero blocks, or a bare run of symbols.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace OS {
class ILocale;
}
namespace PDFXFA {

enum PictureCategory : int32_t {
  PictureNone = 0,  // a bare symbol run
  PictureNum = 1,
  PictureText = 2,
  PictureDate = 3,
  PictureTime = 4,
  PictureNull = 5,
  PictureZero = 6,
};

// Formatters live on the stack for one call; the locale belongs to the caller.
class CFormatData {
 public:
  explicit CFormatData(OS::ILocale* locale) : m_locale(locale) {}
  virtual ~CFormatData() = default;
  CFormatData(const CFormatData&) = delete;
  CFormatData& operator=(const CFormatData&) = delete;

  // Walks `picture` and gives the start and length of the first alternative that went through,
  // or false when none did.
  virtual bool ParsePicture(std::u16string_view picture, size_t& start, size_t& length);
  // `picture` starts at the symbol; the number of its characters the category takes as one
  // symbol, 0 when it is none of the category's (or the value does not fit it).
  virtual size_t OnSymbol(std::u16string_view picture, int32_t category) = 0;
  // `name` starts at a predefined pattern's name; its length, with the locale's pattern for it
  // in `pattern`, or 0 when the name is unknown for the category.
  virtual size_t OnPredefined(std::u16string_view name, int32_t category, WString& pattern);
  virtual bool IsNull() { return false; }
  virtual bool IsZero() { return false; }
  // One separator character, or the text of a quoted literal.
  virtual void OnLiteral(const char16_t* text, size_t length, bool separator) = 0;
  // Clears what an abandoned alternative produced.
  virtual void Reset() = 0;
  // Called when an alternative went through; false makes the walk go on with the next one (a
  // parser that did not take all of its input).
  virtual bool OnAlternativeDone() { return true; }

  OS::ILocale* GetLocale() const { return m_locale; }

 protected:
  // The text of a locale symbol or pattern (GetNumberSymbol and the like), empty without one.
  static WString TextOf(const ISmartPtr<IStr>& text);

  OS::ILocale* m_locale;
};

// The separators that stand as literals between symbols.
constexpr bool IsPictureSeparator(char16_t c) {
  return c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/' || c == u':';
}

// The length of the run of `picture[0]` at its start (0 for an empty picture).
size_t PictureRun(std::u16string_view picture);

}  // namespace PDFXFA
}  // namespace TQ
