// The control without a pointing device: the root's keys (scrolling, paging, zooming, history and
// copying), page stepping, the scroll bars, the focus, and the switch of the in-page text box
// through which the engine's editors receive typed text. Every handler here swallows its
// failures: a failing step ends the handler.

#include <algorithm>
#include <cmath>

#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/system_clipboard.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/ui_services.h"
#include "platform/xaml/window.h"

namespace TQ::UWP {

using Platform::CRuntimePtr;
using Platform::IRuntimeObject;
namespace Xaml = Platform::Xaml;

namespace {

constexpr int32_t kControlKey = 17;
enum Key : int32_t {
  kBack = 8,
  kTab = 9,
  kPageUp = 33,
  kPageDown = 34,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kInsert = 45,
  kC = 67,
  kAdd = 107,
  kSubtract = 109,
};

// The two page modes (a page or two pages at a time), where paging keys move by pages.
bool IsPageMode(TQ::Viewer::IViewer* viewer) {
  const uint32_t mode = viewer->GetConfig()->GetViewMode();
  return mode == 3 || mode == 4;
}

// A position clamped to the layout less the view; a layout smaller than the view gives a
// negative limit, which the canvas is never given.
bool Clamp(int64_t& position, int64_t layout, int64_t view) {
  position = std::min(std::max(position, int64_t{0}), layout - view);
  return position >= 0 && position <= int64_t{UINT32_MAX};
}

void ShowPage(TQ::Viewer::IViewerCanvasEx* canvas, int64_t page) {
  // A page outside the document changes nothing.
  if (page < 0 || page >= int64_t{canvas->GetPageCount()}) return;
  canvas->ScrollToPagePoint(static_cast<int32_t>(page), tq_point{0, 0});
}

// Pages of one line of the page grid.
int64_t PagesPerLine(TQ::Viewer::IViewerCanvasEx* canvas) {
  return std::max<uint32_t>(canvas->GetColumns(), 1);
}

}  // namespace


void PDFOrvaneControl::OnKeyDown(IRuntimeObject* sender, Xaml::CKeyRoutedEventArgs* args) {
  try {
    if (!args || IsTextEditorActive()) return;
    const int32_t key = args->GetKey();
    ControlLog(5, "KeyDown = ", static_cast<uint32_t>(key));
    UpdateScrollIndicators(true);
    const bool ctrl = (Platform::GetWindowKeyState(kControlKey) & Platform::KeyStateDown) != 0;
    if (key == kTab) {
      OnTextBoxKeyDown(sender, args);
      return;
    }
    TQ::Viewer::IViewer* viewer = Viewer();
    TQ::Viewer::IViewerCanvasEx* canvas = viewer ? viewer->GetCanvas() : nullptr;
    if (canvas && ctrl && (key == kAdd || key == kSubtract)) canvas->ZoomStep(key == kSubtract, 0, 0);
    if (canvas && enableKeysScroll) {
      int64_t x = canvas->GetScrollX(), y = canvas->GetScrollY();
      const int64_t viewWidth = DipsToPixels(GetActualWidth());
      const int64_t viewHeight = DipsToPixels(GetActualHeight());
      const bool vertical = canvas->GetVertical();
      const int64_t current = canvas->GetCurrentPage();
      switch (key) {
        case kBack:
          canvas->HistoryStep(true, true);
          return;
        case kPageUp:
          if (IsPageMode(viewer)) {
            const int64_t target = current - PagesPerLine(canvas);
            ShowPage(canvas, target < 1 ? 0 : target);
          } else if (ctrl) {
            ShowPage(canvas, current - 1);
            return;
          } else if (vertical) {
            y -= viewHeight;
          } else {
            x -= viewWidth;
          }
          break;
        case kPageDown:
          if (IsPageMode(viewer)) {
            // Paging needs the document's page count: without a document the key does nothing.
            if (TQ::Viewer::IViewableDocument* document = GetDocumentProvider()) {
              const int64_t count = document->GetPageCount();
              const int64_t next = current + PagesPerLine(canvas);
              ShowPage(canvas, next < count - 1 ? next : count - 1);
            }
          } else if (ctrl) {
            ShowPage(canvas, current + 1);
            return;
          } else if (vertical) {
            y += viewHeight;
          } else {
            x += viewWidth;
          }
          break;
        case kEnd:
          y = canvas->GetContentHeight();
          break;
        case kHome:
          y = 0;
          break;
        case kLeft:
        case kUp:
        case kRight:
        case kDown: {
          const int64_t step = std::max<uint32_t>(viewer->GetConfig()->GetScrollStep(), 4);
          if (key == kLeft) x -= step;
          if (key == kUp) y -= step;
          if (key == kRight) x += step;
          if (key == kDown) y += step;
          break;
        }
        default:
          break;
      }
      // Positions that did not change are ignored by the canvas, so keys outside the table, and
      // the positions read before a page jump, set nothing new.
      if (Clamp(y, canvas->GetContentHeight(), viewHeight)) canvas->SetScrollY(static_cast<uint32_t>(y));
      if (Clamp(x, canvas->GetContentWidth(), viewWidth)) canvas->SetScrollX(static_cast<uint32_t>(x));
    }
    if ((key == kInsert || key == kC) && ctrl && m_clipboard && m_clipboard->GetKeyboardCopyEnabled())
      m_clipboard->Copy();
  } catch (...) {
  }
}

void PDFOrvaneControl::StepPage(bool backward) {
  try {
    UpdateScrollIndicators(true);
    TQ::Viewer::IViewer* viewer = Viewer();
    TQ::Viewer::IViewerCanvasEx* canvas = viewer ? viewer->GetCanvas() : nullptr;
    if (!canvas) return;
    const bool vertical = canvas->GetVertical();
    if (!snapToPageNavigationButtons) {
      const bool pageMode = IsPageMode(viewer);
      const int64_t view = vertical ? DipsToPixels(GetActualHeight()) : DipsToPixels(GetActualWidth());
      const int64_t layout = vertical ? canvas->GetContentHeight() : canvas->GetContentWidth();
      int64_t position = vertical ? canvas->GetScrollY() : canvas->GetScrollX();
      // A horizontal layout pages when it is not larger than the view, a vertical one when it is
      // smaller.
      const bool small = vertical ? layout < view : layout <= view;
      const bool page = pageMode && (backward ? position == 0 || small : position >= layout - view || small);
      if (!page) {
        position += backward ? -view : view;
        if (Clamp(position, layout, view)) {
          if (vertical)
            canvas->SetScrollY(static_cast<uint32_t>(position));
          else
            canvas->SetScrollX(static_cast<uint32_t>(position));
        }
        return;
      }
    }
    // Paging by the grid's lines: rows in a vertical layout, columns in a horizontal one.
    const int32_t current = canvas->GetCurrentPage();
    if (current < 0) return;
    const int64_t line = vertical ? canvas->GetPageRow(current) : canvas->GetPageColumn(current);
    const int64_t lines = vertical ? canvas->GetRowCount() : canvas->GetColumnCount();
    int64_t target = -1;
    if (backward) {
      if (current == 0) return;
      target = line == 0  ? 0
               : vertical ? canvas->GetPageAt(static_cast<uint32_t>(line - 1), 0)
                          : canvas->GetPageAt(0, static_cast<uint32_t>(line - 1));
    } else {
      if (line + 1 >= lines) return;
      target = vertical ? canvas->GetPageAt(static_cast<uint32_t>(line + 1), 0)
                        : canvas->GetPageAt(0, static_cast<uint32_t>(line + 1));
    }
    ShowPage(canvas, target);
  } catch (...) {
  }
}

void PDFOrvaneControl::OnScrollBarValueChanged(bool vertical, Xaml::CScrollBar* bar) {
  try {
    // The viewport disables the bars while it sets their ranges.
    if (!bar || !bar->GetIsEnabled()) return;
    TQ::Viewer::IViewer* viewer = Viewer();
    if (!viewer) return;
    const double value = bar->GetValue();
    const uint32_t position = !(value > 0)            ? 0
                              : value >= 4294967295.0 ? UINT32_MAX
                                                      : static_cast<uint32_t>(value);
    if (vertical)
      viewer->GetCanvas()->SetScrollY(position);
    else
      viewer->GetCanvas()->SetScrollX(position);
  } catch (...) {
  }
}

void PDFOrvaneControl::OnVerticalScrollBarValueChanged(IRuntimeObject*,
                                                       Xaml::CRangeBaseValueChangedEventArgs*) {
  OnScrollBarValueChanged(true, m_page.verticalScrollBar.Get());
}

void PDFOrvaneControl::OnHorizontalScrollBarValueChanged(IRuntimeObject*,
                                                         Xaml::CRangeBaseValueChangedEventArgs*) {
  OnScrollBarValueChanged(false, m_page.horizontalScrollBar.Get());
}

void PDFOrvaneControl::ConnectFocusHandlers() {
  GotFocus().Add(Platform::WeakHandler(this, &PDFOrvaneControl::OnGotFocus));
  LostFocus().Add(Platform::WeakHandler(this, &PDFOrvaneControl::OnLostFocus));
}

void PDFOrvaneControl::OnGotFocus(IRuntimeObject*, Xaml::CRoutedEventArgs*) { OnFocusChanged(true); }
void PDFOrvaneControl::OnLostFocus(IRuntimeObject*, Xaml::CRoutedEventArgs*) { OnFocusChanged(false); }

void PDFOrvaneControl::OnFocusChanged(bool got) {
  if (m_designMode) return;
  try {
    ControlLog(5,
               got ? "OnGotFocus. State = " : "OnLostFocus. State = ", static_cast<uint32_t>(GetFocusState()),
               ". IsTextEditorActive = ", static_cast<uint32_t>(IsTextEditorActive()));
    // The focus moved into the in-page text box, which is part of the view.
    if (IsTextEditorActive()) return;
    if (gestureRecognizer) gestureRecognizer->CompleteGesture();
    if (got) UpdateScrollIndicators(true);
    if (TQ::Viewer::IViewer* viewer = Viewer()) viewer->SetFocused(got);
  } catch (...) {
  }
}

bool PDFOrvaneControl::IsTextEditorActive() {
  Xaml::CTextBox* box = m_page.editorTextBox.Get();
  return box && box->GetFocusState() != Xaml::FocusState::Unfocused && box->GetIsEnabled();
}

void PDFOrvaneControl::EnableTextEditor(bool enable) {
  try {
    ControlLog(5, "EnableTextEditor = ", static_cast<uint32_t>(enable));
    Xaml::CTextBox* box = m_page.editorTextBox.Get();
    if (enable) {
      // One registration however often the editor is switched on: a second one would hand
      // every key to the engine twice.
      if (keyDownToken == 0) {
        CRuntimePtr<Xaml::CWindow> window = Xaml::CWindow::Current();
        if (window && window->GetCoreWindow()) {
          keyDownToken = window->GetCoreWindow()
                             ->KeyDown()
                             .Add(Platform::WeakHandler(this, &PDFOrvaneControl::OnWindowKeyDown))
                             .Value;
        }
      }
      textEditorOn = true;
      if (box) {
        box->SetVisibility(Xaml::Visibility::Visible);
        box->SetIsEnabled(true);
      }
      if (m_page.editingBox) m_page.editingBox->SetVisibility(Xaml::Visibility::Visible);
      if (m_page.editorStoryboard) m_page.editorStoryboard->Begin();
      // The focus moves once the input event being handled has finished.
      CRuntimePtr<Platform::CCoreDispatcher> dispatcher = Platform::CCoreDispatcher::GetForCurrentThread();
      if (dispatcher) {
        dispatcher->RunAsync(Platform::CoreDispatcherPriority::Low,
                             [weak = Platform::CWeakRef<PDFOrvaneControl>(this)] {
                               CRuntimePtr<PDFOrvaneControl> self = weak.Resolve();
                               if (self && self->m_page.editorTextBox)
                                 self->m_page.editorTextBox->Focus(Xaml::FocusState::Programmatic);
                             });
      }
      return;
    }
    if (!textEditorOn) return;
    textEditorOn = false;
    if (keyDownToken != 0) {
      if (CRuntimePtr<Xaml::CWindow> window = Xaml::CWindow::Current(); window && window->GetCoreWindow())
        window->GetCoreWindow()->KeyDown().Remove(Platform::EventRegistrationToken{keyDownToken});
      keyDownToken = 0;
    }
    if (m_page.editorStoryboard) m_page.editorStoryboard->Stop();
    if (Xaml::CFrameworkElement* frame = m_page.editingBox.Get()) {
      frame->SetVisibility(Xaml::Visibility::Collapsed);
      frame->SetWidth(0);
      frame->SetHeight(0);
    }
    if (box && box->GetFocusState() != Xaml::FocusState::Unfocused && m_page.focusTextBox)
      m_page.focusTextBox->Focus(Xaml::FocusState::Programmatic);
    if (box) {
      box->SetVisibility(Xaml::Visibility::Collapsed);
      box->SetIsEnabled(false);
    }
  } catch (...) {
  }
}

void PDFOrvaneControl::OnWindowKeyDown(IRuntimeObject*, Xaml::CKeyEventArgs* args) {
  try {
    if (m_viewport) m_viewport->OnEditorKeyDown(args);
  } catch (...) {
  }
}

}  // namespace TQ::UWP
