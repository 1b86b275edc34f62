/*
 * Keeps a redaction mark's areas, colours and overlay text in the annotation dictionary and draws
 * its appearances from them. When there are quads, SetRect and Transform end in SetQuadPoints,
 * which renews m_quads, Rect and QuadPoints and then builds AP. The colour, font and text setters
 * only write their entries; UpdateAppearance draws them into AP. BuildAppearances makes two
 * streams, BuildMark's for the normal look and BuildOverlay's for both rollover and down. Overlay
 * font, size and text colour share the one DA string, so each of their setters reads it and writes
 * it back whole.
 */
#include "engine/pdf/annotations/classes/redaction.h"

#include <cmath>
#include <set>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/shape_drawing.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/viewer/controls/control_redact.h"

namespace TQ {
namespace PDF {

namespace {

// Parent chains longer than this are taken as loops.
constexpr int32_t kMaxParentDepth = 64;
// Characters an overlay text repeats to at most.
constexpr size_t kMaxRepeatedText = 20000;

// Detach gives up the factory pointer's reference and Adopt takes it over, so the region ends with
// one owner.
ISmartPtr<Graphics::IRegion> NewRegion() {
  return ISmartPtr<Graphics::IRegion>::Adopt(CApp::Instance()->GetFactory()->CreateRegion().Detach());
}

// One infinite or NaN corner would spoil the bounds of the whole region. GetQuadPoints leaves such
// quads out; SetQuadPoints refuses them.
bool Finite(const tq_quad& q) {
  for (const tq_point& p : q.p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

// Width of the mark's outline.
constexpr double kOutlineWidth = 1.5;

// `q` with each edge moved `d` towards the inside, so that a line `2 d` wide along the result
// stays within `q`: the mark's box is the area, and what a line on its edge draws outside the
// box is clipped away. False when `q` is not a convex quadrilateral wider than `2 d` each way.
bool InsetQuad(const tq_quad& q, double d, tq_quad& out) {
  // Around the outline: upper left, upper right, lower right, lower left.
  const tq_point ring[4] = {q.p[0], q.p[1], q.p[3], q.p[2]};
  // Twice the signed area by the shoelace sum. Its sign gives the direction of the ring: a 10 by
  // 10 square listed from the upper left, clockwise with y upwards, gives -200, so turn is -1.
  double area = 0;
  for (int i = 0; i < 4; ++i) {
    const tq_point& a = ring[i];
    const tq_point& b = ring[(i + 1) % 4];
    area += a.x * b.y - b.x * a.y;
  }
  if (!std::isfinite(area) || std::fabs(area) < 1e-9) return false;
  const double turn = area > 0 ? 1 : -1;
  // Each edge moved inwards: a point on it and its direction.
  tq_point base[4], dir[4];
  for (int i = 0; i < 4; ++i) {
    const tq_point& a = ring[i];
    const tq_point& b = ring[(i + 1) % 4];
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    // Written as a negated test so that a NaN length fails too. It also keeps the divisions by
    // length below away from zero.
    if (!(length > 2 * d)) return false;
    dir[i] = {dx, dy};
    // The unit normal (-dy, dx) / length points left of the edge; turn flips it for a clockwise
    // ring so that it points inside. For the top edge of that square, from (0, 10) to (10, 10), d
    // = 0.75 gives the base point (0, 9.25).
    base[i] = {a.x - turn * dy / length * d, a.y + turn * dx / length * d};
  }
  tq_point moved[4];
  double insetArea = 0;
  for (int i = 0; i < 4; ++i) {
    // The corner where edge i - 1 meets edge i.
    const int j = (i + 3) % 4;
    // The cross product is near zero when the two edges are nearly parallel and have no usable
    // meeting point.
    const double cross = dir[j].x * dir[i].y - dir[j].y * dir[i].x;
    if (std::fabs(cross) < 1e-9) return false;
    // Solves for the point of edge j that also lies on edge i. In the square, corner 0 has base[j]
    // = (0.75, 0), dir[j] = (0, 10) and t = 0.925, which gives (0.75, 9.25).
    const double t = ((base[i].x - base[j].x) * dir[i].y - (base[i].y - base[j].y) * dir[i].x) / cross;
    moved[i] = {base[j].x + t * dir[j].x, base[j].y + t * dir[j].y};
    if (!std::isfinite(moved[i].x) || !std::isfinite(moved[i].y)) return false;
  }
  for (int i = 0; i < 4; ++i) {
    const tq_point& a = moved[i];
    const tq_point& b = moved[(i + 1) % 4];
    insetArea += a.x * b.y - b.x * a.y;
  }
  // A quadrilateral too thin or not convex turns over when its edges move in.
  if (insetArea * area <= 0 || std::fabs(insetArea) >= std::fabs(area)) return false;
  // Back from ring order to quad order, where index 2 is the lower left corner and index 3 the
  // lower right. `out` is written only here, so it is untouched on failure.
  out.p[0] = moved[0];
  out.p[1] = moved[1];
  out.p[3] = moved[2];
  out.p[2] = moved[3];
  return true;
}

// A missing array or an entry that is not a number reads as 0, so a damaged quad keeps its place
// and its other coordinates.
double Number(IArray* array, uint32_t index) {
  INumeric* n = array ? array->GetNumericAt(index) : nullptr;
  return n ? n->GetReal() : 0;
}

// The entry on the dictionary or along its "Parent" chain, every dictionary visited once.
IObject* Inherited(IDictionary* dictionary, std::string_view key) {
  // The set ends a chain that loops back and the depth limit ends one that is merely too long;
  // both then count as not found.
  std::set<IDictionary*> seen;
  for (int32_t depth = 0; dictionary && depth < kMaxParentDepth && seen.insert(dictionary).second; ++depth) {
    if (IObject* value = dictionary->GetResolved(key)) return value;
    dictionary = dictionary->GetDictionary("Parent");
  }
  return nullptr;
}

// Reads the dictionary again on each call and returns a pointer into the caller's cache member.
// Fill, outline and interior have a member each, so reading one leaves pointers to the others
// valid.
const ColorRecord* Cached(IDictionary* annot, std::string_view key, ColorRecord& cache) {
  cache = ReadColorArray(annot, key);
  return cache.tag != ColorTagNone ? &cache : nullptr;
}

// The negated comparisons make a NaN size count as empty.
bool IsEmptyArea(const tq_rect& r) {
  return !(r.width > 0.001) || !(r.height > 0.001) || !std::isfinite(r.width) || !std::isfinite(r.height);
}

}  // namespace

// Parsed once and then served from m_quads, so later changes have to go through SetQuadPoints to
// be seen. The result can be a region with no quads, when all stored ones had corners that were
// not finite; callers therefore test the count as well as null.
ISmartPtr<Graphics::IRegion> CRedaction::GetQuadPoints() {
  if (m_quads) return m_quads;
  IArray* stored = Dict()->GetArray("QuadPoints");
  if (!stored || stored->GetCount() < 8) return nullptr;
  ISmartPtr<Graphics::IRegion> region = NewRegion();
  // Numbers after the last full group of eight are ignored: 19 numbers give two quads.
  const uint32_t count = stored->GetCount() / 8;
  for (uint32_t i = 0; i < count; ++i) {
    tq_quad quad;
    for (uint32_t k = 0; k < 4; ++k)
      quad.p[k] = {Number(stored, 8 * i + 2 * k), Number(stored, 8 * i + 2 * k + 1)};
    if (Finite(quad)) region->Add(quad);
  }
  m_quads = region;
  return m_quads;
}

void CRedaction::SetQuadPoints(Graphics::IRegion* quads) {
  IDictionary* annot = Dict();
  if (!quads || quads->GetCount() == 0) {
    // Without areas there is nothing to draw, so the stored AP, the cached appearance and m_quads
    // go together. Rect stays as it was.
    annot->Remove("QuadPoints");
    annot->Remove("AP");
    AppearanceCache() = nullptr;
    m_quads = nullptr;
    return;
  }
  // All quads are checked before the first change, so a refused region leaves the annotation as it
  // was.
  for (uint32_t i = 0; i < quads->GetCount(); ++i) {
    tq_quad q;
    quads->GetAt(i, q);
    if (!Finite(q)) ThrowEngineError(ErrorInvalidParam);
  }
  // The stored copy, with corners that nearly meet made to meet.
  ISmartPtr<Graphics::IRegion> copy = ISmartPtr<Graphics::IRegion>::Adopt(quads->Clone(nullptr, false));
  copy->Merge(0);
  m_quads = ISmartPtr<Graphics::IRegion>::Adopt(quads->Clone(nullptr, false));
  tq_rect bounds;
  quads->GetBounds(bounds);
  // The base class version is named on purpose: this class's own SetRect would scale the quads and
  // call SetQuadPoints again.
  CAnnot<IRedactEx>::SetRect(bounds);
  IObjectFactory* factory = annot->GetObjectFactory();
  IArray* stored = factory->CreateArray(false);
  for (uint32_t i = 0; i < quads->GetCount(); ++i) {
    tq_quad q;
    quads->GetAt(i, q);
    for (const tq_point& p : q.p) {
      stored->Add(factory->CreateNumeric(p.x, true, false));
      stored->Add(factory->CreateNumeric(p.y, true, false));
    }
  }
  annot->Set("QuadPoints", stored);
  // Has to come after m_quads is replaced, because BuildAppearances takes its areas from
  // GetQuadPoints, which returns that member.
  StoreAppearances();
}

ISmartPtr<IRefObject> CRedaction::CreateControl() {
  return ISmartPtr<IRefObject>::Adopt(new Controls::CControlRedact(this));
}

void CRedaction::SetRect(const tq_rect& rect) {
  // Sides below 1 are refused, and so is NaN, for which the comparison is false.
  if (!(rect.width >= 1) || !(rect.height >= 1)) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Graphics::IRegion> quads = GetQuadPoints();
  if (!quads || quads->GetCount() == 0) {
    CAnnot<IRedactEx>::SetRect(rect);
    return;
  }
  tq_rect bounds;
  quads->GetBounds(bounds);
  // Bounds without width or height cannot be stretched, so that axis keeps scale 1 and the quads
  // are only centred in the new rectangle.
  const double sx = bounds.width != 0 ? rect.width / bounds.width : 1;
  const double sy = bounds.height != 0 ? rect.height / bounds.height : 1;
  const double cx = bounds.x + bounds.width / 2, cy = bounds.y + bounds.height / 2;
  const double nx = rect.x + rect.width / 2, ny = rect.y + rect.height / 2;
  // Scales about the old centre and moves it onto the new one. With bounds from x = 10 to 30 and a
  // new rectangle from 100 to 140, sx is 2 and the offset is 120 - 20 * 2 = 80, so 10 goes to 100
  // and 30 to 140.
  tq_matrix m(sx, 0, 0, sy, nx - cx * sx, ny - cy * sy);
  ISmartPtr<Graphics::IRegion> moved = ISmartPtr<Graphics::IRegion>::Adopt(quads->Clone(&m, false));
  SetQuadPoints(moved.Get());
}

// The quads are transformed corner by corner, so a turned mark keeps its slanted areas, and Rect
// becomes their new bounds. Without quads the base class handles the rectangle alone.
void CRedaction::Transform(const tq_matrix& matrix) {
  ISmartPtr<Graphics::IRegion> quads = GetQuadPoints();
  if (!quads || quads->GetCount() == 0) {
    CAnnot<IRedactEx>::Transform(matrix);
    return;
  }
  ISmartPtr<Graphics::IRegion> moved = ISmartPtr<Graphics::IRegion>::Adopt(quads->Clone(&matrix, false));
  SetQuadPoints(moved.Get());
}

const ColorRecord* CRedaction::GetMarkFillColor() { return Cached(Dict(), "AFC", m_fill); }
void CRedaction::SetMarkFillColor(const ColorRecord& colour) { WriteColorArray(Dict(), "AFC", colour); }
const ColorRecord* CRedaction::GetMarkOutlineColor() { return Cached(Dict(), "OC", m_outline); }
void CRedaction::SetMarkOutlineColor(const ColorRecord& colour) { WriteColorArray(Dict(), "OC", colour); }
const ColorRecord* CRedaction::GetInteriorColor() { return Cached(Dict(), "IC", m_interior); }
void CRedaction::SetInteriorColor(const ColorRecord& colour) { WriteColorArray(Dict(), "IC", colour); }

ISmartPtr<IXOForm> CRedaction::GetOverlayAppearance() {
  IStreamObject* stream = Dict()->GetStream("RO");
  if (!stream) return nullptr;
  IRefObject* object = GetXObject(stream);
  if (auto* form = dynamic_cast<IXOForm*>(object)) return ISmartPtr<IXOForm>(form);
  // An image overlay is drawn through a form made for it, which comes with the page content
  // operations.
  if (object) ThrowEngineError(ErrorNotImplemented);
  return nullptr;
}

void CRedaction::SetOverlayAppearance(IXOForm* form) {
  IDictionary* annot = Dict();
  if (!form) {
    annot->Remove("RO");
    return;
  }
  IDictionary* stream = form->GetDictionary();
  // RO is stored as a reference, which only has meaning inside one document, so a form of another
  // one is refused.
  if (!stream || stream->GetDOM() != annot->GetDOM()) ThrowEngineError(ErrorInvalidUse);
  annot->Set("RO", annot->GetObjectFactory()->CreateReference(stream));
}

ISmartPtr<IStr> CRedaction::GetOverlayText() { return AnnotOps::GetText(Dict(), "OverlayText"); }

void CRedaction::SetOverlayText(const char16_t* text) {
  if (!text) {
    Dict()->Remove("OverlayText");
    return;
  }
  AnnotOps::SetText(Dict(), "OverlayText", text, false);
}

bool CRedaction::GetRepeat() {
  IBoolean* repeat = Dict()->GetBoolean("Repeat");
  return repeat && repeat->GetValue();
}

void CRedaction::SetRepeat(bool repeat) {
  // A missing entry also reads as false, so the second test lets SetRepeat(false) write an
  // explicit "Repeat" when there is none.
  if (GetRepeat() == repeat && Dict()->GetBoolean("Repeat")) return;
  Dict()->Set("Repeat", Dict()->GetObjectFactory()->CreateBoolean(repeat, true, false));
}

namespace {

// Null at any step, from the annotation to the document's collections, gives null instead of an
// error; callers decide what that means.
CFormFields* FormOfAnnotation(IDictionary* annotation) {
  IDOMService* dom = annotation ? annotation->GetDOM() : nullptr;
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? collections->GetFormFields() : nullptr;
}

// The font resource name of the first Tf of the DA on the annotation or along its Parent chain
// (the form's DA is not looked at); empty when there is none.
AString FirstDAFontName(IDictionary* annotation) {
  // DA is written in content stream syntax, so it goes through the content parser instead of a
  // text search. For "/Helv 12 Tf 0 g" the result is "Helv".
  auto* da = static_cast<IString*>(FindInheritedEntryOfType(annotation, "DA", ObjectString));
  if (!da) return {};
  const AString& bytes = da->GetValue();
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  if (!bytes.empty()) data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end; without the rewind the parser would find no data.
  data->Rewind();
  ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(2u);
  content->ParseData(data.Get(), nullptr);
  for (Content::IOperator* op : *content->GetOperators()) {
    if (op->GetType() != Content::OpId_Tf) continue;
    const auto* tf = static_cast<const Content::Operator_Tf*>(op);
    // Copied into a string of its own, since `content` and its operators are released on return.
    return tf->font.bytes ? AString(tf->font.bytes, tf->font.length) : AString();
  }
  return {};
}

}  // namespace

ISmartPtr<CFont> CRedaction::GetOverlayFont() {
  const AString name = FirstDAFontName(Dict());
  if (name.empty()) return nullptr;
  CFormFields* form = FormOfAnnotation(Dict());
  if (!form) return nullptr;
  if (ISmartPtr<CFont> font = form->GetResourceFont(name.c_str())) return font;
  // "Cour" names a standard font the form adds to its resources when they lack it.
  if (name != "Cour") return nullptr;
  return form->GetOrCreateResourceFont("Cour", nullptr, false, false);
}

void CRedaction::SetOverlayFont(CFont* font) {
  if (!font) ThrowEngineError(ErrorInvalidParam);
  IDictionary* fontDictionary = font->GetDictionary();
  if (!fontDictionary || fontDictionary->GetDOM() != Dict()->GetDOM()) ThrowEngineError(ErrorInvalidUse);
  CFormFields* form = FormOfAnnotation(Dict());
  if (!form) ThrowEngineError(ErrorInvalidUse);
  // The checks come first so that a refused font never joins the form's resources. The returned
  // name is the one DA has to use.
  const AString name = form->AddResourceFont(font);
  AString old;
  double size = 0;
  ColorRecord colour{};
  // Only size and colour are wanted here; the old font name is read and dropped.
  ParseDefaultAppearance(Dict(), old, size, colour, false);
  SetDefaultAppearance(Dict(), std::string_view(name.data(), name.size()), size, colour);
}

int32_t CRedaction::GetOverlayFontSize() {
  AString font;
  double size = 0;
  ColorRecord colour{};
  ParseDefaultAppearance(Dict(), font, size, colour, false);
  // The fraction is cut off, so a DA size of 9.5 reads as 9.
  return static_cast<int32_t>(size);
}

void CRedaction::SetOverlayFontSize(int32_t size) {
  if (size < 2) ThrowEngineError(ErrorInvalidParam);
  AString font;
  double old = 0;
  ColorRecord colour{};
  // Fetches the font name and colour, which would otherwise be lost when DA is written again with
  // the new size.
  ParseDefaultAppearance(Dict(), font, old, colour, false);
  SetDefaultAppearance(Dict(), std::string_view(font.data(), font.size()), size, colour);
}

int32_t CRedaction::GetQuadding() {
  // Q may come from a parent dictionary. An entry that is missing or not a number gives 0, which
  // is left alignment in PDF.
  auto* q = dynamic_cast<INumeric*>(Inherited(Dict(), "Q"));
  return q ? q->GetInt() : 0;
}

void CRedaction::SetQuadding(int32_t quadding) {
  // Compares with the annotation's own entry only, so a value equal to an inherited one is still
  // written here.
  if (INumeric* q = Dict()->GetNumeric("Q"); q && q->GetInt() == quadding) return;
  Dict()->Set("Q", Dict()->GetObjectFactory()->CreateNumeric(quadding, true, false));
}

ColorRecord CRedaction::GetOverlayTextColor() {
  AString font;
  double size = 0;
  ColorRecord colour{};
  ParseDefaultAppearance(Dict(), font, size, colour, false);
  return colour;
}

void CRedaction::SetOverlayTextColor(const ColorRecord& colour) {
  if (colour.tag == ColorTagNone) ThrowEngineError(ErrorInvalidParam);
  AString font;
  double size = 0;
  ColorRecord old{};
  ParseDefaultAppearance(Dict(), font, size, old, false);
  SetDefaultAppearance(Dict(), std::string_view(font.data(), font.size()), size, colour);
}

// The strict counterpart of StoreAppearances: no area is an error here and AP is left alone, while
// StoreAppearances drops an AP that can no longer be built.
void CRedaction::UpdateAppearance() {
  IDictionary* ap = BuildAppearances();
  if (!ap) ThrowEngineError(ErrorInvalidUse);
  // The build may hand back the dictionary that is already stored as AP, which then needs no
  // second Set.
  if (Dict()->GetDictionary("AP") != ap) Dict()->Set("AP", ap);
}

void CRedaction::StoreAppearances() {
  IDictionary* ap = BuildAppearances();
  if (!ap) {
    Dict()->Remove("AP");
    return;
  }
  if (Dict()->GetDictionary("AP") != ap) Dict()->Set("AP", ap);
}

IDictionary* CRedaction::GetAppearanceDict(bool regenerate) {
  if (!regenerate) return CAnnot<IRedactEx>::GetAppearanceDict(false);
  return BuildAppearances();
}

IDictionary* CRedaction::BuildAppearances() {
  IDictionary* annot = Dict();
  tq_rect area;
  ISmartPtr<Graphics::IRegion> quads = GetQuadPoints();
  if (quads && quads->GetCount() > 0) {
    quads->GetBounds(area);
  } else if (!AnnotOps::GetRect(annot, area)) {
    return nullptr;
  }
  const int32_t rotation = CAnnotDesign(annot).GetRotation();
  tq_matrix matrix;
  // Full turns are skipped, leaving the matrix as constructed; other angles turn both appearances
  // about the centre of the area.
  if (rotation % 360 != 0)
    matrix.RotateAround(rotation, {area.x + area.width / 2, area.y + area.height / 2}, false);
  IStreamObject* mark = BuildMark(area, matrix);
  IStreamObject* overlay = BuildOverlay(area, matrix);
  // Both streams have to exist before AP is touched, so that a mark is never stored without its
  // overlay.
  if (!mark || !overlay) return nullptr;
  IDictionary* ap = AnnotOps::StoreNormalAppearance(annot, AppearanceCache(), mark);
  IObjectFactory* factory = annot->GetObjectFactory();
  // One overlay stream serves both states, as D and R are references to the same object.
  ap->Set("D", factory->CreateReference(overlay));
  ap->Set("R", factory->CreateReference(overlay));
  return ap;
}

IStreamObject* CRedaction::BuildMark(const tq_rect& area, const tq_matrix& matrix) {
  IDictionary* annot = Dict();
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, annot->GetDOM());
  ColorRecord fillColour{}, outlineColour{};
  const ColorRecord* fill =
      ShapeDrawing::BuilderColour(GetMarkFillColor(), fillColour) ? &fillColour : nullptr;
  const ColorRecord* outline =
      ShapeDrawing::BuilderColour(GetMarkOutlineColor(), outlineColour) ? &outlineColour : nullptr;
  // With neither colour nothing is painted, but the builder is still finished below, so the
  // annotation gets a mark stream all the same.
  if (fill || outline) {
    INumeric* ca = annot->GetNumeric("CA");
    if (ca && ca->GetReal() < 1) AppearanceSetOpacity(builder, ca->GetReal(), 3);
    if (fill) AppearanceSetFillColor(builder, *fill);
    AppearanceSetLineWidth(builder, kOutlineWidth);
    if (outline) AppearanceSetStrokeColor(builder, *outline);
    const int32_t mode = fill && outline ? PaintFillStroke : fill ? PaintFill : PaintStroke;
    // The outline runs half its width inside each area, so that all of it shows within the box;
    // the fill it overlaps still reaches the area's edge.
    auto paint = [&](const tq_quad& q) {
      tq_quad drawn = q;
      // Inset by half the line width, 0.75, which needs edges longer than 1.5. A smaller or
      // degenerate quad is drawn on its own corners, and a fill without an outline is not inset at
      // all.
      if (outline && !InsetQuad(q, kOutlineWidth / 2, drawn)) drawn = q;
      AppearanceQuad(builder, drawn.p[0], drawn.p[1], drawn.p[2], drawn.p[3]);
      AppearancePaint(builder, mode);
    };
    ISmartPtr<Graphics::IRegion> quads = GetQuadPoints();
    if (quads && quads->GetCount() > 0) {
      for (uint32_t i = 0; i < quads->GetCount(); ++i) {
        tq_quad q;
        quads->GetAt(i, q);
        paint(q);
      }
    } else {
      // The rectangle in quad order: upper left, upper right, lower left, lower right. x = 10, y =
      // 20, width 100 and height 50 give (10, 70), (110, 70), (10, 20) and (110, 20).
      paint(tq_quad{{{area.x, area.y + area.height},
                     {area.x + area.width, area.y + area.height},
                     {area.x, area.y},
                     {area.x + area.width, area.y}}});
    }
  }
  return AppearanceBuilderFinish(builder, area, &matrix);
}

IStreamObject* CRedaction::BuildOverlay(const tq_rect& area, const tq_matrix& matrix) {
  IDictionary* annot = Dict();
  AString font;
  double size = 0;
  ColorRecord textColour{};
  ParseDefaultAppearance(annot, font, size, textColour, false);
  if (font.empty()) font = "Helv";
  // Sizes below 3, including 0, are drawn at 12. This and the "Helv" above are for drawing only;
  // DA is not changed.
  if (size < 3) size = 12;
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, annot->GetDOM());
  ColorRecord interiorColour{};
  const ColorRecord* interior =
      ShapeDrawing::BuilderColour(GetInteriorColor(), interiorColour) ? &interiorColour : nullptr;
  if (interior) AppearanceSetFillColor(builder, *interior);
  tq_rect textArea = area;
  ISmartPtr<Graphics::IRegion> quads = GetQuadPoints();
  if (quads && quads->GetCount() > 0) {
    for (uint32_t i = 0; i < quads->GetCount(); ++i) {
      tq_quad q;
      quads->GetAt(i, q);
      // The interior colour fills every quad, but the text is set once, in the bounds of the
      // first.
      if (i == 0) textArea = q.GetBounds();
      if (interior) {
        AppearanceQuad(builder, q.p[0], q.p[1], q.p[2], q.p[3]);
        AppearancePaint(builder, PaintFill);
      }
    }
  } else if (interior) {
    AppearanceRect(builder, area);
    AppearancePaint(builder, PaintFill);
  }
  ISmartPtr<IStr> text = GetOverlayText();
  std::u16string overlay = text && text->GetText() ? std::u16string(text->GetText()) : std::u16string();
  if (!IsEmptyArea(textArea) && !overlay.empty()) {
    const std::string_view fontName(font.data(), font.size());
    AppearanceBeginMarked(builder, "Tx");
    if (GetRepeat()) {
      // Repeated, joined by blanks, until the lines of the text area are full; what runs over is
      // clipped.
      const tq_size one = AppearanceMeasureText(builder, (overlay + u" ").c_str(), fontName, size);
      // Estimates on the high side, with a spare line and a spare copy per line. At size 12 in an
      // area 200 by 36, with a copy and its blank 50 wide, that is 3 lines of 5 copies, so 15 in
      // all.
      const double lines = std::ceil(textArea.height / (1.5 * size)) + 1;
      const double perLine = one.width > 0 ? textArea.width / one.width + 1 : 1;
      const double wanted =
          std::min(lines * perLine, static_cast<double>(kMaxRepeatedText / (overlay.size() + 1)));
      std::u16string repeated;
      // The limit is a whole-number division and becomes 0 for a text of 20000 characters or more;
      // the test for an empty string still lets one copy through.
      for (double k = 0; k < wanted || repeated.empty(); ++k) {
        if (!repeated.empty()) repeated += u' ';
        repeated += overlay;
      }
      // Saved and restored around the text so that the clip ends with it.
      AppearanceSave(builder);
      AppearanceClipRect(builder, textArea);
      AppearanceDrawTextBlock(builder, repeated.c_str(), textArea, size, fontName, textColour, GetQuadding(),
                              true, 0);
      AppearanceRestore(builder);
    } else {
      AppearanceDrawTextBlock(builder, overlay.c_str(), textArea, size, fontName, textColour, 0, true, 0);
    }
    AppearanceEndMarked(builder);
  }
  return AppearanceBuilderFinish(builder, area, &matrix);
}

}  // namespace PDF
}  // namespace TQ
