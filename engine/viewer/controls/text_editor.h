#pragma once
// The text-editing engine behind the viewer's in-page text controls: the text, the caret and the
// selection, the keys, pointer actions and inserted text that change them under the rules of the
// edited field, the cancelable events that announce every edit, the text layout that measures and
// draws the text, the caret rectangle and the scrolling that keeps the caret in view.

#include <cstdint>
#include <memory>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/forms/xfa/picture/formatter.h"
#include "engine/pdf/forms/xfa/picture/masked_input.h"
#include "engine/viewer/controls/control.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/xhtml/rich_text.h"

namespace TQ {
namespace Viewer {
class IViewerEvents;
}
namespace Controls {

// Notification codes of the editor's viewer_event_text_editor.
enum TextEditorNotification : uint32_t {
  TextEditorActivated = 1,
  TextEditorDeactivated = 2,
  TextEditorInsert = 3,
  TextEditorDelete = 4,
  TextEditorBackspace = 5,
  TextEditorSelection = 6,
};

// Answers of the editing routines: not for the editor, handled, handled and changed.
enum TextEditorResult : int32_t {
  TextEditorNone = 0,
  TextEditorHandled = 1,
  TextEditorChanged = 3,
};

// A stored value's line breaks (CR LF, LF) as the editor keeps them: carriage returns.
WString EditorText(const WString& value);
// Equal texts where a blank and a no-break space count as the same.
bool SameEditorText(const WString& a, const WString& b);

class CTextEditor : public Viewer::IRichTextEditorEx, public XHTML::IRichText {
 public:
  // A text longer than this is never held: insertions are cut to it.
  static constexpr int32_t kMaxTextLength = 1 << 24;

  // `edited` is the annotation, widget or live note being edited (not counted; may be null).
  CTextEditor(bool readOnly, IRefObject* edited, bool caretHidden);
  CTextEditor(const CTextEditor&) = delete;
  CTextEditor& operator=(const CTextEditor&) = delete;
  virtual ~CTextEditor();

  // Both faces: the editor belongs to its owner and is not counted; an owner that embeds it
  // forwards these to its own count.
  int32_t GetType() const override;
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }

  // ITextEditorView / IRichTextEditorEx
  ISmartPtr<IStr> GetText() override;
  int32_t GetLength() override { return static_cast<int32_t>(m_text.size()); }
  XHTML::IRichText* GetRichText() override;
  bool GetCustomFlag() override { return m_customFlag; }
  void SetCustomFlag(bool flag) override { m_customFlag = flag; }
  bool IsReadOnly() override { return m_readOnly; }
  int32_t GetCaretPos() override { return m_caret; }
  void SetCaretPos(int32_t position) override;
  int32_t GetSelStart() override;
  int32_t GetSelEnd() override;
  ISmartPtr<PDF::IAnnot> GetAnnot() override;
  ISmartPtr<IRefObject> GetDynNote() override;
  void SetSelection(int32_t from, int32_t to) override;
  void SetCaretCallback(Viewer::ITextEditCallback* callback) override { m_caretCallback = callback; }
  const tq_rect* GetCaretRect() override { return &m_caretRect; }
  double GetCaretAngle() override { return m_caretAngle; }
  void InsertText(const char16_t* text) override;
  void GetBox(tq_rect& box) override { box = m_box; }
  bool CanCopy() override { return m_anchor != m_activeEnd && !m_password; }
  bool CanPaste() override { return !m_readOnly; }
  void DeleteSelection() override;
  Viewer::CTracker* GetTracker() override { return nullptr; }
  tq_point GetScrollOrigin() override { return tq_point{m_scrollX, m_scrollY}; }
  bool GetSelection(int32_t& from, int32_t& to, bool mapped) override;

  // XHTML::IRichText face, over the attached rich text (handed out only while one is attached).
  XHTML::IRichTextStyle* GetDefaultStyle() override;
  XHTML::IRichTextStyle* GetStyleAt(int32_t index) override;
  ISmartPtr<XHTML::IRichTextStyleEx> GetCurrentStyle() override;
  void SetStyle(int32_t start, int32_t count, XHTML::IRichTextStyleEx* style) override;
  void InsertText(int32_t position, std::u16string_view text, XHTML::IRichTextStyleEx* style) override;
  void InsertLineBreak(int32_t position) override;
  void Delete(int32_t start, int32_t count) override;

  // Input from the owning control; answers a TextEditorResult.
  int32_t OnKey(uint32_t key, uint32_t flags);
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags);
  void Activate(bool active, Viewer::IViewerEvents* sink);

  // Replaces the text without an event; with `selectAll` the whole text is selected, otherwise
  // the caret goes to 0.
  void SetText(const WString& text, bool selectAll);
  const WString& Text() const { return m_text; }
  // `size` below 1 is automatic.
  void SetFont(const WString& family, double size);
  // Attaches the layout and the rich text (each counted; either may be null).
  void SetLayout(ITextLayout* layout, XHTML::IRichText* richText);
  ITextLayout* GetLayout() const { return m_layout.Get(); }
  XHTML::IRichText* GetRichTextSink() const { return m_sink.Get(); }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  void SetAutoScroll(bool off) { m_autoScrollOff = off; }
  void SetScrollY(double y) { m_scrollY = y; }
  void SetVerticalAlign(int32_t alignment) { m_verticalAlign = alignment; }
  void SetWordWrap(bool wrap);
  void SetMultiline(bool multiline) { m_multiline = multiline; }
  bool IsMultiline() const { return m_multiline; }
  void SetMaxLength(int32_t length) { m_maxLength = length; }
  int32_t GetMaxLength() const { return m_maxLength; }
  void SetPassword(bool password) { m_password = password; }
  void SetMaskCharacter(char16_t c) { m_maskChar = c; }
  void SetDoNotScroll(bool on) { m_doNotScroll = on; }
  void SetHorizontalAlign(int32_t alignment) { m_horizontalAlign = alignment; }
  void SetInsertMode(bool on) { m_insertMode = on; }
  // The mask works on the editor text, which it is created over; the editor owns it.
  void SetInputMask(std::unique_ptr<PDFXFA::IMaskedInput> mask) { m_mask = std::move(mask); }
  PDFXFA::IMaskedInput* GetInputMask() const { return m_mask.get(); }
  void SetFormatter(ISmartPtr<PDFXFA::IFormatter> formatter) { m_formatter = std::move(formatter); }
  PDFXFA::IFormatter* GetFormatter() const { return m_formatter.Get(); }
  void SetDisplayPicture(const WString& picture) { m_displayPicture = picture; }
  const WString& GetDisplayPicture() const { return m_displayPicture; }
  // In units of the font size.
  void SetLineFactors(double lineHeight, double ascent) {
    m_lineHeightFactor = lineHeight;
    m_ascentFactor = ascent;
  }
  bool IsModified() const { return m_modified; }
  void ClearModified() { m_modified = false; }
  // Empties the box, so that the next activation waits for a layout.
  void ClearBox() { m_box = tq_rect{0, 0, 0, 0}; }
  const tq_rect& Box() const { return m_box; }
  bool IsActivationPending() const { return m_activationPending; }
  double GetFontSizeUsed() const { return m_sizeUsed; }
  // Gives every carriage return that opens the text or follows another one a blank before it,
  // in the text and in the rich text, so that no paragraph is empty.
  void PadEmptyLines();

  // Lays the editor out in `box` (layout space, deflated by the border) and answers the text box.
  // `view` maps layout space to view space.
  tq_rect Layout(IControlRenderer* renderer, const tq_rect& box, double borderWidth, double scale,
                 bool recomputeCaret, const tq_matrix& view);
  // Whether the view point lies on laid-out text.
  bool IsPointInText(double x, double y);
  // The text position under a layout-space point, or -1.
  int32_t HitTestPosition(const tq_point& point);

  // The word at `position` as [start, end): a word with the delimiters that follow it, or the
  // delimiter run with the word before it; false past the end.
  static bool WordAt(const WString& text, int32_t position, int32_t& start, int32_t& end);

 protected:
  // Sends an editor event; false when a handler canceled it.
  bool Notify(uint32_t code, const char16_t* text);
  void SendRedraw();
  // The shared step of every selection change: -1 leaves the anchor or the active end.
  void MoveSelection(int32_t caret, int32_t anchor, int32_t active, bool notify);
  // Insertion at the caret; `filter` strips line breaks as typed text does.
  int32_t InsertAtCaret(const WString& text, bool filter);
  bool DeleteSelectionRange();
  void RemoveRange(int32_t start, int32_t count);
  int32_t DeleteChar(bool backspace);
  bool Relayout();
  // Recomputes the caret and the scroll; true when the scroll changed.
  bool RefreshCaret(bool recompute, bool userInput);
  int32_t MoveKey(uint32_t key, bool shift, bool control);
  bool IsRich() const { return m_rich; }

  Viewer::ITextEditCallback* m_caretCallback = nullptr;
  Viewer::IViewerEvents* m_sinkEvents = nullptr;
  ISmartPtr<ITextLayout> m_layout;
  ISmartPtr<XHTML::IRichText> m_sink;
  // Over m_text.
  std::unique_ptr<PDFXFA::IMaskedInput> m_mask;
  ISmartPtr<PDFXFA::IFormatter> m_formatter;
  int32_t m_horizontalAlign = 1;
  bool m_readOnly = false;
  bool m_password = false;
  bool m_insertMode = false;
  bool m_autoScrollOff = false;
  bool m_doNotScroll = false;
  bool m_autoSize = false;
  bool m_multiline = true;
  bool m_activationPending = false;
  bool m_dragging = false;
  bool m_wordWrap = true;
  int32_t m_maxLength = -1;
  int32_t m_caret = 0;
  int32_t m_anchor = 0;
  int32_t m_activeEnd = 0;
  char16_t m_maskChar = u'*';
  tq_rect m_caretRect{0, 0, 0, 0};
  double m_caretAngle = 0;
  tq_rect m_box{0, 0, 0, 0};
  WString m_text;
  WString m_fontFamily;
  WString m_displayPicture;
  double m_scrollX = 0;
  double m_scrollY = 0;
  double m_fontSize = 0;
  double m_sizeUsed = 0;
  double m_layoutScale = 1;
  tq_matrix m_editorView;
  bool m_modified = false;
  bool m_activationReported = false;
  IRefObject* m_edited = nullptr;
  double m_lineHeightFactor = 0;
  double m_ascentFactor = 0;
  int32_t m_verticalAlign = 1;
  bool m_rich = false;
  bool m_caretHidden = false;
  bool m_customFlag = false;
};

}  // namespace Controls
}  // namespace TQ
