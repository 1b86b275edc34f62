/*
 * Looks up character properties through the ICU function table that IcuUc() returns, with a
 * fallback in each path for when it returns null. The per-character tests rest on one
 * general-category lookup. The two text functions walk UTF-16, joining a surrogate pair into one
 * code point before the lookup and then stepping over both units.
 */
#include "platform/text/char_types.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/text/icu_api.h"

namespace TQ::Platform {

uint16_t GetCharLayoutClass(char32_t c) {
  // Without the Unicode library every character is of no known class.
  const IcuUcApi* icu = IcuUc();
  if (!icu) return 0;
  switch (icu->u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
      return 1;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
      return 2;
    case U_EUROPEAN_NUMBER:
      return 3;
    case U_EUROPEAN_NUMBER_SEPARATOR:
      return 4;
    case U_EUROPEAN_NUMBER_TERMINATOR:
      return 5;
    case U_ARABIC_NUMBER:
      return 6;
    case U_COMMON_NUMBER_SEPARATOR:
      return 7;
    case U_BLOCK_SEPARATOR:
      return 8;
    case U_SEGMENT_SEPARATOR:
      return 9;
    case U_WHITE_SPACE_NEUTRAL:
      return 10;
    case U_OTHER_NEUTRAL:
      return 11;
    // Combining marks and the bidi embedding, override and isolate controls end up here.
    default:
      return 0;
  }
}

void GetCharLayoutClasses(const char16_t* text, size_t count, uint16_t* types) {
  size_t i = 0;
  while (i < count) {
    char32_t c = text[i];
    size_t units = 1;
    // The bound is tested before text[i + 1] is read, so a lead surrogate in last place counts as
    // a single unit. For D83D DE00, c becomes 0x1F600 and both entries of types get 11.
    if (U16_IS_LEAD(c) && i + 1 < count && U16_IS_TRAIL(text[i + 1])) {
      c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
      units = 2;
    }
    const uint16_t type = GetCharLayoutClass(c);
    for (size_t k = 0; k < units; ++k) types[i + k] = type;
    i += units;
  }
}

namespace {

// The general category of a code point; -1 without the Unicode library.
int32_t CategoryOf(char32_t c) {
  const IcuUcApi* icu = IcuUc();
  if (!icu) return -1;
  return icu->u_charType(static_cast<UChar32>(c));
}

}  // namespace

bool IsLetterChar(char32_t c) {
  switch (CategoryOf(c)) {
    // ICU categories start at 0 (unassigned), so -1 cannot clash with a real one.
    case -1:
      return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return true;
    default:
      return false;
  }
}

bool IsDigitChar(char32_t c) {
  const int32_t category = CategoryOf(c);
  if (category == -1) return c >= u'0' && c <= u'9';
  // Other numerics, such as superscript two or Roman numeral characters, have different categories
  // and give false.
  return category == U_DECIMAL_DIGIT_NUMBER;
}

bool IsAlphanumericChar(char32_t c) { return IsLetterChar(c) || IsDigitChar(c); }

bool IsUpperCaseChar(char32_t c) {
  const int32_t category = CategoryOf(c);
  if (category == -1) return c >= u'A' && c <= u'Z';
  // Title-case letters such as U+01C5 are letters but not upper case here.
  return category == U_UPPERCASE_LETTER;
}

void ChangeCase(char16_t* text, size_t count, bool upper) {
  // Without the Unicode library only the basic Latin letters change.
  const IcuUcApi* icu = IcuUc();
  size_t i = 0;
  while (i < count) {
    UChar32 c = text[i];
    size_t units = 1;
    if (U16_IS_LEAD(c) && i + 1 < count && U16_IS_TRAIL(text[i + 1])) {
      c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
      units = 2;
    }
    // Stays equal to c when there is no single-character mapping: u_toupper returns U+00DF
    // unchanged, so nothing is written.
    UChar32 mapped = c;
    if (icu)
      mapped = upper ? icu->u_toupper(c) : icu->u_tolower(c);
    else if (upper && c >= u'a' && c <= u'z')
      mapped = c - 0x20;
    else if (!upper && c >= u'A' && c <= u'Z')
      mapped = c + 0x20;
    // Only mappings that keep the UTF-16 length are applied, so the text never moves.
    if (mapped != c && static_cast<size_t>(U16_LENGTH(mapped)) == units) {
      if (units == 1) {
        text[i] = static_cast<char16_t>(mapped);
      } else {
        // Upper-casing U+10428 (D801 DC28) gives U+10400, written back as D801 DC00.
        text[i] = U16_LEAD(mapped);
        text[i + 1] = U16_TRAIL(mapped);
      }
    }
    i += units;
  }
}

}  // namespace TQ::Platform
