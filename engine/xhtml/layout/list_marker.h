#pragma once
// List item markers (bullets, numbers, letters, Roman and Greek numerals) and a token splitter.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ::XHTML {

// The marker text of a list item for the computed list-style-type and the list's counter, which
// advances by one on every call.
WString MakeListMarker(int32_t listStyleType, int32_t& counter);

// Skips separators from `position`, then takes the characters up to the next separator as
// `token`; false, with `position` at the end, when only separators remain.
bool NextToken(std::u16string_view text, WString& token, size_t& position, std::u16string_view separators);

}  // namespace TQ::XHTML
