#pragma once
// A small view of one annotation dictionary for the callers that need its kind, its flags, its
// rectangle and the appearance stream that draws it without building its class object (pages,
// the renderer, the viewer, flattening). The record is taken once and does not follow later
// changes of the dictionary.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IStreamObject;
class IXOForm;
class ILayer;
class IAnnot;

struct AnnotInfo {
  IDictionary* dictionary = nullptr;  // not owned; may be null
  uint32_t kind = 0;                  // AnnotSubtypeCode of the dictionary
  uint32_t flags = 0;                 // "F" when AnnotInfoInit ran; 0 when absent or no number
};

AnnotInfo& AnnotInfoInit(AnnotInfo& info, IDictionary* dictionary);

// "Rect" normalised to (x, y, width, height). When `printing`, a Watermark with "FixedPrint" is
// placed in `pageBox` by its H and V fractions, with the size of its rectangle turned by the
// FixedPrint Matrix; on the screen it stays at its rectangle, where other viewers show it too.
void AnnotInfoGetRect(const AnnotInfo& info, tq_rect& rect, const tq_rect& pageBox, bool printing);
// The layer of the "OC" dictionary (borrowed), or null.
ILayer* AnnotInfoGetOptionalContent(const AnnotInfo& info);
// The rotation in degrees of the page that "P" names; 0 without one.
double AnnotInfoGetPageRotation(const AnnotInfo& info);
bool AnnotInfoHasPrivateData(const AnnotInfo& info);
bool AnnotInfoIsVisible(const AnnotInfo& info, bool ignoreToggle);
bool AnnotInfoIsHighlight(const AnnotInfo& info);
bool AnnotInfoIsPrintable(const AnnotInfo& info);
bool AnnotInfoIsReadOnly(const AnnotInfo& info);

// The appearance stream for `mode` (N, D or R; a state dictionary through "AS"): from the
// annotation object's appearance dictionary (the given one, else the one the factory makes),
// else from "AP". An object whose dictionary is missing or empty builds a fresh one. Null when
// there is none or the entry is no stream. Errors of the factory and the builders pass on.
IStreamObject* AnnotInfoSelectAppearance(const AnnotInfo& info, IAnnot* annot, int32_t mode, bool regenerate);
// The appearance stream for `mode` that the dictionary's own "AP" names, never built; null when
// it names none.
IStreamObject* AnnotInfoStoredAppearance(const AnnotInfo& info, int32_t mode);
// The appearance as a form XObject object with a reference for the caller: with `validate`, a
// form that names resources it lacks is built again by the annotation's class. Without
// `keepAttached` the form is detached from its stream, so that the caller holds the only
// reference. Null when there is no form (an image is no appearance).
ISmartPtr<IXOForm> AnnotInfoGetAppearance(const AnnotInfo& info, bool keepAttached, int32_t mode,
                                          bool validate);
// The normal appearance stream of the dictionary, built by its class when it has none.
IStreamObject* AnnotGetNormalAppearance(IDictionary* dictionary);
// The annotation object of the dictionary (borrowed), made on first use.
IAnnot* AnnotInfoGetObject(const AnnotInfo& info);

}  // namespace PDF
}  // namespace TQ
