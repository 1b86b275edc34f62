// The control's gesture handlers: double taps, right taps and holds reach the engine as pointer
// actions; pans, wheel scrolling, wheel zoom, quarter turns and pinch zoom go straight to the
// canvas unless the engine took the press that started them; a horizontal swipe steps a page.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/foundation/errors.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/rt/ui_services.h"

namespace TQ::UWP {

namespace Xaml = Platform::Xaml;
using Xaml::PointerDeviceType;

namespace {

constexpr int32_t kControlKey = 17;

// Lengths in pixels as the canvas takes them, from DIPs; NaN gives 0.
int64_t Px(float dips) { return Helpers::DipsToPixels(dips); }

int64_t ViewPixels(double dips) {
  const double pixels = std::round(dips * Helpers::GetLogicalDpi() / 96.0);
  return std::isfinite(pixels) && pixels > 0 ? static_cast<int64_t>(std::min(pixels, 4e9)) : 0;
}

// A scroll position kept between 0 and `limit` (0 when the limit is below 0).
uint32_t ClampScroll(int64_t position, int64_t limit) {
  return static_cast<uint32_t>(std::clamp<int64_t>(position, 0, std::clamp<int64_t>(limit, 0, UINT32_MAX)));
}

// Pixels from DIPs without rounding; what is not finite gives 0.
double PixelsOf(float dips) {
  const double pixels = static_cast<double>(dips) * Helpers::GetLogicalDpi() / 96.0;
  return std::isfinite(pixels) ? pixels : 0;
}

int64_t WholePixels(double pixels) { return static_cast<int64_t>(std::round(std::clamp(pixels, -4e9, 4e9))); }

// The most a zoom's placement on whole pixels can miss the centre by.
constexpr double kMaxCarry = 2.0;

// A view point (pixels) in the page's space and back, unrounded; false without such a page.
bool PageAtView(TQ::Viewer::IViewerCanvasEx* canvas, int32_t page, const tq_point& view, tq_point& onPage) {
  tq_matrix m;
  if (page < 0 || !canvas->GetPageMatrix(page, m) || !m.Invert()) return false;
  const tq_point origin = canvas->GetViewOrigin();
  onPage = tq_point{view.x - origin.x, view.y - origin.y};
  m.TransformPoint(onPage);
  return std::isfinite(onPage.x) && std::isfinite(onPage.y);
}

bool ViewAtPage(TQ::Viewer::IViewerCanvasEx* canvas, int32_t page, const tq_point& onPage, tq_point& view) {
  tq_matrix m;
  if (!canvas->GetPageMatrix(page, m)) return false;
  view = onPage;
  m.TransformPoint(view);
  const tq_point origin = canvas->GetViewOrigin();
  view.x += origin.x;
  view.y += origin.y;
  return std::isfinite(view.x) && std::isfinite(view.y);
}

}  // namespace

// A tap-like gesture reaches the engine as one pointer action with the modifiers and the device,
// unless touch is kept for gestures only.
void PDFOrvaneControl::RouteTapGesture(PointerDeviceType device, Platform::Point position, uint32_t action) {
  try {
    if (device == PointerDeviceType::Touch && touchForGesturesOnly) {
      ControlLog(5, "Routed to process by engine -> FALSE", "\n");
      return;
    }
    const uint32_t word = Helpers::GetModifierKeyFlags(false) |
                          Helpers::PointerDeviceFlags(static_cast<int32_t>(device)) | action;
    const bool result = RoutePointer(device, position, word);
    ControlLog(5, "MouseActivity -> ", result ? "true" : "false", "\n");
  } catch (...) {
  }
}

void PDFOrvaneControl::grTapped(Xaml::CGestureRecognizer*, const Xaml::TappedEventArgs& args) {
  ControlLog(5, "# Tapped. Count = ", args.tapCount, "\n");
  LogGestureInfo(args.pointerDeviceType, args.position);
  if (!enableAuxiliaryGesture || args.tapCount != 2) return;
  RouteTapGesture(args.pointerDeviceType, args.position, TQ::Viewer::PointerDoubleTap);
}

void PDFOrvaneControl::grRightTapped(Xaml::CGestureRecognizer*, const Xaml::RightTappedEventArgs& args) {
  ControlLog(5, "# RightTapped", "\n");
  LogGestureInfo(args.pointerDeviceType, args.position);
  if (!enableAuxiliaryGesture) return;
  RouteTapGesture(args.pointerDeviceType, args.position, TQ::Viewer::PointerRightTap);
}

void PDFOrvaneControl::grHolding(Xaml::CGestureRecognizer*, const Xaml::HoldingEventArgs& args) {
  ControlLog(5, "# Holding", "\n");
  LogGestureInfo(args.pointerDeviceType, args.position);
  if (!enableAuxiliaryGesture || args.holdingState == Xaml::HoldingState::Completed) return;
  try {
    if (args.pointerDeviceType == PointerDeviceType::Touch && touchForGesturesOnly) {
      ControlLog(5, "Routed to process by engine -> FALSE", "\n");
      return;
    }
    const uint32_t device = Helpers::PointerDeviceFlags(static_cast<int32_t>(args.pointerDeviceType));
    if (args.holdingState == Xaml::HoldingState::Started) {
      // A hold reaches tools as a secondary-button press.
      const bool result =
          RoutePointer(args.pointerDeviceType, args.position,
                       Helpers::GetModifierKeyFlags(false) | device | TQ::Viewer::PointerHold);
      ControlLog(5, "HoldingState::Started. MouseActivity -> ", result ? "true" : "false", "\n");
    } else {
      const bool result =
          RoutePointer(args.pointerDeviceType, Platform::Point{}, device | TQ::Viewer::PointerExit);
      ControlLog(5, "HoldingState::Canceled. MouseActivity -> ", result ? "true" : "false", "\n");
    }
  } catch (...) {
  }
}

// Whole pixels only: what the rounding leaves over waits for the next update, so that the content
// keeps up with the fingers however finely their moves come.
void PDFOrvaneControl::PanBy(TQ::Viewer::IViewerCanvasEx* canvas, double dx, double dy) {
  const double wantX = dx + manipulationCarry.x, wantY = dy + manipulationCarry.y;
  const int64_t stepX = WholePixels(wantX), stepY = WholePixels(wantY);
  const int64_t x0 = canvas->GetScrollX(), y0 = canvas->GetScrollY();
  manipulationCarry = tq_point{0, 0};
  canvas->SetScrollY(ClampScroll(
      y0 - stepY, static_cast<int64_t>(canvas->GetContentHeight()) - ViewPixels(GetActualHeight())));
  canvas->SetScrollX(ClampScroll(
      x0 - stepX, static_cast<int64_t>(canvas->GetContentWidth()) - ViewPixels(GetActualWidth())));
  // A pan held back by an edge (or by content no larger than the view) carries nothing on.
  if (x0 - static_cast<int64_t>(canvas->GetScrollX()) == stepX) manipulationCarry.x = wantX - stepX;
  if (y0 - static_cast<int64_t>(canvas->GetScrollY()) == stepY) manipulationCarry.y = wantY - stepY;
}

void PDFOrvaneControl::grManipulationCompleted(Xaml::CGestureRecognizer*,
                                               const Xaml::ManipulationCompletedEventArgs&) {
  wheelManipulation = false;
  const tq_point carry = manipulationCarry;
  manipulationCarry = tq_point{0, 0};
  // What the last updates left over, once it makes a whole pixel, is the pan's last pixel.
  if (std::fabs(carry.x) < 0.5 && std::fabs(carry.y) < 0.5) return;
  try {
    if (TQ::Viewer::IViewer* viewer = Viewer()) {
      manipulationCarry = carry;
      PanBy(viewer->GetCanvas(), 0, 0);
    }
  } catch (...) {
  }
  manipulationCarry = tq_point{0, 0};
}

void PDFOrvaneControl::grManipulationUpdated(Xaml::CGestureRecognizer*,
                                             const Xaml::ManipulationUpdatedEventArgs& args) {
  ControlLog(5, "grManipulationUpdated. SkipEvent = ", static_cast<uint32_t>(pointerHandledByEngine),
             ". Suspended = ", static_cast<uint32_t>(GetSuspended()), "\n");
  // The engine or its tool owns this gesture.
  if (pointerHandledByEngine) {
    manipulationCarry = tq_point{0, 0};
    return;
  }
  try {
    TQ::Viewer::IViewer* viewer = Viewer();
    if (!viewer) return;
    TQ::Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
    const Xaml::ManipulationDelta& delta = args.delta;
    if (wheelManipulation) {
      if (enableWheelScroll) {
        const int64_t dy = Px(delta.translation.Y);
        if (Platform::GetWindowKeyState(kControlKey) & Platform::KeyStateDown) {
          const int64_t x = Px(args.position.X);
          const int64_t y = Px(args.position.Y) - dy;
          canvas->ZoomStep(dy < 0, static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                           static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)));
          return;
        }
        // In a horizontal page flow the wheel scrolls sideways.
        if (canvas->GetVertical()) {
          canvas->SetScrollY(
              ClampScroll(static_cast<int64_t>(canvas->GetScrollY()) - dy, canvas->GetContentHeight()));
        } else {
          canvas->SetScrollX(
              ClampScroll(static_cast<int64_t>(canvas->GetScrollX()) - dy, canvas->GetContentWidth()));
        }
        return;
      }
    }
    const bool pans = !wheelManipulation && (touchInputMode ? enableScrollGesture : enableMouseDrag);
    if (pans) PanBy(canvas, PixelsOf(delta.translation.X), PixelsOf(delta.translation.Y));
    // Quarter turns: each update's own rotation has to pass the threshold.
    bool turned = false;
    if (enableRotateGesture && std::fabs(delta.rotation) > 30.0f) {
      int64_t r = static_cast<int64_t>(canvas->GetRotation()) + (delta.rotation > 0 ? 90 : -90);
      if (r > 270) r = 0;
      if (r < 0) r = 270;
      canvas->SetRotation(static_cast<int32_t>(r));
      turned = true;
      manipulationCarry = tq_point{0, 0};
    }
    if (enableZoomGesture && std::fabs(static_cast<double>(delta.scale) - 1.0) > 0.0001) {
      // About the fingers' centre as it is now: the pan above has already brought the content
      // that was under the centre before to where the centre is.
      const tq_point centre{PixelsOf(args.position.X), PixelsOf(args.position.Y)};
      const int64_t x = Px(args.position.X);
      const int64_t y = Px(args.position.Y);
      const double zoom = static_cast<double>(delta.scale) * canvas->GetZoom();
      // The canvas keeps the zoom inside its range; what is not a number never reaches it.
      if (std::isfinite(zoom)) {
        tq_point onPage{};
        const int32_t page = canvas->GetCurrentPage();
        const bool measured = pans && !turned && PageAtView(canvas, page, centre, onPage);
        if (canvas->ZoomAt(zoom, static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                           static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))) &&
            measured) {
          // The canvas places the zoomed pages on whole pixels; the next pan makes up for where
          // that left the content under the centre. A larger miss is an edge of the content
          // holding the view, which no pan can make up.
          tq_point now{};
          if (ViewAtPage(canvas, page, onPage, now) && std::fabs(centre.x - now.x) <= kMaxCarry &&
              std::fabs(centre.y - now.y) <= kMaxCarry) {
            manipulationCarry.x += centre.x - now.x;
            manipulationCarry.y += centre.y - now.y;
          }
        }
      }
      char text[48];
      std::snprintf(text, sizeof text, "%4.3f ", static_cast<double>(delta.scale));
      ControlLog(5, "Scale applied: ", static_cast<const char*>(text), "\n");
    }
  } catch (...) {
  }
}

void PDFOrvaneControl::grCrossSliding(Xaml::CGestureRecognizer*, const Xaml::CrossSlidingEventArgs& args) {
  if (!gestureRecognizer || !(gestureRecognizer->GetGestureSettings() & Xaml::GestureCrossSlide)) return;
  if (args.crossSlidingState == Xaml::CrossSlidingState::Started) {
    crossSlideStart = args.position;
    return;
  }
  if (args.crossSlidingState != Xaml::CrossSlidingState::Completed) return;
  try {
    const double width = GetActualWidth(), height = GetActualHeight();
    const double dx = std::fabs(static_cast<double>(args.position.X) - crossSlideStart.X);
    const double dy = std::fabs(static_cast<double>(args.position.Y) - crossSlideStart.Y);
    if (width > 0 && height > 0 && dx * 100 / width >= 10 && dy * 100 / height <= 5) {
      // A swipe to the right shows the previous page.
      StepPage(args.position.X > crossSlideStart.X);
      return;
    }
    // Any other swipe moves the view along with the finger, as a pan would.
    TQ::Viewer::IViewer* viewer = Viewer();
    if (!viewer) return;
    TQ::Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
    const int64_t y = static_cast<int64_t>(canvas->GetScrollY()) - Px(args.position.Y - crossSlideStart.Y);
    const int64_t x = static_cast<int64_t>(canvas->GetScrollX()) - Px(args.position.X - crossSlideStart.X);
    canvas->SetScrollY(ClampScroll(y, static_cast<int64_t>(canvas->GetContentHeight()) - ViewPixels(height)));
    canvas->SetScrollX(ClampScroll(x, static_cast<int64_t>(canvas->GetContentWidth()) - ViewPixels(width)));
  } catch (const CException& e) {
    const int32_t code = static_cast<int32_t>(e.GetCode());
    Platform::ThrowRuntimeError(
        code > 0 ? static_cast<Platform::HResult>(0x80070000u | (static_cast<uint32_t>(code) & 0xFFFF))
                 : static_cast<Platform::HResult>(code));
  }
}

}  // namespace TQ::UWP
