/*
 * Changes ink strokes in buffered copies and puts the result back into "InkList" in one go.
 * CDynamicInc loads the entries as cached CInkLineSegment objects, edits and cuts act on those,
 * and Commit lets each stroke write its own array and then trims the list. CInkEraser gathers a
 * path, runs each pair of neighbouring points through EraseSegment on a temporary CDynamicInc, and
 * commits only if something was cut. A stroke array is flat, x and y in turn, so point i sits at
 * entries 2i and 2i + 1. An uncached segment skips the buffer and edits its array at once.
 */
#include "engine/pdf/annotations/classes/live_ink.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/graphics/geometry/ink_eraser.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// Turns a missing number into ErrorInvalidFormat, so callers can use the result without a null
// test.
INumeric* Number(IArray* array, uint32_t index) {
  INumeric* number = array->GetNumericAt(index);
  if (!number) ThrowEngineError(ErrorInvalidFormat);
  return number;
}

// One stroke and the tails that cuts make of it, erased on their own: strokes do not meet in
// the eraser, so a stroke erased apart ends as it would among all of them, without every cut
// moving the strokes after it.
class CStrokePieces final : public Graphics::IInkStrokes {
 public:
  CStrokePieces(ISmartPtr<CInkLineSegment> stroke, IObjectFactory* factory) : m_factory(factory) {
    m_pieces.push_back(std::move(stroke));
  }

  uint32_t GetStrokeCount() override { return static_cast<uint32_t>(m_pieces.size()); }
  Graphics::IPointsArray* GetStroke(uint32_t index) override { return m_pieces.at(index).Get(); }
  // The new piece goes after `index`, not at it as in CDynamicInc::InsertStroke, so a tail lands
  // right behind the piece it was cut from. It starts without an array and so gets one of its own
  // in ToArray.
  Graphics::IPointsArray* InsertStroke(uint32_t index) override {
    m_pieces.insert(m_pieces.begin() + index + 1, MakeRef<CInkLineSegment>(nullptr, m_factory, true));
    return m_pieces[index + 1].Get();
  }
  void RemoveStroke(uint32_t index) override { m_pieces.erase(m_pieces.begin() + index); }

  tq_vector<ISmartPtr<CInkLineSegment>>& Pieces() { return m_pieces; }

 private:
  IObjectFactory* m_factory;
  tq_vector<ISmartPtr<CInkLineSegment>> m_pieces;
};

// Whether any point of the stroke may lie in the box; true when it cannot be told (no buffered
// points, numbers that do not compare).
bool MayTouch(CInkLineSegment& stroke, double left, double low, double right, double high) {
  uint32_t count = 0;
  const tq_point* points = stroke.GetPoints(count);
  if (!points || count == 0) return true;
  // The test uses the bounding box of the whole stroke, so a line crossing the eraser between two
  // points is not missed: points at x = 0 and x = 100 count as touching a box from 40 to 60 when
  // the heights overlap too.
  double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (uint32_t i = 1; i < count; ++i) {
    minX = std::min(minX, points[i].x);
    maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  return !(maxX < left || minX > right || maxY < low || minY > high);
}

}  // namespace

bool CDynamicInc::EraseSegment(double width, const tq_point& from, const tq_point& to) {
  // The eraser lies inside the segment's box grown by its radius (and a little for rounding).
  const double reach = width / 2 + 1e-6 * (1 + std::fabs(width));
  // With width 10, reach is 5.000011, so a segment from (0, 0) to (20, 0) gives a box from
  // -5.000011 to 25.000011 in x and 5.000011 either way in y.
  const double left = std::min(from.x, to.x) - reach, right = std::max(from.x, to.x) + reach;
  const double low = std::min(from.y, to.y) - reach, high = std::max(from.y, to.y) + reach;
  IObjectFactory* factory = m_annotation->GetObjectFactory();
  tq_vector<ISmartPtr<CInkLineSegment>> strokes;
  strokes.reserve(m_strokes.size());
  bool changed = false;
  for (ISmartPtr<CInkLineSegment>& stroke : m_strokes) {
    // A stroke out of reach moves over as it is. It is not marked changed by this pass, so Commit
    // need not rewrite its points because of it.
    if (!MayTouch(*stroke, left, low, right, high)) {
      strokes.push_back(std::move(stroke));
      continue;
    }
    CStrokePieces pieces(std::move(stroke), factory);
    if (Graphics::EraseInkStrokes(pieces, width, from, to)) changed = true;
    // The pieces take the place of their stroke, which keeps the drawing order; a stroke erased
    // completely adds nothing.
    for (ISmartPtr<CInkLineSegment>& piece : pieces.Pieces()) strokes.push_back(std::move(piece));
  }
  // The old list now holds only moved-out pointers, so it has to be swapped for the new one even
  // when nothing changed.
  m_strokes.swap(strokes);
  return changed;
}

// A stroke without an array starts as changed, so that a cached one gets an array from ToArray
// even if no point is ever added.
CInkLineSegment::CInkLineSegment(IArray* array, IObjectFactory* factory, bool cached)
    : m_array(array), m_factory(factory), m_dirty(array == nullptr), m_cached(cached) {
  if (!cached || !array) return;
  // Seven numbers give 3 points, read from entries 0 to 5.
  const uint32_t count = array->GetCount() / 2;
  m_points.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    m_points.push_back({Number(array, 2 * i)->GetReal(), Number(array, 2 * i + 1)->GetReal()});
}

CInkLineSegment::~CInkLineSegment() = default;

uint32_t CInkLineSegment::GetCount() {
  if (m_cached) return static_cast<uint32_t>(m_points.size());
  return m_array ? m_array->GetCount() / 2 : 0;
}

void CInkLineSegment::GetPoint(uint32_t index, tq_point& point) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  if (m_cached) {
    point = m_points[index];
    return;
  }
  point = {Number(m_array, 2 * index)->GetReal(), Number(m_array, 2 * index + 1)->GetReal()};
}

void CInkLineSegment::SetPoint(uint32_t index, const tq_point& point) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_dirty = true;
  if (m_cached) {
    m_points[index] = point;
    return;
  }
  // Point 3, for example, occupies entries 6 and 7.
  m_array->SetAt(2 * index, m_factory->CreateNumeric(point.x, true, false));
  m_array->SetAt(2 * index + 1, m_factory->CreateNumeric(point.y, true, false));
}

void CInkLineSegment::InsertPoint(uint32_t index, const tq_point& point) {
  // An index equal to the count is allowed and appends.
  if (index > GetCount()) ThrowEngineError(ErrorOutOfRange);
  if (!m_cached && !m_array) {
    // A view without an array gets one on its first insertion. The array belongs to no "InkList"
    // until a caller stores what ToArray returns.
    m_array = m_factory->CreateArray(false);
  }
  m_dirty = true;
  if (m_cached) {
    m_points.insert(m_points.begin() + index, point);
    return;
  }
  // Going in first, x moves the later entries up by one, which leaves 2 * index + 1 as the place
  // for y. Inserting at 1 into x0 y0 x1 y1 gives x0 y0 x y x1 y1.
  m_array->Insert(m_factory->CreateNumeric(point.x, true, false), 2 * index);
  m_array->Insert(m_factory->CreateNumeric(point.y, true, false), 2 * index + 1);
}

void CInkLineSegment::RemovePoint(uint32_t index) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_dirty = true;
  if (m_cached) {
    m_points.erase(m_points.begin() + index);
    return;
  }
  m_array->RemoveAt(2 * index);
  // The same index again: removing x has moved y into its place.
  m_array->RemoveAt(2 * index);
}

const tq_point* CInkLineSegment::GetPoints(uint32_t& count) {
  count = m_cached ? static_cast<uint32_t>(m_points.size()) : 0;
  // The pointer leads into the stroke's own buffer, so inserting or removing points can make it
  // invalid.
  return count ? m_points.data() : nullptr;
}

IArray* CInkLineSegment::ToArray() {
  if (m_cached && m_dirty) {
    // The existing array object is emptied and refilled, not replaced, so an "InkList" entry that
    // refers to it stays valid and Commit can leave that entry alone.
    if (m_array)
      m_array->Clear();
    else
      m_array = m_factory->CreateArray(false);
    for (const tq_point& p : m_points) {
      m_array->Add(m_factory->CreateNumeric(p.x, true, false));
      m_array->Add(m_factory->CreateNumeric(p.y, true, false));
    }
    m_dirty = false;
  }
  return m_array;
}

CDynamicInc::CDynamicInc(IDictionary* annotation) : m_annotation(annotation) {
  if (!annotation) ThrowEngineError(ErrorInvalidParam);
  IArray* ink = annotation->GetArray("InkList");
  IObjectFactory* factory = annotation->GetObjectFactory();
  // Strokes are cached, so a bad number in any entry raises its error here, before any editing
  // begins.
  for (uint32_t i = 0; ink && i < ink->GetCount(); ++i)
    m_strokes.push_back(MakeRef<CInkLineSegment>(ink->GetArrayAt(i), factory, true));
}

CDynamicInc::~CDynamicInc() = default;

ISmartPtr<IInkLineSegment> CDynamicInc::GetStroke(uint32_t index) {
  if (index >= m_strokes.size()) ThrowEngineError(ErrorOutOfRange);
  // The caller shares the stroke held in the list, so changes made through it are what Commit
  // writes.
  return ISmartPtr<IInkLineSegment>(m_strokes[index].Get());
}

ISmartPtr<IInkLineSegment> CDynamicInc::InsertStroke(uint32_t index) {
  if (index > m_strokes.size()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<CInkLineSegment> stroke =
      MakeRef<CInkLineSegment>(nullptr, m_annotation->GetObjectFactory(), true);
  m_strokes.insert(m_strokes.begin() + index, stroke);
  return ISmartPtr<IInkLineSegment>(stroke.Get());
}

void CDynamicInc::RemoveStroke(uint32_t index) {
  if (index >= m_strokes.size()) ThrowEngineError(ErrorOutOfRange);
  // Only the buffered list shrinks; "InkList" keeps its entries until Commit.
  m_strokes.erase(m_strokes.begin() + index);
}

bool CDynamicInc::Commit() {
  IArray* ink = m_annotation->GetArray("InkList");
  if (!ink) {
    ink = m_annotation->GetObjectFactory()->CreateArray(false);
    m_annotation->Set("InkList", ink);
  }
  const uint32_t count = static_cast<uint32_t>(m_strokes.size());
  for (uint32_t i = 0; i < count; ++i) {
    IArray* array = m_strokes[i]->ToArray();
    if (!array) array = m_annotation->GetObjectFactory()->CreateArray(false);
    if (i < ink->GetCount()) {
      // Entries shift after strokes are inserted, removed or cut, so each position is compared and
      // set only where it holds a different array.
      if (ink->GetArrayAt(i) != array) ink->SetAt(i, array);
    } else {
      ink->Add(array);
    }
  }
  bool removed = false;
  // Strokes 0 to count - 1 are in place by now, so the surplus is at the end: with 3 entries and 2
  // strokes, the last one goes.
  while (ink->GetCount() > count) {
    ink->RemoveAt(ink->GetCount() - 1);
    removed = true;
  }
  // True whenever there are strokes, even unchanged ones; false only when there are none and the
  // list was already empty.
  return count > 0 || removed;
}

CInkEraser::CInkEraser(IDictionary* annotation) : m_annotation(annotation) {
  if (!annotation) ThrowEngineError(ErrorInvalidParam);
}

CInkEraser::~CInkEraser() = default;

void CInkEraser::GetPoint(uint32_t index, tq_point& point) {
  if (index >= m_path.size()) ThrowEngineError(ErrorInvalidFormat);
  point = m_path[index];
}

void CInkEraser::SetPoint(uint32_t index, const tq_point& point) {
  if (index >= m_path.size()) ThrowEngineError(ErrorOutOfRange);
  m_path[index] = point;
}

void CInkEraser::InsertPoint(uint32_t index, const tq_point& point) {
  if (index > m_path.size()) ThrowEngineError(ErrorOutOfRange);
  // A full path whose size is a multiple of 100 grows by 100 places, first at size 0 and then at
  // 100, so a long drag does not reallocate for each point.
  if (m_path.size() % 100 == 0 && m_path.capacity() <= m_path.size()) m_path.reserve(m_path.size() + 100);
  m_path.insert(m_path.begin() + index, point);
}

void CInkEraser::RemovePoint(uint32_t index) {
  if (index >= m_path.size()) ThrowEngineError(ErrorOutOfRange);
  m_path.erase(m_path.begin() + index);
}

bool CInkEraser::Erase(double width) {
  // Only ink annotations have strokes to erase.
  if (!dynamic_cast<CInk*>(CreateAnnotObject(m_annotation, 0))) ThrowEngineError(ErrorInvalidUse);
  // A single point makes no segment, so a mere tap erases nothing.
  if (m_path.size() < 2) return false;
  // The strokes are cut as copies and written back once: cutting in the arrays themselves would
  // rewrite them point by point.
  ISmartPtr<CDynamicInc> live = MakeRef<CDynamicInc>(m_annotation);
  bool changed = false;
  // Each segment cuts what the earlier ones left, pieces included; 4 path points make 3 passes.
  for (size_t k = 1; k < m_path.size(); ++k) {
    if (live->EraseSegment(width, m_path[k - 1], m_path[k])) changed = true;
  }
  // When no stroke was hit, the annotation is not written to. The path is kept either way, so a
  // new drag needs Clear first.
  if (changed) live->Commit();
  return changed;
}

}  // namespace PDF
}  // namespace TQ
