/*
 * Turns drawing calls into PDF content operators on a content stream, and keeps a stack of
 * graphics states that mirrors what a reader of that stream would have in force, so that an
 * unchanged setting writes nothing. Objects used by the content go through per-kind name maps,
 * which give each one a resource name to refer to. Normally path and matrix calls are written at
 * once. Once transforms are deferred, path pieces queue up and matrices gather in the state: a
 * fill or clip maps its points by the pending matrix, while a stroke, an XObject, an inline image
 * or a soft mask first writes that matrix as a cm. Each save needs its restore, and the finished
 * stream is taken at the end.
 */
#include "engine/pdf/content/graphics/pdf_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/number_text.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/geometry/path_arc.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {

// Points closer than this in both coordinates count as the same point.
constexpr double kSamePoint = 0.001;
// Parameter values nest no deeper than this when they are printed for the sharing key.
constexpr uint32_t kParameterDepth = 32;

// Each axis is tested alone and strictly: offsets of 0.0009 in both x and y match, an offset of
// 0.001 in one does not. The path code uses this to pick the shorter curve operators.
bool SamePoint(const tq_point& a, const tq_point& b) {
  return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
}

// The matrix in force after a `cm` of `matrix` as a reader of the written content finds it: the
// product of the written digits, so that what is placed next is placed against what is read, and
// rounding does not compound from one object to the next. A product that overflows draws nothing.
tq_matrix WrittenProduct(const tq_matrix& matrix, const tq_matrix& ctm) {
  const tq_matrix product = WrittenMatrix(matrix).Multiplied(ctm);
  const double v[6] = {product.a, product.b, product.c, product.d, product.e, product.f};
  for (double value : v) {
    if (!std::isfinite(value)) return tq_matrix(0, 0, 0, 0, 0, 0);
  }
  return product;
}

// Components are compared exactly, as floats. The tag is not compared, and the loop stops at
// kMaxComponents so that a larger count cannot read past the record.
bool SameColor(const ColorRecord& a, const ColorRecord& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count && i < ColorRecord::kMaxComponents; ++i) {
    if (a.GetFloat(i) != b.GetFloat(i)) return false;
  }
  return true;
}

// The formats DrawImage may put straight into the content. Anything else, palette images included,
// becomes an XObject.
bool IsInlineFormat(uint32_t format) {
  switch (format) {
    case Graphics::BitmapGray1:
    case Graphics::BitmapGray2:
    case Graphics::BitmapGray4:
    case Graphics::BitmapGray8:
    case Graphics::BitmapRGB:
    case Graphics::BitmapCMYK:
      return true;
    default:
      return false;
  }
}

// For these the format says only how wide an index is; whether the image is grey depends on the
// palette's kind, which DrawImage asks for separately.
bool IsPaletteFormat(uint32_t format) {
  return format == Graphics::BitmapIndexed1 || format == Graphics::BitmapIndexed2 ||
         format == Graphics::BitmapIndexed4 || format == Graphics::BitmapIndexed8;
}

// The cast of a null object is null too, so null, a foreign type and an object without a
// dictionary all throw, and callers need no check of their own.
IDictionary* DictionaryOf(IRefObject* object) {
  auto* docObject = dynamic_cast<IDocObject*>(object);
  if (!docObject || !docObject->GetDictionary()) ThrowEngineError(ErrorInvalidParam);
  return docObject->GetDictionary();
}

}  // namespace

// ---- parameter sets ----

CGraphicsParameters::Entry& CGraphicsParameters::Slot(std::string_view key) {
  // Entries keep the order in which their keys first came, and SetExtGState builds its sharing
  // text in that order. Adding an entry may move the others, so the returned reference is good
  // only until the next new key.
  for (Entry& entry : m_entries) {
    if (entry.key == key) return entry;
  }
  m_entries.push_back(Entry{std::string(key), nullptr, {}});
  return m_entries.back();
}

const CGraphicsParameters::Entry* CGraphicsParameters::Find(std::string_view key) const {
  for (const Entry& entry : m_entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// An entry holds either an object or a name. Each setter empties the other half, because readers
// look at the object first and a stale one would hide a new name.
void CGraphicsParameters::SetObject(std::string_view key, IObject* value) {
  Entry& entry = Slot(key);
  entry.object = value;
  entry.name.clear();
}

void CGraphicsParameters::SetName(std::string_view key, std::string_view value) {
  Entry& entry = Slot(key);
  entry.object = nullptr;
  entry.name.assign(value);
}

std::string_view CGraphicsParameters::GetKey(uint32_t index) {
  if (index >= m_entries.size()) ThrowEngineError(ErrorInvalidParam);
  return m_entries[index].key;
}

IObject* CGraphicsParameters::GetObject(std::string_view key) {
  const Entry* entry = Find(key);
  return entry ? entry->object : nullptr;
}

// The view points into the entry, so it lasts only while the set is unchanged. A missing key and
// an entry that holds an object both give an empty view.
std::string_view CGraphicsParameters::GetName(std::string_view key) {
  const Entry* entry = Find(key);
  return entry ? std::string_view(entry->name) : std::string_view();
}

// ---- state ----

namespace {
// The stroke flag set here is what SetPaint and SetColor later read to choose between the
// upper-case stroking operators and the lower-case filling ones.
void InitPaint(PaintRecord& paint, bool stroke) {
  paint.color = ColorRecord{};
  paint.color.tag = ColorTagN;
  paint.color.count = 1;
  paint.stroke = stroke ? 1 : 0;
}

// The resource names in colorSpace and pattern are not carried over, so after a save a named
// colour or pattern is written again even if it is the one already in force.
void CopyPaint(PaintRecord& to, const PaintRecord& from) {
  to.color = from.color;
  to.alpha = from.alpha;
  to.type = from.type;
  to.stroke = from.stroke;
  to.object = from.object;
}
}  // namespace

CPDFGraphicsState::CPDFGraphicsState() {
  InitPaint(strokePaint, true);
  InitPaint(fillPaint, false);
}

// SaveState pushes such a copy next to a q. A field added to the state must be added here as well,
// or it falls back to its default after each save while the reader still has the old value.
CPDFGraphicsState::CPDFGraphicsState(const CPDFGraphicsState& other)
    : CRefCounter<IRefObject>(other),
      ctm(other.ctm),
      deferred(other.deferred),
      written(other.written),
      softMask(other.softMask),
      lineCap(other.lineCap),
      lineJoin(other.lineJoin),
      lineWidth(other.lineWidth),
      miterLimit(other.miterLimit),
      renderingIntent(other.renderingIntent),
      font(other.font),
      fontSize(other.fontSize),
      horizontalScaling(other.horizontalScaling),
      textRise(other.textRise),
      leading(other.leading),
      charSpacing(other.charSpacing),
      wordSpacing(other.wordSpacing),
      dash(other.dash),
      dashPhase(other.dashPhase),
      textRenderMode(other.textRenderMode),
      lastParameters(other.lastParameters) {
  CopyPaint(strokePaint, other.strokePaint);
  CopyPaint(fillPaint, other.fillPaint);
}

// ---- drawing object ----

CPDFGraphics::CPDFGraphics(IResources* resources, CContentStream* content) : m_resources(resources) {
  // Resources are required, since every name comes from them. Content is optional: without it a
  // new importer is made, and m_ownedContent keeps that alive behind the plain m_content pointer.
  if (!resources) ThrowEngineError(ErrorInvalidParam);
  m_colorSpaces.kind = ResourceColorSpace;
  m_fonts.kind = ResourceFont;
  m_patterns.kind = ResourcePattern;
  m_extGStates.kind = ResourceExtGState;
  m_xobjects.kind = ResourceXObject;
  m_properties.kind = ResourceProperties;
  if (!content) {
    m_ownedContent = ISmartPtr<CContentStream>::Adopt(new CContentImporter(nullptr));
    content = m_ownedContent.Get();
  }
  m_content = content;
  m_resourcesDictionary = resources->GetDictionary();
  m_factory = resources->GetObjectFactory();
  m_dom = resources->GetDOM();
  // The stack starts with one state and RestoreState never pops it, so there is a current state at
  // any time.
  m_states.push_back(MakeRef<CPDFGraphicsState>());
}

CPDFGraphics::~CPDFGraphics() = default;

// Names are remembered by object address within one map, so using an object again costs a lookup
// and gives the same name, while two equal but separate objects are each added on their own.
AString CPDFGraphics::RegisterResource(NameMap& map, IObject* object) {
  if (!object) ThrowEngineError(ErrorInvalidParam);
  auto found = map.names.find(object);
  if (found != map.names.end()) return found->second;
  AString name = m_resources->AddResource(map.kind, object, map.counter);
  map.names.emplace(object, name);
  return name;
}

IContentFactory* CPDFGraphics::GetContentFactory() { return m_content->GetFactory(); }

// ---- paths ----

void CPDFGraphics::SetTransform(const tq_matrix& matrix) {
  // This matrix is applied to the points of later moves, lines and curves and writes no operator.
  // Rectangles are taken as given.
  m_pathTransform = matrix;
  m_transformed = !matrix.IsIdentity();
}

tq_point CPDFGraphics::Transformed(const tq_point& point) const {
  tq_point p = point;
  if (m_transformed) m_pathTransform.TransformPoint(p);
  return p;
}

// Starts deferral without writing anything: the present ctm counts as already written, `kept`
// becomes the pending matrix, and `space` leads from there to the target grid that Placed rounds
// to. From here on the state keeps ctm equal to deferred times written.
void CPDFGraphics::DeferTransforms(const tq_matrix& space, const tq_matrix& kept) {
  m_defer = true;
  m_deferSpace = space;
  CPDFGraphicsState& state = State();
  state.written = state.ctm;
  state.deferred = kept;
  state.ctm = kept.Multiplied(state.written);
}

// With deferral switched off, WriteDeferred returns at once, so the Do goes out under the matrix
// already in the content and the pending one stays pending.
void CPDFGraphics::DrawWrittenXObject(IRefObject* xobject) {
  const bool defer = m_defer;
  m_defer = false;
  DrawXObject(xobject, nullptr, nullptr, false);
  m_defer = defer;
}

// The same switch for a mask whose place is given in the written space. The two -1 values leave
// both alphas as they are.
void CPDFGraphics::SetWrittenSoftMask(IObject* softMask) {
  const bool defer = m_defer;
  m_defer = false;
  SetTransparency(-1, -1, softMask);
  m_defer = defer;
}

// Pieces wait because only the painting operator tells whether the path is stroked, and a cm may
// not stand between the building of a path and its painting.
void CPDFGraphics::EmitPiece(Piece kind, const tq_point& a, const tq_point& b, const tq_point& c) {
  m_pieces.push_back(PathPiece{kind, {a, b, c}});
}

tq_point CPDFGraphics::Placed(const tq_point& point) const {
  tq_point p = point;
  State().deferred.TransformPoint(p);
  // The grid is 1/256 unit of the target space (a power of two in the written space), the
  // resolution renderers rasterise at, so that a point meant to sit on a whole or half unit (a
  // translated layer's 6.999999) lands on it exactly as readers compute it, instead of a hair
  // short with a faint extra row shaded.
  const tq_matrix toSpace = State().written.Multiplied(m_deferSpace);
  // The longer of the two mapped unit axes, so under uneven scaling the grid is fine enough for
  // the more enlarged direction.
  const double scale = std::max(std::hypot(toSpace.a, toSpace.b), std::hypot(toSpace.c, toSpace.d));
  // Written as a negated test so that NaN is caught along with zero. With no usable scale the
  // point is mapped but not rounded.
  if (!(scale > 0) || !std::isfinite(scale)) return p;
  // Scale 1 gives a step of 2^-8, and 6.999999 / step = 1791.9997 rounds to 1792, which is exactly
  // 7. Scale 3 has log2 1.58, rounded up to 2, so the step is 2^-10, or 3/1024 in target units,
  // never coarser than 1/256.
  const double step = std::ldexp(1.0, -8 - static_cast<int>(std::ceil(std::log2(scale))));
  p.x = std::nearbyint(p.x / step) * step;
  p.y = std::nearbyint(p.y / step) * step;
  return p;
}

// `placed` is true for fills and clips, whose points are mapped here by the pending matrix, and
// false for strokes, where a cm has already done that work.
void CPDFGraphics::WritePiece(const PathPiece& piece, bool placed) {
  tq_point p[3] = {piece.points[0], piece.points[1], piece.points[2]};
  // A rectangle is left out because its second point is a size, and mapping a size as a position
  // would add the translation to it.
  if (placed && piece.kind != Piece::Rect) {
    for (tq_point& point : p) point = Placed(point);
  }
  switch (piece.kind) {
    case Piece::Move:
      m_content->AddOp_m(p[0].x, p[0].y);
      m_written = p[0];
      break;
    case Piece::Line:
      m_content->AddOp_l(p[0].x, p[0].y);
      m_written = p[0];
      break;
    case Piece::Curve:
      // The y operator takes the end point as second control point, and v takes the current point
      // as first. The v test uses m_written, the end point as last written, because m_current is
      // not yet mapped by the pending matrix.
      if (SamePoint(p[1], p[2])) {
        m_content->AddOp_y(p[0].x, p[0].y, p[2].x, p[2].y);
      } else if (SamePoint(p[0], m_written)) {
        m_content->AddOp_v(p[1].x, p[1].y, p[2].x, p[2].y);
      } else {
        m_content->AddOp_c(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
      }
      m_written = p[2];
      break;
    // Pieces from QuadTo and SmoothCurveTo keep the full c form, as those methods also write it
    // outside deferral.
    case Piece::PlainCurve:
      m_content->AddOp_c(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
      m_written = p[2];
      break;
    case Piece::Rect: {
      const tq_point origin = p[0], size = p[1];
      if (!placed) {
        m_content->AddOp_re(origin.x, origin.y, size.x, size.y);
        break;
      }
      const tq_matrix& kept = State().deferred;
      // Both corners are placed and the size is taken from their difference, so the far edge lands
      // on the grid too. Under a pending scale of 2, the rectangle 1 1 3 2 has corners (2,2) and
      // (8,6) and is written as 2 2 6 4.
      const tq_point corner = Placed(origin), far = Placed(tq_point(origin.x + size.x, origin.y + size.y));
      // Without b and c the matrix only scales and moves, so the result is still a rectangle.
      // Mirroring gives a negative width or height, which re accepts.
      if (kept.b == 0 && kept.c == 0) {
        m_content->AddOp_re(corner.x, corner.y, far.x - corner.x, far.y - corner.y);
        break;
      }
      // Turned or skewed: the four corners.
      const tq_point right = Placed(tq_point(origin.x + size.x, origin.y));
      // The corners run in the order re itself uses, so the winding direction, and with it a
      // nonzero fill over several shapes, stays the same.
      const tq_point top = Placed(tq_point(origin.x, origin.y + size.y));
      m_content->AddOp_m(corner.x, corner.y);
      m_content->AddOp_l(right.x, right.y);
      m_content->AddOp_l(far.x, far.y);
      m_content->AddOp_l(top.x, top.y);
      m_content->AddOp_h();
      break;
    }
    case Piece::Close:
      m_content->AddOp_h();
      break;
  }
}

void CPDFGraphics::WritePath(bool stroke) {
  if (m_pieces.empty()) return;
  // A stroke's width and dashes are measured in the space the caller's points live in.
  if (stroke) WriteDeferred();
  // Points are mapped by the matrix pending now, not the one in force when they were queued, so a
  // path's matrix has to be set before the path is ended. After a stroke's cm nothing is pending
  // and the points go out as they are.
  for (const PathPiece& piece : m_pieces) WritePiece(piece, !stroke);
  m_pieces.clear();
}

// Brings the content's matrix up to date for operators that depend on it and carry no points to
// map. Afterwards nothing is pending and ctm equals written, so a second call writes nothing.
void CPDFGraphics::WriteDeferred() {
  if (!m_defer) return;
  CPDFGraphicsState& state = State();
  if (state.deferred.IsIdentity()) return;
  m_content->AddOp_cm(state.deferred);
  // The product uses the digits just written, so points placed later are worked out against the
  // matrix a reader will have.
  state.written = WrittenProduct(state.deferred, state.written);
  state.ctm = state.written;
  state.deferred = tq_matrix();
}

// Only kinds 3 and 5 stroke, so only they force the pending matrix out. The even-odd flag matters
// for clips (1, 2) and fills (4, 5). An unknown kind still flushes the queued path but adds no
// operator.
void CPDFGraphics::EndPath(int32_t kind) {
  if (m_defer) WritePath(kind == 3 || kind == 5);
  switch (kind) {
    case 0:
      m_content->AddOp_n();
      break;
    case 1:
    case 2:
      if (m_evenOdd) {
        m_content->AddOp_W_a();
      } else {
        m_content->AddOp_W();
      }
      // W only marks the path; the clip takes effect with the next painting operator. Kind 2
      // supplies an n itself, while after kind 1 the caller must still paint or end the path.
      if (kind == 2) m_content->AddOp_n();
      break;
    case 3:
      m_content->AddOp_S();
      break;
    case 4:
      if (m_evenOdd) {
        m_content->AddOp_f_a();
      } else {
        m_content->AddOp_f();
      }
      break;
    case 5:
      if (m_evenOdd) {
        m_content->AddOp_B_a();
      } else {
        m_content->AddOp_B();
      }
      break;
    default:
      break;
  }
}

void CPDFGraphics::MoveTo(const tq_point& point) {
  const tq_point p = Transformed(point);
  if (m_defer) {
    EmitPiece(Piece::Move, p);
  } else {
    m_content->AddOp_m(p.x, p.y);
  }
  // The current point is kept twice: transformed, for curves that derive their control points from
  // it, and as given, because ArcTo builds its arc in the caller's space.
  m_current = p;
  m_currentInput = point;
  m_hasLastCurve = false;
}

void CPDFGraphics::ClosePath(bool close) {
  if (!close) return;
  if (m_defer) {
    EmitPiece(Piece::Close);
  } else {
    m_content->AddOp_h();
  }
}

void CPDFGraphics::AddRect(const tq_rect& rect) {
  if (m_defer) {
    // The second point of a Rect piece holds width and height, not a corner; WritePiece relies on
    // this.
    EmitPiece(Piece::Rect, tq_point(rect.x, rect.y), tq_point(rect.width, rect.height));
    return;
  }
  m_content->AddOp_re(rect.x, rect.y, rect.width, rect.height);
}

void CPDFGraphics::LineTo(const tq_point* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const tq_point p = Transformed(points[i]);
    if (m_defer) {
      EmitPiece(Piece::Line, p);
    } else {
      m_content->AddOp_l(p.x, p.y);
    }
    m_current = p;
    m_currentInput = points[i];
  }
  m_hasLastCurve = false;
}

void CPDFGraphics::CurveTo(const tq_point* points, uint32_t count) {
  // Points are taken in threes and an incomplete rest is ignored: 7 points give two curves.
  for (uint32_t i = 0; i + 3 <= count; i += 3) {
    const tq_point c1 = Transformed(points[i]);
    const tq_point c2 = Transformed(points[i + 1]);
    const tq_point end = Transformed(points[i + 2]);
    if (m_defer) {
      EmitPiece(Piece::Curve, c1, c2, end);
    } else if (SamePoint(c2, end)) {
      m_content->AddOp_y(c1.x, c1.y, end.x, end.y);
    } else if (SamePoint(c1, m_current)) {
      m_content->AddOp_v(c2.x, c2.y, end.x, end.y);
    } else {
      m_content->AddOp_c(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
    m_current = end;
    m_currentInput = points[i + 2];
    // Kept in transformed space, like m_current, so that SmoothCurveTo can mirror one about the
    // other.
    m_lastControl = c2;
    m_hasLastCurve = true;
  }
}

void CPDFGraphics::QuadTo(const tq_point* points, uint32_t count) {
  for (uint32_t i = 0; i + 2 <= count; i += 2) {
    const tq_point q = Transformed(points[i]);
    const tq_point end = Transformed(points[i + 1]);
    // A reference, so m_current may change only after both control points have been worked out.
    const tq_point& p0 = m_current;
    // Raises the quadratic to the cubic that draws the same curve. From (0,0) with control (3,3)
    // to (6,0) the control points become (2,2) and (4,2).
    const tq_point c1(p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y));
    const tq_point c2(q.x + (end.x - q.x) / 3.0, q.y + (end.y - q.y) / 3.0);
    if (m_defer) {
      EmitPiece(Piece::PlainCurve, c1, c2, end);
    } else {
      m_content->AddOp_c(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
    m_current = end;
    m_currentInput = points[i + 1];
  }
  // A quadratic leaves no control point to mirror, so a SmoothCurveTo after it starts from the
  // current point.
  m_hasLastCurve = false;
}

void CPDFGraphics::SmoothCurveTo(const tq_point* points, uint32_t count) {
  for (uint32_t i = 0; i + 2 <= count; i += 2) {
    const tq_point c2 = Transformed(points[i]);
    const tq_point end = Transformed(points[i + 1]);
    // The first control point mirrors the last one about the current point: at (10,0) with last
    // control (8,3) it is (12,-3). With no curve just before, it is the current point itself.
    const tq_point c1 = m_hasLastCurve
                            ? tq_point(2 * m_current.x - m_lastControl.x, 2 * m_current.y - m_lastControl.y)
                            : m_current;
    if (m_defer) {
      EmitPiece(Piece::PlainCurve, c1, c2, end);
    } else {
      m_content->AddOp_c(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
    m_current = end;
    m_currentInput = points[i + 1];
    m_lastControl = c2;
    m_hasLastCurve = true;
  }
}

void CPDFGraphics::ArcTo(const tq_point& radii, double rotation, const tq_point& end, bool largeArc,
                         bool sweep) {
  // The arc is built where the caller's points live; LineTo and CurveTo then apply the path
  // transform to its pieces, which an affine map keeps exact.
  tq_array<tq_point> pieces;
  Graphics::PathArcTo(m_currentInput, end, radii.x, radii.y, rotation, largeArc, sweep, pieces);
  const uint32_t count = pieces.Count();
  // One point means the arc came out as a straight line; otherwise the points are curve triples,
  // and the remainder is cut so that only whole curves are passed on.
  if (count == 1) {
    LineTo(&pieces[0], 1);
  } else if (count >= 3) {
    CurveTo(&pieces[0], count - count % 3);
  }
  if (count > 0) {
    // The pieces end where the arc's arithmetic put them. Setting the requested end point here
    // keeps that rounding out of whatever follows.
    m_current = Transformed(end);
    m_currentInput = end;
  }
  // CurveTo has set this flag for the arc's pieces; clearing it keeps a following smooth curve
  // from mirroring a control point the caller never gave.
  m_hasLastCurve = false;
}

void CPDFGraphics::Clip(const tq_rect& rect) {
  AddRect(rect);
  // The rectangle must be in the content before W can apply to it. Its corners are mapped by the
  // pending matrix, so clipping needs no cm.
  if (m_defer) WritePath(false);
  m_content->AddOp_W();
  m_content->AddOp_n();
}

// ---- state stack ----

void CPDFGraphics::SaveState() {
  // A q is not allowed inside a text object, so open text is ended first; RestoreState does the
  // same for Q.
  EndText();
  if (m_defer) WritePath(false);
  // The copy carries the pending matrix along. If it is written inside the bracket, only the copy
  // is marked as written, and the state below still has it pending, which is right because Q
  // undoes that cm.
  auto copy = MakeRef<CPDFGraphicsState>(State());
  m_states.push_back(copy);
  m_content->AddOp_q();
}

void CPDFGraphics::RestoreState() {
  EndText();
  // Queued pieces need the pending matrix of the state about to be popped, so they are written
  // first.
  if (m_defer) WritePath(false);
  // The first state stays: an unpaired restore would end the content's own state.
  if (m_states.size() <= 1) ThrowEngineError(ErrorInvalidUse);
  m_states.pop_back();
  m_content->AddOp_Q();
}

// Opens a state as well as changing the matrix, so each call needs a RestoreState.
void CPDFGraphics::PushMatrix(const tq_matrix& matrix) {
  EndText();
  SaveState();
  if (m_defer) {
    Concat(matrix);
    return;
  }
  m_content->AddOp_cm(matrix);
  State().ctm = WrittenProduct(matrix, State().ctm);
}

void CPDFGraphics::Concat(const tq_matrix& matrix) {
  EndText();
  if (matrix.IsIdentity()) return;
  if (m_defer) {
    CPDFGraphicsState& state = State();
    // The new matrix acts before those already pending: a scale of 2 added to a pending move by 10
    // takes x = 1 to 2 and then to 12. No operator is written, but ctm is refreshed so that it
    // stays true.
    state.deferred = WrittenProduct(matrix, state.deferred);
    state.ctm = state.deferred.Multiplied(state.written);
    return;
  }
  m_content->AddOp_cm(matrix);
  State().ctm = WrittenProduct(matrix, State().ctm);
}

// ---- line style ----

void CPDFGraphics::SetLineCap(int32_t cap) {
  // Like the setters below, this compares with the current state and writes only a difference.
  // That holds because the states are pushed and popped together with q and Q.
  if (State().lineCap == cap) return;
  State().lineCap = cap;
  m_content->AddOp_J(cap);
}

void CPDFGraphics::SetLineJoin(int32_t join) {
  if (State().lineJoin == join) return;
  State().lineJoin = join;
  m_content->AddOp_j(join);
}

void CPDFGraphics::SetLineWidth(float width) {
  if (State().lineWidth == width) return;
  State().lineWidth = width;
  m_content->AddOp_w(width);
}

void CPDFGraphics::SetMiterLimit(float limit) {
  if (State().miterLimit == limit) return;
  State().miterLimit = limit;
  m_content->AddOp_M(limit);
}

void CPDFGraphics::SetRenderingIntent(int32_t intent) {
  if (State().renderingIntent == intent) return;
  State().renderingIntent = intent;
  m_content->AddOp_ri(intent);
}

void CPDFGraphics::SetDash(const std::vector<float>& dash, float phase) {
  CPDFGraphicsState& state = State();
  // Pattern and phase are one operator, so a change in either writes both. Values are compared
  // exactly, element by element.
  if (state.dashPhase == phase && state.dash == dash) return;
  state.dash = dash;
  state.dashPhase = phase;
  m_content->AddOp_d(std::vector<double>(dash.begin(), dash.end()), phase);
}

// ---- graphics-state dictionaries ----

void CPDFGraphics::AppendParameterText(std::string& text, IObject* object, uint32_t depth) {
  // Bounds the recursion, so that values which lead back to themselves through references come to
  // an end.
  if (depth > kParameterDepth) return;
  if (!object) {
    text += "%null%";
    return;
  }
  switch (object->GetType()) {
    case ObjectNull:
      text += "%null%";
      break;
    case ObjectIndirect:
      // The text of the target is used, not its object number, so references to equal values read
      // alike. The marker after it keeps a reference apart from the same value held directly.
      AppendParameterText(text, static_cast<IIndirect*>(object)->Resolve(), depth + 1);
      text += "%null%";
      break;
    case ObjectBoolean:
      text += static_cast<IBoolean*>(object)->GetValue() ? "True" : "False";
      break;
    case ObjectNumeric: {
      char number[kNumberTextSize];
      text.append(number, FormatNumber(static_cast<INumeric*>(object)->GetReal(), number));
      break;
    }
    case ObjectName: {
      const AString& value = static_cast<IName*>(object)->GetValue();
      text.append(value.data(), value.size());
      break;
    }
    case ObjectString: {
      const AString& value = static_cast<IString*>(object)->GetValue();
      text.append(value.data(), value.size());
      break;
    }
    case ObjectDictionary: {
      auto* dictionary = static_cast<IDictionary*>(object);
      text += "(";
      IDictEntries* entries = dictionary->GetEntries();
      const uint32_t count = entries ? entries->GetCount() : 0;
      for (uint32_t i = 0; i < count; ++i) {
        const DictEntry* entry = entries->GetEntryAt(i);
        if (!entry || !entry->second) continue;
        text.append(entry->first.data(), entry->first.size());
        text += ":";
        AppendParameterText(text, entry->second, depth + 1);
      }
      text += ")";
      break;
    }
    case ObjectStream: {
      char identity[40];
      // A stream is told apart by its address, not its data, so two streams with equal bytes give
      // different texts.
      std::snprintf(identity, sizeof identity, "0x%p ", static_cast<void*>(object));
      text += identity;
      break;
    }
    case ObjectArray: {
      auto* array = static_cast<IArray*>(object);
      text += "[";
      for (uint32_t i = 0; i < array->GetCount(); ++i) {
        IObject* element = array->GetAt(i);
        if (!element) continue;
        AppendParameterText(text, element, depth + 1);
        text += " ";
      }
      text += "]";
      break;
    }
    default:
      break;
  }
}

IObject* CPDFGraphics::MakeExtGState(IGraphicsParameters* parameters) {
  IDictionary* dictionary = m_factory->CreateDictionary(nullptr, false);
  for (uint32_t i = 0; i < parameters->GetCount(); ++i) {
    const std::string_view key = parameters->GetKey(i);
    if (IObject* value = parameters->GetObject(key)) {
      // Indirect objects are entered by reference, direct ones as they are. An entry with neither
      // an object nor a name is left out of the dictionary.
      if (value->GetFlags() & FlagIndirect) {
        dictionary->Set(key, m_factory->CreateReference(value));
      } else {
        dictionary->Set(key, value);
      }
    } else if (const std::string_view name = parameters->GetName(key); !name.empty()) {
      dictionary->Set(key, m_factory->CreateName(name, true, false));
    }
  }
  dictionary->Set("Type", m_factory->CreateName("ExtGState", true, false));
  return dictionary;
}

void CPDFGraphics::SetExtGState(IGraphicsParameters* parameters) {
  // The set applied last is recognised by pointer alone, before its entries are read. A set
  // altered after use must therefore not be passed again in the same state and expected to take
  // effect.
  if (!parameters || parameters == State().lastParameters) return;
  // The key lists every entry as name and value, for example BM:Multiply for a name or AIS:False
  // for a boolean. Separate sets with the same text share one dictionary and one resource name.
  std::string key;
  for (uint32_t i = 0; i < parameters->GetCount(); ++i) {
    const std::string_view entry = parameters->GetKey(i);
    key.append(entry);
    key += ":";
    if (IObject* value = parameters->GetObject(entry)) {
      AppendParameterText(key, value, 0);
    } else {
      key.append(parameters->GetName(entry));
    }
  }
  auto found = m_parameterSets.find(key);
  AString name;
  if (found != m_parameterSets.end()) {
    name = found->second;
  } else {
    name = RegisterResource(m_extGStates, MakeExtGState(parameters));
    m_parameterSets.emplace(std::move(key), name);
  }
  // A soft mask is placed in the space in force when it is set.
  if (parameters->GetObject("SMask")) WriteDeferred();
  m_content->AddOp_gs(name);
  State().lastParameters = parameters;
}

// A negative alpha means leave it alone. The mask has no such value: null means no mask, so a
// caller that changes only an alpha must pass the mask already in force to keep it.
void CPDFGraphics::SetTransparency(float fillAlpha, float strokeAlpha, IObject* softMask) {
  CPDFGraphicsState& state = State();
  const bool fillChanged = fillAlpha >= 0 && fillAlpha != state.fillPaint.alpha;
  const bool strokeChanged = strokeAlpha >= 0 && strokeAlpha != state.strokePaint.alpha;
  const bool maskChanged = softMask != state.softMask;
  if (!fillChanged && !strokeChanged && !maskChanged) return;
  if (fillChanged) state.fillPaint.alpha = fillAlpha;
  if (strokeChanged) state.strokePaint.alpha = strokeAlpha;
  if (maskChanged) state.softMask = softMask;

  // The dictionary holds only what changed: the key says which entries it has.
  const auto key = std::make_tuple(fillChanged ? fillAlpha : -1.0f, strokeChanged ? strokeAlpha : -1.0f,
                                   maskChanged ? softMask : nullptr, maskChanged);
  // The last member of the key separates two uses of a null mask: (0.5, -1, null, false) is a
  // dictionary with only ca 0.5, while (-1, -1, null, true) is one that sets SMask to None. A key
  // seen for the first time gives a null slot, filled below.
  IObject*& dictionary = m_transparency[key];
  if (!dictionary) {
    IDictionary* made = m_factory->CreateDictionary(nullptr, false);
    made->Set("Type", m_factory->CreateName("ExtGState", true, false));
    // Values above 1 are written as 1, while the state remembers what was asked for, so repeating
    // the same value still writes nothing.
    if (fillChanged) made->Set("ca", m_factory->CreateNumeric(std::min(fillAlpha, 1.0f), true, false));
    if (strokeChanged) made->Set("CA", m_factory->CreateNumeric(std::min(strokeAlpha, 1.0f), true, false));
    if (maskChanged) {
      made->Set("SMask", softMask ? static_cast<IObject*>(m_factory->CreateReference(softMask))
                                  : static_cast<IObject*>(m_factory->CreateName("None", true, false)));
    }
    dictionary = made;
  }
  // Only a real mask has a position to fix, so None goes out without a cm. The matrix has to come
  // before the gs to count for it.
  if (maskChanged && softMask) WriteDeferred();
  m_content->AddOp_gs(RegisterResource(m_extGStates, dictionary));
}

void CPDFGraphics::PlaceSoftMask(IObject* softMask) {
  if (!softMask) return;
  CPDFGraphicsState& state = State();
  // Forgetting the recorded mask makes SetTransparency see a change, so the same mask is set again
  // under the matrix in force now.
  if (state.softMask == softMask) state.softMask = nullptr;
  SetTransparency(-1, -1, softMask);
}

// ---- colour ----

void CPDFGraphics::SetPaint(PaintRecord& record, const ColorRecord& color, std::string_view name,
                            int32_t type) {
  if (type == record.type && SameColor(color, record.color)) {
    // For plain colours equal components are enough. Named spaces and patterns must match by
    // resource name too, since the same numbers in another space are another colour.
    if (type != PaintRecord::PaintColorSpace && type != PaintRecord::PaintPattern) return;
    const AString& stored = type == PaintRecord::PaintPattern ? record.pattern : record.colorSpace;
    if (std::string_view(stored) == name) return;
  }
  const bool stroke = record.stroke != 0;
  switch (type) {
    case PaintRecord::PaintRGB: {
      const float r = color.GetFloat(0), g = color.GetFloat(1), b = color.GetFloat(2);
      if (stroke) {
        m_content->AddOp_RG(r, g, b);
      } else {
        m_content->AddOp_rg(r, g, b);
      }
      break;
    }
    case PaintRecord::PaintGray:
      if (stroke) {
        m_content->AddOp_G(color.GetFloat(0));
      } else {
        m_content->AddOp_g(color.GetFloat(0));
      }
      break;
    case PaintRecord::PaintCMYK: {
      const float c = color.GetFloat(0), m = color.GetFloat(1), y = color.GetFloat(2), k = color.GetFloat(3);
      if (stroke) {
        m_content->AddOp_K(c, m, y, k);
      } else {
        m_content->AddOp_k(c, m, y, k);
      }
      break;
    }
    case PaintRecord::PaintColorSpace:
      record.colorSpace.assign(name.data(), name.size());
      if (stroke) {
        // Choosing a space resets the colour to that space's initial value, so the components
        // always follow it.
        m_content->AddOp_CS(name);
        m_content->AddOp_SCN(color, {});
      } else {
        m_content->AddOp_cs(name);
        m_content->AddOp_scn(color, {});
      }
      break;
    case PaintRecord::PaintPattern:
      // Recording the plain Pattern space lets SetColor tell this from an uncoloured pattern,
      // which records the name of its own space.
      record.colorSpace.assign("Pattern");
      record.pattern.assign(name.data(), name.size());
      if (stroke) {
        m_content->AddOp_CS("Pattern");
        m_content->AddOp_SCN(color, name);
      } else {
        m_content->AddOp_cs("Pattern");
        m_content->AddOp_scn(color, name);
      }
      break;
    // PaintNone writes no operator but is still recorded below, so the next real colour differs in
    // type and is written.
    default:
      break;
  }
  record.color = color;
  record.type = type;
}

void CPDFGraphics::SetColor(const ColorRecord& color, bool stroke, IObject* colorSpace, IObject* pattern) {
  PaintRecord& record = stroke ? State().strokePaint : State().fillPaint;
  // Components are read as floats from the N-component form.
  ColorRecord components{};
  if (color.tag == ColorTagN) {
    components = color;
  } else {
    ColorToComponentsFloat(components, &color);
  }
  if (pattern && colorSpace) {
    // An uncoloured pattern: the pattern space over its base names the colour the cell takes.
    const AString space = RegisterResource(m_colorSpaces, colorSpace);
    const AString name = RegisterResource(m_patterns, pattern);
    // Compared here because SetPaint does not look at the space of a pattern: the same cell and
    // components over another base space must be written again.
    if (record.type == PaintRecord::PaintPattern && SameColor(components, record.color) &&
        std::string_view(record.pattern) == std::string_view(name) &&
        std::string_view(record.colorSpace) == std::string_view(space))
      return;
    if (record.stroke) {
      m_content->AddOp_CS(space);
      m_content->AddOp_SCN(components, name);
    } else {
      m_content->AddOp_cs(space);
      m_content->AddOp_scn(components, name);
    }
    record.colorSpace = space;
    record.pattern = name;
    record.color = components;
    record.type = PaintRecord::PaintPattern;
  } else if (pattern) {
    const AString name = RegisterResource(m_patterns, pattern);
    SetPaint(record, components, name, PaintRecord::PaintPattern);
  } else if (colorSpace) {
    const AString name = RegisterResource(m_colorSpaces, colorSpace);
    SetPaint(record, components, name, PaintRecord::PaintColorSpace);
  } else {
    // Without a space the number of components decides: 1 is gray, 3 RGB, 4 CMYK. Any other number
    // stays PaintNone, and no colour is written.
    int32_t type = PaintRecord::PaintNone;
    if (components.count == 1) type = PaintRecord::PaintGray;
    if (components.count == 3) type = PaintRecord::PaintRGB;
    if (components.count == 4) type = PaintRecord::PaintCMYK;
    SetPaint(record, components, {}, type);
  }
}

void CPDFGraphics::SetPattern(IObject* pattern, bool stroke) {
  PaintRecord& record = stroke ? State().strokePaint : State().fillPaint;
  const AString name = RegisterResource(m_patterns, pattern);
  ColorRecord empty{};
  empty.tag = ColorTagN;
  SetPaint(record, empty, name, PaintRecord::PaintPattern);
}

// ---- images and XObjects ----

void CPDFGraphics::DrawXObject(IRefObject* xobject, const tq_matrix* matrix, const tq_rect* clip,
                               bool bracket) {
  // Registered by its dictionary, the same key CreateImageXObject hands out, so an XObject reached
  // through another wrapper keeps its name.
  const AString name = RegisterResource(m_xobjects, DictionaryOf(xobject));
  const bool transform = matrix && !matrix->IsIdentity();
  // A bracket is written only if there is a matrix or clip to undo. Without one, both stay in
  // force for whatever the caller draws next.
  const bool bracketed = bracket && (transform || clip);
  if (bracketed) SaveState();
  if (transform) Concat(*matrix);
  // The clip comes after the matrix, so its rectangle is measured in the object's placed space and
  // not the caller's.
  if (clip) Clip(*clip);
  WriteDeferred();
  m_content->AddOp_Do(name);
  if (bracketed) RestoreState();
}

void CPDFGraphics::DrawInlineImage(Graphics::IBitmapDataEx* bitmap, bool imageMask) {
  // The image fills the unit square of the current matrix and has no points that could be mapped,
  // so the pending matrix must be in the content first.
  WriteDeferred();
  m_content->AddOp_BI(bitmap, imageMask);
}

IDictionary* CPDFGraphics::CreateImageXObject(Graphics::IBitmapDataEx* bitmap) {
  auto* catalog = m_dom ? dynamic_cast<CDocProps*>(m_dom->GetDocCollections()) : nullptr;
  // Images are made by the document's property collection, so graphics over resources without a
  // document cannot create any and throw.
  if (!catalog) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IRefObject> image = catalog->CreateImage(bitmap, 255, 50);
  return DictionaryOf(image.Get());
}

IRefObject* CPDFGraphics::DrawImage(Graphics::IBitmapDataEx* bitmap, Graphics::IBitmapDataEx* mask,
                                    bool imageMask, uint32_t inlineLimit) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  // Widened before multiplying: 70000 by 70000 is 4,900,000,000, which does not fit in 32 bits and
  // would wrap to a small count.
  const uint64_t pixels = uint64_t{bitmap->GetWidth()} * bitmap->GetHeight();
  // The limit counts pixels and is inclusive. An image with a mask is never written inline,
  // because an inline image cannot carry an SMask. The null result tells the caller that there is
  // no object to reuse.
  if (pixels <= inlineLimit && !mask && IsInlineFormat(bitmap->GetFormat())) {
    DrawInlineImage(bitmap, imageMask);
    return nullptr;
  }
  IDictionary* image = CreateImageXObject(bitmap);
  if (imageMask) image->Set("ImageMask", m_factory->CreateBoolean(true, true, false));
  if (mask) {
    // A soft mask has to be a grey image. This pointer holds the mask itself or its converted copy
    // until the XObject is made from it.
    ISmartPtr<Graphics::IBitmapDataEx> grey(mask);
    const uint32_t format = mask->GetFormat();
    bool toGrey = format == Graphics::BitmapRGB || format == Graphics::BitmapRGBA ||
                  format == Graphics::BitmapBGR || format == Graphics::BitmapBGRA ||
                  format == Graphics::BitmapCMYK;
    if (IsPaletteFormat(format)) {
      Graphics::IPaletteData* palette = mask->GetPalette();
      if (!palette || palette->GetCount() == 0) ThrowEngineError(ErrorInvalidFormat);
      // A palette whose entries are already grey is used as it is; any other is converted like a
      // colour image.
      toGrey = palette->GetKind() != Graphics::BitmapGray8;
    }
    if (toGrey) grey = mask->ConvertTo(Graphics::BitmapRGB)->ConvertTo(Graphics::BitmapGray8);
    IDictionary* soft = CreateImageXObject(grey.Get());
    image->Set("SMask", m_factory->CreateReference(soft));
  }
  IRefObject* object = GetXObject(static_cast<IStreamObject*>(image));
  // No bracket and no matrix: the image lands in the unit square of the matrix the caller has set.
  DrawXObject(object, nullptr, nullptr, false);
  return object;
}

ISmartPtr<IStream> CPDFGraphics::WriteTo() {
  // Ends open text and writes queued pieces so that the stream holds everything drawn so far.
  // Saved states are not closed here, so the caller must have restored each of them.
  EndText();
  if (m_defer) WritePath(false);
  ISmartPtr<IStream> out;
  m_content->Write(out);
  // The stream stands at its end after writing; going back to the start lets the caller read it at
  // once.
  out->Rewind();
  return out;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
