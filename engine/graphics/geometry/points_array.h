#pragma once
// The point lists and stroke collections that the geometry functions and the ink eraser work on;
// ink annotations, measurements and shapes implement them over their own storage.

#include <cstdint>

namespace TQ {

struct tq_point;

namespace Graphics {

// A list of points; the object that offers it owns it.
class IPointsArray {
 public:
  virtual uint32_t GetCount() = 0;
  // Out-of-range indexes raise the implementation's error.
  virtual void GetPoint(uint32_t index, tq_point& point) = 0;
  virtual void SetPoint(uint32_t index, const tq_point& point) = 0;
  // Before `index`; the count appends.
  virtual void InsertPoint(uint32_t index, const tq_point& point) = 0;
  virtual void RemovePoint(uint32_t index) = 0;

 protected:
  ~IPointsArray() = default;
};

// An ordered collection of strokes (point lists) that the ink eraser cuts and removes.
class IInkStrokes {
 public:
  virtual uint32_t GetStrokeCount() = 0;
  // Borrowed; valid until the collection changes.
  virtual IPointsArray* GetStroke(uint32_t index) = 0;
  // A new empty stroke at index + 1, after stroke `index`.
  virtual IPointsArray* InsertStroke(uint32_t index) = 0;
  virtual void RemoveStroke(uint32_t index) = 0;

 protected:
  ~IInkStrokes() = default;
};

}  // namespace Graphics
}  // namespace TQ
