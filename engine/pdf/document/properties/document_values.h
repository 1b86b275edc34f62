#pragma once
// Small value helpers of the document structure: rectangles in PDF arrays, typed entries, and
// the quiet edits with which the structure repairs damage found while a document is opened.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

class IObjectFactory;

// [x1 y1 x2 y2] as a normalised rectangle (negative extents flipped). Missing, non-numeric or
// non-finite elements count as 0; a null array gives the zero rectangle.
tq_rect ReadRectArray(IArray* array);
// A new direct array [x y x+width y+height].
IArray* MakeRectArray(IObjectFactory* factory, const tq_rect& rect);
// A new direct number; whole values within the 32-bit range are written as integers.
INumeric* MakeNumber(IObjectFactory* factory, double value);

// The name under `key` equals `name`.
bool HasName(IDictEntries* dictionary, std::string_view key, std::string_view name);

// Repairs made while a document is opened are neither undo steps nor edits: they change the
// objects in memory and mark them modified (so that a later save keeps the repair), but they
// do not mark the document modified, which would keep it from showing an earlier revision.
void QuietSet(IDictionary* dictionary, std::string_view key, IObject* value);
void QuietRemove(IDictionary* dictionary, std::string_view key);
// Marks an object of the document as changed without telling the document.
void MarkObjectModified(IObject* object);

}  // namespace PDF
}  // namespace TQ
