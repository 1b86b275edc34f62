#pragma once
// One declaration as the cascade applies it: the property, the value as one text and that text
// read into tokens once, so that a rule matching many elements is read a single time.

#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/xhtml/css/value.h"

namespace TQ::CSS {

struct ParsedDeclaration {
  // Not yet looked up by the receiver.
  static constexpr int32_t kPropertyNotLooked = -2;

  ParsedDeclaration(std::string_view name, AString valueText, bool isImportant)
      : property(name.data(), name.size()), text(std::move(valueText)), value(text), important(isImportant) {}

  AString property;  // lower-cased
  AString text;      // the values as one text: "1px solid red"
  CValueTokens value;
  bool important = false;
  // The receiver's own number for the property, filled when the declaration first reaches one;
  // negative when it does not know the property.
  mutable int32_t receiverProperty = kPropertyNotLooked;
};

}  // namespace TQ::CSS
