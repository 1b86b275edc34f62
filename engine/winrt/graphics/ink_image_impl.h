#pragma once
// Ink drawings as public classes: the ink image over the engine's ink image and its strokes over
// the engine's strokes. Every stroke handed out is a new wrapper over the counted engine stroke,
// so changes made through one are seen through every other, and a stroke removed from its image
// stays usable through the wrappers that hold it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/points_array_impl.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::Graphics {
class IInkImageEx;
}
namespace TQ::ISF {
class CInkImage;
class CInkSegment;
}  // namespace TQ::ISF

namespace TQ::UWP {
class SequentialStream;
class tq_color;
}  // namespace TQ::UWP

namespace TQ::UWP::Graphics {

class InkImage;
class InkLineSegment;

// A new public ink image over `ink`, taken over; null gives null. An engine image of another
// kind than the ink subsystem's raises ErrorInvalidParam.
Platform::CRuntimePtr<InkImage> WrapInkImage(ISmartPtr<::TQ::Graphics::IInkImageEx> ink);
// The engine image behind a public one, no reference added; null for null.
::TQ::Graphics::IInkImageEx* EngineInkOf(InkImage* ink);

namespace Impl {

class CInkImageObject {
 public:
  explicit CInkImageObject(ISmartPtr<::TQ::ISF::CInkImage> ink);
  ~CInkImageObject();

  bool GetModified();
  // Ink units per inch.
  int32_t GetResolution();
  // All zeros when no box is set.
  tq_rect GetBoundingBox();
  // A box without width or height clears it to all zeros.
  void PutBoundingBox(const tq_rect& box);
  // The union of the strokes' point boxes, each grown by half its pen width; an image without
  // strokes raises ErrorInvalidUse.
  tq_rect UpdateBoundingBox();
  // Writes the image as Ink Serialized Format; a null or busy stream raises ErrorInvalidParam.
  void Save(SequentialStream* stream);
  int32_t GetSegmentCount();
  Platform::CRuntimePtr<InkLineSegment> GetSegment(uint32_t index);
  // A new stroke before `index` (-1 appends); above the count raises ErrorOutOfRange.
  Platform::CRuntimePtr<InkLineSegment> AddSegment(int32_t index);
  void RemoveSegment(uint32_t index);

  ::TQ::ISF::CInkImage* GetEngineInk() const noexcept { return m_ink.Get(); }

 private:
  ISmartPtr<::TQ::ISF::CInkImage> m_ink;
};

class CInkLineSegmentObject {
 public:
  explicit CInkLineSegmentObject(ISmartPtr<::TQ::ISF::CInkSegment> stroke);
  ~CInkLineSegmentObject();

  // The points answer as a public point list does.
  uint32_t GetCount();
  tq_point GetPoint(uint32_t index);
  void SetPoint(uint32_t index, const tq_point& p);
  void InsertPoint(uint32_t index, const tq_point& p);
  void RemovePoint(uint32_t index);
  tq_matrix GetMatrix();
  void PutMatrix(const tq_matrix& matrix);
  // An RGBA colour of 8-bit components.
  Platform::CRuntimePtr<tq_color> GetColor();
  void PutColor(tq_color* color);
  double GetWidth();
  // Below 1 raises ErrorInvalidParam, the width unchanged.
  void PutWidth(double width);
  int32_t GetFlags();
  void PutFlags(int32_t flags);

 private:
  ISmartPtr<::TQ::ISF::CInkSegment> m_stroke;
  CPointsArray m_points;
};

// For the boundary sweep: an empty ink image of the application's factory and a new stroke of one.
Platform::CRuntimePtr<InkImage> SampleInkImage();
Platform::CRuntimePtr<InkLineSegment> SampleInkLineSegment();

}  // namespace Impl
}  // namespace TQ::UWP::Graphics
