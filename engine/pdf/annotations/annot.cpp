/*
 * Reads and writes the entries of an annotation's dictionary for the annotation classes. The
 * functions keep no state: each works on the dictionary it is given, so a getter sees what a
 * setter has just stored. Getters answer a missing entry with a default, null or false, while
 * setters check their values before they store them. Only the appearance functions work on
 * something else, a dictionary pointer that the caller keeps between calls.
 */
#include "engine/pdf/annotations/annot.h"

#include <cfloat>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

IAnnotEx* GetAnnotEx(IAnnot* annot) { return dynamic_cast<IAnnotEx*>(annot); }
IMarkupOperations* GetMarkupOperations(IAnnot* annot) { return dynamic_cast<IMarkupOperations*>(annot); }

namespace AnnotOps {

namespace {

// The triggers GetActions accepts; it refuses others, even when they are a single bit.
constexpr uint32_t kAnnotationTriggers = TriggerMouseUp | TriggerMouseDown | TriggerEnter | TriggerExit |
                                         TriggerFocus | TriggerBlur | TriggerPageVisibleOpen |
                                         TriggerPageVisibleClose | TriggerPageVisible | TriggerPageInvisible;

// Colour components are kept as floats: values beyond their range saturate and NaN reads 0,
// so that no conversion of a hostile number is undefined.
float ToFloat(double value) {
  // Tested first: NaN compares false with both limits below and would be passed on as NaN.
  if (std::isnan(value)) return 0;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

double NumberAt(IArray* array, uint32_t index) {
  INumeric* number = array->GetNumericAt(index);
  return number ? number->GetReal() : 0;
}

}  // namespace

ISmartPtr<IStr> GetText(IDictionary* annot, const char* key) {
  IString* value = annot->GetString(key);
  if (!value) return nullptr;
  return CRefString::CreateFromWide(PdfTextToWide(value->GetValue()));
}

// Compares the encoded bytes, so setting the same text again changes nothing in the dictionary and
// leaves "RC" in place too. With `dropRichText` a changed text removes "RC", the rich-text form,
// which would otherwise still show the old wording.
void SetText(IDictionary* annot, const char* key, const char16_t* text, bool dropRichText) {
  if (!text) ThrowEngineError(ErrorInvalidUse);
  const AString bytes = WideToPdfText(WString(text), false);
  IString* stored = annot->GetString(key);
  if (stored && stored->GetValue() == bytes) return;
  annot->Set(key, annot->GetObjectFactory()->CreateString(std::string_view(bytes.data(), bytes.size()), true,
                                                          false));
  if (dropRichText) annot->Remove("RC");
}

uint32_t GetFlags(IDictionary* annot) {
  INumeric* flags = annot->GetNumeric("F");
  return flags ? flags->GetUInt() : 0;
}

void SetFlags(IDictionary* annot, uint32_t flags) {
  annot->Set("F", annot->GetObjectFactory()->CreateInteger(flags));
}

double GetOpacity(IDictionary* annot) {
  INumeric* opacity = annot->GetNumeric("CA");
  return opacity ? opacity->GetReal() : 1.0;
}

void SetOpacity(IDictionary* annot, double value) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused as well.
  if (!(value >= 0 && value <= 1)) ThrowEngineError(ErrorInvalidParam);
  // GetOpacity reads a missing entry as 1, so setting 1 on an annotation without "CA" adds no
  // entry.
  if (value == GetOpacity(annot)) return;
  annot->Set("CA", annot->GetObjectFactory()->CreateNumeric(value, true, false));
}

ISmartPtr<ILayer> GetOptionalContent(IDictionary* annot) {
  IDictionary* oc = annot->GetDictionary("OC");
  if (!oc) return nullptr;
  // A layer object already attached to the dictionary is used directly; otherwise the document's
  // layer collection is asked for it. Every step on that way may be missing, and the result is
  // then null.
  if (auto* attached = dynamic_cast<ILayer*>(oc->GetDocObject())) return ISmartPtr<ILayer>(attached);
  IDOMService* dom = annot->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  CLayers* layers = collections ? collections->GetLayers() : nullptr;
  return ISmartPtr<ILayer>(layers ? layers->GetLayer(oc) : nullptr);
}

void SetOptionalContent(IDictionary* annot, ILayer* layer) {
  if (!layer) {
    annot->Remove("OC");
    return;
  }
  auto* object = dynamic_cast<IDocObject*>(layer);
  IDictionary* oc = object ? object->GetDictionary() : nullptr;
  // A layer without a dictionary of its own cannot be referred to; the present "OC" entry stays as
  // it is.
  if (!oc) return;
  annot->Set("OC", annot->GetObjectFactory()->CreateReference(oc));
}

int32_t GetStructParent(IDictionary* annot) {
  // A widget inherits the entry from its field; the walk stops where the Parent chain loops.
  IObject* value = FindInheritedEntry(annot, "StructParent", ObjectNumeric);
  if (!value) value = FindInheritedEntry(annot, "StructParents", ObjectNumeric);
  return value ? static_cast<INumeric*>(value)->GetInt() : -1;
}

void SetStructParent(IDictionary* annot, int32_t index) {
  // Removed before the comparison below: GetStructParent falls back to this entry, and an equal
  // number found there would end the call with nothing stored in its place.
  annot->Remove("StructParents");
  if (index == -1) {
    annot->Remove("StructParent");
    return;
  }
  // The value compared may come from a parent field; an equal inherited number is not repeated in
  // the annotation.
  if (index == GetStructParent(annot)) return;
  annot->Set("StructParent", annot->GetObjectFactory()->CreateNumeric(index, true, false));
}

bool GetRect(IDictionary* annot, tq_rect& rect) {
  IArray* array = annot->GetArray("Rect");
  // On failure `rect` is left untouched, so callers must test the result before they use it.
  if (!array || array->GetCount() != 4) return false;
  ArrayToRect(array, rect);
  return true;
}

void SetRect(IDictionary* annot, const tq_rect& rect) {
  const double values[4] = {rect.x, rect.y, rect.width, rect.height};
  RequireFinite(values, 4);
  annot->Set("Rect", RectToArray(annot->GetObjectFactory(), rect));
}

// Maps all four corners and stores the box around them, since "Rect" can only hold an upright
// rectangle. A 10 by 20 rectangle at the origin, turned by 90 degrees, becomes 20 by 10. Under
// other angles the box grows, and turning back does not restore the old size.
void Transform(IDictionary* annot, const tq_matrix& matrix) {
  tq_rect rect;
  if (!GetRect(annot, rect)) ThrowEngineError(ErrorInvalidUse);
  tq_point corners[4] = {{rect.x, rect.y},
                         {rect.x + rect.width, rect.y},
                         {rect.x, rect.y + rect.height},
                         {rect.x + rect.width, rect.y + rect.height}};
  matrix.TransformPoints(corners, 4);
  tq_rect bounds;
  bounds.SetBounds(corners, 4);
  SetRect(annot, bounds);
}

bool GetDate(IDictionary* annot, const char* key, DateRecord& date) {
  IString* value = annot->GetString(key);
  if (!value) return false;
  // True means only that the entry is a string; what the parser made of it is not tested here.
  date = ParseDateString(value->GetValue());
  return true;
}

void SetDate(IDictionary* annot, const char* key, const DateRecord& date) {
  const AString text = FormatDateString(date, true);
  // A date outside what "D:" dates can say would be stored as an empty string.
  if (text.empty()) ThrowEngineError(ErrorInvalidParam);
  annot->Set(
      key, annot->GetObjectFactory()->CreateString(std::string_view(text.data(), text.size()), true, false));
}

ISmartPtr<IPDFActions> GetActions(IDictionary* annot, uint32_t trigger, uint32_t kind) {
  // Exactly one trigger bit must be set. Clearing the lowest bit leaves 0 for a single bit, while
  // 6 & 5 gives 4 and is refused.
  if (trigger == 0 || (trigger & (trigger - 1)) != 0 || !(trigger & kAnnotationTriggers))
    ThrowEngineError(ErrorInvalidParam);
  return MakeRef<CActions>(annot, trigger, trigger == TriggerMouseUp && kind == AnnotKindLink);
}

ISmartPtr<IPopup> GetPopup(IDictionary* annot) {
  IDictionary* popup = annot->GetDictionary("Popup");
  // An annotation is never its own popup.
  if (!popup || popup == annot) return nullptr;
  // The cast gives null when the object created for the entry is no popup.
  return ISmartPtr<IPopup>(dynamic_cast<IPopup*>(CreateAnnotObject(popup, 0)));
}

// Reset first, so a missing array, or one with a count other than 1, 3 or 4, succeeds with the
// default record. False comes only from a one-element array whose element is no number; with three
// or four elements such a component reads 0.
bool ReadColor(IDictionary* annot, ColorRecord& colour) {
  colour = ColorRecord{};
  IArray* array = annot->GetArray("C");
  if (!array) return true;
  switch (array->GetCount()) {
    case 1: {
      INumeric* gray = array->GetNumericAt(0);
      if (!gray) return false;
      colour.tag = ColorTagGrayFloat;
      colour.SetFloat(0, ToFloat(gray->GetReal()));
      return true;
    }
    case 3:
    case 4: {
      const uint32_t count = array->GetCount();
      colour.tag = count == 3 ? ColorTagRGBFloat : ColorTagCMYKFloat;
      for (uint32_t i = 0; i < count; ++i) colour.SetFloat(static_cast<int>(i), ToFloat(NumberAt(array, i)));
      return true;
    }
    default:
      return true;
  }
}

void WriteColor(IDictionary* annot, const ColorRecord& colour) {
  switch (colour.tag) {
    case ColorTagNone:
      annot->Remove("C");
      return;
    case ColorTagRGB8:
    case ColorTagRGBA8:  // the alpha has no place in "C": written as RGB
    case ColorTagCMYK8:
    case ColorTagGrayFloat:
    case ColorTagRGBFloat:
    case ColorTagCMYKFloat:
      break;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
  // A float that is no number has no PDF syntax.
  const int floats = colour.tag == ColorTagGrayFloat   ? 1
                     : colour.tag == ColorTagRGBFloat  ? 3
                     : colour.tag == ColorTagCMYKFloat ? 4
                                                       : 0;
  // Runs before the dictionary is touched, so a refused colour leaves the old one whole. The 8-bit
  // tags have a count of 0 and skip the loop.
  for (int i = 0; i < floats; ++i) {
    if (!std::isfinite(colour.GetFloat(i))) ThrowEngineError(ErrorInvalidParam);
  }
  IArray* array = annot->GetArray("C");
  IObjectFactory* factory = annot->GetObjectFactory();
  // An existing array is emptied and refilled in place, so it remains the same object for whoever
  // else holds it.
  if (array) {
    array->Clear();
    ColorToArray(factory, colour, array);
  } else {
    annot->Set("C", ColorToArray(factory, colour, nullptr));
  }
}

// Returns the appearance dictionary to build on and remembers it in the caller's `cache`. With
// `regenerate` both the cache and the present "AP" are passed over for an empty dictionary. A new
// dictionary is not entered in the annotation here; that is left to the caller.
IDictionary* BaseAppearanceDict(IDictionary* annot, IDictionary*& cache, bool regenerate) {
  if (cache && !regenerate) return cache;
  cache = regenerate ? nullptr : annot->GetDictionary("AP");
  if (!cache) cache = annot->GetObjectFactory()->CreateDictionary(nullptr, false);
  return cache;
}

IDictionary* StoreNormalAppearance(IDictionary* annot, IDictionary*& cache, IStreamObject* normal) {
  if (!cache) cache = annot->GetObjectFactory()->CreateDictionary(nullptr, false);
  // A PDF stream must be an indirect object, so the dictionary takes a reference. Only "N" is
  // replaced; other appearances in a cached dictionary stay. As above, "AP" itself is not set.
  cache->Set("N", annot->GetObjectFactory()->CreateReference(normal));
  return cache;
}

}  // namespace AnnotOps

}  // namespace PDF
}  // namespace TQ
