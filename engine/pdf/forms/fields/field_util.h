#pragma once
// Helpers the field classes share: the document's form, small dictionary edits, the field
// events and the hooks into the widget appearance builder.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class CDocFieldEvent;
namespace PDF {

class CFieldBase;
class CFormFields;
class IArray;
class IBarcodeImage;
class IDictionary;
class IObject;
class IString;
class IWidget;

// The dictionary's Parent, or null.
IDictionary* ParentOf(IDictionary* dictionary);
// The form of the document the dictionary belongs to; null when it has none.
CFormFields* FormOf(IDictionary* dictionary);
// The position of the first element of the array that resolves to the dictionary; -1 when none.
int32_t IndexInArray(IArray* array, IDictionary* dictionary);
// The same, looked at `hint` first: a caller that knows the position finds it without a search.
int32_t IndexInArray(IArray* array, IDictionary* dictionary, uint32_t hint);
// A reference to the dictionary, which becomes indirect.
IObject* ReferenceTo(IDictionary* dictionary);
IArray* GetOrCreateArray(IDictionary* dictionary, std::string_view key);
// Appends a reference to `kid` to the field's Kids unless Kids lists it already.
void AppendKid(IDictionary* field, IDictionary* kid);
// A deep copy made by the owner's document; null for null.
IObject* DeepCopy(IDictionary* owner, IObject* value);
WString TextOf(IString* string);
IString* MakeTextString(IDictionary* owner, const WString& text);
void SetNameEntry(IDictionary* dictionary, std::string_view key, std::string_view name);
void SetIntegerEntry(IDictionary* dictionary, std::string_view key, int64_t value);
// Offers a field event to the document's event sink when the form's field-events flag is set;
// false when the sink handled it and rejected the change.
bool OfferFieldEvent(IDictionary* widget, CDocFieldEvent& event);
// Calls `visit` for the dictionary and each ancestor along Parent until it returns false; a
// chain that comes back to a dictionary already visited ends there (a short loop may be walked
// round a few times first, so `visit` must be a search, not a collection).
template <class Visit>
void WalkParentChain(IDictionary* start, Visit&& visit);

// The field object attached to a dictionary, or null.
CFieldBase* FieldBaseOf(IRefObject* object);

// Draws the widget's appearance and stores it in `cache` (made when null); false when nothing
// could be drawn.
bool BuildFieldAppearance(IWidget* widget, IDictionary*& cache);
// Puts a placeholder appearance under the on-state name of a check box or radio widget.
void EnsureFieldOnStateAppearance(IWidget* widget, std::string_view name);
// The height in page units of one row of a choice widget's list for a text area of `area`, at
// the size its DA gives (an automatic size fits the longest option); 0 when the font is unknown.
double ChoiceItemHeight(IWidget* widget, const tq_size& area);
// The barcode properties of the widget's PMD, with a reference; null without PMD.
ISmartPtr<IBarcodeImage> GetBarcodeImage(IDictionary* widget);

template <class Visit>
void WalkParentChain(IDictionary* start, Visit&& visit) {
  // Most chains are short: the visited set is only filled once a chain is longer.
  constexpr uint32_t kShortChain = 32;
  tq_set<IDictionary*> visited;
  uint32_t steps = 0;
  for (IDictionary* node = start; node; node = ParentOf(node)) {
    if (++steps >= kShortChain && !visited.insert(node).second) return;
    if (!visit(node)) return;
  }
}

}  // namespace PDF
}  // namespace TQ
