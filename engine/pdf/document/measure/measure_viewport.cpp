/*
 * Reads and edits viewport data directly in the PDF dictionaries, with no copy kept here, so a
 * change shows at once to other readers of the same dictionary. The page functions work on the
 * "VP" array and recognise a viewport by the identity of its dictionary, not by name or rectangle.
 * A measure is reached through its viewport, which passes itself along as the measure's owner.
 */
#include "engine/pdf/document/measure/measure_viewport.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

IObject* RefTo(IDictionary* target) { return target->GetObjectFactory()->CreateReference(target); }

// Compares pointers, not contents. A dictionary listed twice is found at its first position, and
// -1 means it is not in the array.
int64_t IndexOf(IArray* array, IDictionary* dictionary) {
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    if (array->GetDictionaryAt(i) == dictionary) return i;
  }
  return -1;
}

}  // namespace

ISmartPtr<IStr> CMeasureViewport::GetName() {
  IString* name = GetDictionary()->GetString("Name");
  return name ? name->GetText() : nullptr;
}

void CMeasureViewport::SetName(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  IString* current = GetDictionary()->GetString("Name");
  if (current && current->EqualsText(name)) return;
  GetDictionary()->Set("Name", GetDictionary()->GetObjectFactory()->CreateTextString(name, false));
}

bool CMeasureViewport::GetBBox(tq_rect& rect) {
  IArray* box = GetDictionary()->GetArray("BBox");
  ArrayToRect(box, rect);
  return box != nullptr;
}

void CMeasureViewport::SetBBox(const tq_rect& rect) {
  const double values[] = {rect.x, rect.y, rect.width, rect.height};
  // Must come before the zero test: NaN == 0 is false, so a NaN width would otherwise pass it.
  RequireFinite(values, 4);
  if (rect.width == 0 || rect.height == 0) ThrowEngineError(ErrorInvalidParam);
  GetDictionary()->Set("BBox", RectToArray(GetDictionary()->GetObjectFactory(), rect));
}

ISmartPtr<IMeasure> CMeasureViewport::GetMeasure(bool create, int32_t kind) {
  IDictionary* measure = GetDictionary()->GetDictionary("Measure");
  IMeasure* result = nullptr;
  // An existing measure keeps its own kind; `kind` counts just when a new dictionary is made.
  if (measure || !create) {
    result = CreateMeasureObject(measure, this, MeasureKindFromSubtype);
  } else {
    // Tested before anything is created, so a refused call leaves the viewport without a
    // "Measure".
    if (kind == MeasureKindFromSubtype) ThrowEngineError(ErrorInvalidParam);
    measure = GetDictionary()->GetObjectFactory()->CreateDictionary(nullptr, false);
    GetDictionary()->Set("Measure", RefTo(measure));
    result = GetMeasureObject(measure, this, kind);
  }
  return ISmartPtr<IMeasure>(result);
}

ISmartPtr<CMeasureViewport> GetOrCreateViewport(IDictionary* viewport) {
  return GetOrCreateDocObject<CMeasureViewport>(viewport);
}

// Start with a null `previous` and pass back the viewport last returned; null ends the walk. A
// `previous` that is no longer in the array is an error, so fetch the next one before removing the
// current one.
ISmartPtr<CMeasureViewport> NextPageViewport(IDictionary* page, CMeasureViewport* previous) {
  IArray* viewports = page->GetArray("VP");
  if (!viewports) return nullptr;
  if (!previous) return viewports->GetCount() ? GetOrCreateViewport(viewports->GetDictionaryAt(0)) : nullptr;
  const int64_t at = IndexOf(viewports, previous->GetDictionary());
  if (at < 0) ThrowEngineError(ErrorInvalidParam);
  const uint32_t next = static_cast<uint32_t>(at) + 1;
  return next < viewports->GetCount() ? GetOrCreateViewport(viewports->GetDictionaryAt(next)) : nullptr;
}

ISmartPtr<CMeasureViewport> AddPageViewport(IDictionary* page) {
  IObjectFactory* factory = page->GetObjectFactory();
  IArray* viewports = page->GetArray("VP");
  if (!viewports) {
    viewports = factory->CreateArray(false);
    page->Set("VP", viewports);
  }
  IDictionary* viewport = factory->CreateDictionary(nullptr, false);
  viewports->Insert(RefTo(viewport), viewports->GetCount());
  return GetOrCreateViewport(viewport);
}

void RemovePageViewport(IDictionary* page, CMeasureViewport* viewport) {
  if (!viewport) {
    // Uses Get and not GetArray, so a "VP" that is not an array is removed as well.
    if (page->Get("VP")) page->Remove("VP");
    return;
  }
  IArray* viewports = page->GetArray("VP");
  IDictionary* dictionary = viewport->GetDictionary();
  if (!viewports || !dictionary || viewports->GetCount() == 0) ThrowEngineError(ErrorInvalidParam);
  const int64_t at = IndexOf(viewports, dictionary);
  if (at < 0) ThrowEngineError(ErrorInvalidParam);
  // An empty "VP" is never left behind.
  if (viewports->GetCount() > 1) {
    viewports->RemoveAt(static_cast<uint32_t>(at));
  } else {
    page->Remove("VP");
  }
}

}  // namespace PDF
}  // namespace TQ
