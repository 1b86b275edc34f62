#pragma once
// The text form of enumeration values in markup: names and decimal numbers, separated by commas,
// combined bit by bit ("tool_mode_ink, tool_mode_eraser").

#include <cstdint>
#include <functional>
#include <string_view>

namespace TQ::UWP {

// Gives the value of an enumeration member name (exact, case-sensitive); false when there is none.
using EnumNameLookup = std::function<bool(std::u16string_view name, int32_t& value)>;

// The bitwise OR of the pieces of `text`. Pieces are what lies between white space at the start,
// white space at the end and every comma with the white space around it; empty pieces are
// skipped. A piece is a member name, or is read as a signed decimal number (sign, digits, the rest
// ignored) that must fit 32 bits. False for a piece that is neither, for a number too large, and
// for a text without any piece.
bool ParseEnumText(std::u16string_view text, const EnumNameLookup& lookup, uint32_t& result);

}  // namespace TQ::UWP
