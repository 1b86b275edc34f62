#pragma once
// Path geometry of the rich content: a path is a list of figures, a figure a start point and a
// chain of segments of five kinds. Coordinates are kept as 32-bit floats; paths, figures and
// segments are carved from their content's arena.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Content {

class IRichContentEx;
class IFigure;
class IPathBuilder;
class IRichObject;

enum PathSegmentKind : int32_t {
  SegmentLine = 1,
  SegmentSmoothCubic = 2,
  SegmentCubic = 3,
  SegmentQuadratic = 4,
  SegmentArc = 5,
};

enum PathFlags : uint32_t {
  PathFillNonZero = 0x01000000,
};

enum FigureFlags : uint32_t {
  FigureFilled = 0x01000000,
  FigureClosed = 0x02000000,
};

// What every resource of a content answers first.
class IResource {
 public:
  virtual ISmartPtr<IRichContentEx> GetContent() = 0;

 protected:
  ~IResource() = default;
};

// The points of a segment of any kind: line p[0] end; smooth cubic p[0] second control, p[1]
// end; cubic p[0], p[1] controls, p[2] end; quadratic p[0] control, p[1] end; arc p[0] end with
// the radii, rotation and flags.
struct SegmentData {
  tq_point p[3] = {};
  tq_point radii = {};
  double angle = 0;
  bool largeArc = false;
  bool sweep = false;
};

class ISegment {
 public:
  virtual int32_t GetKind() = 0;
  virtual bool IsStroked() = 0;
  virtual void SetStroked(bool stroked) = 0;
  virtual ISegment* GetNext() = 0;
  virtual void GetData(SegmentData& data) = 0;
  virtual void SetData(const SegmentData& data) = 0;

 protected:
  ~ISegment() = default;
};

class ILine : public ISegment {
 public:
  virtual void GetPoints(tq_point& end) = 0;
  virtual void SetPoints(const tq_point& end) = 0;

 protected:
  ~ILine() = default;
};

class ISLine : public ISegment {
 public:
  virtual void GetPoints(tq_point& control2, tq_point& end) = 0;
  virtual void SetPoints(const tq_point& control2, const tq_point& end) = 0;

 protected:
  ~ISLine() = default;
};

class IBezier : public ISegment {
 public:
  virtual void GetPoints(tq_point& control1, tq_point& control2, tq_point& end) = 0;
  virtual void SetPoints(const tq_point& control1, const tq_point& control2, const tq_point& end) = 0;

 protected:
  ~IBezier() = default;
};

class IQBezier : public ISegment {
 public:
  virtual void GetPoints(tq_point& control, tq_point& end) = 0;
  virtual void SetPoints(const tq_point& control, const tq_point& end) = 0;

 protected:
  ~IQBezier() = default;
};

class IArc : public ISegment {
 public:
  virtual void GetPoints(tq_point& end, tq_point& radii, double& angle, bool& largeArc, bool& sweep) = 0;
  virtual void SetPoints(const tq_point& end, const tq_point& radii, double angle, bool largeArc,
                         bool sweep) = 0;

 protected:
  ~IArc() = default;
};

class IFigure {
 public:
  virtual bool IsClosed() = 0;
  virtual void SetClosed(bool closed) = 0;
  virtual bool IsFilled() = 0;
  virtual void SetFilled(bool filled) = 0;
  virtual uint32_t GetSegmentCount() = 0;
  virtual void GetStartPoint(tq_point& point) = 0;
  virtual void SetStartPoint(const tq_point& point) = 0;
  virtual ISegment* GetSegment(uint32_t index) = 0;
  // `count` new segments of the kind before the one at `index`; the first of them.
  virtual ISegment* InsertSegments(int32_t kind, uint32_t index, uint32_t count) = 0;
  virtual void RemoveSegments(uint32_t index, uint32_t count) = 0;
  virtual IFigure* GetNext() = 0;
  virtual int32_t GetShapeKind() = 0;
  virtual void Transform(const tq_matrix& matrix) = 0;

 protected:
  ~IFigure() = default;
};

class IPath : public IResource {
 public:
  virtual uint32_t GetFigureCount() = 0;
  // The high 8 bits, in place.
  virtual uint32_t GetFlags() = 0;
  virtual void SetFlags(uint32_t flags) = 0;
  virtual IFigure* AddLine(const tq_point& start, const tq_point& end) = 0;
  virtual IFigure* AddRect(const tq_rect& rect, bool stroked, bool filled) = 0;
  virtual IFigure* AddEllipse(const tq_rect& rect, bool stroked, bool filled) = 0;
  virtual bool AddTextUnderline(IRichObject* text, uint32_t first, uint32_t end) = 0;
  virtual bool AddTextStrikeout(IRichObject* text, uint32_t first, uint32_t end) = 0;
  virtual IFigure* GetFigure(uint32_t index) = 0;
  virtual IFigure* InsertFigure(uint32_t index) = 0;
  virtual IFigure* InsertFigureCopy(uint32_t index, IFigure* source) = 0;
  virtual void RemoveFigure(uint32_t index) = 0;
  // Leaves `bounds` as it was when the path covers nothing.
  virtual void GetBounds(tq_rect& bounds) = 0;
  virtual void Transform(const tq_matrix& matrix) = 0;
  virtual void Clear() = 0;
  // The copy of this path in the target content, made once per target.
  virtual IPath* Clone(IRichContentEx* target) = 0;
  virtual ISmartPtr<IPathBuilder> CreateBuilder() = 0;
  virtual IFigure* AddWave(const tq_point& start, double length, double period, double amplitude) = 0;
  virtual IRichContentEx* GetContentPtr() = 0;

 protected:
  ~IPath() = default;
};

class IPathBuilder : public IRefObject {
 public:
  virtual void BeginFigure(const tq_point& point) = 0;
  virtual void EndFigure(bool closed) = 0;
  virtual void LineTo(const tq_point& point) = 0;
  virtual void ArcTo(const tq_point& point) = 0;
  virtual void CurveTo(const tq_point& control1, const tq_point& control2, const tq_point& end) = 0;

 protected:
  ~IPathBuilder() = default;
};

// One piece of a figure as every walk sees it: from `from`, a line to `p[0]`, or a cubic with
// controls `p[0]`, `p[1]` and end `p[2]`.
struct FigurePiece {
  tq_point from = {};
  bool cubic = false;
  tq_point p[3] = {};
  // The segment the piece comes from.
  ISegment* segment = nullptr;
};

// The pieces of a figure from its start point: smooth cubics take their implied first control
// point, quadratics their cubic form, arcs their cubic pieces (a degenerate arc gives a line to
// its end, or nothing when it ends where it starts).
void GetFigurePieces(IFigure* figure, tq_vector<FigurePiece>& pieces);

class CPath;

class CFigure final : public IFigure, public CBaseHeapObject {
 public:
  explicit CFigure(CPath* path) : m_path(path) {}

  bool IsClosed() override { return m_flags & FigureClosed; }
  void SetClosed(bool closed) override;
  bool IsFilled() override { return m_flags & FigureFilled; }
  void SetFilled(bool filled) override;
  uint32_t GetSegmentCount() override { return m_count; }
  void GetStartPoint(tq_point& point) override { point.Set(m_start[0], m_start[1]); }
  void SetStartPoint(const tq_point& point) override;
  ISegment* GetSegment(uint32_t index) override;
  ISegment* InsertSegments(int32_t kind, uint32_t index, uint32_t count) override;
  void RemoveSegments(uint32_t index, uint32_t count) override;
  IFigure* GetNext() override;
  int32_t GetShapeKind() override;
  void Transform(const tq_matrix& matrix) override;

  // The bounds of a fine polyline through the figure; false for a figure without segments.
  bool GetFigureBounds(tq_rect& bounds);
  // Appends copies of the source's segments and takes its flags and start point.
  void CopyFrom(IFigure* source);

 private:
  friend class CPath;
  void Modified();

  class CSegmentLink* m_first = nullptr;
  class CSegmentLink* m_last = nullptr;
  CFigure* m_next = nullptr;
  CPath* m_path;
  float m_start[2] = {0, 0};
  uint32_t m_count = 0;
  uint32_t m_flags = FigureFilled;
};

class CPath final : public IPath, public CBaseHeapObject {
 public:
  explicit CPath(IRichContentEx* content) : m_content(content) {}

  ISmartPtr<IRichContentEx> GetContent() override;
  uint32_t GetFigureCount() override { return m_count; }
  uint32_t GetFlags() override { return m_flags; }
  void SetFlags(uint32_t flags) override;
  IFigure* AddLine(const tq_point& start, const tq_point& end) override;
  IFigure* AddRect(const tq_rect& rect, bool stroked, bool filled) override;
  IFigure* AddEllipse(const tq_rect& rect, bool stroked, bool filled) override;
  bool AddTextUnderline(IRichObject* text, uint32_t first, uint32_t end) override;
  bool AddTextStrikeout(IRichObject* text, uint32_t first, uint32_t end) override;
  IFigure* GetFigure(uint32_t index) override;
  IFigure* InsertFigure(uint32_t index) override;
  IFigure* InsertFigureCopy(uint32_t index, IFigure* source) override;
  void RemoveFigure(uint32_t index) override;
  void GetBounds(tq_rect& bounds) override;
  void Transform(const tq_matrix& matrix) override;
  void Clear() override;
  IPath* Clone(IRichContentEx* target) override;
  ISmartPtr<IPathBuilder> CreateBuilder() override;
  IFigure* AddWave(const tq_point& start, double length, double period, double amplitude) override;
  IRichContentEx* GetContentPtr() override { return m_content; }

  void Modified();

 private:
  friend class CFigure;
  IRichContentEx* m_content;
  CFigure* m_first = nullptr;
  CFigure* m_last = nullptr;
  uint32_t m_count = 0;
  uint32_t m_flags = 0;
};

// The builder of figures on a path; it does not keep the path alive.
class CPathBuilder final : public CRefCounter<IPathBuilder> {
 public:
  explicit CPathBuilder(IPath* path) : m_path(path) {}

  void BeginFigure(const tq_point& point) override;
  void EndFigure(bool closed) override;
  void LineTo(const tq_point& point) override;
  void ArcTo(const tq_point& point) override;
  void CurveTo(const tq_point& control1, const tq_point& control2, const tq_point& end) override;

 private:
  ~CPathBuilder() override = default;
  IFigure* Open();

  IPath* m_path;
  IFigure* m_figure = nullptr;
  tq_point m_current{0, 0};
};

}  // namespace Content
}  // namespace TQ
