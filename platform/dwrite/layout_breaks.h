#pragma once
// Where a text may be broken into lines and where its grapheme clusters start, over the Unicode
// library's break iterators (loaded on first use).

#include <cstdint>
#include <vector>

namespace TQ::Platform {

enum TextBoundary : uint8_t {
  // A line may end before this position.
  BoundaryLineBreak = 1,
  // A line must end before this position (the text before it ends with a line break).
  BoundaryHardBreak = 2,
  // A grapheme cluster starts at this position; carets stand only here.
  BoundaryCluster = 4,
};

// One flag byte per position 0 … length (TextBoundary bits). Position 0 and `length` are cluster
// boundaries; position 0 is never a line break. Unpaired surrogates count as clusters of their own.
void FindTextBoundaries(const char16_t* text, uint32_t length, std::vector<uint8_t>& flags);

// True for the characters that end a line by themselves (line feed, carriage return, next line,
// line and paragraph separators, vertical tab, form feed).
bool IsLineBreakCharacter(char16_t c);

}  // namespace TQ::Platform
