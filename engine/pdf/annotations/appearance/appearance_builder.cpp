/*
 * Collects content operators for one appearance and turns them into a form XObject. Init gives the
 * builder its content stream, the drawing functions append to it and register what they name, and
 * Finish writes the stream and takes the content away, so a finished builder needs Init again.
 * Numbers pass through one gate that clamps them or marks the build as spoiled, and the mark is
 * looked at only in Finish. Circles, ellipses and clouds only append a path, which the caller then
 * paints; clouds and arcs are first computed as points and written at the end.
 */
#include "engine/pdf/annotations/appearance/appearance_builder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The largest finite 32-bit float; Operand clamps to it on both sides.
constexpr double kFloatMax = 3.4028234663852886e38;
// The control distance of a quarter circle drawn as one cubic Bezier.
const double kBezierCircle = (std::cos(kPi / 4) - 0.5) * 8 / 3;
constexpr uint32_t kMaxCloudArcs = 10000;
constexpr double kMaxZigzagTeeth = 65536;
constexpr double kMinZigzagWidth = 0.01;
constexpr int kEllipseSamples = 64;

// An operand as the content will store it: clamped to the float range; a value that is no
// number spoils the build.
double Operand(AppearanceBuilder& b, double value) {
  // The 0 only keeps the operator complete. Drawing goes on after a bad value, and Finish drops
  // the whole result because of the flag. A finite value that is too large, such as 1e300, is
  // clamped and does not spoil anything.
  if (!std::isfinite(value)) {
    b.spoiled = true;
    return 0;
  }
  return std::clamp(value, -kFloatMax, kFloatMax);
}

bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// For shapes that compute with their input before writing it: the check comes first, so a bad
// value marks the build and the shape is left out as a whole.
bool Usable(AppearanceBuilder& b, std::initializer_list<double> values) {
  if (Finite(values)) return true;
  b.spoiled = true;
  return false;
}

Content::CContentStream& Ops(AppearanceBuilder& b) {
  // The content is null before Init and again after a successful Finish, so drawing at either time
  // throws.
  if (!b.content) ThrowEngineError(ErrorInvalidUse);
  return *b.content;
}

// Direction angle in degrees, 0 to 360, counter-clockwise from the positive x-axis.
double Angle(double dx, double dy) {
  // A vector of no length has no direction and counts as 0. Since atan2 answers from -180 to 180,
  // negative results are moved up by a full turn: (0, -1) gives -90 and so 270.
  if (dx == 0 && dy == 0) return 0;
  double degrees = std::atan2(dy, dx) * 180 / kPi;
  if (degrees < 0) degrees += 360;
  return degrees;
}

double Angle(const tq_point& v) { return Angle(v.x, v.y); }

// The first meeting point of two circles of radius r; (0, 0) when they do not meet.
tq_point FirstIntersection(const tq_point& c1, const tq_point& c2, double r) {
  tq_point first{0, 0}, second{0, 0};
  if (!Graphics::CircleIntersections(c1, r, c2, r, first, second)) return {0, 0};
  return first;
}

void EmitPieces(AppearanceBuilder& b, const tq_vector<tq_point>& points) {
  Content::CContentStream& ops = Ops(b);
  // Four points make one piece: start, two controls, end. Every piece begins with its own move, so
  // neighbouring arcs are not joined, and an incomplete group at the end is ignored.
  for (size_t i = 0; i + 3 < points.size(); i += 4) {
    const tq_point* p = &points[i];
    if (!Finite({p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y})) {
      b.spoiled = true;
      return;
    }
    ops.AddOp_m(Operand(b, p[0].x), Operand(b, p[0].y));
    ops.AddOp_c(Operand(b, p[1].x), Operand(b, p[1].y), Operand(b, p[2].x), Operand(b, p[2].y),
                Operand(b, p[3].x), Operand(b, p[3].y));
  }
}

void PlainPolygon(AppearanceBuilder& b, const tq_vector<tq_point>& points) {
  if (points.empty()) return;
  AppearanceMoveTo(b, points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) AppearanceLineTo(b, points[i].x, points[i].y);
  AppearanceClosePath(b);
}

// How many arcs the cloud of radius r takes along the polygon.
double CloudArcs(const tq_vector<tq_point>& p, double r) {
  // The same step between arc centres that AppearanceCloud uses (2r - 0.33r); the two must change
  // together, or the limit would be checked against the wrong count. With r = 10 the step is 16.7,
  // so an edge of 100 takes 5 steps and counts as 6 arcs.
  const double s = 1.67 * r;
  double total = 0;
  for (size_t i = 1; i < p.size(); ++i) {
    const double length = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    total += std::max(1.0, std::floor(length / s)) + 1;
  }
  return total;
}

void AddResourceDictionary(AppearanceBuilder& b) {
  if (b.resources) return;
  b.resources = b.document->GetObjectStorage()->CreateDictionary(nullptr, false);
}

AString Register(AppearanceBuilder& b, int32_t kind, IObject* object) {
  // The counter starts at 1 on each call, so the builder keeps no numbering of its own. The name
  // that comes back is the one the operator has to use.
  int32_t counter = 1;
  return AppearanceGetResources(b)->AddResource(kind, object, counter);
}

}  // namespace

namespace {
// A depth and not a flag, so that an inner guard ending does not switch off the outer one. It is
// kept per thread, so a guard must end on the thread that began it.
thread_local uint32_t t_drawingOnlyDepth = 0;
}  // namespace

CDrawingOnlyAppearances::CDrawingOnlyAppearances() { ++t_drawingOnlyDepth; }
CDrawingOnlyAppearances::~CDrawingOnlyAppearances() { --t_drawingOnlyDepth; }
bool CDrawingOnlyAppearances::Active() { return t_drawingOnlyDepth != 0; }

// Defined here because the header only declares the content stream's class, and releasing the
// pointer to it needs the full type.
AppearanceBuilder::AppearanceBuilder() = default;
AppearanceBuilder::~AppearanceBuilder() = default;

void AppearanceBuilderInit(AppearanceBuilder& builder, IDOMService* document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  builder.content = MakeRef<Content::CContentStream>(2u);
  builder.document = document;
  builder.resources = nullptr;
  builder.spoiled = false;
}

IStreamObject* AppearanceBuilderFinish(AppearanceBuilder& builder, const tq_rect& bbox,
                                       const tq_matrix* matrix) {
  Content::CContentStream& ops = Ops(builder);
  // This comes before any stream is made, so a refused build creates no form object. The content
  // is left in place in that case, and another Finish gives null again.
  if (builder.spoiled || !Finite({bbox.x, bbox.y, bbox.width, bbox.height}) ||
      (matrix && !Finite({matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f})))
    return nullptr;
  ISmartPtr<IStream> data = CMemoryStream::Create();
  // The writer ends every content with one blank; an empty builder gives an empty stream.
  if (ops.GetOperators()->Count() > 0) ops.Write(data);
  data->Rewind();
  IStreamObject* stream =
      CreateFlateStream(builder.document, data.Get(), nullptr,
                        CDrawingOnlyAppearances::Active() ? FlateEffort::Stored : FlateEffort::Default);
  IObjectFactory* factory = builder.document->GetObjectStorage();
  if (builder.resources) stream->Set("Resources", builder.resources);
  stream->Set("BBox", RectToArray(factory, bbox));
  if (matrix) stream->Set("Matrix", MatrixToArray(factory, *matrix));
  stream->Set("Type", factory->CreateName("XObject", true, false));
  stream->Set("Subtype", factory->CreateName("Form", true, false));
  // Ends the builder's use: from here on Ops throws until Init supplies new content.
  builder.content = nullptr;
  return stream;
}

IResources* AppearanceGetResources(AppearanceBuilder& builder) {
  // Asking for the resources creates the dictionary, so Finish then writes a Resources entry even
  // if nothing was registered.
  AddResourceDictionary(builder);
  return CContentResources::FromDictionary(builder.resources, nullptr);
}

void AppearanceSave(AppearanceBuilder& b) { Ops(b).AddOp_q(); }
void AppearanceRestore(AppearanceBuilder& b) { Ops(b).AddOp_Q(); }

void AppearanceConcat(AppearanceBuilder& b, const tq_matrix& m) {
  Ops(b).AddOp_cm6(Operand(b, m.a), Operand(b, m.b), Operand(b, m.c), Operand(b, m.d), Operand(b, m.e),
                   Operand(b, m.f));
}

void AppearanceSetLineWidth(AppearanceBuilder& b, double width) {
  const double w = Operand(b, width);
  Ops(b).AddOp_w(w < 0 ? 0 : w);
}

void AppearanceSetLineCap(AppearanceBuilder& b, int32_t cap) { Ops(b).AddOp_J(cap); }
void AppearanceSetLineJoin(AppearanceBuilder& b, int32_t join) { Ops(b).AddOp_j(join); }

void AppearanceSetDash(AppearanceBuilder& b, const tq_vector<float>& dashes, double phase) {
  std::vector<double> values;
  values.reserve(dashes.size());
  for (float dash : dashes) values.push_back(Operand(b, dash));
  Ops(b).AddOp_d(values, Operand(b, phase));
}

void AppearanceSetFillColor(AppearanceBuilder& b, const ColorRecord& colour) {
  // A colour with another tag appends nothing, so the fill colour set before stays in force. The
  // same holds for a component count other than 1, 3 or 4.
  if (colour.tag != ColorTagN) return;
  const auto c = [&](int i) { return Operand(b, colour.GetFloat(i)); };
  switch (colour.count) {
    case 1:
      Ops(b).AddOp_g(c(0));
      break;
    case 3:
      Ops(b).AddOp_rg(c(0), c(1), c(2));
      break;
    case 4:
      Ops(b).AddOp_k(c(0), c(1), c(2), c(3));
      break;
    default:
      break;
  }
}

void AppearanceSetStrokeColor(AppearanceBuilder& b, const ColorRecord& colour) {
  if (colour.tag != ColorTagN) return;
  const auto c = [&](int i) { return Operand(b, colour.GetFloat(i)); };
  switch (colour.count) {
    case 1:
      Ops(b).AddOp_G(c(0));
      break;
    case 3:
      Ops(b).AddOp_RG(c(0), c(1), c(2));
      break;
    case 4:
      Ops(b).AddOp_K(c(0), c(1), c(2), c(3));
      break;
    default:
      break;
  }
}

void AppearanceSetExtGState(AppearanceBuilder& b, std::string_view name) { Ops(b).AddOp_gs(name); }

void AppearanceMoveTo(AppearanceBuilder& b, double x, double y) {
  Ops(b).AddOp_m(Operand(b, x), Operand(b, y));
}
void AppearanceLineTo(AppearanceBuilder& b, double x, double y) {
  Ops(b).AddOp_l(Operand(b, x), Operand(b, y));
}

void AppearanceCurveTo(AppearanceBuilder& b, double x1, double y1, double x2, double y2, double x3,
                       double y3) {
  Ops(b).AddOp_c(Operand(b, x1), Operand(b, y1), Operand(b, x2), Operand(b, y2), Operand(b, x3),
                 Operand(b, y3));
}

void AppearanceClosePath(AppearanceBuilder& b) { Ops(b).AddOp_h(); }

void AppearanceLine(AppearanceBuilder& b, const tq_point& end, const tq_point& start) {
  // The end comes first among the parameters, but the path runs from start to end.
  AppearanceMoveTo(b, start.x, start.y);
  AppearanceLineTo(b, end.x, end.y);
}

void AppearanceRect(AppearanceBuilder& b, const tq_rect& r) {
  Ops(b).AddOp_re(Operand(b, r.x), Operand(b, r.y), Operand(b, r.width), Operand(b, r.height));
}

void AppearanceClipRect(AppearanceBuilder& b, const tq_rect& r) {
  AppearanceRect(b, r);
  // W only marks the path as a clip, and n ends it without painting. The clip lasts until the
  // graphics state is restored, so callers save first if later drawing should escape it.
  Ops(b).AddOp_W();
  Ops(b).AddOp_n();
}

void AppearanceQuad(AppearanceBuilder& b, const tq_point& q1, const tq_point& q2, const tq_point& q3,
                    const tq_point& q4) {
  // The points are not in walking order: going 1, 2, 3, 4 would cross the shape. With q1 (0, 10),
  // q2 (10, 10), q3 (0, 0) and q4 (10, 0) the path is (0, 0), (10, 0), (10, 10), (0, 10) and back
  // to (0, 0).
  AppearanceMoveTo(b, q3.x, q3.y);
  AppearanceLineTo(b, q4.x, q4.y);
  AppearanceLineTo(b, q2.x, q2.y);
  AppearanceLineTo(b, q1.x, q1.y);
  AppearanceLineTo(b, q3.x, q3.y);
}

void AppearancePaint(AppearanceBuilder& b, int32_t mode) {
  Content::CContentStream& ops = Ops(b);
  switch (mode) {
    case PaintFill:
      ops.AddOp_f();
      break;
    case PaintStroke:
      ops.AddOp_S();
      break;
    case PaintCloseStroke:
      ops.AddOp_s();
      break;
    case PaintFillStroke:
      ops.AddOp_B();
      break;
    case PaintCloseFillStroke:
      ops.AddOp_b();
      break;
    default:
      // An unknown mode appends no painting operator, so the path stays pending.
      break;
  }
}

void AppearanceBeginMarked(AppearanceBuilder& b, std::string_view tag) { Ops(b).AddOp_BMC(tag); }
void AppearanceEndMarked(AppearanceBuilder& b) { Ops(b).AddOp_EMC(); }

void AppearanceSetAlpha(AppearanceBuilder& b, double fillAlpha, double strokeAlpha) {
  IObjectFactory* factory = b.document->GetObjectStorage();
  // Each call makes and registers a new graphics state; the alphas hold until another state is set
  // or the saved one is restored.
  IDictionary* state = factory->CreateDictionary(nullptr, false);
  state->Set("AIS", factory->CreateBoolean(false, true, false));
  state->Set("CA", factory->CreateNumeric(Operand(b, strokeAlpha), true, false));
  state->Set("ca", factory->CreateNumeric(Operand(b, fillAlpha), true, false));
  const AString name = Register(b, ResourceExtGState, state);
  Ops(b).AddOp_gs(std::string_view(name.data(), name.size()));
}

void AppearanceSetOpacity(AppearanceBuilder& b, double opacity, int32_t which) {
  // The alpha not chosen is written as 1 and does not keep its earlier value. An opacity of 0.5
  // with `which` 2 gives fill 1 and stroke 0.5; 3 sets both, and 0 puts both back to 1.
  AppearanceSetAlpha(b, which & 1 ? opacity : 1, which & 2 ? opacity : 1);
}

void AppearanceDrawXObject(AppearanceBuilder& b, IStreamObject* xobject) {
  if (!xobject) ThrowEngineError(ErrorInvalidParam);
  const AString name = Register(b, ResourceXObject, xobject);
  // Drawn under the matrix and clip in force, with no save or restore around it.
  Ops(b).AddOp_Do(std::string_view(name.data(), name.size()));
}

void AppearanceDrawForm(AppearanceBuilder& b, IRefObject* form, const tq_matrix* matrix,
                        const tq_rect* clip) {
  auto* object = dynamic_cast<IDocObject*>(form);
  IDictionary* stream = object ? object->GetDictionary() : nullptr;
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // A matrix within 1e-5 of the identity does not count as turned. It is still written below, but
  // by itself it brings no save and restore.
  const bool turned = matrix && !(std::fabs(matrix->a - 1) < 1e-5 && std::fabs(matrix->b) < 1e-5 &&
                                  std::fabs(matrix->c) < 1e-5 && std::fabs(matrix->d - 1) < 1e-5 &&
                                  std::fabs(matrix->e) < 1e-5 && std::fabs(matrix->f) < 1e-5);
  const bool saved = clip || turned;
  if (saved) AppearanceSave(b);
  // The clip goes before the matrix, so it is measured in the caller's space and not in the
  // form's.
  if (clip) AppearanceClipRect(b, *clip);
  if (matrix) AppearanceConcat(b, *matrix);
  const AString name = Register(b, ResourceXObject, stream);
  Ops(b).AddOp_Do(std::string_view(name.data(), name.size()));
  if (saved) AppearanceRestore(b);
}

tq_matrix AppearanceDrawImage(AppearanceBuilder& b, CAnnotDesign& design, const tq_rect& rect,
                              IRefObject* xobject, bool measureOnly) {
  auto* object = dynamic_cast<IDocObject*>(xobject);
  IDictionary* stream = object ? object->GetDictionary() : nullptr;
  auto* image = dynamic_cast<IImageObject*>(xobject);
  // The object must offer both a dictionary and the image interface; a null one fails here too.
  if (!stream || !image) ThrowEngineError(ErrorInvalidParam);
  tq_rect box(0, 0, 0, 0);
  tq_matrix matrix;
  const bool isImage = image->IsImage();
  if (isImage) {
    INumeric* width = stream->GetNumeric("Width");
    INumeric* height = stream->GetNumeric("Height");
    // An image is measured in its pixels, and a missing Width or Height counts as 0.
    box = tq_rect(0, 0, width ? width->GetReal() : 0, height ? height->GetReal() : 0);
  } else {
    ArrayToRect(stream->GetArray("BBox"), box);
    if (IArray* own = stream->GetArray("Matrix")) {
      tq_matrix inverse;
      ArrayToMatrix(own, inverse);
      // A singular matrix stays as it is.
      if (inverse.Invert()) matrix = inverse;
    }
  }
  design.GetIconMatrix(matrix, box, rect);
  // An image is painted on the unit square, so it is first stretched to its pixel size, which is
  // what the fit was worked out for: 200 by 100 pixels scale by 200 and 100.
  if (isImage) matrix.Scale(box.width, box.height, false);
  // Leaves before the image is registered, so measuring adds no resource either.
  if (measureOnly) return matrix;
  AppearanceSave(b);
  AppearanceConcat(b, matrix);
  const AString name = Register(b, ResourceXObject, stream);
  Ops(b).AddOp_Do(std::string_view(name.data(), name.size()));
  AppearanceRestore(b);
  return matrix;
}

void AppearanceCircle(AppearanceBuilder& b, const tq_rect& rect) {
  if (!Usable(b, {rect.x, rect.y, rect.width, rect.height})) return;
  const double cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
  // The shorter side decides, and the circle is centred along the longer one: a rectangle of 100
  // by 40 gives a radius of 20 and control distances of about 11.05.
  const double r = std::min(rect.width, rect.height) / 2, kr = kBezierCircle * r;
  AppearanceMoveTo(b, cx + r, cy);
  AppearanceCurveTo(b, cx + r, cy + kr, cx + kr, cy + r, cx, cy + r);
  AppearanceCurveTo(b, cx - kr, cy + r, cx - r, cy + kr, cx - r, cy);
  AppearanceCurveTo(b, cx - r, cy - kr, cx - kr, cy - r, cx, cy - r);
  AppearanceCurveTo(b, cx + kr, cy - r, cx + r, cy - kr, cx + r, cy);
}

void AppearanceEllipse(AppearanceBuilder& b, const tq_rect& rect) {
  if (!Usable(b, {rect.x, rect.y, rect.width, rect.height})) return;
  const double rx = rect.width / 2, ry = rect.height / 2;
  const double cx = rect.x + rx, cy = rect.y + ry;
  const double kx = kBezierCircle * rx, ky = kBezierCircle * ry;
  // Starts at the top and goes clockwise, while the circle starts at the right and goes
  // counter-clockwise. The last curve ends on the start point, and no close operator is written.
  AppearanceMoveTo(b, cx, cy + ry);
  AppearanceCurveTo(b, cx + kx, cy + ry, cx + rx, cy + ky, cx + rx, cy);
  AppearanceCurveTo(b, cx + rx, cy - ky, cx + kx, cy - ry, cx, cy - ry);
  AppearanceCurveTo(b, cx - kx, cy - ry, cx - rx, cy - ky, cx - rx, cy);
  AppearanceCurveTo(b, cx - rx, cy + ky, cx - kx, cy + ry, cx, cy + ry);
}

void AppearanceArcPoints(const tq_point& centre, double radius, double startDeg, double endDeg,
                         tq_vector<tq_point>& points) {
  // There is no builder to spoil here: bad input simply adds no points.
  if (!Finite({centre.x, centre.y, radius, startDeg, endDeg})) return;
  // A sweep is cut to one full turn in its own direction: 0 to 400 becomes 0 to 360.
  if (std::fabs(endDeg - startDeg) > 360) endDeg = endDeg < startDeg ? startDeg - 360 : startDeg + 360;
  double s = startDeg * kPi / 180;
  const double e0 = endDeg * kPi / 180;
  const double direction = s < e0 ? 1 : -1;
  double remaining = std::min(std::fabs(e0 - s), 2 * kPi);
  // Pieces cover at most a quarter turn, so 0 to 200 degrees is split into 90, 90 and 20 and adds
  // 12 points. The small tolerance keeps a rounding remainder from becoming one more piece.
  while (remaining > 1e-5) {
    const double piece = std::min(kPi / 2, remaining);
    const double e = s + direction * piece;
    const double h = (e - s) / 2;
    const double m = s + h;
    // Half the piece's angle sets how far the controls lie along the tangents; for a quarter turn
    // the tangent is 1. The controls (c, d) and (c, -d) are found about the middle of the piece
    // and then rotated by m.
    const double t = 0.5522847498 * std::tan(h);
    const double c = radius * std::cos(h) + t * radius * std::sin(h);
    const double d = t * radius * std::cos(h) - radius * std::sin(h);
    points.push_back({centre.x + radius * std::cos(s), centre.y + radius * std::sin(s)});
    points.push_back(
        {centre.x + std::cos(m) * c - std::sin(m) * d, centre.y + std::sin(m) * c + std::cos(m) * d});
    points.push_back(
        {centre.x + std::cos(m) * c + std::sin(m) * d, centre.y + std::sin(m) * c - std::cos(m) * d});
    points.push_back({centre.x + radius * std::cos(e), centre.y + radius * std::sin(e)});
    remaining -= std::fabs(e - s);
    s = e;
  }
}

void AppearanceCloud(AppearanceBuilder& b, const tq_vector<tq_point>& p, double radius) {
  const size_t n = p.size();
  if (n < 2) return;
  for (const tq_point& point : p) {
    if (!Usable(b, {point.x, point.y})) return;
  }
  // A radius of nothing draws no arcs: the border stays plain. A polygon with more edges than
  // arcs allowed does too; otherwise the arcs grow until the cloud stays within the limit.
  if (!(radius > 0) || !std::isfinite(radius) || n - 1 > kMaxCloudArcs / 2) {
    PlainPolygon(b, p);
    return;
  }
  double r = radius;
  for (int tries = 0; tries < 16; ++tries) {
    const double arcs = CloudArcs(p, r);
    if (arcs <= kMaxCloudArcs) break;
    // The radius grows by the excess and one percent more: 20000 arcs make it 2.02 times as large.
    // One pass may not be enough because steps are rounded per edge, hence the repeated tries.
    r *= arcs / kMaxCloudArcs * 1.01;
  }
  if (!std::isfinite(r) || CloudArcs(p, r) > kMaxCloudArcs) {
    PlainPolygon(b, p);
    return;
  }
  double sum = 0;
  // Twice the signed area: zero or more counts as counter-clockwise. It decides below to which
  // side of the edge the repeated arcs bulge.
  for (size_t i = 1; i < n; ++i) sum += p[i - 1].x * p[i].y - p[i - 1].y * p[i].x;
  const bool orientation = sum >= 0;
  const double s = 2 * r - 0.33 * r;
  tq_vector<tq_point> points;

  // The end of the closing edge's last full step.
  const tq_point& closeFrom = p[n - 2];
  const double closeLength = std::hypot(p[0].x - closeFrom.x, p[0].y - closeFrom.y);
  double kc = std::floor(closeLength / s);
  if (kc <= 1) kc = 0;
  // The first corner's arc has to end where it meets the last circle before it, and that circle
  // lies on the closing edge. So its centre is found before the loop, which then keeps `prev` up
  // to date for each following corner.
  tq_point prev = closeFrom;
  if (closeLength > 0) {
    prev.x += (p[0].x - closeFrom.x) / closeLength * kc * s;
    prev.y += (p[0].y - closeFrom.y) / closeLength * kc * s;
  }

  for (size_t i = 1; i < n; ++i) {
    const tq_point a = p[i - 1], e = p[i];
    const double length = std::hypot(e.x - a.x, e.y - a.y);
    const double t = Angle(e.x - a.x, e.y - a.y);
    const double k = std::max(1.0, std::floor(length / s));
    tq_matrix local;
    // Turn first, then move: in local space the edge starts at the origin and runs along the
    // positive x-axis.
    local.Rotate(t, true);
    local.Translate(a.x, a.y, true);

    const tq_point x = FirstIntersection(prev, a, r);
    const double f = Angle(x.x - a.x, x.y - a.y);
    // Both calls cover the span from 10 degrees past the edge's direction round to the meeting
    // point. For t = 90 and f = 200 that is 100 to 200; for t = 200 and f = 90 it is drawn
    // backwards, from 90 to -150, a sweep of 240.
    if (t <= f)
      AppearanceArcPoints(a, r, t + 10, f, points);
    else
      AppearanceArcPoints(a, r, f, t + 10 - 360, points);

    if (k > 1) {
      const tq_point y = FirstIntersection({0, 0}, {s, 0}, r);
      double g = Angle(y.x - s, y.y);
      if (orientation) g = -g;
      tq_vector<tq_point> arc;
      AppearanceArcPoints({s, 0}, r, 10, g, arc);
      const size_t first = points.size();
      // One arc is computed and copied along the edge at centres s, 2s, up to (k - 1)s. An edge of
      // 100 with s = 16.7 has k = 5 and gets four copies, the last at 66.8.
      for (double j = 0; j <= k - 2; ++j) {
        for (const tq_point& q : arc) points.push_back({q.x + j * s, q.y});
      }
      // Only the points added for this edge are still local; the earlier ones are in page space
      // and must not be transformed again. The address is taken after the additions, which may
      // have moved the storage.
      local.TransformPoints(points.data() + first, static_cast<uint32_t>(points.size() - first));
      tq_point c{k * s, 0}, cp{(k - 1) * s, 0};
      local.TransformPoint(c);
      local.TransformPoint(cp);
      // The steps seldom fill the edge exactly, so one more arc about the last step's centre
      // bridges the rest. In the example that centre is at 83.5 of 100.
      if (c.x != e.x || c.y != e.y) {
        const tq_point x1 = FirstIntersection(cp, c, r);
        const double u = Angle(x1.x - c.x, x1.y - c.y);
        const tq_point x2 = FirstIntersection(c, e, r);
        double v = Angle(x2.x - c.x, x2.y - c.y);
        // Keeps the sweep running clockwise, from the circle before to the one at the edge's end.
        if (v > u) v -= 360;
        AppearanceArcPoints(c, r, u, v - 30, points);
      }
    }
    prev = {k * s, 0};
    local.TransformPoint(prev);
  }
  EmitPieces(b, points);
}

void AppearanceCloudEllipse(AppearanceBuilder& b, const tq_rect& rect, double radius) {
  if (!Usable(b, {rect.x, rect.y, rect.width, rect.height})) return;
  const double rx = rect.width / 2, ry = rect.height / 2;
  const double cx = rect.x + rx, cy = rect.y + ry;
  tq_vector<tq_point> outline;
  // Counter-clockwise from the right, closed by repeating the first point.
  for (int i = 0; i <= kEllipseSamples; ++i) {
    // The remainder makes the 65th point use angle 0 again, so it equals the first exactly; the
    // cosine and sine of a full turn could differ by rounding.
    const double a = 2 * kPi * (i % kEllipseSamples) / kEllipseSamples;
    outline.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  AppearanceCloud(b, outline, radius);
}

void AppearanceZigzag(AppearanceBuilder& b, const tq_point& from, const tq_point& to, double width) {
  if (!Usable(b, {from.x, from.y, to.x, to.y, width})) return;
  tq_matrix place;
  place.Rotate(Angle(to.x - from.x, to.y - from.y), true);
  place.Translate(from.x, from.y, true);
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  // The matrix is changed without a save, so later drawing stays in the line's own space unless
  // the caller saves before and restores after.
  AppearanceConcat(b, place);
  // Teeth too small to see, or too many to write, become a straight line.
  if (!(width >= kMinZigzagWidth) || length / (4 * width) > kMaxZigzagTeeth) {
    AppearanceMoveTo(b, 0, 0);
    AppearanceLineTo(b, length, 0);
    return;
  }
  Ops(b).AddOp_i(Operand(b, width));
  AppearanceSetLineCap(b, 1);
  AppearanceSetLineJoin(b, 1);
  AppearanceSetLineWidth(b, width);
  AppearanceMoveTo(b, 0, 0);
  double s = 0;
  // At least one tooth is drawn, even for a length of 0, and the last one is not cut short: a
  // length of 10 with width 1 has teeth ending at 4, 8 and 12.
  do {
    AppearanceLineTo(b, s + 2 * width, 1.3 * width);
    s += 4 * width;
    AppearanceLineTo(b, s, 0);
  } while (length > s);
}

}  // namespace PDF
}  // namespace TQ
