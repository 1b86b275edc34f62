/*
 * Implements the public vector, path, figure and segment classes as thin wrappers over engine
 * objects. Geometry is converted by ToEngine and FromEngine on its way in and out, and child
 * objects come back through MakePath, MakeFigure or WrapSegment, which pass on the parent's anchor
 * and turn null into null. Indices are checked against the engine's counts before the engine is
 * called. Removing or clearing parts ends with Expire, which makes older wrappers raise an error
 * instead of reaching parts that are gone. Segment coordinates travel as whole SegmentData
 * records, so their setters read the record, change their own fields and write it back.
 */
#include "engine/winrt/content/path_impl.h"

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_text.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/content/text_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"

namespace TQ::UWP::Content {

namespace E = ::TQ::Content;
using Helpers::EngineIndex;
using Platform::CRuntimePtr;

namespace {

// W is the public class, and its Implementation type says which class to build. The result is
// converted to ISegment so that all cases of WrapSegment return the same type.
template <class W>
CRuntimePtr<ISegment> WrapAs(const CAnchor& anchor, E::ISegment* segment) {
  return CRuntimePtr<ISegment>(
      W::FromImpl(std::make_unique<typename W::Implementation>(anchor, segment)).Get());
}

// Gives a copy of the segment's record; changes to it reach the segment only through SetData.
E::SegmentData DataOf(E::ISegment* segment) {
  E::SegmentData data;
  segment->GetData(data);
  return data;
}

// A figure's and segment's counts as the engine takes them: a negative count is as far out of
// range as zero.
uint32_t EngineCount(int32_t count) { return count < 0 ? 0 : static_cast<uint32_t>(count); }

}  // namespace

CRuntimePtr<Path> MakePath(const CAnchor& anchor, E::IPath* path) {
  if (!path) return nullptr;
  return Path::FromImpl(std::make_unique<Impl::CPath>(anchor, path));
}

CRuntimePtr<Figure> MakeFigure(const CAnchor& anchor, E::IFigure* figure) {
  if (!figure) return nullptr;
  return Figure::FromImpl(std::make_unique<Impl::CFigure>(anchor, figure));
}

// Chooses the public class by the engine kind, for example Bezier for SegmentCubic and SLine for
// SegmentSmoothCubic. Each call builds a new wrapper, so several wrappers can stand for one
// segment and their identity says nothing about it.
CRuntimePtr<ISegment> WrapSegment(const CAnchor& anchor, E::ISegment* segment) {
  if (!segment) return nullptr;
  switch (segment->GetKind()) {
    case E::SegmentLine:
      return WrapAs<Line>(anchor, segment);
    case E::SegmentSmoothCubic:
      return WrapAs<SLine>(anchor, segment);
    case E::SegmentCubic:
      return WrapAs<Bezier>(anchor, segment);
    case E::SegmentQuadratic:
      return WrapAs<QBezier>(anchor, segment);
    case E::SegmentArc:
      return WrapAs<Arc>(anchor, segment);
    // An unknown kind gives null just as a missing segment does, so a kind added to the engine
    // needs its own case here.
    default:
      return nullptr;
  }
}

namespace Impl {

// Vector objects

CRichVector::CRichVector(const CAnchor& anchor, E::IRichVectorEx* vector)
    : CRichObject(anchor, vector), m_vector(vector) {}

CRuntimePtr<Path> CRichVector::GetPath() { return MakePath(m_anchor, m_vector->GetPath()); }
void CRichVector::PutPath(Path* value) { m_vector->SetPath(EnginePartOf(value)); }
CRuntimePtr<Pen> CRichVector::GetPen() { return MakePen(m_anchor, m_vector->GetPen()); }
void CRichVector::PutPen(Pen* value) { m_vector->SetPen(EnginePartOf(value)); }
// WrapBrush returns a general runtime object, which AsBrush turns into the IBrush that the public
// getter promises.
CRuntimePtr<IBrush> CRichVector::GetStrokeBrush() {
  return AsBrush(WrapBrush(m_anchor, m_vector->GetStrokeBrush()));
}
void CRichVector::PutStrokeBrush(IBrush* value) { m_vector->SetStrokeBrush(EngineBrushOf(value)); }
CRuntimePtr<IBrush> CRichVector::GetFillBrush() {
  return AsBrush(WrapBrush(m_anchor, m_vector->GetFillBrush()));
}
void CRichVector::PutFillBrush(IBrush* value) { m_vector->SetFillBrush(EngineBrushOf(value)); }

// Paths

CPath::CPath(const CAnchor& anchor, E::IPath* path) : CResource(anchor, path), m_path(path) {}

int32_t CPath::GetFigureCount() { return static_cast<int32_t>(m_path->GetFigureCount()); }
// The fill flags are the top 8 bits of the engine's flag word, left in place and not shifted down:
// 0x81000003 gives 0x81000000, which is negative as an int32_t.
int32_t CPath::GetFillFlags() { return static_cast<int32_t>(m_path->GetFlags() & 0xFF000000u); }

// Replaces the top 8 bits and keeps the engine's lower 24. With flags 0x01000003 and value
// 0x02000005 the engine gets 0x02000003: the 5 is masked off, so a caller cannot disturb the other
// flags.
void CPath::PutFillFlags(int32_t value) {
  m_path->SetFlags((m_path->GetFlags() & 0x00FFFFFFu) | (static_cast<uint32_t>(value) & 0xFF000000u));
}

CRuntimePtr<Figure> CPath::AddLine(const Graphics::tq_point& start, const Graphics::tq_point& end) {
  return MakeFigure(m_anchor, m_path->AddLine(Graphics::ToEngine(start), Graphics::ToEngine(end)));
}

CRuntimePtr<Figure> CPath::AddRect(const Graphics::tq_rect& rect, bool stroked, bool filled) {
  return MakeFigure(m_anchor, m_path->AddRect(Graphics::ToEngine(rect), stroked, filled));
}

CRuntimePtr<Figure> CPath::AddEllipse(const Graphics::tq_rect& rect, bool stroked, bool filled) {
  return MakeFigure(m_anchor, m_path->AddEllipse(Graphics::ToEngine(rect), stroked, filled));
}

namespace {

// The characters from..to - 1 of a text of `length`: from below the length and before to.
void CheckTextRange(int32_t from, int32_t to, uint32_t length) {
  // The order makes the cast sound: from is not negative and to is greater, so to is positive when
  // it becomes unsigned. For length 5, the range 0 to 5 passes, 5 to 6 fails because 6 exceeds the
  // length, and 3 to 3 is refused as empty.
  if (from < 0 || to <= from || static_cast<uint32_t>(to) > length) ThrowEngineError(ErrorInvalidParam);
}

}  // namespace

bool CPath::AddUnderline(RichText* text, int32_t from, int32_t to) {
  E::IRichTextEx* engine = EnginePartOf(text);
  // Has to come before the range check, which calls GetLength on the engine text.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  CheckTextRange(from, to, engine->GetLength());
  return m_path->AddTextUnderline(engine, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
}

bool CPath::AddStrikeout(RichText* text, int32_t from, int32_t to) {
  E::IRichTextEx* engine = EnginePartOf(text);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  CheckTextRange(from, to, engine->GetLength());
  return m_path->AddTextStrikeout(engine, static_cast<uint32_t>(from), static_cast<uint32_t>(to));
}

CRuntimePtr<Figure> CPath::GetFigure(int32_t index) {
  // The index must name an existing figure: with three figures, 0 to 2 pass and 3 raises
  // ErrorOutOfRange.
  if (EngineIndex(index) >= m_path->GetFigureCount()) ThrowEngineError(ErrorOutOfRange);
  return MakeFigure(m_anchor, m_path->GetFigure(EngineIndex(index)));
}

CRuntimePtr<Figure> CPath::InsertFigure(int32_t index) {
  // An index equal to the count is allowed here and appends: with three figures, 3 is valid and 4
  // is not. Insertion does not call Expire, so wrappers already handed out keep working.
  if (EngineIndex(index) > m_path->GetFigureCount()) ThrowEngineError(ErrorOutOfRange);
  return MakeFigure(m_anchor, m_path->InsertFigure(EngineIndex(index)));
}

CRuntimePtr<Figure> CPath::InsertFigureCopy(int32_t index, Figure* figure) {
  E::IFigure* source = EnginePartOf(figure);
  // Tested before the index, so a call with both a missing figure and a bad index raises
  // ErrorInvalidParam.
  if (!source) ThrowEngineError(ErrorInvalidParam);
  if (EngineIndex(index) > m_path->GetFigureCount()) ThrowEngineError(ErrorOutOfRange);
  return MakeFigure(m_anchor, m_path->InsertFigureCopy(EngineIndex(index), source));
}

void CPath::RemoveFigure(int32_t index) {
  if (EngineIndex(index) >= m_path->GetFigureCount()) ThrowEngineError(ErrorOutOfRange);
  m_path->RemoveFigure(EngineIndex(index));
  // Reached only when the engine call has returned, so a removal that throws leaves the existing
  // wrappers usable.
  Expire();
}

Graphics::tq_rect CPath::GetBounds() {
  ::TQ::tq_rect bounds{};
  m_path->GetBounds(bounds);
  return Graphics::FromEngine(bounds);
}

void CPath::Transform(const Graphics::tq_matrix& matrix) { m_path->Transform(Graphics::ToEngine(matrix)); }

void CPath::Clear() {
  m_path->Clear();
  // Every figure of the path is gone now, so wrappers of its figures and segments must stop
  // working.
  Expire();
}

// Figures

CFigure::CFigure(const CAnchor& anchor, E::IFigure* figure) : CContentPart(anchor), m_figure(figure) {}

bool CFigure::GetIsClosed() { return m_figure->IsClosed(); }
void CFigure::PutIsClosed(bool value) { m_figure->SetClosed(value); }
bool CFigure::GetIsFilled() { return m_figure->IsFilled(); }
void CFigure::PutIsFilled(bool value) { m_figure->SetFilled(value); }
int32_t CFigure::GetSegmentCount() { return static_cast<int32_t>(m_figure->GetSegmentCount()); }

Graphics::tq_point CFigure::GetStartPoint() {
  ::TQ::tq_point point{};
  m_figure->GetStartPoint(point);
  return Graphics::FromEngine(point);
}

void CFigure::PutStartPoint(const Graphics::tq_point& value) {
  m_figure->SetStartPoint(Graphics::ToEngine(value));
}

CRuntimePtr<ISegment> CFigure::GetSegment(int32_t index) {
  if (EngineIndex(index) >= m_figure->GetSegmentCount()) ThrowEngineError(ErrorOutOfRange);
  return WrapSegment(m_anchor, m_figure->GetSegment(EngineIndex(index)));
}

// Gives one wrapper however many segments are inserted; the others are reached through GetNext or
// GetSegment. The kind goes to the engine unchecked, and a null answer comes back as null.
CRuntimePtr<ISegment> CFigure::InsertSegments(int32_t kind, int32_t index, int32_t count) {
  if (count <= 0) ThrowEngineError(ErrorInvalidParam);
  if (EngineIndex(index) > m_figure->GetSegmentCount()) ThrowEngineError(ErrorOutOfRange);
  return WrapSegment(m_anchor, m_figure->InsertSegments(kind, EngineIndex(index), EngineCount(count)));
}

void CFigure::RemoveSegments(int32_t index, int32_t count) {
  if (count <= 0) ThrowEngineError(ErrorInvalidParam);
  // Stricter than the test in InsertSegments: an index equal to the count is refused, as no
  // segment starts there. Only the start is compared with the segment count; the engine receives
  // the count as given.
  if (EngineIndex(index) >= m_figure->GetSegmentCount()) ThrowEngineError(ErrorOutOfRange);
  m_figure->RemoveSegments(EngineIndex(index), EngineCount(count));
  Expire();
}

// A null from the engine comes back as null, which ends a walk over the figures.
CRuntimePtr<Figure> CFigure::GetNext() { return MakeFigure(m_anchor, m_figure->GetNext()); }
int32_t CFigure::GetShape() { return m_figure->GetShapeKind(); }

// Segments

CSegment::CSegment(const CAnchor& anchor, E::ISegment* segment) : CContentPart(anchor), m_segment(segment) {
  // WrapSegment filters null already, but SampleSegmentOf builds wrappers without it. With this
  // test the accessors can use m_segment without checking it.
  if (!segment) ThrowEngineError(ErrorInvalidParam);
}

int32_t CSegment::GetType() { return m_segment->GetKind(); }
bool CSegment::GetIsStroked() { return m_segment->IsStroked(); }
void CSegment::PutIsStroked(bool value) { m_segment->SetStroked(value); }
CRuntimePtr<ISegment> CSegment::GetNext() { return WrapSegment(m_anchor, m_segment->GetNext()); }

Graphics::tq_point CLine::GetPoint() { return Graphics::FromEngine(DataOf(m_segment).p[0]); }

void CLine::PutPoint(const Graphics::tq_point& value) {
  // SetData takes a whole record, so the current one is read first; a fresh record would also send
  // whatever its other fields happen to hold.
  E::SegmentData data = DataOf(m_segment);
  data.p[0] = Graphics::ToEngine(value);
  m_segment->SetData(data);
}

namespace {

// Shared by CSLine and CQBezier, which both keep their two points in p[0] and p[1]. The mapping
// must stay the mirror of SetPair, or a pair read and put back would change places.
tq_point_pair PairOf(E::ISegment* segment) {
  const E::SegmentData data = DataOf(segment);
  return {Graphics::FromEngine(data.p[0]), Graphics::FromEngine(data.p[1])};
}

void SetPair(E::ISegment* segment, const tq_point_pair& value) {
  E::SegmentData data = DataOf(segment);
  data.p[0] = Graphics::ToEngine(value.p1);
  data.p[1] = Graphics::ToEngine(value.p2);
  segment->SetData(data);
}

}  // namespace

tq_point_pair CSLine::GetPoints() { return PairOf(m_segment); }
void CSLine::PutPoints(const tq_point_pair& value) { SetPair(m_segment, value); }
tq_point_pair CQBezier::GetPoints() { return PairOf(m_segment); }
void CQBezier::PutPoints(const tq_point_pair& value) { SetPair(m_segment, value); }

tq_point_triple CBezier::GetPoints() {
  const E::SegmentData data = DataOf(m_segment);
  return {Graphics::FromEngine(data.p[0]), Graphics::FromEngine(data.p[1]), Graphics::FromEngine(data.p[2])};
}

// Uses all three points, p[0] to p[2], where the pair classes use two; the rest of the record goes
// back as it was read.
void CBezier::PutPoints(const tq_point_triple& value) {
  E::SegmentData data = DataOf(m_segment);
  data.p[0] = Graphics::ToEngine(value.p1);
  data.p[1] = Graphics::ToEngine(value.p2);
  data.p[2] = Graphics::ToEngine(value.p3);
  m_segment->SetData(data);
}

tq_arc CArc::GetParameters() {
  const E::SegmentData data = DataOf(m_segment);
  // Filled by position, so the order here must follow the fields of tq_arc. The end point is in
  // p[0], while the radii, the angle and the two flags have fields of their own.
  return {Graphics::FromEngine(data.p[0]), Graphics::FromEngine(data.radii), data.angle, data.largeArc,
          data.sweep};
}

void CArc::PutParameters(const tq_arc& value) {
  E::SegmentData data = DataOf(m_segment);
  data.p[0] = Graphics::ToEngine(value.end);
  data.radii = Graphics::ToEngine(value.radii);
  data.angle = value.angle;
  data.largeArc = value.largeArc;
  data.sweep = value.sweep;
  m_segment->SetData(data);
}

// Samples

namespace {

// The figure is a bare pointer into the content, so the two travel together until a wrapper's
// anchor holds the content.
struct SampleFigureParts {
  ISmartPtr<E::IRichContentEx> content;
  E::IFigure* figure;
};

// One figure of each segment kind after its start: line, smooth cubic, cubic, quadratic, arc.
SampleFigureParts NewSampleFigure() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  E::IPath* path = content->CreatePath();
  E::IFigure* figure = path->InsertFigure(0);
  // Depends on the kind values being consecutive. Inserting at the current count appends, so the
  // segment at index n has the kind SegmentLine + n, and the Sample functions below count on that
  // order.
  for (int32_t kind = E::SegmentLine; kind <= E::SegmentArc; ++kind)
    figure->InsertSegments(kind, figure->GetSegmentCount(), 1);
  return {std::move(content), figure};
}

template <class W>
CRuntimePtr<W> SampleSegmentOf(int32_t index) {
  SampleFigureParts parts = NewSampleFigure();
  // The anchor is made while parts still holds the content and keeps it alive after parts is
  // destroyed on return.
  return W::FromImpl(std::make_unique<typename W::Implementation>(CAnchor(parts.content.Get()),
                                                                  parts.figure->GetSegment(index)));
}

}  // namespace

CRuntimePtr<RichVector> SampleRichVector() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  // The cast relies on the kind requested from CreateObject; the two must be changed together.
  auto* vector =
      static_cast<E::IRichVectorEx*>(content->GetRootCollection()->CreateObject(0, E::RichObjectVector));
  return RichVector::FromImpl(std::make_unique<CRichVector>(CAnchor(content.Get()), vector));
}

CRuntimePtr<Path> SamplePath() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  return MakePath(CAnchor(content.Get()), content->CreatePath());
}

CRuntimePtr<Figure> SampleFigure() {
  SampleFigureParts parts = NewSampleFigure();
  return MakeFigure(CAnchor(parts.content.Get()), parts.figure);
}

// The index has to match the order in which NewSampleFigure appends: 0 line, 1 smooth cubic, 2
// cubic, 3 quadratic, 4 arc. Nothing compares W with the segment's kind, so a wrong index would
// put, say, an Arc over a line's record. Segment itself takes index 0, the line.
CRuntimePtr<Segment> SampleSegment() { return SampleSegmentOf<Segment>(0); }
CRuntimePtr<Line> SampleLine() { return SampleSegmentOf<Line>(0); }
CRuntimePtr<SLine> SampleSLine() { return SampleSegmentOf<SLine>(1); }
CRuntimePtr<Bezier> SampleBezier() { return SampleSegmentOf<Bezier>(2); }
CRuntimePtr<QBezier> SampleQBezier() { return SampleSegmentOf<QBezier>(3); }
CRuntimePtr<Arc> SampleArc() { return SampleSegmentOf<Arc>(4); }

}  // namespace Impl
}  // namespace TQ::UWP::Content
