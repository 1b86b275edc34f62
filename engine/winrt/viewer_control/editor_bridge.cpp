// The viewport's side of the in-page text editor: the control's text box stands in for the
// engine's editor (which draws the text itself) so that touch keyboards and input methods have a
// real text box with the focus. The box follows the editor's caret, box and selection; what is
// typed into it goes to the editor, and the window's keys go to the engine while it is on.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/system_clipboard.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/xaml/window.h"

namespace TQ::UWP::Viewer {

namespace {

// A length in DIPs as the whole number the placement takes: negative and NaN give 0, values past
// the range saturate.
double WholeDips(double pixels) {
  const double dips = Helpers::PixelsToDips(static_cast<float>(pixels));
  if (!(dips > 0)) return 0;
  if (dips >= 4294967295.0) return 4294967295.0;
  return std::floor(dips);
}

// Line ends as the editor takes them: CR LF and a lone CR become LF.
std::u16string NormaliseLineEnds(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The text box selects what the editor has selected (the caret when nothing is).
void SelectLikeEditor(Platform::Xaml::CTextBox* box, TQ::Viewer::IRichTextEditorEx* editor) {
  int32_t start = 0, end = 0;
  editor->GetSelection(start, end, false);
  if (start > end) std::swap(start, end);
  start = std::max(start, 0);
  end = std::max(end, start);
  if (end == start) start = end = std::max(editor->GetCaretPos(), 0);
  box->Select(start, end - start);
}

}  // namespace

void CViewport::OnEditorActivate(PDFOrvaneControl* control, TQ::Viewer::IViewerEvent* event) {
  auto* activation = dynamic_cast<TQ::Viewer::IViewerEvent_TextEditorActivate*>(event);
  if (!activation) return;
  auto* editor = dynamic_cast<TQ::Viewer::IRichTextEditorEx*>(activation->GetEditor());
  m_editor = editor;
  if (!control) return;
  // The clipboard object follows first, so that it never keeps an editor that has ended even
  // when a later step fails.
  if (SystemClipboard* clipboard = control->GetClipboardObject()) clipboard->SetEditor(editor);
  if (!editor) {
    control->EnableTextEditor(false);
    return;
  }
  if (editor->IsReadOnly()) return;
  editor->SetCaretCallback(this);
  CControlPage& page = control->m_page;
  if (Platform::Xaml::CTextBox* box = page.editorTextBox.Get()) {
    const Platform::HString text = Helpers::PlatformStringFromStr(editor->GetText());
    // The bridge's own change of the box is not typing.
    m_settingEditorText = true;
    try {
      box->SetText(std::u16string(text.View()));
    } catch (...) {
      m_settingEditorText = false;
      throw;
    }
    m_settingEditorText = false;
    SelectLikeEditor(box, editor);
  }
  tq_rect frame{0, 0, 0, 0};
  editor->GetBox(frame);
  if (page.editingLayerTranslation)
    page.editingLayerTranslation->SetY(Helpers::PixelsToDips(static_cast<float>(frame.y + frame.height)));
  control->EnableTextEditor(true);
  // The box goes where the caret is now, before the editor's first change.
  OnTextEditCallback(0);
}

void CViewport::OnCaretChanged(TQ::Viewer::ITextEditorView*, bool userInput) {
  OnTextEditCallback(userInput ? 1 : 0);
}

void CViewport::OnTextEditCallback(uint32_t reason) {
  try {
    ControlLog(4, "Caret, repos ", reason, ", editor is ", m_editor ? "true" : "false");
    if (!m_editor) return;
    Platform::CRuntimePtr<PDFOrvaneControl> control = Control();
    if (!control) return;
    CControlPage& page = control->m_page;
    const tq_rect* caret = m_editor->GetCaretRect();
    const tq_rect rect = caret ? *caret : tq_rect{0, 0, 0, 0};
    const double angle = m_editor->GetCaretAngle();
    if (page.editingRotation) page.editingRotation->SetAngle(std::isfinite(angle) ? angle : 0.0);
    if (page.editingTranslation) {
      page.editingTranslation->SetX(WholeDips(rect.x));
      page.editingTranslation->SetY(WholeDips(rect.y));
    }
    if (page.editingBox) {
      double width = std::ceil(rect.width);
      if (!(width >= 1)) width = 1;
      width = std::min(width, 4294967295.0);
      const float scale = Helpers::GetLogicalDpi() / 96.0f;
      page.editingBox->SetWidth(std::round(static_cast<float>(width) / scale));
      page.editingBox->SetHeight(WholeDips(rect.height));
    }
    if (page.editorTextBox) SelectLikeEditor(page.editorTextBox.Get(), m_editor);
  } catch (...) {
  }
}

void CViewport::OnTextInput(const std::u16string& text) {
  try {
    if (!m_editor || m_settingEditorText) return;
    Platform::CRuntimePtr<PDFOrvaneControl> control = Control();
    if (!control || !control->m_page.editorTextBox) return;
    const int64_t boxCaret = control->m_page.editorTextBox->GetSelectionStart();
    const std::u16string normalised = NormaliseLineEnds(text);
    // Where the typing starts: the editor's caret, or the start of its selection when the caret
    // is at the selection's far end.
    int64_t at = m_editor->GetCaretPos();
    int32_t start = 0, end = 0;
    m_editor->GetSelection(start, end, false);
    if (at > start) at -= static_cast<int64_t>(end) - start;
    if (at < 0 || boxCaret <= at || at > static_cast<int64_t>(normalised.size())) return;
    const int64_t to = std::min<int64_t>(boxCaret, static_cast<int64_t>(normalised.size()));
    if (to <= at) return;
    const std::u16string typed = normalised.substr(static_cast<size_t>(at), static_cast<size_t>(to - at));
    m_editor->InsertText(typed.c_str());
  } catch (...) {
  }
}

bool CViewport::OnEditorKeyDown(Platform::Xaml::CKeyEventArgs* args) {
  try {
    if (!args || !m_viewer) return false;
    const Platform::Xaml::CorePhysicalKeyStatus& status = args->GetKeyStatus();
    // The repeat count has the low 16 bits of the word: a larger one would read as flags.
    uint32_t flags = status.IsKeyReleased ? 0u : uint32_t(TQ::Viewer::KeyDown);
    flags |= Helpers::GetModifierKeyFlags(true);
    flags |= std::min<uint32_t>(status.RepeatCount, 0xFFFF);
    const uint32_t key = static_cast<uint32_t>(args->GetVirtualKey()) & 0xFF;
    return m_viewer->OnKey(key, flags);
  } catch (...) {
    return false;
  }
}

}  // namespace TQ::UWP::Viewer
