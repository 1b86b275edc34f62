/*
 * Declares the wrappers that pair the public path, figure and segment objects with engine
 * geometry. Each wrapper holds a raw engine pointer that it doesn't own, plus the CAnchor handed
 * to its base class, which ties it to the content the geometry lives in. Control descends from a
 * vector object to its path, then to a figure, then to a segment, with each step returning a
 * public object for the next level. A path is a CResource, while figures and segments are plain
 * content parts.
 */
#pragma once
// Vector objects and the geometry they draw: paths, their figures and the segments of a figure.
// All live in their content, so their wrappers are anchored on it.

#include <cstdint>

#include "engine/winrt/content/resource_impl.h"
#include "engine/winrt/content/rich_object_impl.h"
#include "tq/uwp/content/arc.h"
#include "tq/uwp/content/bezier.h"
#include "tq/uwp/content/figure.h"
#include "tq/uwp/content/i_segment.h"
#include "tq/uwp/content/line.h"
#include "tq/uwp/content/path.h"
#include "tq/uwp/content/q_bezier.h"
#include "tq/uwp/content/rich_vector.h"
#include "tq/uwp/content/s_line.h"
#include "tq/uwp/content/segment.h"
#include "tq/uwp/content/values.h"

namespace TQ::Content {
// The engine types appear here only as pointers, so forward declarations are enough. Code that
// calls them or converts between them needs the engine headers.
class IPath;
class IFigure;
class ISegment;
class IRichVectorEx;
}  // namespace TQ::Content

namespace TQ::UWP::Content {

class RichText;

// The anchor has to be that of the content holding the geometry, because the raw engine pointer
// beside it keeps nothing alive.
Platform::CRuntimePtr<Path> MakePath(const CAnchor& anchor, ::TQ::Content::IPath* path);
Platform::CRuntimePtr<Figure> MakeFigure(const CAnchor& anchor, ::TQ::Content::IFigure* figure);
// The public class of the segment's kind; null for null or an unknown kind.
Platform::CRuntimePtr<ISegment> WrapSegment(const CAnchor& anchor, ::TQ::Content::ISegment* segment);

namespace Impl {

// Keeps its own IRichVectorEx pointer beside the object given to CRichObject, so that the vector
// calls need no downcast each time.
class CRichVector final : public CRichObject {
 public:
  CRichVector(const CAnchor& anchor, ::TQ::Content::IRichVectorEx* vector);
  ::TQ::Content::IRichVectorEx* Typed() const { return m_vector; }

  Platform::CRuntimePtr<Path> GetPath();
  void PutPath(Path* value);
  Platform::CRuntimePtr<Pen> GetPen();
  void PutPen(Pen* value);
  Platform::CRuntimePtr<IBrush> GetStrokeBrush();
  void PutStrokeBrush(IBrush* value);
  Platform::CRuntimePtr<IBrush> GetFillBrush();
  void PutFillBrush(IBrush* value);

 private:
  ::TQ::Content::IRichVectorEx* m_vector;
};

class CPath final : public CResource {
 public:
  // The CResource base throws ErrorInvalidParam for a null resource, so a constructed path wrapper
  // has an engine object behind it.
  CPath(const CAnchor& anchor, ::TQ::Content::IPath* path);
  ::TQ::Content::IPath* Engine() const { return m_path; }

  int32_t GetFigureCount();
  int32_t GetFillFlags();
  // Only the top 8 bits are kept; the figure count never changes.
  void PutFillFlags(int32_t value);
  // Points and rectangles in these signatures are the public Graphics values, which are different
  // types from the engine's ::TQ::tq_point and ::TQ::tq_rect and have to be converted at this
  // boundary.
  Platform::CRuntimePtr<Figure> AddLine(const Graphics::tq_point& start, const Graphics::tq_point& end);
  Platform::CRuntimePtr<Figure> AddRect(const Graphics::tq_rect& rect, bool stroked, bool filled);
  Platform::CRuntimePtr<Figure> AddEllipse(const Graphics::tq_rect& rect, bool stroked, bool filled);
  // Unlike the other Add calls, the two text decorations answer with a bool and hand back no
  // figure.
  bool AddUnderline(RichText* text, int32_t from, int32_t to);
  bool AddStrikeout(RichText* text, int32_t from, int32_t to);
  Platform::CRuntimePtr<Figure> GetFigure(int32_t index);
  Platform::CRuntimePtr<Figure> InsertFigure(int32_t index);
  Platform::CRuntimePtr<Figure> InsertFigureCopy(int32_t index, Figure* figure);
  // Both remove figures: wrappers made before on the content go stale.
  void RemoveFigure(int32_t index);
  Graphics::tq_rect GetBounds();
  void Transform(const Graphics::tq_matrix& matrix);
  void Clear();

 private:
  ::TQ::Content::IPath* m_path;
};

// Derives from CContentPart directly, so the null check that CResource makes for a path isn't
// inherited here.
class CFigure final : public CContentPart {
 public:
  CFigure(const CAnchor& anchor, ::TQ::Content::IFigure* figure);
  ::TQ::Content::IFigure* Engine() const { return m_figure; }

  bool GetIsClosed();
  void PutIsClosed(bool value);
  bool GetIsFilled();
  void PutIsFilled(bool value);
  int32_t GetSegmentCount();
  Graphics::tq_point GetStartPoint();
  void PutStartPoint(const Graphics::tq_point& value);
  Platform::CRuntimePtr<ISegment> GetSegment(int32_t index);
  // The kind comes before the index, and all three arguments are int32_t, so swapped arguments
  // still compile.
  Platform::CRuntimePtr<ISegment> InsertSegments(int32_t kind, int32_t index, int32_t count);
  // Removes segments: wrappers made before on the content go stale.
  void RemoveSegments(int32_t index, int32_t count);
  Platform::CRuntimePtr<Figure> GetNext();
  int32_t GetShape();

 private:
  ::TQ::Content::IFigure* m_figure;
};

// Base of the concrete segment kinds and usable by itself for what they share. The derived classes
// add no field and inherit this constructor, which is why m_segment is protected: it is their only
// way to the engine segment.
class CSegment : public CContentPart {
 public:
  CSegment(const CAnchor& anchor, ::TQ::Content::ISegment* segment);
  // Virtual, so a concrete segment can be destroyed through a CSegment pointer.
  virtual ~CSegment() = default;
  ::TQ::Content::ISegment* Engine() const { return m_segment; }

  int32_t GetType();
  bool GetIsStroked();
  void PutIsStroked(bool value);
  Platform::CRuntimePtr<ISegment> GetNext();

 protected:
  ::TQ::Content::ISegment* m_segment;
};

class CLine final : public CSegment {
 public:
  using CSegment::CSegment;
  Graphics::tq_point GetPoint();
  void PutPoint(const Graphics::tq_point& value);
};

// The two-point segments: a smooth cubic (second control, end) and a quadratic (control, end).
class CSLine final : public CSegment {
 public:
  using CSegment::CSegment;
  // Both points travel as one value. To move only one of them, read the pair, change it and write
  // the whole pair back.
  tq_point_pair GetPoints();
  void PutPoints(const tq_point_pair& value);
};

// Uses the same pair type as CSLine, but the first point has another meaning here, so a pair read
// from one kind compiles for the other yet describes a different curve.
class CQBezier final : public CSegment {
 public:
  using CSegment::CSegment;
  tq_point_pair GetPoints();
  void PutPoints(const tq_point_pair& value);
};

class CBezier final : public CSegment {
 public:
  using CSegment::CSegment;
  // All three points are read and written together, as with the pairs above.
  tq_point_triple GetPoints();
  void PutPoints(const tq_point_triple& value);
};

class CArc final : public CSegment {
 public:
  using CSegment::CSegment;
  tq_arc GetParameters();
  void PutParameters(const tq_arc& value);
};

Platform::CRuntimePtr<RichVector> SampleRichVector();
Platform::CRuntimePtr<Path> SamplePath();
Platform::CRuntimePtr<Figure> SampleFigure();
// Returns the public Segment class itself, whereas WrapSegment picks the class that fits the
// segment's kind.
Platform::CRuntimePtr<Segment> SampleSegment();
Platform::CRuntimePtr<Line> SampleLine();
Platform::CRuntimePtr<SLine> SampleSLine();
Platform::CRuntimePtr<QBezier> SampleQBezier();
Platform::CRuntimePtr<Bezier> SampleBezier();
Platform::CRuntimePtr<Arc> SampleArc();

}  // namespace Impl
}  // namespace TQ::UWP::Content
