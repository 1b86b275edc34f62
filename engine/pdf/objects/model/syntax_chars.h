#pragma once
// The classes of bytes in PDF syntax, shared by the object lexer and the content reader.

#include <cstdint>

namespace TQ {
namespace PDF {
namespace Syntax {

enum CharClass : uint8_t { Regular = 0, White = 1, Delimiter = 2, Eol = 3, Comment = 4 };

struct CharClasses {
  uint8_t of[256] = {};
  constexpr CharClasses() {
    of[0x00] = of[0x09] = of[0x0C] = of[0x20] = White;
    of[0x0A] = of[0x0D] = Eol;
    of[static_cast<uint8_t>('%')] = Comment;
    for (char c : {'(', ')', '/', '<', '>', '[', ']', '{', '}'}) of[static_cast<uint8_t>(c)] = Delimiter;
  }
};
inline constexpr CharClasses kClasses;

}  // namespace Syntax
}  // namespace PDF
}  // namespace TQ
