#pragma once
// Ink annotations: freehand strokes stored as "InkList", a list of x y x y ... arrays. Strokes
// are handed out as views onto their arrays; the live ink and the eraser of the ink tools work
// on copies. The appearance draws every stroke as a round-capped, round-joined polyline.

#include <cstdint>

#include "engine/pdf/annotations/annot.h"
#include "engine/pdf/annotations/classes/live_ink.h"

namespace TQ {
namespace PDF {

class IInkEx : public IMarkupAnnot {
 public:
  virtual uint32_t GetStrokeCount() = 0;
  // ErrorOutOfRange past the count; ErrorInvalidFormat for an entry that is no array.
  virtual ISmartPtr<IInkLineSegment> GetStroke(uint32_t index) = 0;
  // A new empty stroke at `index` (the count appends); ErrorOutOfRange above the count.
  virtual ISmartPtr<IInkLineSegment> InsertStroke(uint32_t index) = 0;
  virtual void RemoveStroke(uint32_t index) = 0;
  virtual ISmartPtr<IInkEraser> CreateEraser() = 0;
  virtual double GetBorderWidth() = 0;
  virtual void SetBorderWidth(double width) = 0;
  virtual int32_t GetBorderStyle() = 0;
  virtual void SetBorderStyle(int32_t style) = 0;
  // Builds the appearance and fits the rectangle to it; without strokes "AP" becomes an empty
  // dictionary and the rectangle [0 0 1 1].
  virtual void RebuildAppearance() = 0;
  virtual ISmartPtr<CDynamicInc> CreateLiveInk() = 0;
  // Appends the points as a new stroke; nothing for no points.
  virtual void AddStroke(const tq_point* points, uint32_t count) = 0;

 protected:
  ~IInkEx() = default;
};

class CInk final : public CAnnot<IInkEx>, public IDynamicInk {
 public:
  explicit CInk(IDictionary* dictionary) : CAnnot<IInkEx>(dictionary, AnnotKindInk) {}

  void Transform(const tq_matrix& matrix) override;

  uint32_t GetStrokeCount() override;
  ISmartPtr<IInkLineSegment> GetStroke(uint32_t index) override;
  ISmartPtr<IInkLineSegment> InsertStroke(uint32_t index) override;
  void RemoveStroke(uint32_t index) override;
  ISmartPtr<IInkEraser> CreateEraser() override;
  double GetBorderWidth() override;
  void SetBorderWidth(double width) override;
  int32_t GetBorderStyle() override;
  void SetBorderStyle(int32_t style) override;
  void RebuildAppearance() override;
  ISmartPtr<CDynamicInc> CreateLiveInk() override;
  void AddStroke(const tq_point* points, uint32_t count) override;

  // IDynamicInk: the strokes are the arrays themselves, so there is nothing to commit.
  ISmartPtr<IInkLineSegment> InsertStrokeAfter(IInkLineSegment*, uint32_t index) override {
    return InsertStroke(index);
  }
  bool Commit() override { return false; }

 protected:
  bool BuildsOwnAppearance() override { return true; }
  // Null without a stroke to draw.
  IStreamObject* BuildAppearance() override;

 private:
  IStreamObject* Build(tq_rect& bbox);
};

}  // namespace PDF
}  // namespace TQ
