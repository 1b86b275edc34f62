/*
 * Marks where text may be split into clusters and lines, as flags for each position between UTF-16
 * code units. FindTextBoundaries asks ICU for both kinds of boundary, loading the library on first
 * use, and fills in whichever kind failed with simple rules. It then adjusts the combined flags so
 * that line breaks fall only on cluster boundaries and the end of the text carries no break flag.
 */
#include "platform/dwrite/layout_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/uvernum.h>

#include "platform/library_loader.h"

namespace TQ::Platform {
namespace {

#define TQ_ICU_BREAK_FUNCTIONS(X) \
  X(ubrk_open)                    \
  X(ubrk_close)                   \
  X(ubrk_first)                   \
  X(ubrk_next)                    \
  X(ubrk_getRuleStatus)

#define TQ_ICU_BREAK_POINTER(name) decltype(&::name) name;
struct IcuBreakApi {
  TQ_ICU_BREAK_FUNCTIONS(TQ_ICU_BREAK_POINTER)
};
#undef TQ_ICU_BREAK_POINTER

const IcuBreakApi* IcuBreaks() {
  static const IcuBreakApi* api = []() -> const IcuBreakApi* {
    // The major version comes from the ICU headers used for the build, because the function types
    // and symbol names bound here belong to that version.
    void* module = OpenLibrary("libicuuc.so." TQ_STRINGIZE(U_ICU_VERSION_MAJOR_NUM));
    if (!module) return nullptr;
    static IcuBreakApi loaded{};
    bool ok = true;
// ICU's headers can rename functions with a version suffix through macros; TQ_STRINGIZE yields the
// name after that renaming, as the library exports it.
#define TQ_ICU_BREAK_BIND(name) ok = ok && BindSymbol(module, TQ_STRINGIZE(name), loaded.name);
    TQ_ICU_BREAK_FUNCTIONS(TQ_ICU_BREAK_BIND)
#undef TQ_ICU_BREAK_BIND
    return ok ? &loaded : nullptr;
  }();
  return api;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Iterates one kind of boundary; false when the library is missing or refuses the text.
bool MarkBoundaries(const IcuBreakApi* icu, UBreakIteratorType kind, const char16_t* text, uint32_t length,
                    std::vector<uint8_t>& flags) {
  // ICU takes the length as int32_t. Every false return happens before flags is touched, so the
  // fallback starts without partial marks.
  if (!icu || length > INT32_MAX) return false;
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it =
      icu->ubrk_open(kind, "", reinterpret_cast<const UChar*>(text), static_cast<int32_t>(length), &status);
  if (U_FAILURE(status) || !it) {
    if (it) icu->ubrk_close(it);
    return false;
  }
  icu->ubrk_first(it);
  for (int32_t at = icu->ubrk_next(it); at != UBRK_DONE; at = icu->ubrk_next(it)) {
    if (at <= 0 || static_cast<uint32_t>(at) > length) continue;
    if (kind == UBRK_CHARACTER) {
      flags[at] |= BoundaryCluster;
    } else {
      flags[at] |= BoundaryLineBreak;
      const int32_t rule = icu->ubrk_getRuleStatus(it);
      // The rule status tells a mandatory break from a mere opportunity; the upper limit is
      // exclusive.
      if (rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT) flags[at] |= BoundaryHardBreak;
    }
  }
  icu->ubrk_close(it);
  return true;
}

// Without the library: clusters are code points, lines break after spaces and line breaks.
void MarkPlainBoundaries(const char16_t* text, uint32_t length, std::vector<uint8_t>& flags, bool clusters,
                         bool lines) {
  for (uint32_t i = 1; i <= length; ++i) {
    // Position i lies between text[i - 1] and text[i], and is skipped only when it would split a
    // surrogate pair.
    if (clusters && !(i < length && IsHighSurrogate(text[i - 1]) && IsLowSurrogate(text[i])))
      flags[i] |= BoundaryCluster;
    if (lines && i < length) {
      const char16_t c = text[i - 1];
      // In "\r\nx" position 1 is skipped and position 2 gets the hard break. In "a  b" only
      // position 3, after the last space, becomes an opportunity.
      if (IsLineBreakCharacter(c) && !(c == u'\r' && text[i] == u'\n'))
        flags[i] |= BoundaryLineBreak | BoundaryHardBreak;
      else if (c == u' ' && text[i] != u' ')
        flags[i] |= BoundaryLineBreak;
    }
  }
}

}  // namespace

bool IsLineBreakCharacter(char16_t c) {
  return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Fills length + 1 entries, where flags[i] describes the position before code unit i. Empty text
// yields a single cluster boundary.
void FindTextBoundaries(const char16_t* text, uint32_t length, std::vector<uint8_t>& flags) {
  flags.assign(static_cast<size_t>(length) + 1, 0);
  flags[0] = BoundaryCluster;
  flags[length] |= BoundaryCluster;
  if (length == 0) return;
  const IcuBreakApi* icu = IcuBreaks();
  const bool clusters = MarkBoundaries(icu, UBRK_CHARACTER, text, length, flags);
  const bool lines = MarkBoundaries(icu, UBRK_LINE, text, length, flags);
  // Each kind falls back on its own, so good ICU clusters are kept when only the line iterator
  // fails.
  if (!clusters || !lines) MarkPlainBoundaries(text, length, flags, !clusters, !lines);
  // A line break character always closes its cluster, so that a line never ends inside one.
  for (uint32_t i = 0; i < length; ++i) {
    if (IsLineBreakCharacter(text[i]) && !(text[i] == u'\r' && i + 1 < length && text[i + 1] == u'\n'))
      flags[i + 1] |= BoundaryCluster;
  }
  // The end of the text is no break opportunity of its own; a line break before it still ends its line.
  flags[length] &= static_cast<uint8_t>(~(BoundaryLineBreak | BoundaryHardBreak));
  // Line breaks only between clusters.
  for (uint32_t i = 1; i < length; ++i) {
    // This must come after the loop that adds cluster boundaries behind line break characters, or
    // those breaks could be removed here.
    if (!(flags[i] & BoundaryCluster))
      flags[i] &= static_cast<uint8_t>(~(BoundaryLineBreak | BoundaryHardBreak));
  }
}

}  // namespace TQ::Platform
