/*
 * Forwards application calls to the viewer's in-page text editor and turns what comes back into
 * runtime values. Create pairs a viewer with its editor, and the constructor keeps a reference to
 * the viewer's Editor part beside the plain editor pointer. The public calls run their body inside
 * Guarded and pass m_part.Check() before m_editor is used, either through Editor() or directly.
 * Caret and selection positions are tested against the current text length first, while
 * annotations and live notes are wrapped before they are returned.
 */
#include "engine/winrt/viewer/rich_text_editor.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/viewer/dyn_notes.h"
#include "platform/rt/boundary_guard.h"
#include "tq/uwp/pdf/i_annot.h"

namespace TQ::UWP::Viewer {

using Platform::CRuntimePtr;
using Platform::Guarded;
using Platform::IRuntimeObject;

namespace {

// Stands for the rich-text class of the public XHTML surface, which has not landed: an editor
// that holds rich text raises not-implemented for it until then.
CRuntimePtr<IRuntimeObject> WrapRichText(const void* richText) {
  if (richText) ThrowEngineError(ErrorNotImplemented);
  return nullptr;
}


}  // namespace

CRuntimePtr<RichTextEditor> RichTextEditor::Create(TQ::Viewer::IViewer* viewer,
                                                   TQ::Viewer::ITextEditorView* editor) {
  // Both pointers are needed: without the viewer there would be no part to check the editor
  // against later.
  if (!editor || !viewer) return nullptr;
  return Platform::NewRtObject<RichTextEditor>(viewer, editor);
}

RichTextEditor::RichTextEditor(TQ::Viewer::IViewer* viewer, TQ::Viewer::ITextEditorView* editor) noexcept
    : m_part(viewer, TQ::Viewer::ViewerPart::Editor), m_editor(editor) {}

TQ::Viewer::ITextEditorView* RichTextEditor::Editor() const {
  // The check must come before the pointer is handed out, because m_editor is not counted and says
  // nothing itself about whether the editor still exists. Callers should fetch the editor anew in
  // each call and not store it.
  m_part.Check();
  return m_editor;
}

Platform::HString RichTextEditor::GetText() {
  return Guarded(this, [&] { return Helpers::PlatformStringFromStr(Editor()->GetText()); });
}

int32_t RichTextEditor::GetTextLength() {
  return Guarded(this, [&] { return Editor()->GetLength(); });
}

CRuntimePtr<IRuntimeObject> RichTextEditor::GetRichText() {
  return Guarded(this, [&] { return WrapRichText(Editor()->GetRichText()); });
}

bool RichTextEditor::GetEditorFlag() {
  return Guarded(this, [&] { return Editor()->GetCustomFlag(); });
}

void RichTextEditor::SetEditorFlag(bool flag) {
  Guarded(this, [&] { Editor()->SetCustomFlag(flag); });
}

bool RichTextEditor::IsReadOnly() {
  return Guarded(this, [&] { return Editor()->IsReadOnly(); });
}

int32_t RichTextEditor::GetCaret() {
  return Guarded(this, [&] { return Editor()->GetCaretPos(); });
}

void RichTextEditor::SetCaret(int32_t position) {
  Guarded(this, [&] {
    TQ::Viewer::ITextEditorView* editor = Editor();
    // The position after the last character is valid: in a text of length 5, 0 to 5 pass and 6
    // raises.
    if (position < 0 || position > editor->GetLength()) ThrowEngineError(ErrorOutOfRange);
    editor->SetCaretPos(position);
  });
}

int32_t RichTextEditor::GetSelectionStart() {
  return Guarded(this, [&] { return Editor()->GetSelStart(); });
}

int32_t RichTextEditor::GetSelectionEnd() {
  return Guarded(this, [&] { return Editor()->GetSelEnd(); });
}

CRuntimePtr<PDF::IAnnot> RichTextEditor::GetAnnot() {
  return Guarded(this, [&]() -> CRuntimePtr<PDF::IAnnot> {
    // Check is called directly here because the viewer itself is needed below; it also covers the
    // use of m_editor on the next line.
    TQ::Viewer::IViewer* viewer = m_part.Check();
    ISmartPtr<TQ::PDF::IAnnot> annot = m_editor->GetAnnot();
    if (!annot) return nullptr;
    // The wrapper keeps the annotation's document: the one the viewer shows.
    ISmartPtr<TQ::IBaseDocument> shown;
    // Without a displayed document, shown stays null, and the cast below then passes a null
    // document to the wrapper.
    if (ISmartPtr<TQ::Viewer::IViewableDocument> viewable = viewer->GetDocument())
      shown = ISmartPtr<TQ::IBaseDocument>::Adopt(viewable->GetDocument());
    return PDF::WrapAnnot(std::move(annot), dynamic_cast<TQ::PDF::CDoc*>(shown.Get()));
  });
}

CRuntimePtr<IRuntimeObject> RichTextEditor::GetDynNote() {
  return Guarded(this, [&] {
    TQ::Viewer::IViewer* viewer = m_part.Check();
    ISmartPtr<IRefObject> note = m_editor->GetDynNote();
    auto* dynNote = dynamic_cast<TQ::Viewer::IDynNote*>(note.Get());
    // A note object of another type raises, so that it is not mistaken for an editor without a
    // note.
    if (note && !dynNote) ThrowEngineError(ErrorInvalidUse);
    return CRuntimePtr<IRuntimeObject>(dynamic_cast<IRuntimeObject*>(WrapDynNote(viewer, dynNote).Get()));
  });
}

void RichTextEditor::Select(int32_t start, int32_t end) {
  Guarded(this, [&] {
    TQ::Viewer::ITextEditorView* editor = Editor();
    // The pair (-1, -1) must be recognised first, since the range test would refuse its negative
    // start. With a length of 5, (2, 5) and (3, 3) pass, while (-1, 3), (3, 2) and (0, 6) raise.
    const bool none = start == -1 && end == -1;
    if (!none && (start < 0 || end < start || end > editor->GetLength())) ThrowEngineError(ErrorOutOfRange);
    editor->SetSelection(start, end);
  });
}

}  // namespace TQ::UWP::Viewer
