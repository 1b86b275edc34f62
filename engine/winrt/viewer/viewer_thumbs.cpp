/*
 * Forwards each runtime call to the engine's thumbnail strip inside Guarded. The strip is fetched
 * by Thumbs() within the guarded lambda, so its object-closed error is raised there too. Signed
 * runtime integers are checked, clamped or cast on the way to the engine's unsigned ones.
 */
#include "engine/winrt/viewer/viewer_thumbs.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/viewer/viewer_thumbs.h"
#include "engine/winrt/app/color_values.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Viewer {

using Platform::Guarded;

namespace {

// Clamps instead of casting: -5 becomes 0, where a plain cast would give 4294967291.
uint32_t NonNegative(int32_t value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }

}  // namespace

bool ViewerThumbs::GetMultiMark() {
  return Guarded(this, [&] { return Thumbs()->GetMultiSelect(); });
}

void ViewerThumbs::SetMultiMark(bool on) {
  Guarded(this, [&] { Thumbs()->SetMultiSelect(on); });
}

Platform::CRuntimePtr<tq_color_i_rgb> ViewerThumbs::GetMarkColor() {
  return Guarded(this, [&] {
    const ColorRecord& c = Thumbs()->GetFrameColor();
    return tq_color_i_rgb::Create(c.data[0], c.data[1], c.data[2]);
  });
}

void ViewerThumbs::SetMarkColor(tq_color_i_rgb* colour) {
  Guarded(this, [&] {
    // Tested before Thumbs() is called, so a null colour raises ErrorInvalidParam even when the
    // viewer has gone.
    if (!colour) ThrowEngineError(ErrorInvalidParam);
    ColorRecord record{};
    // The tag tells the engine how to read data, so it has to match the three 8-bit components
    // stored below.
    record.tag = ColorTagRGB8;
    record.data[0] = colour->GetR();
    record.data[1] = colour->GetG();
    record.data[2] = colour->GetB();
    Thumbs()->SetFrameColor(record);
  });
}

int32_t ViewerThumbs::GetThumbValue1() {
  return Guarded(this, [&] { return static_cast<int32_t>(Thumbs()->GetFrameWidth()); });
}

void ViewerThumbs::SetThumbValue1(int32_t value) {
  Guarded(this, [&] { Thumbs()->SetFrameWidth(NonNegative(value)); });
}

bool ViewerThumbs::GetMarkOnPress() {
  return Guarded(this, [&] { return Thumbs()->GetSelectOnTap(); });
}

void ViewerThumbs::SetMarkOnPress(bool on) {
  Guarded(this, [&] { Thumbs()->SetSelectOnTap(on); });
}

int32_t ViewerThumbs::GetMarkedCount() {
  return Guarded(this, [&] { return static_cast<int32_t>(Thumbs()->GetSelectedCount()); });
}

int32_t ViewerThumbs::GetMarkedPage(int32_t index) {
  return Guarded(this, [&] {
    // The sign test comes first, since -1 cast to unsigned would be 4294967295. With 3 marked
    // pages, indexes 0 to 2 pass and 3 raises; with none marked, 0 raises as well.
    if (index < 0 || static_cast<uint32_t>(index) >= Thumbs()->GetSelectedCount())
      ThrowEngineError(ErrorOutOfRange);
    return static_cast<int32_t>(Thumbs()->GetSelectedPage(static_cast<uint32_t>(index)));
  });
}

void ViewerThumbs::MarkPage(int32_t page, bool on) {
  Guarded(this, [&] {
    // Only the lower bound is tested here; a page number past the end goes on to the engine.
    if (page < 0) ThrowEngineError(ErrorOutOfRange);
    Thumbs()->SelectPage(static_cast<uint32_t>(page), on);
  });
}

int32_t ViewerThumbs::GetThumbValue2() {
  return Guarded(this, [&] { return static_cast<int32_t>(Thumbs()->GetLabelFontSize()); });
}

void ViewerThumbs::SetThumbValue2(int32_t value) {
  Guarded(this, [&] { Thumbs()->SetLabelFontSize(NonNegative(value)); });
}

int32_t ViewerThumbs::GetThumbValue3() {
  return Guarded(this, [&] { return Thumbs()->GetLabelMode(); });
}

void ViewerThumbs::SetThumbValue3(int32_t value) {
  Guarded(this, [&] { Thumbs()->SetLabelMode(value); });
}

}  // namespace TQ::UWP::Viewer
