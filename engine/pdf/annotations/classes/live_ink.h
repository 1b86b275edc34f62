#pragma once
// The objects the ink and eraser tools draw and erase with. A stroke (CInkLineSegment) is either
// a view straight onto one stroke array of "InkList" or a cached copy of its points. The live ink
// (CDynamicInc) copies every stroke of an annotation, lets the tool change them without touching
// the document, and writes them back to "InkList" in one Commit. The eraser (CInkEraser) collects
// its path and cuts the strokes along it on such copies, committing once.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/geometry/points_array.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;
class IObjectFactory;

// The buffered points of a cached stroke.
class IPoints {
 public:
  // Null (count 0) when no point is buffered, always so for a view onto an array.
  virtual const tq_point* GetPoints(uint32_t& count) = 0;

 protected:
  ~IPoints() = default;
};

class IInkLineSegment : public IRefObject, public Graphics::IPointsArray, public IPoints {
 protected:
  ~IInkLineSegment() = default;
};

// Ink strokes edited stroke by stroke.
class IDynamicInk {
 public:
  virtual uint32_t GetStrokeCount() = 0;
  // ErrorOutOfRange past the count.
  virtual ISmartPtr<IInkLineSegment> GetStroke(uint32_t index) = 0;
  // A new empty stroke at `index` (the count appends); ErrorOutOfRange above the count.
  virtual ISmartPtr<IInkLineSegment> InsertStroke(uint32_t index) = 0;
  // The same as InsertStroke(index); `stroke` is not used.
  virtual ISmartPtr<IInkLineSegment> InsertStrokeAfter(IInkLineSegment* stroke, uint32_t index) = 0;
  virtual void RemoveStroke(uint32_t index) = 0;
  // Writes the strokes to "InkList"; true when anything was written or removed.
  virtual bool Commit() = 0;

 protected:
  ~IDynamicInk() = default;
};

class IInkEraser : public IRefObject, public Graphics::IPointsArray {
 public:
  virtual void Clear() = 0;
  // Cuts the annotation's strokes along the path with an eraser of `width`; true when any
  // stroke changed.
  virtual bool Erase(double width) = 0;

 protected:
  ~IInkEraser() = default;
};

class CInkLineSegment final : public CRefCounter<IInkLineSegment> {
 public:
  // Over `array` (may be null); `cached` copies the points at once (ErrorInvalidFormat for an
  // entry that is no number; a trailing odd number is dropped).
  CInkLineSegment(IArray* array, IObjectFactory* factory, bool cached);
  ~CInkLineSegment() override;

  uint32_t GetCount() override;
  void GetPoint(uint32_t index, tq_point& point) override;
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;
  const tq_point* GetPoints(uint32_t& count) override;

  // A cached and changed stroke writes its points into its array (made when it has none); the
  // array, null for an unchanged stroke without one.
  IArray* ToArray();

 private:
  IArray* m_array;
  IObjectFactory* m_factory;
  bool m_dirty;
  bool m_cached;
  tq_vector<tq_point> m_points;
};

class CDynamicInc final : public CRefCounter<IRefObject>, public IDynamicInk {
 public:
  // Copies every "InkList" entry into a cached stroke.
  explicit CDynamicInc(IDictionary* annotation);
  ~CDynamicInc() override;

  uint32_t GetStrokeCount() override { return static_cast<uint32_t>(m_strokes.size()); }
  ISmartPtr<IInkLineSegment> GetStroke(uint32_t index) override;
  ISmartPtr<IInkLineSegment> InsertStroke(uint32_t index) override;
  ISmartPtr<IInkLineSegment> InsertStrokeAfter(IInkLineSegment*, uint32_t index) override {
    return InsertStroke(index);
  }
  void RemoveStroke(uint32_t index) override;
  bool Commit() override;

  // The stroke object itself (borrowed), for the eraser.
  CInkLineSegment* StrokeAt(uint32_t index) { return m_strokes.at(index).Get(); }
  // Cuts the strokes along one segment of an eraser of `width` (nothing is written to the
  // annotation); true when any stroke changed.
  bool EraseSegment(double width, const tq_point& from, const tq_point& to);

 private:
  IDictionary* m_annotation;
  tq_vector<ISmartPtr<CInkLineSegment>> m_strokes;
};

class CInkEraser final : public CRefCounter<IInkEraser> {
 public:
  explicit CInkEraser(IDictionary* annotation);
  ~CInkEraser() override;

  void Clear() override { m_path.clear(); }
  bool Erase(double width) override;

  uint32_t GetCount() override { return static_cast<uint32_t>(m_path.size()); }
  void GetPoint(uint32_t index, tq_point& point) override;
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;

 private:
  IDictionary* m_annotation;
  tq_vector<tq_point> m_path;
};

}  // namespace PDF
}  // namespace TQ
