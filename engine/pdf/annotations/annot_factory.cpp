#include "engine/pdf/annotations/annot_factory.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/square_circle.h"
// The kinds shown as stock forms and the kinds without geometry.
#include "engine/pdf/annotations/classes/free_text.h"
#include "engine/pdf/annotations/classes/link.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/annotations/classes/plain_kinds.h"
#include "engine/pdf/annotations/classes/popup.h"
#include "engine/pdf/annotations/classes/redaction.h"
#include "engine/pdf/annotations/classes/stamp.h"
#include "engine/pdf/annotations/classes/sticky_note.h"
#include "engine/pdf/annotations/classes/three_d.h"
#include "engine/pdf/annotations/classes/watermark.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
// The geometric kinds: lines, polygons and polylines, text markup, carets and ink.
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/annotations/classes/line.h"
#include "engine/pdf/annotations/classes/polygon.h"
#include "engine/pdf/annotations/classes/text_markup.h"

namespace TQ {
namespace PDF {

namespace {

// The classes of the kinds are added here as they are built; until then a kind is served by
// the common implementation, which answers the kind's bit, so that every annotation opens.
IAnnot* MakeObject(IDictionary* dictionary, uint32_t kind) {
  switch (kind) {
    // The geometric kinds.
    case AnnotKindLine:
      return new CLine(dictionary);
    case AnnotKindPolygon:
      return new CPolygon(dictionary);
    case AnnotKindPolyLine:
      return new CPolyline(dictionary);
    case AnnotKindHighlight:
    case AnnotKindUnderline:
    case AnnotKindSquiggly:
    case AnnotKindStrikeOut:
      return new CTextMarkup(dictionary, kind);
    case AnnotKindCaret:
      return new CCaret(dictionary);
    case AnnotKindInk:
      return new CInk(dictionary);

    case AnnotKindSquare:
      return new CSquare(dictionary);
    case AnnotKindCircle:
      return new CCircle(dictionary);
    // The kinds shown as stock forms and the kinds without geometry.
    case AnnotKindText:
      return new CStickyNote(dictionary);
    case AnnotKindFileAttachment:
      return new CAttachment(dictionary);
    case AnnotKindStamp:
      return new CStamp(dictionary);
    case AnnotKindLink:
      return new CLink(dictionary);
    case AnnotKindPopup:
      return new CPopup(dictionary);
    case AnnotKindWatermark:
      return new CWatermark(dictionary);
    case AnnotKindPrinterMark:
      return new CPrintersMark(dictionary);
    case AnnotKindProjection:
      return new CProjection(dictionary);
    case AnnotKindReply:
      return new CReply(dictionary);
    case AnnotKind3D:
      return new C3DArtwork(dictionary);
    case AnnotKindRichMedia:
      return new CRichMedia(dictionary);
    case AnnotKindFreeText:
      return new CFreeText(dictionary);
    case AnnotKindSound:
      return new CSound(dictionary);
    case AnnotKindMovie:
      return new CMovie(dictionary);
    case AnnotKindScreen:
      return new CScreen(dictionary);
    case AnnotKindRedact:
      return new CRedaction(dictionary);
    default:
      return new CAnnot<IAnnot>(dictionary, kind);
  }
}

}  // namespace

IAnnot* CreateAnnotObject(IDictionary* dictionary, uint32_t kind) {
  if (!dictionary) return nullptr;
  if (IRefObject* attached = dictionary->GetDocObject()) {
    // A dictionary reached in two roles by a damaged file (a page and an annotation) keeps
    // the object of its first role.
    auto* annot = dynamic_cast<IAnnot*>(attached);
    if (!annot) ThrowEngineError(ErrorInvalidFormat);
    return annot;
  }
  if (kind == 0) kind = AnnotSubtypeCode(dictionary);
  if (kind == AnnotKindWidget) return CreateWidgetObject(dictionary);
  const char* subtype = AnnotKindSubtypeName(kind);
  if (!subtype) return new CAnnot<IAnnot>(dictionary, AnnotKindUnknown);
  // TrapNet dictionaries are served by the screen class and answer its kind.
  IAnnot* annot = MakeObject(dictionary, kind == AnnotKindTrapNet ? AnnotKindScreen : kind);
  if (!dictionary->GetName("Subtype")) {
    IObjectFactory* factory = dictionary->GetObjectFactory();
    dictionary->Set("Subtype", factory->CreateName(subtype, true, false));
    dictionary->Set("Type", factory->CreateName("Annot", true, false));
  }
  return annot;
}

}  // namespace PDF
}  // namespace TQ
