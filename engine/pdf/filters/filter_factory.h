#pragma once
// Creates stream filters by their PDF name or inline-image abbreviation.

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Filters {

class IFilter;

// A new filter (the caller ends it with Destroy). Names are told apart by a few characters, so
// the full names and the abbreviations ("Fl", "AHx" ...) select the same filter. "Crypt" is the
// pass-through crypt filter. A name that selects no filter of this engine is logged as
// "Filter <name> non implemented." and raises ErrorNotImplemented.
IFilter* CreateFilter(const AString& name);

// True when `name` selects one of the image decoders (fax, DCT, JBIG2, JPX), which take the
// image dictionary's size and depth as parameters.
bool IsImageFilter(const AString& name);

}  // namespace Filters
}  // namespace TQ
