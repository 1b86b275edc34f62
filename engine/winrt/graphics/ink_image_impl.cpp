/*
 * Exposes engine ink images and their strokes as public objects. WrapInkImage and WrapStroke each
 * place an implementation object with a counted engine reference behind a new public object. Calls
 * then go straight to the engine, with geometry and colours converted on the way in and out. The
 * points of a stroke are handled by m_points, which works on the same engine segment as m_stroke.
 */
#include "engine/winrt/graphics/ink_image_impl.h"

#include <memory>
#include <utility>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/media/ink/ink_image.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/graphics/ink_image.h"
#include "tq/uwp/graphics/ink_line_segment.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::Graphics {

namespace {

// Each call makes a new public object, so asking twice for one index gives two wrappers; comparing
// public pointers does not tell whether two strokes are the same.
Platform::CRuntimePtr<InkLineSegment> WrapStroke(ISmartPtr<::TQ::ISF::CInkSegment> stroke) {
  if (!stroke) return nullptr;
  return InkLineSegment::FromImpl(std::make_unique<Impl::CInkLineSegmentObject>(std::move(stroke)));
}

}  // namespace

Platform::CRuntimePtr<InkImage> WrapInkImage(ISmartPtr<::TQ::Graphics::IInkImageEx> ink) {
  if (!ink) return nullptr;
  // The ink subsystem's image is the only one there is; its own operations stand behind the
  // public members.
  auto* image = dynamic_cast<::TQ::ISF::CInkImage*>(ink.Get());
  if (!image) ThrowEngineError(ErrorInvalidParam);
  // The smart pointer built from the raw pointer takes a reference of its own, needed because
  // `ink` gives up its reference when this function returns.
  return InkImage::FromImpl(std::make_unique<Impl::CInkImageObject>(ISmartPtr<::TQ::ISF::CInkImage>(image)));
}

::TQ::Graphics::IInkImageEx* EngineInkOf(InkImage* ink) {
  return ink ? ink->GetImplementation()->GetEngineInk() : nullptr;
}

namespace Impl {

CInkImageObject::CInkImageObject(ISmartPtr<::TQ::ISF::CInkImage> ink) : m_ink(std::move(ink)) {}
CInkImageObject::~CInkImageObject() = default;

bool CInkImageObject::GetModified() { return m_ink->IsModified(); }
int32_t CInkImageObject::GetResolution() { return static_cast<int32_t>(m_ink->GetResolution()); }

tq_rect CInkImageObject::GetBoundingBox() {
  ::TQ::tq_rect box(0, 0, 0, 0);
  // The engine fills the box by reference; the zeros above are what the caller gets if it writes
  // nothing.
  m_ink->GetBounds(box);
  return FromEngine(box);
}

void CInkImageObject::PutBoundingBox(const tq_rect& box) {
  // The engine keeps the origin of an empty box; the public box is all zeros or nothing.
  const bool empty = box.width == 0 || box.height == 0;
  // A box of x 5, y 7, width 0, height 20 is thus set as all zeros. Only a side of exactly 0
  // counts as empty; a negative side is passed on.
  m_ink->SetBoundingBox(empty ? ::TQ::tq_rect(0, 0, 0, 0) : ToEngine(box));
}

tq_rect CInkImageObject::UpdateBoundingBox() {
  // Must come first, so that the box read below is the recalculated one.
  m_ink->RecalcBoundingBox();
  return GetBoundingBox();
}

void CInkImageObject::Save(SequentialStream* stream) {
  // A null or unusable stream is ErrorInvalidParam here, whereas saving a bitmap raises
  // ErrorInvalidUse for it; callers that tell errors apart must know both.
  if (!stream || !stream->IsUsable()) ThrowEngineError(ErrorInvalidParam);
  m_ink->Save(stream->GetEngineStream());
}

int32_t CInkImageObject::GetSegmentCount() { return static_cast<int32_t>(m_ink->GetSegmentCount()); }

Platform::CRuntimePtr<InkLineSegment> CInkImageObject::GetSegment(uint32_t index) {
  // The index is passed on without a check here, and a null stroke from the engine comes out as
  // null.
  return WrapStroke(m_ink->GetSegment(index));
}

// The index is signed, unlike the one in GetSegment, because -1 is passed too, as
// SampleInkLineSegment does.
Platform::CRuntimePtr<InkLineSegment> CInkImageObject::AddSegment(int32_t index) {
  return WrapStroke(m_ink->InsertSegment(index));
}

void CInkImageObject::RemoveSegment(uint32_t index) { m_ink->RemoveSegment(index); }

// m_points is built from m_stroke, since the parameter has already been moved from. Members are
// built in the order of their declaration, so m_stroke must stay declared before m_points.
CInkLineSegmentObject::CInkLineSegmentObject(ISmartPtr<::TQ::ISF::CInkSegment> stroke)
    : m_stroke(std::move(stroke)), m_points(m_stroke.Get(), m_stroke.Get()) {}
CInkLineSegmentObject::~CInkLineSegmentObject() = default;

uint32_t CInkLineSegmentObject::GetCount() { return m_points.GetCount(); }
tq_point CInkLineSegmentObject::GetPoint(uint32_t index) { return m_points.GetPoint(index); }
void CInkLineSegmentObject::SetPoint(uint32_t index, const tq_point& p) { m_points.SetPoint(index, p); }
void CInkLineSegmentObject::InsertPoint(uint32_t index, const tq_point& p) { m_points.InsertPoint(index, p); }
void CInkLineSegmentObject::RemovePoint(uint32_t index) { m_points.RemovePoint(index); }

tq_matrix CInkLineSegmentObject::GetMatrix() {
  ::TQ::tq_matrix matrix;
  m_stroke->GetMatrix(matrix);
  return FromEngine(matrix);
}

void CInkLineSegmentObject::PutMatrix(const tq_matrix& matrix) { m_stroke->SetMatrix(ToEngine(matrix)); }

Platform::CRuntimePtr<tq_color> CInkLineSegmentObject::GetColor() {
  return Helpers::ColorToWinRT(*m_stroke->GetColor());
}

void CInkLineSegmentObject::PutColor(tq_color* color) {
  m_stroke->SetColor(Helpers::ColorRecordFromWinRT(color));
}

double CInkLineSegmentObject::GetWidth() { return m_stroke->GetWidth(); }
// The engine gets the address of the local parameter, which is valid only until this call returns.
void CInkLineSegmentObject::PutWidth(double width) { m_stroke->SetWidth(&width); }
int32_t CInkLineSegmentObject::GetFlags() { return static_cast<int32_t>(m_stroke->GetFlags()); }
// The public side carries the flag bits as a signed number, so -1 arrives at the engine as
// 0xFFFFFFFF.
void CInkLineSegmentObject::PutFlags(int32_t flags) { m_stroke->SetFlags(static_cast<uint32_t>(flags)); }

Platform::CRuntimePtr<InkImage> SampleInkImage() {
  return WrapInkImage(CApp::Instance()->GetFactory()->CreateInkImage(nullptr));
}

// The temporary image is released after this statement; the returned stroke holds its own
// reference to the engine segment.
Platform::CRuntimePtr<InkLineSegment> SampleInkLineSegment() { return SampleInkImage()->AddSegment(-1); }

}  // namespace Impl
}  // namespace TQ::UWP::Graphics
