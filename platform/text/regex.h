#pragma once
// Regular expressions over UTF-16 text, with the matcher's work and backtracking memory bounded:
// a pattern that would run away on a text ends with a status, never a hang or an exhausted stack.

#include <cstddef>
#include <cstdint>
#include <string>

struct URegularExpression;

namespace TQ::Platform {

enum class RegexStatus {
  Ok,
  // The pattern does not compile; the offset and the reason say where and why.
  BadPattern,
  // The work or memory budget ran out during a match.
  LimitReached,
  // The Unicode library could not be loaded.
  Unavailable,
};

class CRegex {
 public:
  CRegex() = default;
  ~CRegex();
  CRegex(const CRegex&) = delete;
  CRegex& operator=(const CRegex&) = delete;

  // Compiles `pattern`; on BadPattern, `errorOffset` is the pattern's code unit where compiling
  // stopped (-1 when the library does not tell) and `reason` the library's name of the fault.
  RegexStatus Compile(const char16_t* pattern, size_t length, bool ignoreCase, int32_t& errorOffset,
                      std::string& reason);
  // Starts matching over `text`, which must stay unchanged until the next SetText. `steps` bounds
  // the work of each match (steps of the matcher, roughly a millisecond each), `stackBytes` its
  // backtracking memory.
  RegexStatus SetText(const char16_t* text, size_t length, int32_t steps, int32_t stackBytes);
  // The next match after the previous one: Ok with `found` set and its code units, or with
  // `found` clear when there is none; LimitReached when a budget ran out.
  RegexStatus FindNext(bool& found, size_t& start, size_t& length);

 private:
  URegularExpression* m_regex = nullptr;
};

}  // namespace TQ::Platform
