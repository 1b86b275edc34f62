/*
 * Keeps a link's state in its annotation dictionary: setters write the entries and getters read
 * them back, with the quadrilaterals as the one value cached in a field. "Dest" can hold an array,
 * a name or a string, so GetDest answers for the first form and GetDestName for the other two.
 * Quadrilaterals, once present, decide the rectangle: SetRect then does nothing and Transform goes
 * through SetQuadPoints. The appearance is only the border, sized from the rectangle, so the
 * rectangle has to be stored before it is built.
 */
#include "engine/pdf/annotations/classes/link.h"

#include <cmath>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

// The two forms are encoded differently: a string is PDF text, while the bytes of a name are taken
// as UTF-8. SetDestName writes with the same pairing, so a name survives the round trip.
ISmartPtr<IStr> CLink::GetDestName() {
  IObject* dest = Dict()->GetResolved("Dest");
  if (!dest) return nullptr;
  if (dest->GetType() == ObjectString) {
    return CRefString::CreateFromWide(PdfTextToWide(static_cast<IString*>(dest)->GetValue()));
  }
  if (dest->GetType() == ObjectName) {
    const std::string_view bytes = static_cast<IName*>(dest)->GetValue();
    return CRefString::CreateFromWide(OS::CSystemTools::Instance()->MultiByteToWide(
        bytes.data(), static_cast<int32_t>(bytes.size()), OS::CodePageUtf8));
  }
  return nullptr;
}

void CLink::SetDestName(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  IDOMService* dom = Dict()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  CNamedDests* dests = collections ? collections->GetNamedDests() : nullptr;
  bool fromDictionary = false;
  // The lookup comes before any write, so an unknown name leaves the old "Dest" in place.
  if (!dests || !dests->Find(name, fromDictionary)) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = Dict()->GetObjectFactory();
  // The object type follows the place where the name was found: PDF looks up name objects in the
  // destinations dictionary and strings in the name tree, so the wrong type would not resolve.
  if (fromDictionary) {
    const AString utf8 = OS::CSystemTools::Instance()->WideToMultiByte(name, -1, OS::CodePageUtf8);
    Dict()->Set("Dest", factory->CreateName(std::string(utf8.data(), utf8.size()).c_str(), true, false));
  } else {
    const AString text = WideToPdfText(WString(name), false);
    Dict()->Set("Dest", factory->CreateString(std::string_view(text.data(), text.size()), true, false));
  }
}

ISmartPtr<IStr> CLink::GetURI() {
  IDictionary* action = Dict()->GetDictionary("PA");
  if (!action || GetActionType(action) != ActionURI) return nullptr;
  auto* uri = dynamic_cast<IActionGoToURI*>(CreateActionObject(action, 0));
  return uri ? uri->GetURI() : nullptr;
}

void CLink::SetURI(const char16_t* uri) {
  IDictionary* action = Dict()->GetDictionary("PA");
  // An action of another type is replaced whole by a new dictionary. An existing URI action stays
  // and only its URI changes.
  if (!action || GetActionType(action) != ActionURI) {
    IObjectFactory* factory = Dict()->GetObjectFactory();
    action = factory->CreateDictionary(nullptr, false);
    action->Set("S", factory->CreateName("URI", true, false));
    Dict()->Set("PA", action);
  }
  auto* object = dynamic_cast<IActionGoToURI*>(CreateActionObject(action, ActionURI));
  if (!object) ThrowEngineError(ErrorInvalidUse);
  object->SetURI(uri);
}

ISmartPtr<CDest> CLink::GetDest() {
  IArray* array = Dict()->GetArray("Dest");
  if (!array) return nullptr;
  return MakeRef<CDest>(array, Dict()->GetObjectFactory(), false);
}

// The array goes into "Dest" first and the returned object works on that same array. Any earlier
// target, named or explicit, is gone from then on.
ISmartPtr<CDest> CLink::CreateDest() {
  IArray* array = Dict()->GetObjectFactory()->CreateArray(false);
  Dict()->Set("Dest", array);
  return MakeRef<CDest>(array, Dict()->GetObjectFactory(), false);
}

ISmartPtr<Graphics::IRegion> CLink::GetQuadPoints() {
  // Parsed on first use and then kept; only SetQuadPoints replaces the cached list, so a later
  // direct edit of "QuadPoints" in the dictionary is not seen here.
  if (!m_quads) m_quads = ArrayToQuadPoints(Dict()->GetArray("QuadPoints"));
  return m_quads;
}

void CLink::SetQuadPoints(Graphics::IRegion* quads) {
  if (quads) {
    // Checked before anything is written, so a refused list changes neither the rectangle nor the
    // entry.
    if (quads->GetCount() == 0) ThrowEngineError(ErrorInvalidParam);
    tq_rect bounds;
    quads->GetBounds(bounds);
    // The base version is called on purpose: this class's own SetRect returns at once while an
    // older "QuadPoints" is still in the dictionary, which would keep the old bounds.
    CAnnot::SetRect(bounds);
    Dict()->Set("QuadPoints", QuadPointsToArray(quads, Dict()->GetObjectFactory()));
  } else {
    // The rectangle keeps its last value, and SetRect takes effect again from here on.
    Dict()->Remove("QuadPoints");
  }
  m_quads = ISmartPtr<Graphics::IRegion>(quads);
  if (IDictionary* ap = GetAppearanceDict(true)) Dict()->Set("AP", ap);
}

int32_t CLink::GetHighlightMode() {
  IName* mode = Dict()->GetName("H");
  // Viewers invert a link that names no highlighting.
  if (!mode) return HighlightInvert;
  const std::string_view name = mode->GetValue();
  if (name.empty()) return HighlightInvert;
  // Only the first letter counts, and an unknown one reads as invert.
  switch (name[0]) {
    case 'N':
      return HighlightNone;
    case 'O':
      return HighlightOutline;
    case 'P':
      return HighlightPush;
    default:
      return HighlightInvert;
  }
}

void CLink::SetHighlightMode(int32_t mode) {
  const char* name = mode == HighlightNone      ? "N"
                     : mode == HighlightOutline ? "O"
                     : mode == HighlightPush    ? "P"
                                                : "I";
  Dict()->Set("H", Dict()->GetObjectFactory()->CreateName(name, true, false));
}

double CLink::GetBorderWidth() { return CAnnotDesign(Dict()).GetBorderWidth(); }
void CLink::SetBorderWidth(double width) { CAnnotDesign(Dict()).SetBorderWidth(width); }
int32_t CLink::GetBorderStyle() { return CAnnotDesign(Dict()).GetBorderStyle(); }
void CLink::SetBorderStyle(int32_t style) { CAnnotDesign(Dict()).SetBorderStyle(style); }

void CLink::SetRect(const tq_rect& rect) {
  // The call is dropped without an error. To move such a link, use Transform or SetQuadPoints.
  if (Dict()->Get("QuadPoints")) return;
  CAnnot::SetRect(rect);
}

void CLink::Transform(const tq_matrix& matrix) {
  ISmartPtr<Graphics::IRegion> quads = GetQuadPoints();
  if (!quads || quads->GetCount() == 0) {
    CAnnot::Transform(matrix);
    return;
  }
  // The quadrilaterals are mapped, not the rectangle, and SetQuadPoints then derives the new
  // bounds from them.
  ISmartPtr<Graphics::IRegion> moved = ISmartPtr<Graphics::IRegion>::Adopt(quads->Clone(&matrix, false));
  SetQuadPoints(moved.Get());
}

IStreamObject* CLink::BuildAppearance() {
  tq_rect rect;
  if (!GetRect(rect)) return nullptr;
  const ColorRecord* colour = GetColor();
  CAnnotDesign design(Dict());
  const double w = design.GetBorderWidth();
  // Without a colour or a positive width there is no border to draw. Written as !(w > 0), the test
  // also refuses a width that is not a number.
  if (!colour || colour->tag == ColorTagNone || !(w > 0)) return nullptr;
  ColorRecord components{};
  ColorToComponentsFloat(components, colour);
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, Dict()->GetDOM());
  const double opacity = GetOpacity();
  AppearanceSetOpacity(builder, opacity, 3);
  AppearanceSetStrokeColor(builder, components);
  AppearanceSetLineWidth(builder, w);
  const double width = rect.width, height = rect.height;
  // A stroke spreads half its width to both sides of the path, so paths are inset by w / 2. With w
  // = 2 and a 100 by 20 link, the rectangle starts at (1, 1) and measures 98 by 18, and its ink
  // just fills the box; the underline runs at y = 1 from x = 1 to 99.
  switch (design.GetBorderStyle()) {
    case BorderUnderline:
      AppearanceMoveTo(builder, w / 2, w / 2);
      AppearanceLineTo(builder, width - w / 2, w / 2);
      break;
    case BorderDashed:
      AppearanceSetDash(builder, design.GetDashPattern(), 0);
      AppearanceRect(builder, tq_rect(w / 2, w / 2, width - w, height - w));
      break;
    // Styles other than underline and dashed are drawn as a solid frame.
    default:
      AppearanceRect(builder, tq_rect(w / 2, w / 2, width - w, height - w));
      break;
  }
  AppearancePaint(builder, PaintStroke);
  return AppearanceBuilderFinish(builder, tq_rect(0, 0, width, height), nullptr);
}

}  // namespace PDF
}  // namespace TQ
