#pragma once
// Identifiers of layout objects in a package (decoration names, referenced documents), and the
// check of names that become archive entries.

#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Layout {

// A new GUID as text; when the platform gives none, one made from the engine's own generator,
// so that two objects never share an empty identifier.
WString NewLayoutId();

// True for a name that may become an archive entry of a package: 1 to 100 characters of
// [A-Za-z0-9._-], not starting with "." and not, ASCII case folded, a name of the package's
// own parts.
bool IsValidEntryName(std::u16string_view name);

}  // namespace Layout
}  // namespace TQ
