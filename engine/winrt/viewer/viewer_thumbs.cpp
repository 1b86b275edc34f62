#include "engine/winrt/viewer/viewer_thumbs.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/viewer/viewer_thumbs.h"
#include "engine/winrt/app/color_values.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Viewer {

using Platform::Guarded;

namespace {

uint32_t NonNegative(int32_t value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }

}  // namespace

bool ViewerThumbs::GetMultiMark() {
  return Guarded(this, [&] { return m_thumbs->GetMultiSelect(); });
}

void ViewerThumbs::SetMultiMark(bool on) {
  Guarded(this, [&] { m_thumbs->SetMultiSelect(on); });
}

Platform::CRuntimePtr<tq_color_i_rgb> ViewerThumbs::GetMarkColor() {
  return Guarded(this, [&] {
    const ColorRecord& c = m_thumbs->GetFrameColor();
    return tq_color_i_rgb::Create(c.data[0], c.data[1], c.data[2]);
  });
}

void ViewerThumbs::SetMarkColor(tq_color_i_rgb* colour) {
  Guarded(this, [&] {
    if (!colour) ThrowEngineError(ErrorInvalidParam);
    ColorRecord record{};
    record.tag = ColorTagRGB8;
    record.data[0] = colour->GetR();
    record.data[1] = colour->GetG();
    record.data[2] = colour->GetB();
    m_thumbs->SetFrameColor(record);
  });
}

int32_t ViewerThumbs::GetThumbValue1() {
  return Guarded(this, [&] { return static_cast<int32_t>(m_thumbs->GetFrameWidth()); });
}

void ViewerThumbs::SetThumbValue1(int32_t value) {
  Guarded(this, [&] { m_thumbs->SetFrameWidth(NonNegative(value)); });
}

bool ViewerThumbs::GetMarkOnPress() {
  return Guarded(this, [&] { return m_thumbs->GetSelectOnTap(); });
}

void ViewerThumbs::SetMarkOnPress(bool on) {
  Guarded(this, [&] { m_thumbs->SetSelectOnTap(on); });
}

int32_t ViewerThumbs::GetMarkedCount() {
  return Guarded(this, [&] { return static_cast<int32_t>(m_thumbs->GetSelectedCount()); });
}

int32_t ViewerThumbs::GetMarkedPage(int32_t index) {
  return Guarded(this, [&] {
    if (index < 0 || static_cast<uint32_t>(index) >= m_thumbs->GetSelectedCount())
      ThrowEngineError(ErrorOutOfRange);
    return static_cast<int32_t>(m_thumbs->GetSelectedPage(static_cast<uint32_t>(index)));
  });
}

void ViewerThumbs::MarkPage(int32_t page, bool on) {
  Guarded(this, [&] {
    if (page < 0) ThrowEngineError(ErrorOutOfRange);
    m_thumbs->SelectPage(static_cast<uint32_t>(page), on);
  });
}

int32_t ViewerThumbs::GetThumbValue2() {
  return Guarded(this, [&] { return static_cast<int32_t>(m_thumbs->GetLabelFontSize()); });
}

void ViewerThumbs::SetThumbValue2(int32_t value) {
  Guarded(this, [&] { m_thumbs->SetLabelFontSize(NonNegative(value)); });
}

int32_t ViewerThumbs::GetThumbValue3() {
  return Guarded(this, [&] { return m_thumbs->GetLabelMode(); });
}

void ViewerThumbs::SetThumbValue3(int32_t value) {
  Guarded(this, [&] { m_thumbs->SetLabelMode(value); });
}

}  // namespace TQ::UWP::Viewer
