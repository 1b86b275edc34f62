#pragma once
// The runtime face of the viewer's in-page text editor: its text, caret and selection, and the
// annotation or live note it edits. The editor belongs to the in-page control that opened it and
// is not counted, so the face holds the viewer (counted) and the editor generation of the time it
// was made: once the viewer closes the editor, every member raises object-closed instead of
// reaching it.

#include <cstdint>

#include "engine/winrt/viewer/viewer_part_ref.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::Viewer {
class IViewer;
class ITextEditorView;
}  // namespace TQ::Viewer

namespace TQ::UWP::PDF {
class IAnnot;
}

namespace TQ::UWP::Viewer {

class RichTextEditor final : public Platform::CRtObject {
 public:
  // A new face over the editor the viewer has open; null for no editor.
  static Platform::CRuntimePtr<RichTextEditor> Create(TQ::Viewer::IViewer* viewer,
                                                      TQ::Viewer::ITextEditorView* editor);
  RichTextEditor(TQ::Viewer::IViewer* viewer, TQ::Viewer::ITextEditorView* editor) noexcept;
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.RichTextEditor"; }

  // The plain text; a null text gives the null string.
  Platform::HString GetText();
  int32_t GetTextLength();
  // Null when the editor holds no rich text.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetRichText();
  bool GetEditorFlag();
  void SetEditorFlag(bool flag);
  bool IsReadOnly();
  int32_t GetCaret();
  // A position outside the text raises ErrorOutOfRange; the selection collapses to the caret.
  void SetCaret(int32_t position);
  int32_t GetSelectionStart();
  int32_t GetSelectionEnd();
  // A new wrapper of the edited annotation's kind; null when the editor edits none.
  Platform::CRuntimePtr<PDF::IAnnot> GetAnnot();
  // The live note the editor belongs to; null when it is none.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetDynNote();
  // (-1, -1) selects nothing at the caret; a range outside the text or reversed raises
  // ErrorOutOfRange.
  void Select(int32_t start, int32_t end);

 private:
  TQ::Viewer::ITextEditorView* Editor() const;

  CViewerPartRef m_part;
  TQ::Viewer::ITextEditorView* m_editor;
};

}  // namespace TQ::UWP::Viewer
