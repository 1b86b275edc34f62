/*
 * Turns region trees into outlines. GetPath walks down a tree with a growing matrix: leaves write
 * their points already transformed, and a combining node collects its children's outlines and
 * hands them to CombineOutlines, which runs the clipper. Nodes known to be empty or infinite skip
 * that work. An outline without points is read as the bounds by the clipper feed, so emptiness is
 * written as a rectangle of zero size instead.
 */
#include "engine/vector/emfplus/gdiplus_region.h"

#include <algorithm>

#include "engine/vector/common/clipper.h"

namespace TQ::PDF {

// The corners are mapped one by one, so a rotation or shear gives a parallelogram, not its
// bounding box.
void AddRectToPath(CPathDataT& out, const tq_rect& r, const tq_matrix* m) {
  tq_point p[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  if (m) m->TransformPoints(p, 4);
  out.Append(p[0], kPathPointStart);
  out.Append(p[1], kPathPointLine);
  out.Append(p[2], kPathPointLine);
  out.Append(p[3], kPathPointLine | kPathPointClose);
}

void CRectRegion::GetPath(CPathDataT& out, const tq_rect&, const tq_matrix* matrix) const {
  const tq_matrix t = NodeTransform(matrix);
  AddRectToPath(out, m_rect, &t);
}

ISmartPtr<CGDIPlusRegion> CRectRegion::Clone() const { return MakeRef<CRectRegion>(m_rect, &m_matrix); }

void CPathRegion::GetPath(CPathDataT& out, const tq_rect&, const tq_matrix* matrix) const {
  if (!m_path) return;
  out.CopyFrom(*m_path);
  out.Transform(NodeTransform(matrix));
}

// The copy has its own matrix but shares the path object.
ISmartPtr<CGDIPlusRegion> CPathRegion::Clone() const { return MakeRef<CPathRegion>(m_path.Get(), &m_matrix); }

void CEmptyRegion::GetPath(CPathDataT& out, const tq_rect&, const tq_matrix*) const {
  AddRectToPath(out, tq_rect(0, 0, 0, 0), nullptr);
}

ISmartPtr<CGDIPlusRegion> CEmptyRegion::Clone() const { return MakeRef<CEmptyRegion>(); }

// The matrix is ignored: the bounds are already in the space of the output.
void CInfiniteRegion::GetPath(CPathDataT& out, const tq_rect& bounds, const tq_matrix*) const {
  AddRectToPath(out, bounds, nullptr);
}

ISmartPtr<CGDIPlusRegion> CInfiniteRegion::Clone() const { return MakeRef<CInfiniteRegion>(); }

// Works out depth and the two flags from the children; a leaf beside a node of depth 2 gives 3. A
// null child has depth 0 and counts as neither empty nor infinite. The flags report only what
// follows from the children's own: the intersection of two rectangles that lie apart is not marked
// empty.
CCombineRegion::CCombineRegion(uint32_t mode, CGDIPlusRegion* left, CGDIPlusRegion* right, const tq_matrix* m)
    : CGDIPlusRegion(m), m_mode(mode), m_left(left), m_right(right) {
  m_depth = 1 + std::max(left ? left->Depth() : 0, right ? right->Depth() : 0);
  const bool le = left && left->IsEmpty(), re = right && right->IsEmpty();
  const bool li = left && left->IsInfinite(), ri = right && right->IsInfinite();
  switch (mode) {
    case kCombineIntersect:
      m_empty = le || re, m_infinite = li && ri;
      break;
    case kCombineUnion:
      m_empty = le && re, m_infinite = li || ri;
      break;
    case kCombineXor:
      m_empty = (le && re) || (li && ri), m_infinite = (le && ri) || (li && re);
      break;
    // Exclude is left minus right, so an infinite right side leaves nothing; complement below is
    // the same with the sides exchanged.
    case kCombineExclude:
      m_empty = le || ri, m_infinite = li && re;
      break;
    case kCombineComplement:
      m_empty = re || li, m_infinite = ri && le;
      break;
    default:
      m_empty = m_infinite = false;
      break;
  }
}

// Both children are shared with the copy, so setting a child's matrix shows in both trees.
ISmartPtr<CGDIPlusRegion> CCombineRegion::Clone() const {
  return MakeRef<CCombineRegion>(m_mode, m_left.Get(), m_right.Get(), &m_matrix);
}

void CCombineRegion::GetPath(CPathDataT& out, const tq_rect& bounds, const tq_matrix* matrix) const {
  if (m_infinite) return AddRectToPath(out, bounds, nullptr);
  if (m_empty) return AddRectToPath(out, tq_rect(0, 0, 0, 0), nullptr);
  if (m_mode < kCombineIntersect || m_mode > kCombineComplement || !m_left || !m_right) return;
  // The children get this node's matrix folded into theirs, so both outlines reach the clipper in
  // the output's space.
  const tq_matrix t = NodeTransform(matrix);
  const bool le = m_left->IsEmpty(), re = m_right->IsEmpty();
  // Where one side is empty, the result is the other child's outline as it stands, without going
  // through the clipper.
  if (m_mode == kCombineUnion && le) return m_right->GetPath(out, bounds, &t);
  if ((m_mode == kCombineUnion || m_mode == kCombineExclude) && re) return m_left->GetPath(out, bounds, &t);
  if (m_mode == kCombineComplement && le) return m_right->GetPath(out, bounds, &t);
  // Complement is right minus left; exchanging the sides here lets CombineOutlines run it as a
  // plain difference.
  const CGDIPlusRegion& subject = m_mode == kCombineComplement ? *m_right : *m_left;
  const CGDIPlusRegion& clip = m_mode == kCombineComplement ? *m_left : *m_right;
  CPathDataT subjectPath, clipPath;
  subject.GetPath(subjectPath, bounds, &t);
  clip.GetPath(clipPath, bounds, &t);
  CombineOutlines(subjectPath, clipPath, m_mode, bounds, out);
}

namespace {

// Feeds stored figures into one side of the clipper.
class CClipperFeed final : public IPolygonReceiver {
 public:
  CClipperFeed(Clipper::CClipper& clipper, uint32_t kind) : m_clipper(clipper), m_kind(kind) {}
  void MoveTo(const tq_point& p) override { m_clipper.MoveTo(p, int32_t(m_kind)); }
  void LineTo(const tq_point& p) override { m_clipper.LineTo(p); }
  void CurveTo(const tq_point (&p)[3]) override { m_clipper.CurveTo(p); }

 private:
  Clipper::CClipper& m_clipper;
  uint32_t m_kind;
};

void Feed(Clipper::CClipper& clipper, const CPathDataT& outline, uint32_t kind, const tq_rect& bounds) {
  CClipperFeed feed(clipper, kind);
  if (outline.Count()) return CPathDataT::Replay(outline, feed);
  CPathDataT rect;
  AddRectToPath(rect, bounds, nullptr);
  CPathDataT::Replay(rect, feed);
}

}  // namespace

void CombineOutlines(const CPathDataT& subject, const CPathDataT& clip, uint32_t mode, const tq_rect& bounds,
                     CPathDataT& out) {
  // The clipper's operations: 0 intersection, 1 union, 2 difference, 3 xor.
  int32_t type = 2;
  if (mode == kCombineIntersect) type = 0;
  if (mode == kCombineUnion) type = 1;
  if (mode == kCombineXor) type = 3;
  Clipper::CClipper clipper(1000000, 0.01);
  Feed(clipper, subject, 0, bounds);
  Feed(clipper, clip, 1, bounds);
  // Cleared only after both inputs have been replayed.
  out.Clear();
  // An operation the clipper cannot run leaves nothing: drawing under it is clipped away
  // rather than left unclipped.
  if (clipper.Execute(type, 0, 0)) {
    tq_array<tq_point> polygon;
    for (uint32_t i = 0; i < clipper.GetPathCount(); ++i) {
      const uint32_t n = clipper.GetPointCount(i);
      if (!n) continue;
      polygon.Resize(n, false);
      polygon.SetCount(n);
      clipper.GetPath(i, polygon.Data());
      // A polygon of four points becomes one start point, three line points and a close; polygons
      // without points were skipped above, as there would be no first point to read.
      out.Append(polygon[0], kPathPointStart);
      CPathDataT::AppendLinePoints(out, polygon.Data() + 1, n - 1);
      out.CloseFigure();
    }
  }
  if (!out.Count()) AddRectToPath(out, tq_rect(0, 0, 0, 0), nullptr);
}

}  // namespace TQ::PDF
