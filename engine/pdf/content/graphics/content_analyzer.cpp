/*
 * Works out the rectangle that a content stream's marks can cover, without rendering anything.
 * CAnalizeState::Analyze runs a CWalk over the parsed operators. The walk keeps the graphics state
 * stack, the current path and the text matrices, and turns paths, glyphs, images and shadings into
 * boxes that are cut to the clip and joined in `painted`. Depending on the flags and limits, a
 * form either counts by its box or is walked by a nested CAnalizeState, which draws on the same
 * counters as the outermost one. Analyze adds each result to m_box, which GetBBox reads
 * afterwards.
 */
#include "engine/pdf/content/graphics/content_analyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

using namespace Content;

namespace {

// A walk goes through at most this many operators of forms and enters at most this many forms:
// forms that draw each other several times over multiply. Forms beyond count by their box.
constexpr uint64_t kMaxFormOperators = uint64_t{1} << 24;
constexpr uint32_t kMaxFormEntries = 1u << 16;

// An affine matrix of doubles: points map as (a x + c y + e, b x + d y + f).
struct Affine {
  // The defaults are the identity, so a fresh state or text matrix leaves points where they are.
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This matrix applied first, then `then`.
  Affine Then(const Affine& t) const {
    // The order matters: scaling by 2 and then moving by 10 takes x = 3 to 16, while moving first
    // takes it to 26. That is why new matrices are written as new.Then(old) throughout the walk.
    return {a * t.a + b * t.c, a * t.b + b * t.d,       c * t.a + d * t.c,
            c * t.b + d * t.d, e * t.a + f * t.c + t.e, e * t.b + f * t.d + t.f};
  }
  // The largest length a unit vector takes.
  double MaxScale() const {
    // This is the larger singular value, from the trace and determinant of the matrix times its
    // transpose. For a = 3, d = 2, b = c = 0: s = 13, det = 6, root = sqrt(42.25 - 36) = 2.5, and
    // sqrt(6.5 + 2.5) gives 3.
    const double s = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    // The difference is not negative in exact arithmetic, but rounding can push it just below 0
    // when both scales are equal; the max keeps sqrt from giving NaN.
    const double root = std::sqrt(std::max(0.0, s * s / 4 - det * det));
    return std::sqrt(std::max(0.0, s / 2 + root));
  }
};

// An axis-aligned box that is empty until its first point. While `valid` is false the coordinates
// mean nothing, and the first AddPoint overwrites them.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool valid = false;

  void AddPoint(double x, double y) {
    // A point at infinity or NaN (a degenerate matrix, a huge operand) is no place.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!valid) {
      x0 = x1 = x;
      y0 = y1 = y;
      valid = true;
      return;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  void AddMapped(const Affine& m, double x, double y) {
    AddPoint(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
  }
  // The box of the rectangle's four corners under `m`.
  void AddRect(const Affine& m, double x0r, double y0r, double x1r, double y1r) {
    // All four corners are needed because a rotation or skew can make any of them the extreme one.
    // The result is the upright box around the mapped shape, so it can be larger than the shape
    // itself.
    AddMapped(m, x0r, y0r);
    AddMapped(m, x1r, y0r);
    AddMapped(m, x0r, y1r);
    AddMapped(m, x1r, y1r);
  }
  void AddBox(const Box& o) {
    if (!o.valid) return;
    AddPoint(o.x0, o.y0);
    AddPoint(o.x1, o.y1);
  }
  // False when nothing is left.
  bool Intersect(const Box& o) {
    // An invalid `o` sets no limit here, so this box stays as it is. A region that lets nothing
    // through therefore has to be given as a valid but inverted box, as Clip does.
    if (!valid || !o.valid) return valid;
    x0 = std::max(x0, o.x0);
    y0 = std::max(y0, o.y0);
    x1 = std::min(x1, o.x1);
    y1 = std::min(y1, o.y1);
    // The comparison is strict, so boxes that merely touch leave a valid box of no width or
    // height.
    if (x0 > x1 || y0 > y1) valid = false;
    return valid;
  }
};

// Going through AddPoint puts the corners in order, so a negative width or height still gives a
// proper box. A rectangle of all zeros becomes a valid box holding just the origin, not an empty
// one.
Box BoxOf(const tq_rect& r) {
  Box box;
  box.AddPoint(r.x, r.y);
  box.AddPoint(r.x + r.width, r.y + r.height);
  return box;
}

// A box entry (BBox) of four numbers; false without one.
bool ReadBox(IDictionary* dict, double v[4]) {
  IArray* array = dict ? dict->GetArray("BBox") : nullptr;
  if (!array || array->GetCount() < 4) return false;
  for (uint32_t i = 0; i < 4; ++i) {
    INumeric* n = array->GetNumericAt(i);
    // An entry that is not a number counts as 0, while one that is not finite rejects the whole
    // box.
    v[i] = n ? n->GetReal() : 0;
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// The view points into the operand's own bytes, so it must not outlive the operand. A null operand
// gives an empty name.
std::string_view NameOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

bool IsOptionalContentObject(IDictionary* dict) {
  IName* type = dict ? dict->GetName("Type") : nullptr;
  return type && (type->GetValue() == "OCG" || type->GetValue() == "OCMD");
}

// What q saves and Q restores. The path, the text matrices and the hidden state live in CWalk
// instead and pass through q and Q unchanged. An invalid `clip` means that nothing has clipped
// yet.
struct State {
  Box clip;
  Affine ctm;
  double lineWidth = 1;
  int32_t lineJoin = 0;
  int32_t lineCap = 0;
  double miterLimit = 10;
  TextGState text;
};

struct Point {
  double x, y;
};

// One subpath in the coordinates of the content where it was built, for the outline a stroke
// gives it.
struct Subpath {
  tq_vector<Point> points;
  bool closed = false;
};

}  // namespace

// Counters for the whole nest of forms. They belong to the outermost analyzer and are not reset
// between its Analyze calls, so the limits hold for the object's lifetime.
struct CAnalizeState::Shared {
  uint64_t formOperators = 0;
  uint32_t formEntries = 0;
};

// One pass over one operator list. It starts with an identity matrix, so its boxes come out in the
// coordinates in which that content begins.
class CAnalizeState::CWalk {
 public:
  CWalk(CAnalizeState& owner, const tq_rect& clipRect) : m_owner(owner), m_clipRect(BoxOf(clipRect)) {
    // The base state. Q does not pop it, so Current() has an element to return at every step.
    m_stack.emplace_back();
  }

  void Run(tq_array<IOperator*>* operators) {
    if (!operators) return;
    for (uint32_t i = 0; i < operators->Count(); ++i) Step((*operators)[i]);
  }

  Box painted;

 private:
  State& Current() { return m_stack.back(); }
  bool Hidden() const { return m_hidden; }

  void AddPathPoint(double x, double y) {
    // The path is kept twice: m_path is a box already mapped through the matrix in force now, and
    // m_subpaths holds the unmapped points that StrokeBox needs for directions, joins and caps.
    m_path.AddMapped(Current().ctm, x, y);
    if (m_subpaths.empty()) m_subpaths.emplace_back();
    Subpath& last = m_subpaths.back();
    // A point where the last one lies joins nothing: it has no direction.
    if (!last.points.empty() && last.points.back().x == x && last.points.back().y == y) return;
    last.points.push_back({x, y});
  }
  void StartSubpath(double x, double y) {
    // An empty last subpath is reused, so only one that already has points makes a new one
    // necessary.
    if (m_subpaths.empty() || !m_subpaths.back().points.empty()) m_subpaths.emplace_back();
    AddPathPoint(x, y);
  }
  void CloseSubpath() {
    if (m_subpaths.empty()) return;
    m_subpaths.back().closed = true;
    // What follows h starts at the same point, in a subpath of its own.
    const Point start = m_subpaths.back().points.empty() ? Point{0, 0} : m_subpaths.back().points.front();
    m_subpaths.emplace_back();
    // With 0 0 m, 9 0 l, h, 5 5 l, the last segment runs from (0,0) to (5,5). If the closed
    // subpath had no points there is no start to carry over, and the new one stays empty.
    if (!m_subpaths[m_subpaths.size() - 2].points.empty()) m_subpaths.back().points.push_back(start);
  }
  void ClearPath() {
    // Clearing the flag is enough, as the next point overwrites the old coordinates.
    m_path.valid = false;
    m_subpaths.clear();
  }

  // The box of the outline a stroke gives the subpaths: half the line width around every point
  // (round joins and caps, butt caps), the tips of miter joins within the miter limit and the
  // corners of square caps, all in the content's coordinates, then through the matrix.
  Box StrokeBox() {
    const State& state = Current();
    const double half = state.lineWidth / 2;
    Box box;
    for (const Subpath& sub : m_subpaths) {
      const size_t n = sub.points.size();
      for (const Point& p : sub.points)
        box.AddRect(state.ctm, p.x - half, p.y - half, p.x + half, p.y + half);
      // A single point has no direction for a join or cap, and a line of no width has no outline.
      // The test also keeps n - 2 below from wrapping around, since n is unsigned.
      if (n < 2 || half <= 0) continue;
      auto direction = [&](size_t from, size_t to, double& dx, double& dy) {
        dx = sub.points[to].x - sub.points[from].x;
        dy = sub.points[to].y - sub.points[from].y;
        const double length = std::hypot(dx, dy);
        // Written as a negated comparison so that a NaN length is refused along with 0.
        if (!(length > 0)) return false;
        dx /= length;
        dy /= length;
        return true;
      };
      if (state.lineJoin == 0) {
        // A closed subpath has a join at every point, the indices wrapping round; an open one only
        // at its inner points. Four points make four joins when closed and two when open.
        const size_t joins = sub.closed ? n : n - 2;
        for (size_t k = 0; k < joins; ++k) {
          const size_t at = sub.closed ? k : k + 1;
          const size_t before = (at + n - 1) % n;
          const size_t after = (at + 1) % n;
          double ax, ay, bx, by;
          if (!direction(before, at, ax, ay) || !direction(at, after, bx, by)) continue;
          // The miter tip lies along the bisector of the outer angle, 1 / sin(θ / 2) half
          // widths out, θ the angle between the two segments.
          const double cosTheta = std::clamp(-(ax * bx + ay * by), -1.0, 1.0);
          const double sinHalf = std::sqrt((1 - cosTheta) / 2);
          // A segment folding straight back has sinHalf near 0 and a tip at infinity, so it is
          // skipped, as is a tip beyond the limit. At θ = 60 degrees sinHalf is 0.5 and the ratio
          // 2, which passes the default limit of 10.
          if (!(sinHalf > 1e-9) || 1 / sinHalf > state.miterLimit) continue;
          // The incoming direction minus the outgoing one points to the outside of the turn. Going
          // right along (1,0) and then up along (0,1) gives (1,-1), to the lower right. Where the
          // line runs straight on, the difference is 0 and there is no tip to add.
          double mx = ax - bx, my = ay - by;
          const double length = std::hypot(mx, my);
          if (!(length > 0)) continue;
          // Dividing by `length` normalises (mx, my) in the same step. With half = 1 and a right
          // angle, reach is 1 / 0.7071 / 1.4142 = 1, which puts the tip at p + (1,-1).
          const double reach = half / sinHalf / length;
          const Point& p = sub.points[at];
          box.AddMapped(state.ctm, p.x + mx * reach, p.y + my * reach);
        }
      }
      if (state.lineCap == 2 && !sub.closed) {
        double dx, dy;
        for (int end = 0; end < 2; ++end) {
          const size_t at = end ? n - 1 : 0;
          // The direction runs from the neighbouring point out through the end, so the cap extends
          // away from the line at both ends.
          if (!direction(end ? n - 2 : 1, at, dx, dy)) continue;
          const Point& p = sub.points[at];
          for (double side : {-1.0, 1.0}) {
            // The two outer corners of the cap. On a horizontal or vertical line the square around
            // the point already contains them; on a diagonal they reach about 1.41 half widths out
            // along an axis.
            box.AddMapped(state.ctm, p.x + half * (dx - side * dy), p.y + half * (dy + side * dx));
          }
        }
      }
    }
    return box;
  }

  void AddPainted(Box box) {
    if (!box.valid) return;
    // The clip is already in the same mapped coordinates as the box. A box wholly outside it adds
    // nothing.
    if (Current().clip.valid && !box.Intersect(Current().clip)) return;
    painted.AddBox(box);
  }

  void Clip() {
    if ((m_owner.m_flags & AnalyzeIgnoreClip) || !m_path.valid) return;
    State& state = Current();
    if (!state.clip.valid) {
      // The first clip is taken as it is; later ones can only shrink it. Since the clip is part of
      // State, a Q brings the wider one back.
      state.clip = m_path;
    } else if (!state.clip.Intersect(m_path)) {
      // Nothing can paint through an empty clip: an inverted box keeps that.
      state.clip.valid = true;
      // With x0 = 1 and x1 = 0, any intersection ends with x0 at least 1 and x1 at most 0, so it
      // comes out empty. Further clips lead back to this same box.
      state.clip.x0 = state.clip.y0 = 1;
      state.clip.x1 = state.clip.y1 = 0;
    }
  }

  void Paint(bool stroke) {
    // Hidden content adds no box, but its path is still cleared below so that it cannot leak into
    // the next paint.
    if (m_path.valid && !Hidden()) {
      Box box = m_path;
      if (stroke && !m_subpaths.empty()) {
        box.AddBox(StrokeBox());
      } else if (stroke) {
        // Half the line width in every direction the matrix can stretch it.
        const double grow = Current().lineWidth / 2 * Current().ctm.MaxScale();
        // This branch is for text, whose glyph boxes go into m_path without any subpaths. A line
        // width of 2 under a matrix that scales by 3 grows the box by 3 on each side.
        if (std::isfinite(grow)) {
          box.x0 -= grow;
          box.y0 -= grow;
          box.x1 += grow;
          box.y1 += grow;
        }
      }
      AddPainted(box);
    }
    ClearPath();
  }

  // Images are drawn into the square from (0,0) to (1,1), which the matrix scales and places, so
  // the pixel size plays no part.
  void PaintUnitSquare() {
    if (Hidden()) return;
    Box box;
    box.AddRect(Current().ctm, 0, 0, 1, 1);
    AddPainted(box);
  }

  void Step(IOperator* op) {
    switch (op->GetType()) {
      case OpId_m: {
        auto* o = static_cast<Operator_m*>(op);
        StartSubpath(o->x, o->y);
        break;
      }
      case OpId_h:
        CloseSubpath();
        break;
      case OpId_l: {
        auto* o = static_cast<Operator_l*>(op);
        AddPathPoint(o->x, o->y);
        break;
      }
      case OpId_c: {
        auto* o = static_cast<Operator_c*>(op);
        // Control points are added as if they were path points. A Bézier curve stays within the
        // hull of its control points, so the box holds the curve, though it may be larger than the
        // curve.
        AddPathPoint(o->x1, o->y1);
        AddPathPoint(o->x2, o->y2);
        AddPathPoint(o->x3, o->y3);
        break;
      }
      case OpId_v: {
        auto* o = static_cast<Operator_v*>(op);
        // The first control point of v is the current point, which is already in the path.
        AddPathPoint(o->x2, o->y2);
        AddPathPoint(o->x3, o->y3);
        break;
      }
      case OpId_y: {
        auto* o = static_cast<Operator_y*>(op);
        AddPathPoint(o->x1, o->y1);
        AddPathPoint(o->x3, o->y3);
        break;
      }
      case OpId_re: {
        auto* o = static_cast<Operator_re*>(op);
        const double x1 = static_cast<double>(o->x) + o->width, y1 = static_cast<double>(o->y) + o->height;
        StartSubpath(o->x, o->y);
        AddPathPoint(x1, o->y);
        AddPathPoint(x1, y1);
        AddPathPoint(o->x, y1);
        CloseSubpath();
        break;
      }
      case OpId_n:
        ClearPath();
        break;
      case OpId_W:
      case OpId_W_a:
        Clip();
        break;
      case OpId_f:
      case OpId_F:
      case OpId_f_a:
        Paint(false);
        break;
      case OpId_b:
      case OpId_B:
      case OpId_b_a:
      case OpId_B_a:
      case OpId_s:
      case OpId_S:
        Paint(true);
        break;
      case OpId_q:
        m_stack.push_back(Current());
        break;
      case OpId_Q:
        // A Q without its q is ignored: the base state stays.
        if (m_stack.size() > 1) m_stack.pop_back();
        break;
      case OpId_cm: {
        auto* o = static_cast<Operator_cm*>(op);
        Current().ctm = Affine{o->a, o->b, o->c, o->d, o->e, o->f}.Then(Current().ctm);
        break;
      }
      case OpId_w:
        Current().lineWidth = std::fabs(static_cast<Operator_w*>(op)->lineWidth);
        break;
      case OpId_j:
        Current().lineJoin = static_cast<Operator_j*>(op)->lineJoin;
        break;
      case OpId_J:
        Current().lineCap = static_cast<Operator_J*>(op)->lineCap;
        break;
      case OpId_M:
        Current().miterLimit = static_cast<Operator_M*>(op)->miterLimit;
        break;
      case OpId_gs:
        GraphicsState(NameOf(static_cast<Operator_gs*>(op)->name));
        break;
      case OpId_BI:
        PaintUnitSquare();
        break;
      case OpId_sh:
        Shading(NameOf(static_cast<Operator_sh*>(op)->name));
        break;
      case OpId_Do:
        XObject(NameOf(static_cast<Operator_Do*>(op)->name));
        break;
      case OpId_BDC:
      case OpId_BMC:
      case OpId_EMC:
        MarkedContent(op);
        break;
      default:
        // Text operators, and those with no bearing on the box, end up here; Text ignores the
        // types it does not list.
        Text(op);
        break;
    }
  }

  // The stroke entries of a graphics state dictionary: they change what a stroke reaches.
  void GraphicsState(std::string_view name) {
    // The entries overwrite the same fields as w, j, J and M, so the later of the two wins and Q
    // undoes both.
    if (!m_owner.m_resources) return;
    IDictionary* gs = AsDictionary(m_owner.m_resources->GetResource(ResourceExtGState, name));
    if (!gs) return;
    State& state = Current();
    if (INumeric* v = gs->GetNumeric("LW"); v && std::isfinite(v->GetReal()))
      state.lineWidth = std::fabs(v->GetReal());
    if (INumeric* v = gs->GetNumeric("LJ")) state.lineJoin = v->GetInt();
    if (INumeric* v = gs->GetNumeric("LC")) state.lineCap = v->GetInt();
    if (INumeric* v = gs->GetNumeric("ML"); v && std::isfinite(v->GetReal())) state.miterLimit = v->GetReal();
  }

  void MarkedContent(IOperator* op) {
    // With none of these flag bits set, optional content is not followed at all and m_hidden stays
    // false.
    if (!(m_owner.m_flags & 0x07)) return;
    if (m_hidden) {
      if (op->GetType() == OpId_EMC) {
        // Only marks inside a hidden section are counted, starting at 1 for the one that hid it. A
        // BMC inside makes it 2, its EMC 1 again, and the next EMC ends the hiding. Groups nested
        // within are not looked up, as they are hidden anyway.
        if (--m_hiddenCount == 0) m_hidden = false;
      } else {
        ++m_hiddenCount;
      }
      return;
    }
    if (op->GetType() != OpId_BDC || !m_owner.m_resources) return;
    auto* mark = static_cast<Operator_BDC*>(op);
    if (NameOf(mark->tag) != "OC" || !mark->propertyName.bytes) return;
    IDictionary* group =
        AsDictionary(m_owner.m_resources->GetResource(ResourceProperties, NameOf(mark->propertyName)));
    if (!IsOptionalContentObject(group) || !OptionalHidden(group)) return;
    m_hidden = true;
    m_hiddenCount = 1;
  }

  bool OptionalHidden(IDictionary* group) {
    if (m_owner.m_flags & AnalyzeHideOptional) return true;
    IDOMService* dom = group->GetDOM();
    // A group with no document to ask counts as visible.
    return dom && !IsOptionalContentVisible(dom, group);
  }

  void Shading(std::string_view name) {
    if (Hidden() || !m_owner.m_resources) return;
    IObject* object = m_owner.m_resources->GetResource(ResourceShading, name);
    // Mesh shadings are streams; their dictionary says the same.
    IDictionary* shading = AsDictionary(object);
    if (!shading) shading = AsStream(object);
    if (!shading) return;
    Box box;
    double v[4];
    if (ReadBox(shading, v)) {
      box.AddRect(Current().ctm, v[0], v[1], v[2], v[3]);
    } else {
      // Without a box of its own, a shading may fill the whole area given to this walk. That area
      // is in the walk's starting coordinates, so the current matrix is not applied to it.
      box = m_clipRect;
    }
    AddPainted(box);
  }

  void XObject(std::string_view name) {
    if (Hidden() || !m_owner.m_resources) return;
    IStreamObject* stream = AsStream(m_owner.m_resources->GetResource(ResourceXObject, name));
    if (!stream) return;
    if (IObject* oc = stream->GetResolved("OC"); oc && (m_owner.m_flags & 0x07)) {
      auto* group = AsDictionary(oc);
      if (IsOptionalContentObject(group) && OptionalHidden(group)) return;
    }
    // An image paints its unit square; its data is never read.
    IName* subtype = stream->GetName("Subtype");
    if ((subtype && subtype->GetValue() == "Image") ||
        (!subtype && (stream->Get("Width") || stream->Get("Height")))) {
      PaintUnitSquare();
      return;
    }
    CXOForm* form = nullptr;
    try {
      form = dynamic_cast<CXOForm*>(GetXObject(stream));
    } catch (const CException&) {
      // A damaged XObject paints nothing; the rest of the content still counts.
      return;
    }
    if (!form) return;
    double v[4];
    const bool hasBox = ReadBox(stream, v);
    tq_matrix matrix;
    form->GetMatrix(matrix);
    const Affine placed =
        Affine{matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f}.Then(Current().ctm);
    // A form met again inside itself adds nothing more.
    if (stream->GetFlags() & FlagInUse) return;
    Box box;
    Shared& shared = *m_owner.m_shared;
    IContentStream* content = nullptr;
    tq_array<IOperator*>* operators = nullptr;
    bool walk = (m_owner.m_flags & AnalyzeFormContent) && m_owner.m_depth + 1 < kMaxContentNesting &&
                shared.formEntries < kMaxFormEntries;
    if (walk) {
      content = form->GetContentStream();
      operators = content ? content->GetOperators() : nullptr;
      // Even an empty form costs 1. The cost is checked before it is charged, so a form that does
      // not fit leaves the budget to smaller ones that follow.
      const uint64_t cost = std::max<uint64_t>(1, operators ? operators->Count() : 0);
      walk = shared.formOperators + cost <= kMaxFormOperators;
      if (walk) {
        shared.formOperators += cost;
        ++shared.formEntries;
      }
    }
    if (!walk) {
      // Beyond the walk's limits a form counts by its box, which holds all it can paint.
      if (hasBox) box.AddRect(placed, v[0], v[1], v[2], v[3]);
      AddPainted(box);
      return;
    }
    IResources* own = form->GetResources(false);
    // A form without resources of its own uses those of the content that draws it. The nested
    // analyzer starts from a fresh state, so its result is in the form's coordinates until
    // `placed` maps it below.
    auto nested = ISmartPtr<CAnalizeState>::Adopt(new CAnalizeState(
        own ? own : m_owner.m_resources, m_owner.m_flags, m_owner.m_shared, m_owner.m_depth + 1));
    const tq_rect clip = hasBox ? tq_rect(std::min(v[0], v[2]), std::min(v[1], v[3]), std::fabs(v[2] - v[0]),
                                          std::fabs(v[3] - v[1]))
                                : tq_rect(0, 0, 0, 0);
    // The mark sits on the stream object itself, so it is seen at every depth, including when two
    // forms draw each other.
    stream->SetFlags(stream->GetFlags() | FlagInUse);
    // Takes the mark off on every way out, the early returns and exceptions included; a mark left
    // behind would make later uses of the form count as nothing.
    struct Unmark {
      IStreamObject* stream;
      ~Unmark() { stream->SetFlags(stream->GetFlags() & ~FlagInUse); }
    } unmark{stream};
    nested->Analyze(content, clip);
    tq_rect inner;
    if (!nested->GetBBox(inner)) return;
    Box result = BoxOf(inner);
    if (!(m_owner.m_flags & AnalyzeIgnoreClip) && hasBox && !result.Intersect(BoxOf(clip))) return;
    box.AddRect(placed, result.x0, result.y0, result.x1, result.y1);
    AddPainted(box);
  }

  // ---- text ----

  void MoveText(double tx, double ty) {
    // The offset is measured from the start of the current line, not from where the last glyph
    // ended. ShowString moves only m_textMatrix, so m_lineMatrix still holds that start.
    m_lineMatrix = Affine{1, 0, 0, 1, tx, ty}.Then(m_lineMatrix);
    m_textMatrix = m_lineMatrix;
  }

  void Text(IOperator* op) {
    TextGState& state = Current().text;
    switch (op->GetType()) {
      case OpId_BT:
        // From here to ET, m_path gathers glyph boxes, so points of an unfinished path must not
        // mix with them.
        ClearPath();
        m_textMatrix = m_lineMatrix = Affine{};
        break;
      case OpId_ET:
        PaintText();
        break;
      case OpId_Tc:
        state.charSpacing = static_cast<Operator_Tc*>(op)->charSpacing;
        break;
      case OpId_Tw:
        state.wordSpacing = static_cast<Operator_Tw*>(op)->wordSpacing;
        break;
      case OpId_TL:
        state.leading = static_cast<Operator_TL*>(op)->leading;
        break;
      case OpId_Ts:
        state.rise = static_cast<Operator_Ts*>(op)->rise;
        break;
      case OpId_Tr:
        state.renderMode = static_cast<Operator_Tr*>(op)->renderMode;
        break;
      case OpId_Tz:
        state.horizontalScale = static_cast<Operator_Tz*>(op)->horizontalScale / 100;
        break;
      case OpId_Tf: {
        // Nested forms fall back on their parent's resources, so this concerns content that was
        // given none at the outermost level.
        if (!m_owner.m_resources) ThrowEngineError(ErrorInvalidFormat);
        auto* tf = static_cast<Operator_Tf*>(op);
        CFont* font = nullptr;
        try {
          font = m_owner.m_resources->GetFont(NameOf(tf->font));
        } catch (const CException&) {
          // A font that cannot be read shows nothing; the page goes on.
          font = nullptr;
        }
        state.SetFont(NameOf(tf->font), font, tf->size);
        break;
      }
      case OpId_Td: {
        auto* o = static_cast<Operator_Td*>(op);
        MoveText(o->tx, o->ty);
        break;
      }
      case OpId_TD: {
        auto* o = static_cast<Operator_TD*>(op);
        // After 0 -12 TD the leading is 12, and the next T* moves by -12, one more line down.
        state.leading = -o->ty;
        MoveText(o->tx, o->ty);
        break;
      }
      case OpId_T_a:
        MoveText(0, -state.leading);
        break;
      case OpId_Tm: {
        auto* o = static_cast<Operator_Tm*>(op);
        m_textMatrix = m_lineMatrix = Affine{o->a, o->b, o->c, o->d, o->e, o->f};
        break;
      }
      case OpId_Tj:
        ShowString(static_cast<Operator_Tj*>(op)->text);
        break;
      case OpId_q_1:
        MoveText(0, -state.leading);
        ShowString(static_cast<Operator_q_1*>(op)->text);
        break;
      case OpId_q_2: {
        auto* o = static_cast<Operator_q_2*>(op);
        // Both spacings stay in the text state and apply to later strings too.
        state.wordSpacing = o->aw;
        state.charSpacing = o->ac;
        MoveText(0, -state.leading);
        ShowString(o->text);
        break;
      }
      case OpId_TJ: {
        if (Hidden()) break;
        auto* o = static_cast<Operator_TJ*>(op);
        if (!o->array) break;
        for (const COperandValue value : *o->array) {
          if (value.kind == OperandString) {
            ShowString(value.text);
          } else if (value.kind == OperandNumber) {
            // The number is in thousandths of the font size, and a positive one moves back: 250 at
            // size 12 gives -3.
            const double shift = -value.number / 1000.0 * state.fontSize;
            if (state.vertical) {
              m_textMatrix = Affine{1, 0, 0, 1, 0, shift}.Then(m_textMatrix);
            } else {
              m_textMatrix = Affine{1, 0, 0, 1, shift * state.horizontalScale, 0}.Then(m_textMatrix);
            }
          }
        }
        break;
      }
      default:
        break;
    }
  }

  void ShowString(const COperandText& text) {
    TextGState& state = Current().text;
    if (!state.encoding || !state.metrics || !text.bytes) return;
    // Invisible and hidden text paints nothing, but still moves the text position.
    const bool paints = !Hidden() && state.renderMode != 3;
    const double size = state.fontSize;
    const double scale = state.horizontalScale;
    // Takes glyph units, where 1 is the font size, to text space. Only x gets the horizontal
    // scale, and the rise shifts the glyph without moving the text position.
    Affine glyphSpace{size * scale, 0, 0, size, 0, state.rise};
    if (state.syntheticOblique) glyphSpace = Affine{1, 0, 0.3, 1, 0, 0}.Then(glyphSpace);
    const double descent = state.metrics->GetDescentRatio();
    const auto* cursor = reinterpret_cast<const uint8_t*>(text.bytes);
    const uint8_t* end = cursor + text.length;
    while (cursor < end) {
      uint32_t code = 0;
      const uint8_t* next = state.encoding->NextCode(cursor, end, code);
      // A decoder that gives up or does not advance ends the string, which also rules out an
      // endless loop.
      if (!next || next <= cursor) break;
      // Word spacing belongs to the single-byte code 32 alone; a longer code with the value 32
      // does not get it.
      const bool space = next - cursor == 1 && code == 32;
      cursor = next;
      const double width = state.metrics->GetWidth(code);
      if (paints) {
        const Affine m = glyphSpace.Then(m_textMatrix).Then(Current().ctm);
        if (state.vertical) {
          double vx = 0, vy = 0;
          state.metrics->GetPositionVector(code, vx, vy);
          m_path.AddRect(m, -vx, -vy - std::fabs(width), -vx + 1, -vy);
        } else {
          // The glyph's outline is not read: its box is as wide as its advance and one font size
          // high, starting at the descent. A descent of -0.2 gives y from -0.2 to 0.8.
          m_path.AddRect(m, 0, descent, std::fabs(width), descent + 1);
        }
      }
      double advance = width * size + state.charSpacing + (space ? state.wordSpacing : 0);
      if (state.vertical) {
        m_textMatrix = Affine{1, 0, 0, 1, 0, advance}.Then(m_textMatrix);
      } else {
        // The horizontal scale covers the spacings as well: width 0.5 at size 12 with a character
        // spacing of 1 and a scale of 0.5 advances (6 + 1) * 0.5 = 3.5. Vertical text is not
        // scaled this way.
        advance *= scale;
        m_textMatrix = Affine{1, 0, 0, 1, advance, 0}.Then(m_textMatrix);
      }
    }
  }

  // Runs at ET and handles all glyph boxes since BT in one go, with the render mode, line width
  // and clip in force at that moment.
  void PaintText() {
    switch (Current().text.renderMode) {
      case 0:
        Paint(false);
        break;
      case 1:
      case 2:
        Paint(true);
        break;
      case 4:
        // Clip has to come first, because Paint clears the path that it reads.
        Clip();
        Paint(false);
        break;
      case 5:
      case 6:
        Clip();
        Paint(true);
        break;
      default:
        ClearPath();
        break;
    }
  }

  CAnalizeState& m_owner;
  Box m_clipRect;
  tq_vector<State> m_stack;
  Box m_path;
  tq_vector<Subpath> m_subpaths;
  bool m_hidden = false;
  uint32_t m_hiddenCount = 0;
  Affine m_textMatrix;
  Affine m_lineMatrix;
};

CAnalizeState::CAnalizeState(IResources* resources, uint32_t flags)
    : m_resources(resources), m_flags(flags), m_ownShared(std::make_unique<Shared>()), m_depth(0) {
  m_shared = m_ownShared.get();
}

// For nested forms: m_ownShared stays empty and `shared` is borrowed, so the outermost analyzer
// must outlive this one.
CAnalizeState::CAnalizeState(IResources* resources, uint32_t flags, Shared* shared, uint32_t depth)
    : m_resources(resources), m_flags(flags), m_shared(shared), m_depth(depth) {}

// Defined here, where Shared is a complete type, as the unique_ptr needs in order to delete it.
CAnalizeState::~CAnalizeState() = default;

bool CAnalizeState::Analyze(IContentStream* content, const tq_rect& clipRect) {
  CWalk walk(*this, clipRect);
  if (content) walk.Run(content->GetOperators());
  Box area = walk.painted;
  // This can leave `area` invalid, in which case nothing is recorded and earlier results stay as
  // they were.
  if (!(m_flags & AnalyzeFormContent) && area.valid) area.Intersect(BoxOf(clipRect));
  if (area.valid) {
    // Several calls add up: the new area is joined with the box found so far. m_painted tells
    // whether m_box holds anything yet.
    if (m_painted) {
      Box before;
      before.AddPoint(m_box[0], m_box[1]);
      before.AddPoint(m_box[2], m_box[3]);
      area.AddBox(before);
    }
    m_box[0] = area.x0;
    m_box[1] = area.y0;
    m_box[2] = area.x1;
    m_box[3] = area.y1;
    m_painted = true;
  }
  return true;
}

bool CAnalizeState::GetBBox(tq_rect& rect) const {
  // `rect` is written in either case, but it means something only when the result is true.
  rect = tq_rect(m_box[0], m_box[1], m_box[2] - m_box[0], m_box[3] - m_box[1]);
  return m_painted;
}

}  // namespace PDF
}  // namespace TQ
