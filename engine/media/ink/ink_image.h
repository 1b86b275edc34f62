#pragma once
// Ink drawings in memory: an ordered list of strokes (polylines in ink units of 1/2540 inch, each
// with a colour, a pen width, drawing flags and a matrix) and the drawing's box. Read from and
// written as Ink Serialized Format by isf_codec.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/geometry/points_array.h"
#include "engine/graphics/ink/ink_image.h"

namespace TQ {

class ISequentialStream;
class ISmartStream;
class IStream;

namespace ISF {

constexpr uint32_t kInkUnitsPerInch = 2540;
// Flag of a rectangular pen tip; the low eight bits hold the format's drawing flags.
constexpr uint32_t kRectangularTip = 0x10000000;

class CInkSegment final : public CRefCounter<Graphics::IInkLineSegmentEx>, public Graphics::IPointsArray {
 public:
  CInkSegment();

  // The stroke's own operations.
  void SetMatrix(const tq_matrix& matrix);
  const ColorRecord* GetColor() const { return &m_colour; }
  // 8-bit RGBA is scaled to floats, float RGBA copied, any other kind converted to RGB, opaque.
  void SetColor(const ColorRecord& colour);
  // ErrorInvalidParam below 1 (NaN included), the width unchanged.
  void SetWidth(const double* width);
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  // Callers resize and fill the points directly.
  tq_vector<tq_point>* GetPoints() { return &m_points; }

  // Graphics::IInkLineSegmentEx
  uint32_t GetPointCount() override { return static_cast<uint32_t>(m_points.size()); }
  void GetPoint(uint32_t index, tq_point& point) override;
  void AddPoint(const tq_point& point) override { m_points.push_back(point); }
  double GetWidth() override { return m_width; }
  void SetWidth(double width) override { SetWidth(&width); }
  void GetMatrix(tq_matrix& matrix) override;
  void GetColor(ColorRecord& colour) override { colour = m_colour; }

  // Graphics::IPointsArray
  uint32_t GetCount() override { return GetPointCount(); }
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;

 private:
  ~CInkSegment() override = default;

  tq_vector<tq_point> m_points;
  ColorRecord m_colour{};
  uint32_t m_flags = 0;
  double m_width = 8.0;
  tq_matrix m_matrix;
};

class CInkImage final : public CRefCounter<Graphics::IInkImageEx> {
 public:
  CInkImage() = default;

  bool IsModified() const { return m_modified != 0; }
  void SetModified(int32_t value) { m_modified = value; }
  // False when the box is empty (width or height within 0.001 of zero).
  bool GetBoundingBox(tq_rect& box) const;
  // A rectangle without width or height keeps only its origin.
  void SetBoundingBox(const tq_rect& box);
  // The box around the strokes, each grown by half its width; ErrorInvalidUse without strokes.
  void RecalcBoundingBox();
  // Writes the image as Ink Serialized Format.
  void Save(IStream* target);
  // Encodes into `target`, or into a new stream when it is null; the stream with a reference.
  ISmartPtr<ISmartStream> SaveToSmartStream(ISmartStream* target);

  uint32_t GetSegmentCount() const { return static_cast<uint32_t>(m_strokes.size()); }
  // The stroke with a reference; ErrorOutOfRange past the count.
  ISmartPtr<CInkSegment> GetSegment(uint32_t index) const;
  // A new stroke before `index`, appended for -1 or the count; ErrorOutOfRange beyond.
  ISmartPtr<CInkSegment> InsertSegment(int32_t index);
  // As InsertSegment, with the flags, width, colour and matrix (not the points) of `source`.
  ISmartPtr<CInkSegment> InsertSegmentLike(Graphics::IInkLineSegmentEx* source, int32_t index);
  void RemoveSegment(uint32_t index);

  // Graphics::IInkImageEx
  uint32_t GetResolution() override { return kInkUnitsPerInch; }
  void GetBounds(tq_rect& bounds) override { bounds = m_box; }
  void SetBounds(const tq_rect& bounds) override { SetBoundingBox(bounds); }
  bool GetStrokeBounds(tq_rect& bounds) override;
  uint32_t GetStrokeCount() override { return GetSegmentCount(); }
  Graphics::IInkLineSegmentEx* GetStroke(uint32_t index) override;
  Graphics::IInkLineSegmentEx* AppendStroke() override { return InsertSegment(-1).Get(); }
  void RemoveStroke(uint32_t index) override { RemoveSegment(index); }
  bool Erase(const tq_point& a, const tq_point& b, double width) override;

 private:
  ~CInkImage() override = default;

  bool StrokeBox(tq_rect& box) const;

  tq_rect m_box{0, 0, 0, 0};
  tq_vector<ISmartPtr<CInkSegment>> m_strokes;
  int32_t m_modified = 0;
};

// An empty image, or the ink of `source` when it is a stream (read from its start).
ISmartPtr<CInkImage> CreateInkImage(ISequentialStream* source);

}  // namespace ISF
}  // namespace TQ
