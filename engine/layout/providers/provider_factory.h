#pragma once
// The page providers a layout document makes by type number.

#include <cstdint>

namespace TQ {
namespace Layout {

class CLayoutDocument;
class IProvider;

// A new provider of `type` bound to `document`, with one reference for the caller;
// ErrorNotImplemented for a type that is not made here.
IProvider* CreateLayoutProvider(CLayoutDocument* document, int32_t type);

}  // namespace Layout
}  // namespace TQ
