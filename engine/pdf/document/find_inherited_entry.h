#pragma once
// The lookup of inheritable entries (a page's boxes, rotation and resources; a field's flags):
// the entry on the dictionary itself or on the nearest dictionary along "Parent".

#include <cstdint>
#include <string_view>

namespace TQ {
namespace PDF {

class IDictionary;
class IObject;

// The value under `key` of object type `type` (ObjectArray, ObjectNumeric ...) found first on
// `dictionary` and then along its "Parent" chain; a value of another type is passed over like
// a missing one. Null when the chain ends without one (also for a null dictionary). A chain
// that returns to a dictionary already visited ends there. Writes nothing, adds no reference.
IObject* FindInheritedEntry(IDictionary* dictionary, std::string_view key, int32_t type);

// What a page draws: the resources it draws with (its own or the nearest ancestor's) and its
// Contents when that is a stream or an array of streams; either may be null.
struct PageDrawing {
  IDictionary* resources;
  IObject* contents;
};
PageDrawing FindPageDrawing(IDictionary* page);

}  // namespace PDF
}  // namespace TQ
