/*
 * Edits a text held as UTF-16 units together with a caret and a selection, driven by keys, pointer
 * input and direct calls. An edit is first offered to the event sink, which may refuse it, and is
 * then applied to m_text and to the rich-text sink at the same index; with rich content the layout
 * makes the edit and m_text is copied back from it. m_caret, m_anchor and m_activeEnd index
 * m_text, not the masked display, and are converted where a mask is set. Keys need a layout, so
 * SetLayout comes before OnKey can do anything.
 */
#include "engine/viewer/controls/text_editor.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Controls {
namespace {

constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kKeyEnd = 0x23;
constexpr uint32_t kKeyHome = 0x24;
constexpr uint32_t kKeyLeft = 0x25;
constexpr uint32_t kKeyUp = 0x26;
constexpr uint32_t kKeyRight = 0x27;
constexpr uint32_t kKeyDown = 0x28;
constexpr uint32_t kKeyDelete = 0x2E;
constexpr uint32_t kKeyA = 0x41;

// Object kinds of the edited object.
constexpr int32_t kFirstAnnotKind = 20;
constexpr int32_t kLastAnnotKind = 24;
constexpr int32_t kLiveNoteKind = 40;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A high-low pair ends just before `position`.
bool PairBefore(const WString& text, int32_t position) {
  return position >= 2 && IsLow(text[position - 1]) && IsHigh(text[position - 2]);
}
// A high-low pair starts at `position`.
bool PairAt(const WString& text, int32_t position) {
  return position >= 0 && position + 1 < static_cast<int32_t>(text.size()) && IsHigh(text[position]) &&
         IsLow(text[position + 1]);
}
// An edit point as a caret may take it: an edit that brings a lone high surrogate up to a lone
// low one makes them one character, and the caret goes past it rather than between its halves.
int32_t PastJoinedPair(const WString& text, int32_t position) {
  // With a high half at 3 and a low half at 4, position 4 becomes 5. Deletions need this as well
  // as insertions, since removing what stood between two lone halves joins them.
  return position > 0 && PairAt(text, position - 1) ? position + 1 : position;
}

int32_t Length(const WString& text) { return static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)); }

// Scans from `from` towards the start for a delimiter (or a non-delimiter); a carriage return
// always stops. -1 when the start was reached.
int32_t ScanDown(const WString& text, int32_t from, bool delimiter) {
  // Clamping the start lets callers pass a position at or past the end; a negative one skips the
  // loop and gives -1.
  for (int32_t i = std::min(from, Length(text) - 1); i >= 0; --i)
    if (text[i] == u'\r' || IsTokenDelimiter(text[i]) == delimiter) return i;
  return -1;
}

// The same towards the end; the length when the end was reached.
int32_t ScanUp(const WString& text, int32_t from, bool delimiter) {
  const int32_t length = Length(text);
  for (int32_t i = std::max(from, 0); i < length; ++i)
    if (text[i] == u'\r' || IsTokenDelimiter(text[i]) == delimiter) return i;
  return length;
}

// CR LF and lone line feeds become carriage returns; a single line turns them into blanks.
WString NormaliseBreaks(const WString& text, bool multiline) {
  WString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Skipping the line feed leaves c as the carriage return, so the pair yields one unit:
    // "a\r\nb" becomes three units. Indexes into the input are therefore not valid in the result.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    if (c == u'\n') c = u'\r';
    if (c == u'\r' && !multiline) c = u' ';
    out.push_back(c);
  }
  return out;
}

}  // namespace

WString EditorText(const WString& value) { return NormaliseBreaks(value, true); }

bool SameEditorText(const WString& a, const WString& b) {
  if (a.size() != b.size()) return false;
  // A no-break space equals a blank, and nothing else is folded. The comparison is unit by unit,
  // so line breaks must already be in the same form on both sides.
  auto fold = [](char16_t c) { return c == 0xA0 ? u' ' : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

CTextEditor::CTextEditor(bool readOnly, IRefObject* edited, bool caretHidden)
    : m_readOnly(readOnly), m_edited(edited), m_caretHidden(caretHidden) {
  // Edits of rich content go through its layout: the holder's content object is rich text.
  if (edited && edited->GetType() == Content::kRichTrunkType) {
    auto* trunk = dynamic_cast<Content::IObjectTrunk*>(edited);
    Content::IRichObject* object = trunk ? trunk->GetObject() : nullptr;
    m_rich = object && object->GetType() == Content::RichObjectText;
  }
}

CTextEditor::~CTextEditor() = default;

int32_t CTextEditor::GetType() const { return m_sink ? m_sink->GetType() : 1; }

ISmartPtr<IStr> CTextEditor::GetText() { return CRefString::CreateFromWide(m_text); }

XHTML::IRichText* CTextEditor::GetRichText() {
  // Hands out the editor itself rather than m_sink, because edits through this face also update
  // m_text and the caret positions.
  return m_sink ? static_cast<XHTML::IRichText*>(this) : nullptr;
}

ISmartPtr<PDF::IAnnot> CTextEditor::GetAnnot() {
  if (!m_edited) return nullptr;
  const int32_t kind = m_edited->GetType();
  // The kind is checked before the cast, so an edited object outside this range gives null even if
  // it could be cast.
  if (kind < kFirstAnnotKind || kind > kLastAnnotKind) return nullptr;
  return ISmartPtr<PDF::IAnnot>(dynamic_cast<PDF::IAnnot*>(m_edited));
}

ISmartPtr<IRefObject> CTextEditor::GetDynNote() {
  if (!m_edited || m_edited->GetType() != kLiveNoteKind) return nullptr;
  return ISmartPtr<IRefObject>(m_edited);
}

int32_t CTextEditor::GetSelStart() { return std::min(m_anchor, m_activeEnd); }
int32_t CTextEditor::GetSelEnd() { return std::max(m_anchor, m_activeEnd); }

bool CTextEditor::GetSelection(int32_t& from, int32_t& to, bool mapped) {
  from = std::min(m_anchor, m_activeEnd);
  to = std::max(m_anchor, m_activeEnd);
  // Mapping turns value positions into display positions, which differ when a mask shows symbols
  // of its own. Both outputs are set even when the result is false for an empty selection.
  if (mapped && m_mask) {
    from = m_mask->ValueToDisplayPosition(from);
    to = m_mask->ValueToDisplayPosition(to);
  }
  return m_anchor != m_activeEnd;
}

void CTextEditor::SetCaretPos(int32_t position) {
  if (position < 0 || position > GetLength()) ThrowEngineError(ErrorOutOfRange);
  MoveSelection(position, position, position, true);
  SendRedraw();
}

void CTextEditor::SetSelection(int32_t from, int32_t to) {
  if (from == -1 && to == -1) {
    // The pair -1, -1 drops the selection and leaves the caret where it is.
    MoveSelection(m_caret, m_caret, m_caret, true);
  } else {
    if (from < 0 || from > to || to > GetLength()) ThrowEngineError(ErrorOutOfRange);
    MoveSelection(to, from, to, true);
  }
  SendRedraw();
}

void CTextEditor::InsertText(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  if (InsertAtCaret(WString(text), true) == TextEditorChanged) SendRedraw();
}

void CTextEditor::DeleteSelection() {
  if (DeleteSelectionRange()) SendRedraw();
}

bool CTextEditor::Notify(uint32_t code, const char16_t* text) {
  // Without a listener there is nobody to refuse, so edits go ahead. Edit notices use the answer
  // as a veto; selection notices ignore it.
  if (!m_sinkEvents) return true;
  Viewer::CEvent_TextEditor event(code, this, text);
  m_sinkEvents->OnEvent(&event);
  // A handler that took the edit over (handled) refuses it as much as one that canceled it.
  return !event.IsCanceled() && !event.IsHandled();
}

void CTextEditor::SendRedraw() {
  if (!m_sinkEvents) return;
  Viewer::CViewerGenericEvent event(Viewer::viewer_event_redraw);
  m_sinkEvents->OnEvent(&event);
}

void CTextEditor::MoveSelection(int32_t caret, int32_t anchor, int32_t active, bool notify) {
  // For anchor and active, -1 means keep the current value. The change is computed before the
  // fields are overwritten, and the notice goes out afterwards, so a handler reads the new
  // selection.
  const bool changed =
      caret != m_caret || (anchor != -1 && anchor != m_anchor) || (active != -1 && active != m_activeEnd);
  m_caret = caret;
  if (anchor != -1) m_anchor = anchor;
  if (active != -1) m_activeEnd = active;
  if (notify && changed) Notify(TextEditorSelection, nullptr);
}

int32_t CTextEditor::InsertAtCaret(const WString& typed, bool filter) {
  if (m_readOnly) return TextEditorHandled;
  WString text;
  text.reserve(typed.size());
  for (char16_t c : typed) {
    // Filtered text loses its carriage returns, and in a single line its line feeds too. "a\r\nb"
    // keeps the line feed in a multiline editor and is normalised to "a\rb" below; a single line
    // gets "ab". Enter passes filter as false so that its carriage return survives.
    if (filter && (c == u'\r' || (!m_multiline && c == u'\n'))) continue;
    text.push_back(c);
  }
  if (!text.empty() && !Notify(TextEditorInsert, text.c_str())) return TextEditorHandled;
  text = NormaliseBreaks(text, m_multiline);
  // The selection goes first because the mask check and the room calculation below both depend on
  // the caret and length that remain.
  if (!text.empty()) DeleteSelectionRange();
  if (m_mask && !text.empty()) {
    const int32_t accepted = m_mask->CanInsert(text.c_str(), std::clamp(m_caret, 0, GetLength()));
    size_t keep = static_cast<size_t>(std::clamp(accepted, 0, Length(text)));
    // A mask may accept a count that falls inside a surrogate pair; the whole pair is dropped
    // then.
    if (keep > 0 && keep < text.size() && IsHigh(text[keep - 1]) && IsLow(text[keep])) --keep;
    text.resize(keep);
  }

  // Typing over a mask replaces what follows the caret. Near the end only what is left is
  // replaced, so that the text never runs past the mask's last symbol.
  const bool overwrite = m_mask && !m_insertMode;
  // A function rather than a value, since the text can be cut between the two uses. With 10 units,
  // the caret at 8 and 5 units typed, only 2 are replaced.
  auto overwritten = [&]() {
    return std::min(Length(text), GetLength() - std::clamp(m_caret, 0, GetLength()));
  };

  // The room left under the maximum length (and the editor's own bound), counting what the text
  // replaces; a cut never leaves half of a surrogate pair behind.
  const int64_t current = GetLength() - (overwrite ? overwritten() : 0);
  int64_t room = kMaxTextLength - current;
  // A negative maximum sets no limit beyond kMaxTextLength.
  if (m_maxLength >= 0) room = std::min<int64_t>(room, int64_t{m_maxLength} - current);
  room = std::max<int64_t>(room, 0);
  if (static_cast<int64_t>(text.size()) > room) {
    size_t cut = static_cast<size_t>(room);
    if (cut > 0 && IsHigh(text[cut - 1]) && IsLow(text[cut])) --cut;
    text.resize(cut);
  }
  if (text.empty()) return TextEditorHandled;

  WString replaced;
  if (overwrite) {
    const int32_t caret = std::clamp(m_caret, 0, GetLength());
    const int32_t over = overwritten();
    if (over > 0) {
      replaced = m_text.substr(static_cast<size_t>(caret), static_cast<size_t>(over));
      const int32_t anchor = m_anchor, active = m_activeEnd;
      // The range to replace is selected quietly and removed as a selection, so listeners get the
      // usual delete notice and can refuse it. A refusal puts the former selection back and
      // inserts nothing.
      MoveSelection(caret + over, caret, caret + over, false);
      if (!DeleteSelectionRange()) {
        MoveSelection(caret, anchor, active, false);
        return TextEditorHandled;
      }
    }
  }

  // Read again, because the deletions above may have moved the caret.
  const int32_t at = std::clamp(m_caret, 0, GetLength());
  const int32_t count = Length(text);
  // The layout owns rich content, so it makes the edit and m_text is only a copy of its result.
  // The fit check of the other branch does not apply here.
  if (m_rich && m_layout) {
    m_layout->InsertText(at, text.data(), count);
    if (const WString* plain = m_layout->GetText()) m_text = *plain;
  } else {
    // Taken after the overwritten range is gone, so restoring it does not bring that range back;
    // `replaced` does.
    const WString old = m_text;
    m_text.insert(static_cast<size_t>(at), text);
    if (m_sink) m_sink->InsertText(at, text, nullptr);
    // Relayout comes first in the condition because it must run for every insertion, not just in
    // boxes that must not scroll. Font sizes below 1 are exempt from the fit check.
    if (Relayout() && m_doNotScroll && m_fontSize >= 1) {
      // The text no longer fits a box that must not scroll: the insertion is taken back, and
      // what it was to replace comes back.
      m_text = old;
      if (m_sink) m_sink->Delete(at, count);
      if (!replaced.empty()) {
        m_text.insert(static_cast<size_t>(at), replaced);
        if (m_sink) m_sink->InsertText(at, replaced, nullptr);
      }
      Relayout();
      return TextEditorHandled;
    }
  }
  const int32_t end = PastJoinedPair(m_text, std::min(at + count, GetLength()));
  MoveSelection(end, end, end, true);
  m_modified = true;
  return TextEditorChanged;
}

// False means that nothing was selected or that a listener refused; text and selection are then as
// they were. On success the selection collapses to its start.
bool CTextEditor::DeleteSelectionRange() {
  if (m_anchor == m_activeEnd) return false;
  if (!Notify(TextEditorDelete, nullptr)) return false;
  const int32_t from = std::clamp(std::min(m_anchor, m_activeEnd), 0, GetLength());
  const int32_t to = std::clamp(std::max(m_anchor, m_activeEnd), 0, GetLength());
  RemoveRange(from, to - from);
  const int32_t caret = PastJoinedPair(m_text, from);
  MoveSelection(caret, caret, caret, true);
  m_modified = true;
  return true;
}

void CTextEditor::RemoveRange(int32_t start, int32_t count) {
  if (start < 0 || start > GetLength()) ThrowEngineError(ErrorOutOfRange);
  // A bad start throws, but a count that runs too far is shortened to the end of the text. The
  // caret and selection are not adjusted here; that is the caller's part.
  count = std::clamp(count, 0, GetLength() - start);
  if (m_rich && m_layout) {
    m_layout->DeleteText(start, count);
    if (const WString* plain = m_layout->GetText()) m_text = *plain;
    return;
  }
  // The sink and m_text take the same range before Relayout, which must not see the two out of
  // step.
  if (m_sink) m_sink->Delete(start, count);
  m_text.erase(static_cast<size_t>(start), static_cast<size_t>(count));
  Relayout();
}

int32_t CTextEditor::DeleteChar(bool backspace) {
  if (m_readOnly) return TextEditorHandled;
  // The answer comes from comparing lengths, so a refused deletion reports handled rather than
  // changed.
  const int32_t before = GetLength();
  if (m_anchor != m_activeEnd) {
    DeleteSelectionRange();
    return GetLength() != before ? TextEditorChanged : TextEditorHandled;
  }
  if (m_text.empty()) return TextEditorHandled;
  const int32_t caret = std::clamp(m_caret, 0, before);
  int32_t count = 0;
  int32_t at = caret;
  if (backspace) {
    // The notice precedes the count, so a backspace at position 0 of a non-empty text still
    // notifies and then removes nothing.
    if (!Notify(TextEditorBackspace, nullptr)) return TextEditorHandled;
    // Two units only for a whole pair: a lone surrogate goes alone.
    count = PairBefore(m_text, caret) ? 2 : (caret > 0 ? 1 : 0);
    at = caret - count;
  } else {
    if (!Notify(TextEditorDelete, nullptr)) return TextEditorHandled;
    count = PairAt(m_text, caret) ? 2 : (caret < before ? 1 : 0);
  }
  if (count > 0) {
    // The caret moves before the text shrinks: a backspace at the end of 5 units puts it at 4
    // first, so the layout run in RemoveRange never meets a caret past the end.
    MoveSelection(at, at, at, true);
    RemoveRange(at, count);
    const int32_t past = PastJoinedPair(m_text, at);
    if (past != at) MoveSelection(past, past, past, true);
    m_modified = true;
  }
  return GetLength() != before ? TextEditorChanged : TextEditorHandled;
}

bool CTextEditor::WordAt(const WString& text, int32_t p, int32_t& start, int32_t& end) {
  const int32_t length = Length(text);
  // The position after the last unit belongs to no word, and neither does the -1 of a failed hit
  // test; start and end stay untouched.
  if (p < 0 || p >= length) return false;
  // Inside a word the range also takes the delimiters after it. With blanks as delimiters, "ab
  // cd" at position 1 gives 0 to 4: the word ends at 2 and the next one starts at 4.
  if (!IsTokenDelimiter(text[p])) {
    const int32_t down = ScanDown(text, p, true);
    start = down >= 0 ? down + 1 : 0;
    end = ScanUp(text, p, true);
    if (end < length) end = ScanUp(text, end, false);
    return true;
  }
  // On a delimiter the range reaches back over the word before it: in "ab  cd" position 3 also
  // gives 0 to 4.
  end = ScanUp(text, p + 1, false);
  if (p == 0) {
    start = 0;
    return true;
  }
  const int32_t word = ScanDown(text, p - 1, false);
  if (word < 0) {
    start = 0;
    return true;
  }
  const int32_t before = ScanDown(text, word, true);
  start = before >= 0 ? (IsTokenDelimiter(text[before]) ? before + 1 : before) : 0;
  return true;
}

int32_t CTextEditor::MoveKey(uint32_t key, bool shift, bool control) {
  const int32_t length = GetLength();
  const bool hadSelection = m_anchor != m_activeEnd;
  const bool back = key == kKeyLeft || key == kKeyUp || key == kKeyHome;
  int32_t position = m_caret;
  // Without shift a selection collapses to the edge in the key's direction instead of moving a
  // step: for 3 to 7, Left gives 3 and Right gives 7.
  if (!shift && hadSelection) {
    position = back ? std::min(m_anchor, m_activeEnd) : std::max(m_anchor, m_activeEnd);
  } else if (control && (key == kKeyHome || key == kKeyEnd)) {
    position = key == kKeyHome ? 0 : length;
  } else {
    const int32_t caret = std::clamp(m_caret, 0, length);
    // The layout moves over the displayed text, which a mask lays out differently.
    auto navigate = [&](int32_t from, int32_t movement) {
      if (!m_mask) return m_layout->Navigate(from, movement);
      return m_mask->DisplayToValuePosition(
          m_layout->Navigate(m_mask->ValueToDisplayPosition(from), movement));
    };
    switch (key) {
      case kKeyLeft:
        if (m_rich && m_layout)
          position = navigate(caret, 2);
        else
          position = caret - (PairBefore(m_text, caret) ? 2 : 1);
        break;
      case kKeyRight:
        if (m_rich && m_layout)
          position = navigate(caret, 3);
        else
          position = caret + (PairAt(m_text, caret) ? 2 : 1);
        break;
      case kKeyUp:
        position = navigate(caret, NavigateLineUp);
        break;
      case kKeyDown:
        position = navigate(caret, NavigateLineDown);
        break;
      case kKeyHome:
        position = navigate(caret, NavigateLineStart);
        break;
      default:
        position = navigate(caret, NavigateLineEnd);
        break;
    }
  }
  // A step left from 0 gives -1 and a step right from the end gives one too many; both are brought
  // back here, before the word lookup.
  position = std::clamp(position, 0, length);
  // The step above is widened to a word edge. In "ab  cd" Left from 4 steps to 3, whose range is 0
  // to 4, and lands on 0; Right from 0 steps to 1 and lands on 4. At the end of the text there is
  // no range and the position stays.
  if (control && key != kKeyHome && key != kKeyEnd) {
    int32_t start = 0, end = 0;
    if (WordAt(m_text, position, start, end) && end > start) position = back ? start : end;
  }
  position = std::clamp(position, 0, length);
  const int32_t oldActive = m_activeEnd;
  // Shift leaves the anchor in place and moves only the caret and the active end.
  if (shift)
    MoveSelection(position, -1, position, true);
  else
    MoveSelection(position, position, position, true);
  const bool scrolled = RefreshCaret(true, true);
  if (hadSelection || (shift && m_activeEnd != oldActive)) return TextEditorChanged;
  return scrolled ? TextEditorChanged : TextEditorHandled;
}

int32_t CTextEditor::OnKey(uint32_t key, uint32_t flags) {
  if (!m_layout) return TextEditorNone;
  // Only key-down edits; other key events are still reported as handled so that they go no further
  // as unclaimed input.
  if (!(flags & Viewer::KeyDown)) return TextEditorHandled;
  const bool shift = (flags & Viewer::KeyShift) != 0;
  const bool control = (flags & (Viewer::KeyControl | Viewer::KeyFlag20)) != 0;
  int32_t result = TextEditorNone;
  switch (key) {
    case kKeyBackspace:
    case kKeyDelete:
      result = DeleteChar(key == kKeyBackspace);
      break;
    case kKeyEnter:
      result = m_multiline ? InsertAtCaret(WString(u"\r"), false) : TextEditorHandled;
      break;
    case kKeyA: {
      if (!control) return TextEditorNone;
      const int32_t length = GetLength();
      // With everything already selected and the caret at the active end, only scrolling can count
      // as a change.
      if (std::min(m_anchor, m_activeEnd) == 0 && std::max(m_anchor, m_activeEnd) == length &&
          m_caret == m_activeEnd)
        return RefreshCaret(true, true) ? TextEditorChanged : TextEditorHandled;
      MoveSelection(length, 0, length, true);
      RefreshCaret(true, true);
      return TextEditorChanged;
    }
    case kKeyEnd:
    case kKeyHome:
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown:
      return MoveKey(key, shift, control);
    default:
      return TextEditorNone;
  }
  // Reached by the editing keys alone, as the others return above. Scrolling alone turns a handled
  // key into a changed one, since the visible text has moved.
  const bool scrolled = RefreshCaret(true, true);
  return result == TextEditorHandled && scrolled ? TextEditorChanged : result;
}

int32_t CTextEditor::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  tq_point point{static_cast<double>(x), static_cast<double>(y)};
  tq_matrix inverse;
  // Positions arrive in view space while the box and hit test use the editor's own space. If the
  // matrix has no inverse, the point is used unchanged.
  if (m_editorView.GetInverse(inverse)) inverse.TransformPoint(point);
  int32_t result = TextEditorNone;
  switch (flags & Viewer::PointerActionMask) {
    case Viewer::PointerPress: {
      // A press outside the box is left unclaimed and keeps the selection.
      if (!m_box.Contains(point.x, point.y)) return TextEditorNone;
      const bool hadSelection = m_anchor != m_activeEnd;
      const int32_t position = HitTestPosition(point);
      // Dragging starts only from a real text position, so later moves always have a valid anchor
      // to extend from.
      if (position >= 0) {
        m_dragging = true;
        MoveSelection(position, position, position, true);
      }
      result = hadSelection ? TextEditorChanged : TextEditorHandled;
      break;
    }
    case Viewer::PointerRelease:
      m_dragging = false;
      return TextEditorNone;
    case Viewer::PointerDoubleTap: {
      int32_t start = 0, end = 0;
      if (!WordAt(m_text, HitTestPosition(point), start, end)) return TextEditorNone;
      MoveSelection(end, start, end, true);
      RefreshCaret(true, true);
      return TextEditorChanged;
    }
    case Viewer::PointerMove: {
      if (!m_dragging) return TextEditorNone;
      const int32_t position = HitTestPosition(point);
      const int32_t oldActive = m_activeEnd;
      // The anchor stays at the press position; a move that hits no text leaves the selection as
      // it is.
      if (position >= 0) MoveSelection(position, -1, position, true);
      result = m_activeEnd != oldActive ? TextEditorChanged : TextEditorHandled;
      break;
    }
    default:
      return TextEditorNone;
  }
  // The caret follows every handled input; its scrolling does not change the answer.
  RefreshCaret(true, true);
  return result;
}

void CTextEditor::Activate(bool active, Viewer::IViewerEvents* sink) {
  if (active) {
    const int32_t caret = std::clamp(m_activeEnd, 0, GetLength());
    m_scrollX = m_scrollY = 0;
    // The caret is brought to the active end while the anchor stays, so a selection made before
    // activation survives.
    MoveSelection(caret, -1, -1, true);
  }
  RefreshCaret(active, false);
  // Set only after the steps above, so a selection notice from them goes to the previous sink. A
  // null sink here disconnects the editor from further events.
  m_sinkEvents = sink;
  if (sink) {
    // An empty box has no place to show an editor yet, so the activate event is held back and
    // marked as pending instead of sent.
    if (active && m_box.IsEmpty()) {
      m_activationPending = true;
    } else {
      Viewer::CEvent_TextEditorActivate event(active ? static_cast<Viewer::ITextEditorView*>(this) : nullptr);
      sink->OnEvent(&event);
    }
    // m_activationReported keeps repeated calls with the same state from notifying twice. The
    // selection notice follows the activation so a listener starts with the current caret.
    if (active != m_activationReported) {
      Notify(active ? TextEditorActivated : TextEditorDeactivated, nullptr);
      if (active) Notify(TextEditorSelection, nullptr);
      m_activationReported = active;
    }
  }
  if (!active) m_activationPending = false;
  m_dragging = false;
}

void CTextEditor::SetText(const WString& text, bool selectAll) {
  // Replaces the value without notices, layout or a change to m_modified, as for loading rather
  // than editing. The rich-text sink is not updated either, so the caller has to set it to the
  // same text.
  m_text = text.size() > static_cast<size_t>(kMaxTextLength) ? text.substr(0, kMaxTextLength) : text;
  const int32_t end = selectAll ? GetLength() : 0;
  m_caret = m_activeEnd = end;
  m_anchor = 0;
}

void CTextEditor::SetFont(const WString& family, double size) {
  m_fontFamily = family;
  m_fontSize = std::isfinite(size) ? size : 0;
}

void CTextEditor::SetLayout(ITextLayout* layout, XHTML::IRichText* richText) {
  m_layout.Assign(layout);
  m_sink.Assign(richText);
  if (m_layout) {
    // The layout's multiline switch follows m_wordWrap, not m_multiline, which only governs which
    // line breaks are accepted.
    m_layout->SetMultiline(m_wordWrap);
    if (m_rich)
      if (const WString* plain = m_layout->GetText()) m_text = *plain;
  }
}

void CTextEditor::SetWordWrap(bool wrap) {
  if (wrap == m_wordWrap) return;
  m_wordWrap = wrap;
  if (!m_layout) return;
  m_layout->SetMultiline(wrap);
  SendRedraw();
}

void CTextEditor::PadEmptyLines() {
  if (!m_sink || m_text.empty()) return;
  for (size_t i = 0; i < m_text.size(); ++i) {
    // Only a carriage return at the start of the text or right after another one ends an empty
    // line. "a\r\rb" becomes "a\r \rb"; an empty last line has no closing break and gets no blank.
    if (m_text[i] != u'\r' || (i > 0 && m_text[i - 1] != u'\r')) continue;
    m_text.insert(i, 1, u' ');
    m_sink->InsertText(static_cast<int32_t>(i), std::u16string_view(u" ", 1), nullptr);
    // Positions past the inserted blank shift with their text; one exactly at the break stays
    // before the blank.
    if (m_caret > static_cast<int32_t>(i)) ++m_caret;
    if (m_anchor > static_cast<int32_t>(i)) ++m_anchor;
    if (m_activeEnd > static_cast<int32_t>(i)) ++m_activeEnd;
    // Steps over the carriage return that the insertion pushed to i + 1, which would otherwise be
    // examined again.
    ++i;
  }
}

// ---- The rich-text face

XHTML::IRichTextStyle* CTextEditor::GetDefaultStyle() {
  // Styles exist only in the rich-text sink, so the style calls throw without one, while the text
  // edits below also work on m_text alone.
  if (!m_sink) ThrowEngineError(ErrorInvalidUse);
  return m_sink->GetDefaultStyle();
}

XHTML::IRichTextStyle* CTextEditor::GetStyleAt(int32_t index) {
  if (!m_sink) ThrowEngineError(ErrorInvalidUse);
  return m_sink->GetStyleAt(index);
}

ISmartPtr<XHTML::IRichTextStyleEx> CTextEditor::GetCurrentStyle() {
  if (!m_sink) ThrowEngineError(ErrorInvalidUse);
  return m_sink->GetCurrentStyle();
}

void CTextEditor::SetStyle(int32_t start, int32_t count, XHTML::IRichTextStyleEx* style) {
  if (!m_sink) ThrowEngineError(ErrorInvalidUse);
  m_sink->SetStyle(start, count, style);
  SendRedraw();
}

void CTextEditor::InsertText(int32_t position, std::u16string_view text, XHTML::IRichTextStyleEx* style) {
  if (!text.data()) ThrowEngineError(ErrorInvalidParam);
  if (position < 0 || position > GetLength()) ThrowEngineError(ErrorOutOfRange);
  // Comparing with the remaining room avoids adding two lengths that could overflow. This entry
  // point applies neither the mask, m_maxLength nor the read-only state; those belong to
  // InsertAtCaret.
  if (text.size() > static_cast<size_t>(kMaxTextLength - GetLength())) ThrowEngineError(ErrorOutOfRange);
  WString shown(text);
  if (!m_multiline) std::replace(shown.begin(), shown.end(), u'\r', u' ');
  if (!Notify(TextEditorInsert, shown.c_str())) return;
  if (m_sink) m_sink->InsertText(position, text, style);
  m_text.insert(static_cast<size_t>(position), text);
  const int32_t count = static_cast<int32_t>(text.size());
  // A position equal to the insertion point stays in front of the new text: after inserting 3
  // units at 4, a caret at 4 stays and one at 5 moves to 8.
  for (int32_t* p : {&m_caret, &m_anchor, &m_activeEnd})
    if (*p > position) *p += count;
  m_modified = true;
  SendRedraw();
}

void CTextEditor::InsertLineBreak(int32_t position) {
  if (position < 0 || position > GetLength()) ThrowEngineError(ErrorOutOfRange);
  if (GetLength() >= kMaxTextLength) ThrowEngineError(ErrorOutOfRange);
  if (!Notify(TextEditorInsert, u"\r")) return;
  if (m_sink) m_sink->InsertLineBreak(position);
  m_text.insert(static_cast<size_t>(position), 1, u'\r');
  for (int32_t* p : {&m_caret, &m_anchor, &m_activeEnd})
    if (*p > position) ++*p;
  m_modified = true;
  SendRedraw();
}

void CTextEditor::Delete(int32_t start, int32_t count) {
  // Unlike RemoveRange, a count that runs too far is an error here, and so is a start at the very
  // end, even with a count of 0.
  if (start < 0 || count < 0 || start >= GetLength() || count > GetLength() - start)
    ThrowEngineError(ErrorOutOfRange);
  if (!Notify(TextEditorDelete, nullptr)) return;
  RemoveRange(start, count);
  for (int32_t* p : {&m_caret, &m_anchor, &m_activeEnd}) {
    // Deleting 3 units at 2 moves a position at 6 to 3 and one at 4 to 2, and leaves one at 1
    // alone.
    if (*p >= start + count)
      *p -= count;
    else if (*p > start)
      *p = start;
    // Checked against the shortened text: if the removal joined two surrogate halves at start, the
    // position goes past the new pair.
    if (*p == start) *p = PastJoinedPair(m_text, start);
  }
  m_modified = true;
  SendRedraw();
}

}  // namespace TQ::Controls
