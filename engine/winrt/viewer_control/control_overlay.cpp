// The viewer control's overlay: scroll bars, zoom buttons, page indicator, navigation,
// favourites, menu and history buttons and the draw-progress ring, shown on activity and hidden
// by the idle timer after the buttons' timeout; and the control's own events, raised to the
// application through the control's viewer event.

#include <cmath>

#include "engine/os/system_tools.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/viewport.h"

namespace TQ::UWP {

using Platform::CRuntimePtr;
using Platform::IRuntimeObject;
namespace Xaml = Platform::Xaml;

namespace {

void Begin(Xaml::CStoryboard* storyboard) {
  if (storyboard) storyboard->Begin();
}

bool IsVisible(const Xaml::CUIElement* element) {
  return element && element->GetVisibility() == Xaml::Visibility::Visible;
}

// The control's own event kinds and the argument class each travels in.
enum class ControlEventClass { None, Plain, Cancelable, Button };

ControlEventClass ClassOf(int32_t kind) {
  switch (kind) {
    case 257:
    case 258:
    case 259:
    case 260:
      return ControlEventClass::Plain;
    case 4353:
    case 4355:
    case 4356:
    case 4358:
      return ControlEventClass::Cancelable;
    case 4354:
    case 4357:
    case 4359:
    case 4360:
      return ControlEventClass::Button;
    default:
      return ControlEventClass::None;
  }
}

}  // namespace

void PDFOrvaneControl::UpdateScrollIndicators(bool show) {
  lastActivityTick = OS::CSystemTools::Instance()->GetTickCount();
  if (indicatorsShown == show) return;
  try {
    TQ::Viewer::IViewer* viewer = Viewer();
    ISmartPtr<TQ::Viewer::IViewableDocument> document = viewer ? viewer->GetDocument() : nullptr;
    if (!document || document->GetPageCount() == 0) {
      // Nothing to navigate: everything goes, whatever the switches say.
      indicatorsShown = false;
      SetIndicatorVisibility(true, false);
      SetIndicatorVisibility(false, false);
      for (Xaml::CStoryboard* storyboard :
           {m_page.zoomButtonsHide.Get(), m_page.pageIndicatorHide.Get(), m_page.previousHide.Get(),
            m_page.nextHide.Get(), m_page.favouritesHide.Get(), m_page.menuHide.Get(),
            m_page.historyHide.Get()})
        Begin(storyboard);
      RaiseControlEvent(258);
      return;
    }
    indicatorsShown = show;
    auto differs = [&](const Xaml::CUIElement* element) { return element && IsVisible(element) != show; };
    TQ::Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
    if (enableBarScroll) {
      if (differs(m_page.verticalScrollBar.Get()) &&
          canvas->GetContentHeight() > DipsToPixels(GetActualHeight()))
        SetIndicatorVisibility(true, show);
      if (differs(m_page.horizontalScrollBar.Get()) &&
          canvas->GetContentWidth() > DipsToPixels(GetActualWidth()))
        SetIndicatorVisibility(false, show);
    }
    if (enableZoomButtons && differs(m_page.zoomButtonGroup.Get()))
      Begin(show ? m_page.zoomButtonsShow.Get() : m_page.zoomButtonsHide.Get());
    if (enablePageIndicator && differs(m_page.pageIndicator.Get()))
      Begin(show ? m_page.pageIndicatorShow.Get() : m_page.pageIndicatorHide.Get());
    if (enableNavigationButtons) {
      const struct {
        Xaml::CButton* button;
        Xaml::CStoryboard* showIt;
        Xaml::CStoryboard* hideIt;
      } navigation[] = {{m_page.previousButton.Get(), m_page.previousShow.Get(), m_page.previousHide.Get()},
                        {m_page.nextButton.Get(), m_page.nextShow.Get(), m_page.nextHide.Get()}};
      for (const auto& n : navigation) {
        if (!differs(n.button) || !n.button->GetIsEnabled()) continue;
        // Without auto-hiding the navigation buttons stay once shown.
        if (show) {
          Begin(n.showIt);
        } else if (autoHideNavigationButtons) {
          Begin(n.hideIt);
        }
      }
    }
    if (enableFavouritesButton && differs(m_page.favouritesButton.Get()))
      Begin(show ? m_page.favouritesShow.Get() : m_page.favouritesHide.Get());
    if (enableMenuButton && differs(m_page.menuButton.Get()))
      Begin(show ? m_page.menuShow.Get() : m_page.menuHide.Get());
    UpdateHistoryButtons(show);
    RaiseControlEvent(show ? 257 : 258);
  } catch (...) {
    // The overlay keeps what changed before the failure.
  }
}

void PDFOrvaneControl::SetIndicatorVisibility(bool vertical, bool show) {
  if (vertical) {
    Begin(show ? m_page.verticalBarShow.Get() : m_page.verticalBarHide.Get());
  } else {
    Begin(show ? m_page.horizontalBarShow.Get() : m_page.horizontalBarHide.Get());
  }
}

void PDFOrvaneControl::SetNavigationButtonState(bool previous, bool enabled) {
  const bool show = enabled && indicatorsShown;
  if (previous) {
    Begin(show ? m_page.previousShow.Get() : m_page.previousHide.Get());
  } else {
    Begin(show ? m_page.nextShow.Get() : m_page.nextHide.Get());
  }
}

void PDFOrvaneControl::UpdateHistoryButtons(bool show) {
  if (!enableHistoryButtons) return;
  TQ::Viewer::IViewer* viewer = Viewer();
  TQ::Viewer::IViewerCanvasEx* canvas = viewer ? viewer->GetCanvas() : nullptr;
  const bool back = canvas && canvas->HistoryStep(true, false);
  const bool forward = canvas && canvas->HistoryStep(false, false);
  if (m_page.historyBackButton) m_page.historyBackButton->SetIsEnabled(back);
  if (m_page.historyForwardButton) m_page.historyForwardButton->SetIsEnabled(forward);
  if (!show) {
    Begin(m_page.historyHide.Get());
    return;
  }
  Begin(m_page.historyShow.Get());
  Begin(back ? m_page.backEnabledLook.Get() : m_page.backDisabledLook.Get());
  Begin(forward ? m_page.forwardEnabledLook.Get() : m_page.forwardDisabledLook.Get());
}

void PDFOrvaneControl::ShowDrawProgress(bool on) {
  try {
    if (!enableDrawProgress || !m_page.drawProgressElement) return;
    const Xaml::Visibility target = on ? Xaml::Visibility::Visible : Xaml::Visibility::Collapsed;
    if (m_page.drawProgressElement->GetVisibility() == target) return;
    m_page.drawProgressElement->SetVisibility(target);
    if (m_page.drawProgressRing) m_page.drawProgressRing->SetIsActive(on);
  } catch (...) {
  }
}

bool PDFOrvaneControl::RaiseControlEvent(int32_t kind, IRuntimeObject* argument) {
  const ControlEventClass kindClass = ClassOf(kind);
  if (kindClass == ControlEventClass::None) return false;
  TQ::Viewer::CViewerGenericEvent event(static_cast<uint32_t>(kind));
  if (m_controlEvent.HasHandlers()) {
    CRuntimePtr<Viewer::IViewerEvent> args = Viewer::CreateControlEventArgs(&event, argument);
    // The engine event lives only for this raise: the argument object lets go of it at the end,
    // also when a handler fails.
    Viewer::CViewerEventDelivery delivery(args.Get());
    RaiseViewerEvents(args.Get());
  }
  return kindClass == ControlEventClass::Plain || !TQ::Viewer::IsEventCanceled(&event);
}

void PDFOrvaneControl::OnIdleTick(IRuntimeObject*, IRuntimeObject*) {
  if (GetSuspended()) return;
  const uint64_t now = OS::CSystemTools::Instance()->GetTickCount();
  if (now - lastActivityTick >= buttonsTimeoutMs) UpdateScrollIndicators(false);
}

// --- the overlay's buttons ---
// Previous, next, favourites, menu, page indicator and history let failures go to the platform,
// which reports them as unhandled; the zoom buttons drop theirs.

void PDFOrvaneControl::OnPreviousPageClick(IRuntimeObject*, Xaml::CRoutedEventArgs*) {
  if (!RaiseControlEvent(4353)) return;
  tapHandledRequest = true;
  StepPage(true);
}

void PDFOrvaneControl::OnNextPageClick(IRuntimeObject*, Xaml::CRoutedEventArgs*) {
  if (!RaiseControlEvent(4355)) return;
  tapHandledRequest = true;
  StepPage(false);
}

bool PDFOrvaneControl::ZoomButtonStep(int32_t kind, bool out) {
  try {
    if (!RaiseControlEvent(kind)) return false;
    tapHandledRequest = true;
    if (TQ::Viewer::IViewer* viewer = Viewer()) viewer->GetCanvas()->ZoomStepAtCenter(out);
    UpdateScrollIndicators(true);
    return true;
  } catch (...) {
    return false;
  }
}

void PDFOrvaneControl::OnZoomInClick(IRuntimeObject*, Xaml::CRoutedEventArgs*) {
  ZoomButtonStep(4356, false);
}

void PDFOrvaneControl::OnZoomOutClick(IRuntimeObject*, Xaml::CRoutedEventArgs*) {
  ZoomButtonStep(4358, true);
}

void PDFOrvaneControl::OnFavouritesClick(IRuntimeObject* sender, Xaml::CRoutedEventArgs*) {
  RaiseControlEvent(4359, sender);
}

void PDFOrvaneControl::OnMenuClick(IRuntimeObject* sender, Xaml::CRoutedEventArgs*) {
  RaiseControlEvent(4360, sender);
}

void PDFOrvaneControl::OnPageIndicatorTapped(IRuntimeObject* sender, Xaml::CTappedRoutedEventArgs*) {
  RaiseControlEvent(4354, sender);
}

void PDFOrvaneControl::OnIndicatorTextTapped(IRuntimeObject* sender, Xaml::CTappedRoutedEventArgs*) {
  RaiseControlEvent(4357, sender);
}

void PDFOrvaneControl::OnHistoryBackClick(IRuntimeObject*, Xaml::CRoutedEventArgs*) {
  if (TQ::Viewer::IViewer* viewer = Viewer()) viewer->GetCanvas()->HistoryStep(true, true);
  UpdateHistoryButtons(true);
}

void PDFOrvaneControl::OnHistoryForwardClick(IRuntimeObject*, Xaml::CRoutedEventArgs*) {
  if (TQ::Viewer::IViewer* viewer = Viewer()) viewer->GetCanvas()->HistoryStep(false, true);
  UpdateHistoryButtons(true);
}

}  // namespace TQ::UWP
