/*
 * Wraps one compiled ICU pattern, which Compile opens and the destructor or the next Compile
 * closes. The order is Compile, SetText, then FindNext as often as needed, because the ICU object
 * carries the text and the position from call to call. Without a compiled pattern SetText and
 * FindNext answer Unavailable.
 */
#include "platform/text/regex.h"

#include <climits>

#include "platform/text/icu_api.h"

namespace TQ::Platform {

CRegex::~CRegex() {
  if (m_regex) IcuI18n()->uregex_close(m_regex);
}

RegexStatus CRegex::Compile(const char16_t* pattern, size_t length, bool ignoreCase, int32_t& errorOffset,
                            std::string& reason) {
  errorOffset = -1;
  reason.clear();
  const IcuI18nApi* icu = IcuI18n();
  if (!icu) return RegexStatus::Unavailable;
  // The old pattern goes before the new one is examined, so after BadPattern the object holds none
  // rather than the previous one.
  if (m_regex) {
    icu->uregex_close(m_regex);
    m_regex = nullptr;
  }
  if (length > INT32_MAX) {
    reason = "pattern too long";
    return RegexStatus::BadPattern;
  }
  UParseError where{};
  UErrorCode status = U_ZERO_ERROR;
  m_regex = icu->uregex_open(reinterpret_cast<const UChar*>(pattern), static_cast<int32_t>(length),
                             ignoreCase ? UREGEX_CASE_INSENSITIVE : 0, &where, &status);
  if (U_FAILURE(status)) {
    if (m_regex) icu->uregex_close(m_regex);
    m_regex = nullptr;
    errorOffset = where.offset;
    // The error names live in the common library, which loads separately and may be missing even
    // though the pattern functions are there.
    const IcuUcApi* uc = IcuUc();
    reason = uc ? uc->u_errorName(status) : "regular expression error";
    return RegexStatus::BadPattern;
  }
  return RegexStatus::Ok;
}

RegexStatus CRegex::SetText(const char16_t* text, size_t length, int32_t steps, int32_t stackBytes) {
  const IcuI18nApi* icu = IcuI18n();
  if (!icu || !m_regex) return RegexStatus::Unavailable;
  if (length > INT32_MAX) return RegexStatus::LimitReached;
  UErrorCode status = U_ZERO_ERROR;
  icu->uregex_setText(m_regex, reinterpret_cast<const UChar*>(text), static_cast<int32_t>(length), &status);
  // The three calls share one status. ICU does nothing when it already holds a failure, so a
  // single test at the end covers them all.
  icu->uregex_setTimeLimit(m_regex, steps, &status);
  icu->uregex_setStackLimit(m_regex, stackBytes, &status);
  return U_FAILURE(status) ? RegexStatus::LimitReached : RegexStatus::Ok;
}

RegexStatus CRegex::FindNext(bool& found, size_t& start, size_t& length) {
  found = false;
  const IcuI18nApi* icu = IcuI18n();
  if (!icu || !m_regex) return RegexStatus::Unavailable;
  UErrorCode status = U_ZERO_ERROR;
  const bool hit = icu->uregex_findNext(m_regex, &status);
  // Every failure of a compiled pattern during a match is a budget that ran out (time, stack,
  // or the memory the matcher asked for).
  if (U_FAILURE(status)) return RegexStatus::LimitReached;
  if (!hit) return RegexStatus::Ok;
  // Group 0 is the whole match: start 3 and end 7 give a length of 4. An empty match has equal
  // ends and still counts as found.
  const int32_t first = icu->uregex_start(m_regex, 0, &status);
  const int32_t end = icu->uregex_end(m_regex, 0, &status);
  if (U_FAILURE(status) || first < 0 || end < first) return RegexStatus::LimitReached;
  found = true;
  start = static_cast<size_t>(first);
  length = static_cast<size_t>(end - first);
  return RegexStatus::Ok;
}

}  // namespace TQ::Platform
