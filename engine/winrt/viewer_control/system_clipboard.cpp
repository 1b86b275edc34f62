#include "engine/winrt/viewer_control/system_clipboard.h"

#include <algorithm>

#include "engine/viewer/canvas.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/tools/tool_text_select.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/devices/clipboard/clipboard.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

using Platform::CRuntimePtr;
using Platform::Guarded;
namespace Clipboard = Platform::Clipboard;

namespace {

// The view's text selection (the canvas's current object while the selection tool has one).
TQ::Viewer::IToolTextSelectEx* ViewSelection(TQ::Viewer::IViewer* viewer) {
  TQ::Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
  return canvas ? dynamic_cast<TQ::Viewer::IToolTextSelectEx*>(canvas->GetCurrentObject()) : nullptr;
}

}  // namespace

SystemClipboard::SystemClipboard(PDFOrvaneControl* control) : m_control(control) {}

TQ::Viewer::IViewer* SystemClipboard::LiveViewer() const {
  // Members run on the control's thread, where whoever calls holds the control for the call.
  CRuntimePtr<PDFOrvaneControl> control = m_control.Resolve();
  return control ? control->GetEngineViewer() : nullptr;
}

bool SystemClipboard::GetKeyboardCopyEnabled() {
  return Guarded(this, [&] { return LiveViewer() != nullptr && keyboardCopyEnabled; });
}

void SystemClipboard::SetKeyboardCopyEnabled(bool enabled) {
  Guarded(this, [&] { keyboardCopyEnabled = enabled; });
}

bool SystemClipboard::CanCopyNow(TQ::Viewer::IViewer* viewer) {
  if (m_editor && m_editor->CanCopy()) return true;
  return ViewSelection(viewer) != nullptr;
}

bool SystemClipboard::CanCutNow() { return m_editor && m_editor->CanCopy() && !m_editor->IsReadOnly(); }

bool SystemClipboard::CanCopy() {
  return Guarded(this, [&] {
    TQ::Viewer::IViewer* viewer = LiveViewer();
    return viewer && CanCopyNow(viewer);
  });
}

bool SystemClipboard::CanCut() {
  return Guarded(this, [&] { return LiveViewer() && CanCutNow(); });
}

bool SystemClipboard::CanPaste() {
  return Guarded(this, [&] {
    if (!LiveViewer() || !m_editor || m_editor->IsReadOnly()) return false;
    return Clipboard::GetContent()->Contains(Clipboard::kTextFormat);
  });
}

bool SystemClipboard::CopyNow(TQ::Viewer::IViewer* viewer) {
  if (!CanCopyNow(viewer)) return false;
  std::u16string text;
  if (m_editor) {
    int32_t start = 0, end = 0;
    if (!m_editor->GetSelection(start, end, false)) return false;
    const Platform::HString all = Helpers::PlatformStringFromStr(m_editor->GetText());
    // The range is taken within the text; one that ends before it starts copies nothing.
    const int64_t length = all.Length();
    const int64_t from = std::clamp<int64_t>(start, 0, length);
    const int64_t to = std::clamp<int64_t>(end, 0, length);
    if (to <= from) return false;
    text.assign(all.View().substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
  } else if (TQ::Viewer::IToolTextSelectEx* selection = ViewSelection(viewer)) {
    text.assign(Helpers::PlatformStringFromStr(selection->GetSelectedText()).View());
  }
  if (text.empty()) return false;
  CRuntimePtr<Clipboard::CDataPackage> package = Platform::NewRtObject<Clipboard::CDataPackage>();
  package->SetText(std::move(text));
  Clipboard::SetContent(package.Get());
  return true;
}

bool SystemClipboard::Copy() {
  return Guarded(this, [&] {
    TQ::Viewer::IViewer* viewer = LiveViewer();
    return viewer && CopyNow(viewer);
  });
}

bool SystemClipboard::Cut() {
  return Guarded(this, [&] {
    TQ::Viewer::IViewer* viewer = LiveViewer();
    if (!viewer || !CanCutNow()) return false;
    const bool copied = CopyNow(viewer);
    m_editor->DeleteSelection();
    return copied;
  });
}

bool SystemClipboard::Paste() {
  return Guarded(this, [&] {
    if (!LiveViewer() || !m_editor || m_editor->IsReadOnly()) return false;
    CRuntimePtr<Clipboard::CDataPackageView> content = Clipboard::GetContent();
    if (!content->Contains(Clipboard::kTextFormat)) return false;
    CRuntimePtr<Clipboard::CTextOperation> read = content->GetTextAsync();
    // The object stays alive until the text has arrived (or the read failed).
    read->SetCompleted([self = CRuntimePtr<SystemClipboard>(this)](Clipboard::CTextOperation* operation,
                                                                   Platform::AsyncStatus status) {
      if (status != Platform::AsyncStatus::Completed) return;
      try {
        self->OnPasteText(operation->GetResults());
      } catch (...) {
        // A paste that cannot be carried out is dropped.
      }
    });
    return true;
  });
}

void SystemClipboard::OnPasteText(const std::u16string& text) {
  if (IsClosed() || !LiveViewer() || !m_editor || text.empty()) return;
  m_editor->InsertText(text.c_str());
}

}  // namespace TQ::UWP
