#pragma once
// The viewer control's clipboard object (runtime class "TQ.UWP.SystemClipboard"): it copies the
// text selected in the view or in the active in-page editor to the system clipboard, cuts from
// the editor and pastes clipboard text into it. Plain text only.
//
// The object reaches the engine viewer only through the control that made it, held weakly: once
// the control (and with it its engine viewer) has gone, every member answers false and touches
// nothing.

#include <cstdint>
#include <string>

#include "platform/rt/rt_object.h"

namespace TQ {
namespace Viewer {
class IRichTextEditorEx;
class IViewer;
}  // namespace Viewer

namespace UWP {

class PDFOrvaneControl;

class SystemClipboard final : public Platform::CRtObject {
 public:
  explicit SystemClipboard(PDFOrvaneControl* control);

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.SystemClipboard"; }

  // Members of the runtime interface, in its order. Platform failures (a clipboard that cannot
  // be read or written) reach the caller as their platform error.
  bool GetKeyboardCopyEnabled();
  void SetKeyboardCopyEnabled(bool enabled);
  bool CanPaste();
  bool CanCopy();
  bool CanCut();
  // True once the read has started; the text goes to the editor active when it arrives.
  bool Paste();
  bool Copy();
  bool Cut();

  // The in-page editor that is active (null when editing ended); the viewport's editor bridge
  // keeps it current. Not counted: the engine closes an editor only after telling of it.
  void SetEditor(TQ::Viewer::IRichTextEditorEx* editor) { m_editor = editor; }
  TQ::Viewer::IRichTextEditorEx* GetEditor() const { return m_editor; }

 private:
  // The control's engine viewer, or null once it has gone.
  TQ::Viewer::IViewer* LiveViewer() const;
  bool CanCopyNow(TQ::Viewer::IViewer* viewer);
  bool CanCutNow();
  bool CopyNow(TQ::Viewer::IViewer* viewer);
  void OnPasteText(const std::u16string& text);

  Platform::CWeakRef<PDFOrvaneControl> m_control;
  TQ::Viewer::IRichTextEditorEx* m_editor = nullptr;
  bool keyboardCopyEnabled = true;
};

}  // namespace UWP
}  // namespace TQ
