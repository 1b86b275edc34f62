#pragma once
// The Unicode libraries (character data and converters; locales, formats, charset detection and
// regular expressions), loaded on first use: with their relocations and data they are a large part
// of a program's start-up, and a page can be read and drawn without them. The two load separately,
// so character data and converters never pull in the formatting library.

#include <unicode/ubrk.h>
#include <unicode/ucal.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucsdet.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/uregex.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

namespace TQ::Platform {

// Entry points of the common library. The names are macros that add the library's version, as
// its exported symbols do.
#define TQ_ICU_UC_FUNCTIONS(X) \
  X(UCNV_FROM_U_CALLBACK_STOP) \
  X(u_charDirection)           \
  X(u_charType)                \
  X(u_errorName)               \
  X(u_getIntPropertyValue)     \
  X(u_strCaseCompare)          \
  X(u_tolower)                 \
  X(u_toupper)                 \
  X(ubrk_close)                \
  X(ubrk_first)                \
  X(ubrk_following)            \
  X(ubrk_isBoundary)           \
  X(ubrk_next)                 \
  X(ubrk_open)                 \
  X(ubrk_preceding)            \
  X(ucnv_close)                \
  X(ucnv_fromUChars)           \
  X(ucnv_getMaxCharSize)       \
  X(ucnv_open)                 \
  X(ucnv_setFromUCallBack)     \
  X(ucnv_setSubstChars)        \
  X(ucnv_toUChars)             \
  X(uloc_getDefault)           \
  X(uloc_getLocaleForLCID)     \
  X(uloc_setKeywordValue)      \
  X(uscript_getScript)         \
  X(uscript_getShortName)

// Entry points of the internationalisation library.
#define TQ_ICU_I18N_FUNCTIONS(X) \
  X(ucal_close)                  \
  X(ucal_getAttribute)           \
  X(ucal_getTimeZoneDisplayName) \
  X(ucal_open)                   \
  X(ucsdet_close)                \
  X(ucsdet_detect)               \
  X(ucsdet_getName)              \
  X(ucsdet_open)                 \
  X(ucsdet_setText)              \
  X(udat_close)                  \
  X(udat_countSymbols)           \
  X(udat_format)                 \
  X(udat_getSymbols)             \
  X(udat_open)                   \
  X(udat_toPattern)              \
  X(unum_close)                  \
  X(unum_getAttribute)           \
  X(unum_getSymbol)              \
  X(unum_open)                   \
  X(uregex_close)                \
  X(uregex_end)                  \
  X(uregex_findNext)             \
  X(uregex_open)                 \
  X(uregex_setStackLimit)        \
  X(uregex_setText)              \
  X(uregex_setTimeLimit)         \
  X(uregex_start)

#define TQ_ICU_POINTER(name) decltype(&::name) name;
struct IcuUcApi {
  TQ_ICU_UC_FUNCTIONS(TQ_ICU_POINTER)
};
struct IcuI18nApi {
  TQ_ICU_I18N_FUNCTIONS(TQ_ICU_POINTER)
};
#undef TQ_ICU_POINTER

// The libraries' entry points, loaded once each (thread-safe); null when a library or one of its
// entry points cannot be found.
const IcuUcApi* IcuUc();
const IcuI18nApi* IcuI18n();

}  // namespace TQ::Platform
