#pragma once
// The ink image behind live ink notes and the stylus: strokes of points with a pen width, held at
// a resolution of its own. The ink subsystem implements it; the drawing context draws it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
struct ColorRecord;
struct tq_matrix;
struct tq_point;
struct tq_rect;

namespace Graphics {

// One stroke of an ink image, in the image's own units.
class IInkLineSegmentEx : public IRefObject {
 public:
  virtual uint32_t GetPointCount() = 0;
  // Raises ErrorOutOfRange for an index at or past the count.
  virtual void GetPoint(uint32_t index, tq_point& point) = 0;
  virtual void AddPoint(const tq_point& point) = 0;
  virtual double GetWidth() = 0;
  virtual void SetWidth(double width) = 0;
  // Maps the stroke's points into the image's units (before they are scaled to points).
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual void GetColor(ColorRecord& colour) = 0;

 protected:
  ~IInkLineSegmentEx() = default;
};

class IInkImageEx : public IRefObject {
 public:
  // Dots per inch of the image's units.
  virtual uint32_t GetResolution() = 0;
  // The image's full extent.
  virtual void GetBounds(tq_rect& bounds) = 0;
  virtual void SetBounds(const tq_rect& bounds) = 0;
  // The box around the strokes; false (bounds untouched) when the image has no stroke to bound.
  virtual bool GetStrokeBounds(tq_rect& bounds) = 0;

  virtual uint32_t GetStrokeCount() = 0;
  // Borrowed; raises ErrorOutOfRange for an index at or past the count.
  virtual IInkLineSegmentEx* GetStroke(uint32_t index) = 0;
  // A new empty stroke at the end, borrowed.
  virtual IInkLineSegmentEx* AppendStroke() = 0;
  // Raises ErrorOutOfRange for an index at or past the count.
  virtual void RemoveStroke(uint32_t index) = 0;
  // Cuts the strokes along the segment a–b of the given width; whether anything was erased.
  virtual bool Erase(const tq_point& a, const tq_point& b, double width) = 0;

 protected:
  ~IInkImageEx() = default;
};

}  // namespace Graphics
}  // namespace TQ
