#pragma once
// The editor of an in-page text control as the control renderers use it; the tracker frame that
// surrounds an edited object comes with it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
class IStr;
struct tq_point;
struct tq_rect;

namespace PDF {
class IAnnot;
}
namespace XHTML {
class IRichText;
}

namespace Graphics {
class IDrawingContextEx;
}

namespace Viewer {

class ITextEditorView;

// Told after every caret update of an editor, so that the host can place its caret.
class ITextEditCallback {
 public:
  virtual void OnCaretChanged(ITextEditorView* editor, bool userInput) = 0;

 protected:
  ~ITextEditCallback() = default;
};

// The text editor of an in-page text control as the host sees it: the text, the caret and the
// selection, and the edits that the host's clipboard and typing make. Positions are UTF-16 units
// from 0 to the length.
class ITextEditorView : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetText() = 0;
  virtual int32_t GetLength() = 0;
  // The rich text the editor mirrors its edits into (not counted); null for plain text.
  virtual XHTML::IRichText* GetRichText() = 0;
  // Stored for callers; the editor does not consult it.
  virtual bool GetCustomFlag() = 0;
  virtual void SetCustomFlag(bool flag) = 0;
  virtual bool IsReadOnly() = 0;
  virtual int32_t GetCaretPos() = 0;
  // ErrorOutOfRange past the end; collapses the selection there.
  virtual void SetCaretPos(int32_t position) = 0;
  virtual int32_t GetSelStart() = 0;
  virtual int32_t GetSelEnd() = 0;
  // The edited annotation with a reference for the caller; null when it is none.
  virtual ISmartPtr<PDF::IAnnot> GetAnnot() = 0;
  // The edited live note with a reference for the caller; null when it is none.
  virtual ISmartPtr<IRefObject> GetDynNote() = 0;
  // (-1, -1) collapses the selection at the caret; otherwise from <= to <= length, else
  // ErrorOutOfRange. The caret goes to `to`.
  virtual void SetSelection(int32_t from, int32_t to) = 0;
  // Not owned.
  virtual void SetCaretCallback(ITextEditCallback* callback) = 0;
  // In view coordinates; valid while the editor lives.
  virtual const tq_rect* GetCaretRect() = 0;
  // Degrees.
  virtual double GetCaretAngle() = 0;
  // Typed or pasted text at the caret; ErrorInvalidParam for null.
  virtual void InsertText(const char16_t* text) = 0;
  // The editor's box in view space.
  virtual void GetBox(tq_rect& box) = 0;
  virtual bool CanCopy() = 0;
  virtual bool CanPaste() = 0;
  virtual void DeleteSelection() = 0;

 protected:
  ~ITextEditorView() = default;
};

class IRichTextEditorEx : public ITextEditorView {
 public:
  // Null when the editor has none; not counted for the caller.
  virtual CTracker* GetTracker() = 0;
  // The horizontal and vertical scroll of the text.
  virtual tq_point GetScrollOrigin() = 0;
  // The selected range [start, end); false when nothing is selected. With `mapped` and an input
  // mask the ends are display positions.
  virtual bool GetSelection(int32_t& start, int32_t& end, bool mapped) = 0;

 protected:
  ~IRichTextEditorEx() = default;
};

}  // namespace Viewer
}  // namespace TQ
