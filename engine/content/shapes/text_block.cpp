/*
 * Holds the text of a shape or table cell with its margins, alignment, angle, wrapping and
 * character styles, and lays it out as a rich text object supplied by the owner. Most format
 * setters and SetText offer the old and new value to the owner's undo before they change a field,
 * while ApplyTextUndo and RestoreState write the fields directly. Styles are a default plus runs
 * sorted by start, each run reaching to the next one or the end of the text. BuildTextObject turns
 * all of this into formatted text, a clip and a group matrix. Margins objects may be shared
 * between blocks, so a write in place shows in each holder.
 */
#include "engine/content/shapes/text_block.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_undo.h"
#include "engine/content/text/rich_font.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
// Margins beyond this are no text inset any shape can hold; keeping them here keeps every
// coordinate of the laid-out text finite.
constexpr double kMarginLimit = 1e6;

// Takes exactly one side flag; a combination such as left and top together gives -1. The slots
// follow the bits, since SetMargin and ReadTextBlock address slot i through the flag 1 << i, so
// flags and slots must keep the same order.
int SideIndex(uint32_t side) {
  switch (side) {
    case MarginLeft:
      return 0;
    case MarginTop:
      return 1;
    case MarginRight:
      return 2;
    case MarginBottom:
      return 3;
    default:
      return -1;
  }
}

// A missing key, a value of another kind, NaN and infinity all give `fallback`, so callers can
// calculate with the result unchecked.
double ReadNumber(PDF::IRawProps* props, const char16_t* key, double fallback) {
  if (props->GetKind(key) != PDF::RawPropNumber) return fallback;
  const double value = props->GetNumber(key);
  return std::isfinite(value) ? value : fallback;
}

ColorRecord BlackRGB() {
  ColorRecord black{};
  black.tag = ColorTagRGBFloat;
  for (int i = 0; i < 3; ++i) black.SetFloat(i, 0.0f);
  return black;
}

}  // namespace

// The values pass through SetMargin and so are clamped; a non-finite argument leaves its side at
// the initial value.
ISmartPtr<IMargins> CMargins::Create(double left, double top, double right, double bottom) {
  ISmartPtr<IMargins> margins = ISmartPtr<IMargins>::Adopt(new CMargins());
  margins->SetMargin(left, MarginLeft);
  margins->SetMargin(top, MarginTop);
  margins->SetMargin(right, MarginRight);
  margins->SetMargin(bottom, MarginBottom);
  return margins;
}

// Reads one side at a time: a mask of several sides throws ErrorInvalidUse, although SetMargin
// accepts one.
double CMargins::GetMargin(uint32_t side) {
  const int index = SideIndex(side);
  if (index < 0) ThrowEngineError(ErrorInvalidUse);
  return m_values[index];
}

// `sides` is a mask, so one call can set several sides. A non-finite value changes nothing; others
// are clamped, so -4 is stored as 0 and 2e6 as 1e6.
void CMargins::SetMargin(double value, uint32_t sides) {
  if (!std::isfinite(value)) return;
  // A negative inset would push the text outside its shape.
  value = std::fmin(std::fmax(value, 0.0), kMarginLimit);
  for (int i = 0; i < 4; ++i) {
    if (sides & (1u << i)) m_values[i] = value;
  }
}

// A char style never holds a null text style: this and SetTextStyle both throw, which lets the
// readers use GetTextStyle without a check.
ISmartPtr<ICharStyle> CCharStyle::Create(ITextStyle* style, int32_t tag) {
  if (!style) ThrowEngineError(ErrorInvalidParam);
  return ISmartPtr<ICharStyle>::Adopt(new CCharStyle(style, tag));
}

void CCharStyle::SetTextStyle(ITextStyle* style) {
  if (!style) ThrowEngineError(ErrorInvalidParam);
  m_style = style;
}

ISmartPtr<ICharStyle> CCharStyle::Clone() { return Create(m_style->Clone(), m_tag); }

// Maps the laid-out text, whose origin is on the first baseline, into the rectangle `r` left after
// the margins. `tw` and `th` are the measured size before turning, and `a` is the distance from
// the top of the text box down to that baseline.
tq_matrix ComputeTextMatrix(const tq_rect& r, double tw, double th, double a, int32_t angle,
                            int32_t verticalAlignment) {
  // Unturned text needs only a shift. With r.y 10, height 100, th 20 and a 15, bottom alignment
  // gives d = 80 and a baseline at 105; middle gives d = 40 and 65.
  if (angle == 0) {
    double d = 0;
    if (verticalAlignment == TextAlignMiddle) d = (r.height - th) / 2;
    if (verticalAlignment == TextAlignBottom) d = r.height - th;
    return tq_matrix::MakeTranslate(r.x, r.y + a + d);
  }
  // A quarter turn swaps the extents of the box. `ox` and `oy` are the top-left corner of the
  // turned box while its centre is on the origin.
  const bool upright = angle % 180 == 0;
  const double w = upright ? tw : th;
  const double h = upright ? th : tw;
  const double ox = -w / 2;
  const double oy = -h / 2;
  double tx = 0;
  double ty = 0;
  const int32_t v = verticalAlignment;
  // The vertical alignment now acts along the turned axis: at 90 degrees top means the right edge
  // and bottom the left one. The baseline offset turns too, so `a` is subtracted at 90 and 180 but
  // added at 270. With r.x 0, width 100, th 20 and a 15 at 90 degrees, top gives tx = 100 - 10 -
  // 15 = 75 and bottom gives 10 - 15 = -5.
  if (angle == 90) {
    tx = v == TextAlignMiddle   ? r.x + r.width / 2 - a
         : v == TextAlignBottom ? r.x - ox - a
                                : r.x + r.width - (ox + w) - a;
    ty = r.y - oy;
  } else if (angle == 180) {
    ty = v == TextAlignMiddle   ? r.y + r.height / 2 - a
         : v == TextAlignBottom ? r.y - oy - a
                                : r.y + r.height - (oy + h) - a;
    tx = r.x + r.width - (ox + w);
  } else if (angle == 270) {
    tx = v == TextAlignMiddle   ? r.x + r.width / 2 + a
         : v == TextAlignBottom ? r.x + r.width - (ox + w) + a
                                : r.x - ox + a;
    ty = r.y + r.height - (oy + h);
  }
  // The order matters: the block is centred on the origin, turned there, and only then moved,
  // because tx and ty were worked out for a centred box.
  tq_matrix m = tq_matrix::MakeTranslate(-tw / 2, -th / 2);
  m.Rotate(angle, true);
  m.Translate(tx, ty, true);
  return m;
}

// The block lives in the content's arena and is entered in its release list, so callers keep a
// plain pointer and must not delete it.
CTextBlock* CTextBlock::Create(IRichContentEx* content, IShapeTextHelper* owner) {
  if (!content || !owner) ThrowEngineError(ErrorInvalidParam);
  auto* block = new (content->GetArena()) CTextBlock(content, owner);
  content->AddToReleaseList(block);
  return block;
}

CTextBlock::CTextBlock(IRichContentEx* content, IShapeTextHelper* owner)
    : m_content(content), m_owner(owner), m_margins(CMargins::Create(3, 3, 3, 3)) {}

// Swapping with empty temporaries gives up the buffers, which clear() would keep. The margins are
// null afterwards, and ReadTextBlock dereferences them, so a block that is used again needs
// SetMargins or AttachMargins first.
void CTextBlock::Clear() {
  std::u16string().swap(m_text);
  std::vector<Run>().swap(m_runs);
  m_margins.Reset();
  m_defaultStyle.Reset();
}

// The owner may return null to decline, as a table does within a structural edit; the change then
// goes ahead unrecorded. Call this before assigning the field, since the old value is often passed
// by reference to it.
template <class T>
void CTextBlock::Record(int32_t kind, const T& oldValue, const T& newValue) {
  if (CUndoShape* undo = m_owner->BeginUndo()) undo->AddItem(kind, oldValue, newValue);
}

void CTextBlock::SetAlignment(int32_t value) {
  if (value == m_alignment) return;
  // Recorded as uint32_t because ApplyTextUndo reads this kind back as that type; the two must
  // change together. The same holds for the vertical alignment and the angle.
  Record(TextUndoAlignment, static_cast<uint32_t>(m_alignment), static_cast<uint32_t>(value));
  m_alignment = value;
}

void CTextBlock::SetVerticalAlignment(int32_t value) {
  if (value == m_verticalAlignment) return;
  Record(TextUndoVerticalAlignment, static_cast<uint32_t>(m_verticalAlignment), static_cast<uint32_t>(value));
  m_verticalAlignment = value;
}

void CTextBlock::SetTextAngle(int32_t degrees) {
  if (degrees == m_angle) return;
  Record(TextUndoAngle, static_cast<uint32_t>(m_angle), static_cast<uint32_t>(degrees));
  m_angle = degrees;
}

void CTextBlock::SetWordWrap(bool wrap) {
  if (wrap == m_wrap) return;
  Record(TextUndoWrap, m_wrap, wrap);
  m_wrap = wrap;
}

// Returns false for a null item, for a kind that is not a text kind and for an item whose value
// can't be read, so a caller can try other handlers. Fields are set without the setters, which
// would record new undo items during the undo itself.
bool CTextBlock::ApplyTextUndo(CShapeUndoParam* item, bool undo) {
  if (!item) return false;
  switch (item->GetKind()) {
    case TextUndoMargins: {
      CTextMarginValues values{};
      if (!GetShapeUndoValue(item, undo, values)) return false;
      // Clear may have dropped the margins. Existing ones are written in place, so other blocks
      // that share the object follow.
      if (!m_margins) m_margins = CMargins::Create(3, 3, 3, 3);
      m_margins->SetMargin(values.left, MarginLeft);
      m_margins->SetMargin(values.top, MarginTop);
      m_margins->SetMargin(values.right, MarginRight);
      m_margins->SetMargin(values.bottom, MarginBottom);
      return true;
    }
    case TextUndoAlignment:
    case TextUndoVerticalAlignment:
    case TextUndoAngle: {
      uint32_t value = 0;
      if (!GetShapeUndoValue(item, undo, value)) return false;
      int32_t& field = item->GetKind() == TextUndoAlignment           ? m_alignment
                       : item->GetKind() == TextUndoVerticalAlignment ? m_verticalAlignment
                                                                      : m_angle;
      field = static_cast<int32_t>(value);
      return true;
    }
    case TextUndoWrap:
      return GetShapeUndoValue(item, undo, m_wrap);
    case TextUndoText: {
      WString text;
      if (!GetShapeUndoValue(item, undo, text)) return false;
      // The runs stay: the text alone is what the item recorded.
      m_text.assign(text.begin(), text.end());
      return true;
    }
    default:
      return false;
  }
}

// Margins and styles are compared as objects, not by content: replacing the margins with a new
// object of equal numbers counts as a change. The margin numbers are compared as well, because the
// same object may have been written in place since the capture.
bool CTextBlock::State::operator==(const State& other) const {
  if (text != other.text || wrap != other.wrap || alignment != other.alignment ||
      verticalAlignment != other.verticalAlignment || angle != other.angle || margins != other.margins ||
      defaultStyle != other.defaultStyle || runs.size() != other.runs.size())
    return false;
  for (int i = 0; i < 4; ++i)
    if (marginValues[i] != other.marginValues[i]) return false;
  for (size_t i = 0; i < runs.size(); ++i)
    if (runs[i].start != other.runs[i].start || runs[i].style != other.runs[i].style) return false;
  return true;
}

// The margin numbers are copied beside the object, since the reference alone would show later
// writes to it.
CTextBlock::State CTextBlock::CaptureState() const {
  State state;
  state.text = m_text;
  state.runs = m_runs;
  state.wrap = m_wrap;
  state.alignment = m_alignment;
  state.verticalAlignment = m_verticalAlignment;
  state.angle = m_angle;
  state.margins = m_margins;
  state.defaultStyle = m_defaultStyle;
  if (m_margins) {
    const uint32_t sides[4] = {MarginLeft, MarginTop, MarginRight, MarginBottom};
    for (int i = 0; i < 4; ++i) state.marginValues[i] = m_margins->GetMargin(sides[i]);
  }
  return state;
}

// Puts the fields back without recording anything. The margins object must be back before its
// numbers are written, otherwise they would land in the object being replaced.
void CTextBlock::RestoreState(const State& state) {
  m_text = state.text;
  m_runs = state.runs;
  m_wrap = state.wrap;
  m_alignment = state.alignment;
  m_verticalAlignment = state.verticalAlignment;
  m_angle = state.angle;
  m_margins = state.margins;
  m_defaultStyle = state.defaultStyle;
  // Margins objects are shared and written in place by loads: the values go back with the object.
  if (m_margins) {
    const uint32_t sides[4] = {MarginLeft, MarginTop, MarginRight, MarginBottom};
    for (int i = 0; i < 4; ++i) m_margins->SetMargin(state.marginValues[i], sides[i]);
  }
}

// Makes a new object rather than writing the old one, so blocks that shared the previous margins
// keep theirs. No undo item is recorded.
void CTextBlock::SetMargins(double left, double top, double right, double bottom) {
  m_margins = CMargins::Create(left, top, right, bottom);
}

// Shares the caller's object: later writes through either holder are seen by both, including those
// made by ReadTextBlock.
void CTextBlock::AttachMargins(IMargins* margins) {
  if (!margins) ThrowEngineError(ErrorInvalidParam);
  m_margins.Assign(margins);
}

// Null counts as empty text. Only a real difference is recorded, but the runs are dropped even
// when the text is the same, leaving all of it in the default style.
void CTextBlock::SetText(const char16_t* text) {
  const std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
  if (value != m_text) {
    Record(TextUndoText, WString(m_text.begin(), m_text.end()), WString(value.begin(), value.end()));
    m_text.assign(value);
  }
  m_runs.clear();
}

// Builds the default style on first use. This getter can have a side effect: it asks the owner to
// create its text object, whose content then makes the style; the block's own content serves if
// there is none.
ISmartPtr<ICharStyle> CTextBlock::GetDefaultCharStyle() {
  if (!m_defaultStyle) {
    IRichTextEx* object = m_owner->GetTextObject(true);
    IRichContentEx* content = m_content;
    if (object) {
      if (ISmartPtr<IRichContentEx> holder = object->GetCollection()->GetContentRef()) content = holder.Get();
    }
    ITextStyle* style = content->CreateTextStyle(nullptr);
    // The line height is an absolute number, so a font size of 10 gives 12; it is set from the
    // size at this moment.
    style->SetLineHeight(1.2 * style->GetFontSize());
    style->SetFillColor(BlackRGB());
    m_defaultStyle = CCharStyle::Create(style, 0);
  }
  return m_defaultStyle;
}

// The last run that starts at or before `index` decides. With runs at 3 and 7, index 5 takes the
// run at 3 and index 1 the default. An index past the end gets the default instead of an error.
ISmartPtr<ICharStyle> CTextBlock::GetCharStyle(uint32_t index) {
  if (index >= m_text.size() || m_runs.empty()) return GetDefaultCharStyle();
  ISmartPtr<ICharStyle> style = m_defaultStyle;
  for (const Run& run : m_runs) {
    if (run.start > index) break;
    style = run.style;
  }
  return style ? style : GetDefaultCharStyle();
}

// Styles the characters from `from` to `to`, both included. The value 0xFFFFFFFF for `from`
// replaces only the default and leaves the runs alone.
void CTextBlock::SetCharStyle(ICharStyle* style, uint32_t from, uint32_t to) {
  if (!style) ThrowEngineError(ErrorInvalidParam);
  if (from == 0xFFFFFFFFu) {
    m_defaultStyle.Assign(style);
    return;
  }
  if (to < from) ThrowEngineError(ErrorInvalidParam);
  const uint32_t length = GetTextLength();
  // Empty text always throws here, which also keeps `length - 1` below from wrapping around. An
  // end past the text is cut to the last character.
  if (from >= length) ThrowEngineError(ErrorOutOfRange);
  const uint32_t last = to < length - 1 ? to : length - 1;
  // A style for the whole text becomes the default, so no runs are needed.
  if (from == 0 && last == length - 1) {
    m_runs.clear();
    m_defaultStyle.Assign(style);
    return;
  }
  // One style per character, then the runs again from the changes along the text.
  std::vector<ICharStyle*> styles(length, m_defaultStyle.Get());
  // Spreads the old runs over the characters they cover; the last run has no successor and reaches
  // to the end of the text.
  for (size_t k = 0; k < m_runs.size(); ++k) {
    const uint32_t end = k + 1 < m_runs.size() ? m_runs[k + 1].start : length;
    for (uint32_t i = m_runs[k].start; i < end && i < length; ++i) styles[i] = m_runs[k].style.Get();
  }
  for (uint32_t i = from; i <= last; ++i) styles[i] = style;
  // The styles stay alive while the old runs are replaced.
  std::vector<Run> old;
  old.swap(m_runs);
  const ISmartPtr<ICharStyle> keep(style);
  ICharStyle* current = m_defaultStyle.Get();
  bool anyDefault = false;
  // A run starts wherever the style changes, including a change back to the default. With six
  // characters, default D and style S set on 2 to 3, the runs become S at 2 and D at 4.
  for (uint32_t i = 0; i < length; ++i) {
    if (styles[i] == m_defaultStyle.Get() && styles[i]) anyDefault = true;
    if (!styles[i] || styles[i] == current) continue;
    m_runs.push_back({i, ISmartPtr<ICharStyle>(styles[i])});
    current = styles[i];
  }
  // When no character uses the default any more, the last character's style takes its place. For
  // runs S at 0 and D at 2 in four characters, setting T on 2 to 3 gives S at 0 and T at 2, and T
  // becomes the default. The new run at 0 keeps the first characters from picking it up.
  if (!anyDefault && styles[length - 1]) m_defaultStyle.Assign(styles[length - 1]);
}

// Empty text removes all its keys, margins and alignment included, so the format of an empty block
// is not stored. Runs and the default style are not written here.
void CTextBlock::WriteTextBlock(PDF::IRawProps* data) {
  if (m_text.empty()) {
    for (const char16_t* key : {u"TxMg", u"TxAl", u"TxVA", u"TxA", u"TxW", u"Tx"}) data->Remove(key);
    return;
  }
  if (data->GetKind(u"TxMg") != PDF::RawPropDictionary) data->CreateChild(u"TxMg", true);
  if (ISmartPtr<PDF::IRawProps> margins = data->GetChild(u"TxMg")) {
    margins->SetNumber(u"l", m_margins->GetMargin(MarginLeft));
    margins->SetNumber(u"t", m_margins->GetMargin(MarginTop));
    margins->SetNumber(u"r", m_margins->GetMargin(MarginRight));
    margins->SetNumber(u"b", m_margins->GetMargin(MarginBottom));
  }
  SetNumberIfChanged(data, u"TxAl", m_alignment);
  SetNumberIfChanged(data, u"TxVA", m_verticalAlignment);
  SetNumberIfChanged(data, u"TxA", m_angle);
  data->SetBoolean(u"TxW", m_wrap);
  data->SetText(u"Tx", m_text.c_str(), false);
}

// Missing margins read as 0, not as the 3 a new block starts with, and a missing wrap flag reads
// as true. The values go through the setters, so differences are offered to the owner's undo.
void CTextBlock::ReadTextBlock(PDF::IRawProps* data) {
  double sides[4] = {0, 0, 0, 0};
  if (data->GetKind(u"TxMg") == PDF::RawPropDictionary) {
    if (ISmartPtr<PDF::IRawProps> margins = data->GetChild(u"TxMg")) {
      sides[0] = ReadNumber(margins.Get(), u"l", 0);
      sides[1] = ReadNumber(margins.Get(), u"t", 0);
      sides[2] = ReadNumber(margins.Get(), u"r", 0);
      sides[3] = ReadNumber(margins.Get(), u"b", 0);
    }
  }
  for (int i = 0; i < 4; ++i) m_margins->SetMargin(sides[i], 1u << i);
  // Stored as unsigned values: NaN, negatives and values past 32 bits give the defaults.
  SetAlignment(ReadShapeInt(data, u"TxAl", 0, kIntMax, TextAlignLeft));
  SetVerticalAlignment(ReadShapeInt(data, u"TxVA", 0, kIntMax, TextAlignTop));
  SetTextAngle(ReadShapeInt(data, u"TxA", 0, kIntMax, 0));
  SetWordWrap(data->GetKind(u"TxW") == PDF::RawPropBoolean ? data->GetBoolean(u"TxW") : true);
  const int32_t kind = data->GetKind(u"Tx");
  ISmartPtr<IStr> text;
  // Strings and names are both accepted; another kind leaves `text` null, which empties the block.
  if (kind == PDF::RawPropString || kind == PDF::RawPropName) text = data->GetText(u"Tx");
  SetText(text ? text->GetText() : nullptr);
  m_defaultStyle.Reset();
  // The default style comes from the first character of an existing text object. Passing false
  // matters: reading must not create an object for a block that has none.
  if (IRichTextEx* object = m_owner->GetTextObject(false)) {
    if (object->GetLength() > 0) {
      if (ITextStyle* first = object->GetStyleAt(0)) m_defaultStyle = CCharStyle::Create(first, 0);
    }
  }
}

// `textRect` is in the shape's frame, and `shapeMatrix` is applied last. Returns null when the
// owner has no text object or it doesn't lie in a group; for empty text it returns the object with
// its old characters removed, without asking for a new one.
IRichTextEx* CTextBlock::BuildTextObject(const tq_rect& textRect, const tq_matrix& shapeMatrix) {
  IRichTextEx* text = m_owner->GetTextObject(!m_text.empty());
  if (!text) return nullptr;
  if (const uint32_t length = text->GetLength()) text->DeleteText(0, length);
  if (m_text.empty()) return text;
  IRichObject* holder = text->GetCollection() ? text->GetCollection()->GetGroup() : nullptr;
  if (!holder || holder->GetType() != RichObjectGroup) return nullptr;

  tq_rect r = textRect;
  // The negated test also catches NaN, which `r.width < 3` would let through.
  if (!(r.width >= 3)) r.width = 3;
  if (!(r.height >= 3)) r.height = 3;
  double l = m_margins->GetMargin(MarginLeft), t = m_margins->GetMargin(MarginTop);
  double rr = m_margins->GetMargin(MarginRight), b = m_margins->GetMargin(MarginBottom);
  // Margins give way so that at least 3 units remain for the text, the right and bottom ones
  // first. With left 4 and right 5, a width of 10 drops the right margin and leaves 6; a width of
  // 6 can't hold even the left one plus 3, so both go.
  if (r.width < l + 3) {
    l = rr = 0;
  } else if (r.width < l + rr + 3) {
    rr = 0;
  }
  if (r.height < t + 3) {
    t = b = 0;
  } else if (r.height < t + b + 3) {
    b = 0;
  }
  r.x += l;
  r.y += t;
  r.width -= l + rr;
  r.height -= t + b;

  const ISmartPtr<ICharStyle> base = GetDefaultCharStyle();
  // All text goes in with the default style, and the runs are laid over it afterwards.
  text->InsertText(0, m_text.c_str(), base->GetTextStyle());
  const uint32_t length = GetTextLength();
  for (size_t k = 0; k < m_runs.size(); ++k) {
    const uint32_t start = m_runs[k].start;
    const uint32_t end = k + 1 < m_runs.size() ? m_runs[k + 1].start : length;
    // Undo can bring back a shorter text while the runs stay, so runs that reach past the end are
    // skipped: with 8 characters, a run from 10 to 15 is ignored.
    if (start < end && end <= length) text->SetStyle(start, end - start, m_runs[k].style->GetTextStyle());
  }

  uint32_t flags = m_wrap ? TextFormatHardWraps : 0;
  if (m_alignment != TextAlignNone) flags |= TextFormatPlaceLines;
  // Sideways text runs along the height of the rectangle: in an inner area of 200 by 50, lines at
  // 90 degrees have 50 to fill.
  const double width = m_angle % 180 == 0 ? r.width : r.height;
  if (flags) text->Format(flags, width, m_alignment);

  // Measured in the block's frame, through the text's own matrix: text read from a PDF page
  // keeps its baseline frame upward inside the downward frame of the shape.
  tq_matrix own;
  text->GetMatrix(own);
  tq_rect measured;
  text->GetBounds(own, measured);
  const double tw = measured.width, th = measured.height;
  // The first baseline lies this far below the top of the laid-out box. The layout's own box
  // decides, not the font's ascent: the two differ by the line spacing's share above the glyphs,
  // and placing by the ascent pushed bottom-aligned and turned texts out of their rectangle.
  double ascent = 0;
  if (measured.width > 0 || measured.height > 0) {
    // The box is measured from the baseline, so its top is normally negative: a y of -9 gives an
    // ascent of 9. Only a box without any extent falls back to the font's metrics, scaled by the
    // font size.
    ascent = -measured.y;
  } else if (CTextStyle* first = AsTextStyle(text->GetStyleAt(0))) {
    double up = 0, down = 0, gap = 0;
    if (first->GetFontMetrics(up, down, gap)) ascent = up * first->GetFontSize();
  }

  tq_matrix placement = ComputeTextMatrix(r, tw, th, ascent, m_angle, m_verticalAlignment);
  tq_rect placed;
  // The fit is checked before the shape's matrix is multiplied in, while `placed` and `r` are
  // still in the same frame. A text that overflows in either direction is clipped to `r`.
  holder->GetBounds(placement, placed);
  if (r.width < placed.width || r.height < placed.height) {
    IPath* clip = text->GetCollection()->GetContent()->CreatePath();
    clip->AddRect(r, false, true);
    tq_matrix inverse;
    // The group's matrix will act on the clip too, so the rectangle is first taken back through
    // the placement.
    if (placement.GetInverse(inverse)) clip->Transform(inverse);
    clip->Transform(own);
    text->SetClip(clip);
  } else {
    // A text that fits again must lose the clip of an earlier build.
    text->SetClip(nullptr);
  }
  placement.Multiply(shapeMatrix, true);
  // The text group lies in a shape group, whose children only the shape changes.
  static_cast<IRichGroupEx*>(holder)->SetMatrixUnlocked(placement);
  return text;
}

// Copies the format but neither the text nor the runs. The margins object is shared with the
// source, while the default style gets a wrapper of its own with tag 0, so SetTextStyle on one
// block's style doesn't reach the other's.
CTextBlock* CTextBlock::CopyTextFormat(IShapeTextHelper* owner) {
  CTextBlock* copy = Create(m_content, owner);
  copy->m_wrap = m_wrap;
  copy->m_alignment = m_alignment;
  copy->m_verticalAlignment = m_verticalAlignment;
  copy->m_angle = m_angle;
  copy->m_margins = m_margins;
  if (m_defaultStyle) copy->m_defaultStyle = CCharStyle::Create(m_defaultStyle->GetTextStyle(), 0);
  return copy;
}

// Stores the colour, size, family and packed font traits. An absent colour or family name removes
// its key, so no value from an earlier save remains.
void CTextBlock::WriteCharStyle(ICharStyle* style, PDF::IRawProps* data) {
  ITextStyle* text = style->GetTextStyle();
  const ColorRecord color = text->GetFillColor();
  if (color.tag != ColorTagNone) {
    ColorRecord rgba{};
    ColorToRGBAFloat(rgba, &color);
    if (data->GetKind(u"TxC") != PDF::RawPropDictionary) data->CreateChild(u"TxC", true);
    if (ISmartPtr<PDF::IRawProps> c = data->GetChild(u"TxC")) {
      c->SetNumber(u"r", rgba.GetFloat(0));
      c->SetNumber(u"g", rgba.GetFloat(1));
      c->SetNumber(u"b", rgba.GetFloat(2));
      c->SetNumber(u"a", rgba.GetFloat(3));
    }
  } else {
    data->Remove(u"TxC");
  }
  SetNumberIfChanged(data, u"Sz", text->GetFontSize());
  IFont* font = text->GetFont();
  ISmartPtr<IStr> family = font ? font->GetFamilyName() : nullptr;
  if (family && family->GetText() && *family->GetText()) {
    data->SetText(u"FF", family->GetText(), false);
  } else {
    data->Remove(u"FF");
  }
  const int32_t stretch = font ? font->GetStretch() : 0;
  const int32_t weight = font ? font->GetWeight() : 400;
  const bool italic = font && font->GetStyle() != 0;
  // The low byte holds the weight in steps of 50, bits 8 to 11 the stretch, and 0x2000 marks
  // italic. Weight 700, stretch 5 and italic give 14 + 0x500 + 0x2000 = 0x250E. Weights between
  // steps are rounded down: 430 comes back as 400.
  const int32_t packed = ((stretch & 15) << 8) | ((weight / 50) & 255) | (italic ? 0x2000 : 0);
  SetNumberIfChanged(data, u"FS", packed);
}

// Changes the text style that `style` already holds, so whatever shares that text style changes
// with it. Without a stored colour the text becomes black.
void CTextBlock::ReadCharStyle(ICharStyle* style, PDF::IRawProps* data) {
  ITextStyle* text = style->GetTextStyle();
  ColorRecord color = BlackRGB();
  if (data->GetKind(u"TxC") == PDF::RawPropDictionary) {
    if (ISmartPtr<PDF::IRawProps> c = data->GetChild(u"TxC")) {
      color.SetFloat(0, static_cast<float>(ReadNumber(c.Get(), u"r", 0)));
      color.SetFloat(1, static_cast<float>(ReadNumber(c.Get(), u"g", 0)));
      color.SetFloat(2, static_cast<float>(ReadNumber(c.Get(), u"b", 0)));
    }
  }
  text->SetFillColor(color);
  double size = ReadNumber(data, u"Sz", text->GetFontSize());
  // Zero, negative and huge sizes are refused in favour of the current size.
  if (!(size > 0 && size < 1e5)) size = text->GetFontSize();
  IFont* font = text->GetFont();
  ISmartPtr<IStr> family;
  if (data->GetKind(u"FF") == PDF::RawPropString || data->GetKind(u"FF") == PDF::RawPropName)
    family = data->GetText(u"FF");
  // Without a stored family, the current font's name is used, so the stored traits can still be
  // applied to it.
  if (!family && font) family = font->GetFamilyName();
  const int32_t packed = ReadShapeInt(data, u"FS", 0, kIntMax, 0);
  if (!family || !family->GetText() || !*family->GetText()) {
    // Without a family name to ask for, the style keeps its font and takes the size.
    text->SetFontSize(size);
    return;
  }
  // Unpacks what WriteCharStyle packed: 0x250E gives 14 * 50 = 700, italic, and stretch 5. Italic
  // needs 0x2000 with 0x1000 clear, so 0x3000 reads as upright.
  text->SetFontByName(family->GetText(), size, (packed & 255) * 50, (packed & 0x3000) == 0x2000,
                      (packed >> 8) & 15);
}

}  // namespace Content
}  // namespace TQ
