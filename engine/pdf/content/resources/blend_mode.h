#pragma once
// The blend mode of a graphics state's BM entry, read one way for every user: the renderer that
// sets it and the resource scan that decides whether a page needs blending at all.

#include <string_view>

namespace TQ {
namespace PDF {

class IObject;

// The mode that `entry` (the resolved BM value) names: a name, or of an array the first name
// that is a known mode. Compatible and unknown modes read as "Normal". False, with nothing set,
// when the entry is neither a name nor an array.
bool ReadBlendMode(IObject* entry, std::string_view& mode);

}  // namespace PDF
}  // namespace TQ
