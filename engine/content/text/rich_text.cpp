/*
 * Keeps a text as a singly linked chain of runs, each with one style, and edits, measures, copies
 * and restores it by unit index. The editing calls check their arguments first, open an edit scope
 * that holds one undo record, then splice runs and finish by notifying the change. The append
 * calls and InsertSpacing work on the chain directly, without a record or a notification. Code
 * that changes the chain must reset the cached length, and a run that leaves it must go through
 * DropRun, which forgets the tail hint and keeps the run for RestoreState to reuse.
 */
#include "engine/content/text/rich_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_layout.h"
#include "engine/content/text/text_region.h"
#include "engine/content/text/text_style.h"
#include "engine/content/undo/undo_operations.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"

namespace TQ::Content {
namespace {

uint32_t Length(const char16_t* text) {
  uint32_t n = 0;
  while (text[n]) ++n;
  return n;
}

bool Contains(const char16_t* text, uint32_t count, char16_t unit) {
  for (uint32_t i = 0; i < count; ++i)
    if (text[i] == unit) return true;
  return false;
}

// CanDisplay reads zero-terminated text.
bool CanDisplay(CTextStyle* style, const char16_t* text, uint32_t count) {
  const WString copy(text, count);
  return style->CanDisplay(copy.c_str());
}

// A missing style or a size that is not finite counts as 0, which AdjustmentFor answers with no
// shift instead of dividing by it.
double SafeSize(CTextStyle* style) {
  const double size = style ? style->GetFontSize() : 0;
  return std::isfinite(size) ? size : 0;
}

// Thousandths of an em that move a run right by `amount` text units; 0 at size 0.
float AdjustmentFor(double amount, CTextStyle* style) {
  const double size = SafeSize(style);
  if (size == 0 || !std::isfinite(amount)) return 0;
  // The sign turns because a positive adjustment moves left: 6 units to the right at size 12 give
  // 6 * -1000 / 12 = -500.
  const double value = amount * -1000.0 / size;
  return std::isfinite(value) ? static_cast<float>(value) : 0;
}

}  // namespace

// Only rich texts answer kind RichObjectText.
CRichText* AsRichText(IRichObject* object) {
  return object && object->GetType() == RichObjectText ? static_cast<CRichText*>(object) : nullptr;
}

// An edit's undo record is made before the first change and finished after the last.
CRichText::CEditScope::CEditScope(CRichText* text) : m_text(text) {
  // Only the outermost scope makes a record. ResetAutoText opens a scope and calls DeleteText,
  // which opens another; the inner one finds depth 1, so both changes undo as one step.
  if (m_text->m_editDepth == 0) {
    ISmartPtr<CUndoText> record = PushUndoRecord<CUndoText>(m_text->GetContent(), m_text);
    m_record = record.Detach();
  }
  // The depth rises last: if making the record throws, the destructor does not run and the count
  // is still balanced.
  ++m_text->m_editDepth;
}

CRichText::CEditScope::~CEditScope() {
  if (--m_text->m_editDepth != 0) return;
  if (!m_record) return;
  // An exception leaving a destructor would end the program, so a failed Finish is caught here.
  try {
    m_record->Finish();
  } catch (...) {
    // Out of memory at the edit's end: the record cannot restore anything, and says so.
    m_record->MarkBroken();
  }
  // Balances the reference that Detach took over in the constructor.
  m_record->Release();
}

CRichText::CRichText(IRichCollectionEx* collection) : CRichObject(collection) {
  IRichContentEx* content = collection ? collection->GetContent() : nullptr;
  IRichContentProvider* provider = content ? content->GetProvider() : nullptr;
  if (!provider || !(provider->GetType() & 1) || collection->IsLocked()) return;
  // On a page whose y axis points up, text stands upright through a flip under the space of
  // the collection's owner.
  IRichObject* parent = collection->GetParent();
  if (!parent) return;
  tq_matrix total;
  parent->GetTotalMatrix(total);
  tq_matrix inverse;
  // A space that cannot be inverted leaves the text with its default matrix.
  if (!total.GetInverse(inverse)) return;
  // Under a parent that scales both axes by 2 this gives (0.5, 0, 0, -0.5, 0, 0): the parent's
  // scale is cancelled and only the flip remains.
  m_fields.matrix = tq_matrix(1, 0, 0, -1, 0, 0).Multiplied(inverse);
}

// A length of -1 means unknown and makes the next GetLength count again. Changes that leave the
// units alone call NotifyModified directly.
void CRichText::Modified() {
  m_length = -1;
  NotifyModified();
}

// Refuses null, foreign objects and styles of another content, so that a run or the default style
// never points at a style outside its own content.
CTextStyle* CRichText::CheckStyle(ITextStyle* style) {
  CTextStyle* checked = style ? AsTextStyle(style) : nullptr;
  if (!checked || checked->GetContent() != GetContent()) ThrowEngineError(ErrorInvalidParam);
  return checked;
}

// Made on first need and then kept. Insert drops it once the first run exists, because from then
// on the runs carry the styles.
CTextStyle* CRichText::DefaultStyle() {
  if (!m_defaultStyle) m_defaultStyle = AsTextStyle(GetContent()->CreateTextStyle(nullptr));
  return m_defaultStyle;
}

CSubString* CRichText::LastRun() const {
  // The tail is only a hint about where to start: runs linked behind it later are still found by
  // walking on. It must be a run of the present chain, and it is ignored when the chain is empty.
  CSubString* run = m_tail && m_first ? m_tail : m_first;
  while (run && run->GetNextRun()) run = run->GetNextRun();
  m_tail = run;
  return run;
}

CSubString* CRichText::NewRun() {
  if (!m_spare.empty()) {
    CSubString* run = m_spare.back();
    m_spare.pop_back();
    run->SetNext(nullptr);
    return run;
  }
  return CSubString::FromText(GetContent()->GetArena(), DefaultStyle(), nullptr, 0, 0, false, nullptr);
}

// Clears the run's link as well as its contents, so a caller must read the next run before
// dropping this one.
void CRichText::DropRun(CSubString* run) {
  m_tail = nullptr;
  run->Clear();
  run->SetNext(nullptr);
  m_spare.push_back(run);
}

uint32_t CRichText::GetLength() {
  if (m_length < 0) {
    uint64_t total = 0;
    for (CSubString* run = m_first; run; run = run->GetNextRun()) total += run->GetLength();
    // The sum is taken in 64 bits and capped at the largest 32-bit value. The cache is a signed
    // 64-bit number, so -1 stays distinct from every possible length.
    m_length = static_cast<int64_t>(std::min<uint64_t>(total, UINT32_MAX));
  }
  return static_cast<uint32_t>(m_length);
}

WString CRichText::AllText() {
  WString all;
  for (CSubString* run = m_first; run; run = run->GetNextRun()) {
    WString part;
    run->GetText(part);
    all += part;
  }
  return all;
}

char16_t CRichText::UnitAt(uint32_t index) {
  uint32_t start = 0;
  for (CSubString* run = m_first; run; run = run->GetNextRun()) {
    const uint32_t length = run->GetLength();
    if (index < start + length) {
      const tq_array<char16_t>& chars = run->GetCharacters(true);
      // An index past the end, or past the characters its run really has, gives 0 rather than an
      // error.
      return index - start < chars.Count() ? chars[index - start] : 0;
    }
    start += length;
  }
  return 0;
}

ISmartPtr<IStr> CRichText::GetText() {
  // No runs at all gives null, while a chain holding only an empty run gives an empty string.
  if (!m_first) return nullptr;
  return CRefString::CreateFromWide(AllText());
}

ITextStyle* CRichText::GetLastStyle() {
  CSubString* last = LastRun();
  return last ? static_cast<ITextStyle*>(last->GetTextStyle()) : DefaultStyle();
}

ITextStyle* CRichText::GetStyleAt(uint32_t index) {
  uint32_t start = 0;
  for (CSubString* run = m_first; run; run = run->GetNextRun()) {
    const uint32_t length = run->GetLength();
    // An empty run can never match, as its end equals its start; the style comes from the run that
    // really holds the unit. An index equal to the length throws.
    if (index < start + length) return run->GetTextStyle();
    start += length;
  }
  ThrowEngineError(ErrorOutOfRange);
}

// Returns the run that starts at the index, cutting one in two if needed, and null at the end of
// the text. With runs of 3 and 4 units, index 3 returns the second run uncut, index 5 cuts it
// after 2 units and returns the rest, and index 7 returns null with the second run as the one
// before.
CSubString* CRichText::SplitAt(uint32_t index, CSubString** before) {
  CSubString* previous = nullptr;
  uint32_t start = 0;
  for (CSubString* run = m_first; run; previous = run, run = run->GetNextRun()) {
    const uint32_t length = run->GetLength();
    // The loop step still makes the empty run the previous one, so the caller gets the direct
    // neighbour in the chain and can link behind it.
    if (length == 0 && run != m_first) continue;
    if (index == start && length > 0) {
      if (before) *before = previous;
      return run;
    }
    if (index > start && index < start + length) {
      CSubString* tail = run->Split(index - start, GetContent()->GetArena());
      if (before) *before = run;
      return tail;
    }
    start += length;
  }
  if (before) *before = previous;
  return nullptr;
}

void CRichText::InsertText(uint32_t index, const char16_t* text, ITextStyle* style) {
  if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
  const uint32_t length = GetLength();
  if (index > length) ThrowEngineError(ErrorOutOfRange);
  CTextStyle* checked = style ? CheckStyle(style) : nullptr;
  // An auto text takes an explicit style only while it is empty. The checks all come before the
  // scope, so a refused call makes no undo record.
  if (IsAutoText() && style && length != 0) ThrowEngineError(ErrorInvalidUse);
  CEditScope scope(this);
  Insert(index, text, Length(text), checked, false);
}

void CRichText::InsertLineBreak(uint32_t index) {
  if (index > GetLength()) ThrowEngineError(ErrorOutOfRange);
  CEditScope scope(this);
  // With no style given, the break takes the one InsertRun picks from its neighbours.
  Insert(index, u"\n", 1, nullptr, false);
}

void CRichText::Insert(uint32_t index, const char16_t* text, uint32_t count, CTextStyle* style,
                       bool forceNewRun) {
  const bool loneBreak = count == 1 && text[0] == u'\n';
  if (!m_first) {
    if (!style) style = DefaultStyle();
    // A PDF font's text with breaks in it goes to InsertRun, which cuts it up and sends the first
    // piece back here. That piece is a single line or a lone break, so it fails this test and the
    // recursion ends.
    if (!(style->IsPDFFont() && count > 1 && Contains(text, count, u'\n'))) {
      const bool fit = !style->IsGlyphIndexed() && !loneBreak && !CanDisplay(style, text, count);
      // The matrix is what DeleteText kept when the text was emptied, so new text starts where the
      // old one stood. Identity is passed as no placement.
      const tq_matrix* placement = m_textMatrix.IsIdentity() ? nullptr : &m_textMatrix;
      m_first = CSubString::FromText(GetContent()->GetArena(), style, text, count, 0, fit, placement);
      m_defaultStyle = nullptr;
      Modified();
      return;
    }
  }
  InsertRun(index, text, count, style, forceNewRun);
  Modified();
}

void CRichText::InsertRun(uint32_t index, const char16_t* text, uint32_t count, CTextStyle* style,
                          bool forceNewRun) {
  const bool loneBreak = count == 1 && text[0] == u'\n';
  const uint32_t length = GetLength();
  if (!style) {
    if (!m_first) {
      style = DefaultStyle();
    } else if (index >= length) {
      style = AsTextStyle(GetStyleAt(length - 1));
    } else if (index > 0) {
      const char16_t before = UnitAt(index - 1);
      // Text takes the style of the unit before it, except after a line break, where it takes that
      // of the line it joins. In "ab\ncd" an insertion at 1 follows "a", and one at 3 follows "c".
      style = AsTextStyle(GetStyleAt(before == u'\n' ? index : index - 1));
    } else {
      style = AsTextStyle(GetStyleAt(0));
    }
  }
  if (loneBreak && style->IsPDFFont()) forceNewRun = true;
  if (style->IsPDFFont() && count > 1 && Contains(text, count, u'\n')) {
    // A PDF font shows no line breaks: each line and each break becomes its own run.
    uint32_t at = index;
    // Inserting "ab\ncd" at 4 puts "ab" at 4, the break at 6 and "cd" at 7. Empty lines make no
    // run of their own, so two breaks in a row give just two break runs.
    for (uint32_t i = 0; i < count;) {
      uint32_t j = i;
      while (j < count && text[j] != u'\n') ++j;
      if (j > i) {
        if (!m_first) {
          // In an empty text the first piece goes through Insert, which gives the first run the
          // kept placement.
          Insert(at, text + i, j - i, style, true);
        } else {
          InsertRun(at, text + i, j - i, style, true);
          m_length = -1;
        }
        at += j - i;
      }
      if (j < count) {
        if (!m_first) {
          Insert(at, u"\n", 1, style, true);
        } else {
          InsertRun(at, u"\n", 1, style, true);
          m_length = -1;
        }
        ++at;
      }
      i = j + 1;
    }
    return;
  }
  const bool cannotShow = !loneBreak && !style->IsGlyphIndexed() && !CanDisplay(style, text, count);
  // Glyph-indexed text, text the font cannot show and pieces that must stand alone are never
  // merged into a neighbour, even one of the same style.
  const bool newRun = style->IsGlyphIndexed() || cannotShow || forceNewRun;
  // The run holding the index, the offset in it, and the run before the index.
  CSubString* previous = nullptr;
  CSubString* holder = nullptr;
  uint32_t offset = 0;
  uint32_t start = 0;
  for (CSubString* run = m_first; run; run = run->GetNextRun()) {
    const uint32_t runLength = run->GetLength();
    if (index < start + runLength) {
      holder = run;
      offset = index - start;
      break;
    }
    // Empty runs other than the head are passed over, so the merge below looks at the last run
    // that has units.
    if (runLength > 0 || run == m_first) previous = run;
    start += runLength;
  }
  if (holder && offset == 0 && holder == m_first) previous = nullptr;
  if (!newRun) {
    if (holder && offset != 0 && holder->GetTextStyle() == style) {
      holder->Insert(text, count, offset);
      return;
    }
    // At a border between two runs the one before is tried first, so the new text extends what
    // precedes it; the run after is used only if the first has another style.
    if (!(holder && offset != 0)) {
      if (previous && previous->GetTextStyle() == style) {
        previous->Insert(text, count, previous->GetLength());
        return;
      }
      if (holder && holder->GetTextStyle() == style) {
        holder->Insert(text, count, 0);
        return;
      }
    }
  }
  CSubString* run =
      CSubString::FromText(GetContent()->GetArena(), style, text, count, 0, cannotShow, nullptr);
  if (holder && offset != 0) {
    // Inside a run of another style, the holder keeps its first units and the new run goes between
    // it and the cut-off rest.
    CSubString* tail = holder->Split(offset, GetContent()->GetArena());
    holder->SetNext(run);
    run->SetNext(tail);
  } else if (index == 0) {
    // The new head takes over the anchor of the text.
    tq_matrix placement;
    if (m_first->GetPlacement(placement)) {
      run->SetPlacement(&placement);
      m_first->SetPlacement(nullptr);
    }
    run->SetNext(m_first);
    m_first = run;
  } else if (previous) {
    run->SetNext(previous->GetNextRun());
    previous->SetNext(run);
  } else {
    run->SetNext(m_first);
    m_first = run;
  }
}

// A count past the end is cut to the text. Deleting everything, deleting from the front and
// deleting further in are handled apart, because the first two must save the anchor that the head
// run carries.
void CRichText::DeleteText(uint32_t first, uint32_t count) {
  if (count == 0) ThrowEngineError(ErrorInvalidParam);
  const uint32_t length = GetLength();
  if (first >= length) ThrowEngineError(ErrorOutOfRange);
  CEditScope scope(this);
  if (first == 0 && count >= length) {
    // The last style and the placement are read before the runs are dropped, which clears them;
    // the next Insert into the empty text uses both.
    m_defaultStyle = AsTextStyle(GetLastStyle());
    tq_matrix placement;
    if (!m_first->GetPlacement(placement)) placement = tq_matrix();
    m_textMatrix = placement;
    for (CSubString* run = m_first; run;) {
      CSubString* next = run->GetNextRun();
      DropRun(run);
      run = next;
    }
    m_first = nullptr;
    Modified();
    return;
  }
  if (first == 0) {
    tq_matrix placement;
    const bool placed = m_first->GetPlacement(placement);
    uint32_t left = count;
    while (left > 0 && m_first) {
      const uint32_t runLength = m_first->GetLength();
      // With runs of 3 and 4 units, deleting 5 drops the first run whole and takes 2 units off the
      // second.
      if (left >= runLength) {
        CSubString* next = m_first->GetNextRun();
        DropRun(m_first);
        m_first = next;
        left -= runLength;
      } else {
        m_first->RemoveUnits(0, left, true);
        left = 0;
      }
    }
    // Whichever run is now the head gets the old head's placement, or none if that had none, so
    // the rest of the text keeps its anchor.
    if (m_first) m_first->SetPlacement(placed ? &placement : nullptr);
    Modified();
    return;
  }
  CSubString* previous = nullptr;
  CSubString* run = m_first;
  uint32_t start = 0;
  while (run) {
    const uint32_t runLength = run->GetLength();
    if (first < start + runLength) break;
    start += runLength;
    previous = run;
    run = run->GetNextRun();
  }
  uint32_t offset = first - start;
  uint32_t left = count;
  while (run && left > 0) {
    const uint32_t removed = run->RemoveUnits(offset, left, run == m_first);
    // The minimum keeps the unsigned count from wrapping if a run reports more units removed than
    // were asked for.
    left -= std::min(left, removed);
    CSubString* next = run->GetNextRun();
    if (run->GetLength() == 0 && run != m_first) {
      // The emptied run is unlinked before DropRun clears its own link; the next run was read
      // above for the same reason.
      if (previous) previous->SetNext(next);
      DropRun(run);
    } else {
      previous = run;
    }
    run = next;
    // Later runs lose units from their start: deleting 3 units at 2 from runs of 3 and 4 takes one
    // off the end of the first and two off the front of the second.
    offset = 0;
  }
  Modified();
}

void CRichText::SetStyle(uint32_t first, uint32_t count, ITextStyle* style) {
  const uint32_t length = GetLength();
  // With no text to style, the call stores the style for the text to come.
  if (first == 0 && count == 0 && length == 0) {
    CTextStyle* checked = CheckStyle(style);
    CEditScope scope(this);
    m_defaultStyle = checked;
    NotifyModified();
    return;
  }
  if (!style || count == 0) ThrowEngineError(ErrorInvalidParam);
  CTextStyle* checked = CheckStyle(style);
  if (first >= length) ThrowEngineError(ErrorOutOfRange);
  // An auto text can be restyled only as a whole, which keeps it from being cut into several runs.
  if (IsAutoText() && !(first == 0 && count >= length)) ThrowEngineError(ErrorInvalidUse);
  CEditScope scope(this);
  // Comparing with what is left avoids an overflow of first + count: at length 10 and first 4, a
  // count of UINT32_MAX ends at 10.
  const uint32_t end = count >= length - first ? length : first + count;
  CSubString* run = SplitAt(first, nullptr);
  // This second cut leaves the run found above valid, because a split run keeps its front part and
  // returns the rest as a new run.
  if (end < length) SplitAt(end, nullptr);
  uint32_t position = first;
  while (run && position < end) {
    const uint32_t runLength = run->GetLength();
    IRefObject* newData = checked->GetFontData();
    // Stored codes belong to the font data they were made for, so they go when the new style
    // brings different data. The test needs the run's old style, so it comes before SetTextStyle.
    if (newData && newData != run->GetTextStyle()->GetFontData()) run->DropCodes();
    run->SetTextStyle(checked);
    position += runLength;
    run = run->GetNextRun();
  }
  Modified();
}

ISmartPtr<ITextRegionEx> CRichText::CreateTextRegionLocal() {
  ISmartPtr<Graphics::IRegion> region(CApp::Instance()->GetFactory()->CreateRegion().Get());
  RCTextLayoutContext context;
  context.Init(GetContent(), region.Get(), nullptr);
  const WString& text = context.LayoutText(this, false);
  return ISmartPtr<ITextRegionEx>(
      MakeRef<CTextRegion>(region.Get(), std::u16string_view(text.data(), text.size())).Get());
}

ISmartPtr<ITextRegionEx> CRichText::CreateTextRegion(const tq_matrix& matrix) {
  ISmartPtr<ITextRegionEx> region = CreateTextRegionLocal();
  // The region is built in the text's own space and then moved in place, so the caller's matrix
  // does not take part in the layout.
  matrix.TransformQuadList(region->GetRegion());
  return region;
}

void CRichText::GetBounds(const tq_matrix& matrix, tq_rect& bounds) {
  bounds.SetEmpty();
  if (!m_first) return;
  RCTextLayoutContext context;
  context.Init(GetContent(), nullptr, nullptr);
  context.LayoutText(this, false);
  // A layout that produced nothing leaves the rectangle empty and untransformed.
  if (!context.HasBounds()) return;
  bounds = context.GetBounds();
  matrix.TransformRect(bounds);
}

void CRichText::GetTextBounds(tq_rect& bounds) {
  RCTextLayoutContext context;
  context.Init(GetContent(), nullptr, nullptr);
  context.LayoutText(this, true);
  bounds = context.GetBounds();
}

void CRichText::SetMarkTag(const char16_t* tag) {
  // The tag is what IsAutoText goes by, so replacing it would turn the object into an ordinary
  // text.
  if (IsAutoText()) ThrowEngineError(ErrorInvalidUse);
  SetMarkTagEx(tag);
}

ISubText* CRichText::AppendCodes(ITextStyle* style, const uint8_t* codes, uint32_t count, float adjustment,
                                 const tq_matrix* matrix) {
  CTextStyle* checked = CheckStyle(style);
  CSubString* run =
      CSubString::FromCodes(GetContent()->GetArena(), checked, codes, count, adjustment, matrix);
  // Starting from the tail hint, a series of appends follows about one link each instead of
  // walking the whole chain every time.
  if (CSubString* last = LastRun())
    last->SetNext(run);
  else
    m_first = run;
  m_length = -1;
  return run;
}

ISubText* CRichText::AppendCodesAndText(ITextStyle* style, const uint8_t* codes, uint32_t codeCount,
                                        const char16_t* text, uint32_t textCount, const tq_matrix* matrix) {
  CTextStyle* checked = CheckStyle(style);
  CSubString* run = CSubString::FromCodesAndText(GetContent()->GetArena(), checked, codes, codeCount, text,
                                                 textCount, matrix);
  if (CSubString* last = LastRun())
    last->SetNext(run);
  else
    m_first = run;
  m_length = -1;
  return run;
}

ISubText* CRichText::AppendText(ITextStyle* style, const char16_t* text, uint32_t count, float adjustment,
                                ISubText* after) {
  CTextStyle* checked = CheckStyle(style);
  CSubString* anchor = nullptr;
  if (after) {
    // The given run is looked up in this chain rather than used directly; without one, the new run
    // goes to the end.
    for (CSubString* run = m_first; run && !anchor; run = run->GetNextRun())
      if (static_cast<ISubText*>(run) == after) anchor = run;
    // A run of another text would link two chains.
    if (!anchor) ThrowEngineError(ErrorInvalidParam);
  }
  CSubString* run =
      CSubString::FromText(GetContent()->GetArena(), checked, text, count, adjustment, false, nullptr);
  if (anchor) {
    // The new run takes over the link first, or the rest of the chain would be lost.
    run->SetNext(anchor->GetNextRun());
    anchor->SetNext(run);
  } else if (CSubString* last = LastRun()) {
    last->SetNext(run);
  } else {
    m_first = run;
  }
  m_length = -1;
  return run;
}

ISubText* CRichText::GetFirstRun() { return m_first; }

// Makes each index the start of a run and sets that run's adjustment: indices 1 and 3 in "abcd"
// leave runs "a", "bc" and "d", the last two adjusted. Splitting moves no unit, so later indices
// stay valid. Indices past the end are skipped, and the last adjusted run is returned, or null if
// there was none.
ISubText* CRichText::InsertSpacing(const uint32_t* indices, uint32_t count, bool inTextUnits, float amount) {
  if (count && !indices) ThrowEngineError(ErrorInvalidParam);
  CSubString* last = nullptr;
  for (uint32_t k = 0; k < count; ++k) {
    if (indices[k] >= GetLength()) continue;
    CSubString* run = SplitAt(indices[k], nullptr);
    m_length = -1;
    if (!run) continue;
    // An amount in text units is converted with the size of the run it lands on, so one amount can
    // give different adjustments across styles.
    run->SetAdjustment(inTextUnits ? AdjustmentFor(amount, run->GetTextStyle()) : amount);
    last = run;
  }
  return last;
}

bool CRichText::IsAutoText() {
  IMarkInfoEx* info = m_fields.markInfo;
  const char16_t* tag = info ? info->GetTagRaw() : nullptr;
  return tag && std::u16string_view(tag) == kAutoTextTag;
}

void CRichText::ResetAutoText() {
  if (!IsAutoText()) return;
  // A single run is already the wanted form; otherwise the text becomes one space in its last
  // style.
  if (m_first && !m_first->GetNextRun()) return;
  CTextStyle* style = AsTextStyle(GetLastStyle());
  CEditScope scope(this);
  if (m_first) DeleteText(0, std::max<uint32_t>(GetLength(), 1));
  m_defaultStyle = style;
  Insert(0, u" ", 1, style, false);
}

// The copies are linked to each other but to no text yet; Clone makes the returned head the first
// run of the new object.
ISubText* CRichText::CopyRuns(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  CSubString* head = nullptr;
  CSubString* tail = nullptr;
  for (CSubString* run = m_first; run; run = run->GetNextRun()) {
    CSubString* copy = run->CopyTo(target);
    if (tail)
      tail->SetNext(copy);
    else
      head = copy;
    tail = copy;
  }
  return head;
}

IRichObject* CRichText::Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) {
  IRichObject* copy = RichObjectOps::Clone(*this, m_fields, targetCollection, targetContent);
  auto* text = static_cast<CRichText*>(copy);
  text->m_first = static_cast<CSubString*>(CopyRuns(targetContent));
  text->m_textMatrix = m_textMatrix;
  if (m_defaultStyle)
    text->m_defaultStyle =
        targetContent == GetContent() ? m_defaultStyle : AsTextStyle(m_defaultStyle->CopyTo(targetContent));
  text->m_length = -1;
  return copy;
}

void CRichText::SetMatrixUnlocked(const tq_matrix& matrix) {
  // The record is made while the old matrix is still in place and is given the new one as its redo
  // state. Without a record the matrix is simply set.
  if (ISmartPtr<CUndoObject> record = PushUndoRecord<CUndoObject>(GetContent(), this))
    matrix.GetValues(record->GetRedoState().matrix);
  m_fields.matrix = matrix;
  NotifyModified();
}

void CRichText::Clear() {
  for (CSubString* run = m_first; run; run = run->GetNextRun()) run->Clear();
  for (CSubString* run : m_spare) run->Clear();
  // The object itself is never destroyed: its own buffers go here.
  tq_vector<CSubString*>().swap(m_spare);
}

// Flattens the chain into two buffers, with the counts kept per run: "ab" and "cde" are stored as
// "abcde" with counts 2 and 3. RestoreState must walk the runs in the same order to find each
// slice.
void CRichText::SaveState(RichTextState& state) {
  state.runs.clear();
  state.chars.clear();
  state.codes.clear();
  for (CSubString* run = m_first; run; run = run->GetNextRun()) {
    RichTextRun value{};
    value.style = run->GetTextStyle();
    value.adjustment = run->GetAdjustment();
    tq_matrix placement;
    value.hasPlacement = run->GetPlacement(placement);
    if (value.hasPlacement) placement.GetValues(value.placement);
    // Characters and codes are derived from each other on first use (a layout, a drawing); a
    // state holds both where they can be derived, so that a later derivation leaves the text as
    // its undo records saw it.
    try {
      run->GetCharacters(true);
      run->GetCodes();
    } catch (const CException&) {
      // A run whose other form cannot be derived is kept in the form it has.
    }
    const tq_array<char16_t>& chars = run->GetCharacters(false);
    const tq_array<uint8_t>& codes = run->GetStoredCodes();
    value.charCount = chars.Count();
    value.codeCount = codes.Count();
    state.chars.insert(state.chars.end(), chars.Data(), chars.Data() + chars.Count());
    state.codes.insert(state.codes.end(), codes.Data(), codes.Data() + codes.Count());
    state.runs.push_back(value);
  }
  state.defaultStyle = m_defaultStyle;
  m_textMatrix.GetValues(state.textMatrix);
}

void CRichText::RestoreState(const RichTextState& state) {
  // The existing runs are refilled in order; what is missing comes from the spare runs.
  m_tail = nullptr;
  CSubString* run = m_first;
  CSubString* previous = nullptr;
  size_t charAt = 0, codeAt = 0;
  for (const RichTextRun& value : state.runs) {
    // The counts are checked against the buffers before a run is given pointers into them.
    if (charAt + value.charCount > state.chars.size() || codeAt + value.codeCount > state.codes.size())
      ThrowEngineError(ErrorInvalidUse);
    if (!run) {
      run = NewRun();
      if (previous)
        previous->SetNext(run);
      else
        m_first = run;
    }
    run->Assign(value.style, value.adjustment, value.hasPlacement ? value.placement : nullptr,
                state.chars.data() + charAt, value.charCount, state.codes.data() + codeAt, value.codeCount);
    charAt += value.charCount;
    codeAt += value.codeCount;
    previous = run;
    run = run->GetNextRun();
  }
  // The chain is cut after the last refilled run before the surplus is dropped. Restoring 2 runs
  // into a text of 4 refills two and sets two aside, and a later restore of 4 takes them back
  // through NewRun.
  if (previous)
    previous->SetNext(nullptr);
  else
    m_first = nullptr;
  while (run) {
    CSubString* next = run->GetNextRun();
    DropRun(run);
    run = next;
  }
  m_defaultStyle = state.defaultStyle;
  m_textMatrix = tq_matrix(state.textMatrix);
  m_length = -1;
}

bool CRichText::ApplyUndo(bool redo, Viewer::IUndoOperation* operation) {
  // Records of the common object fields are tried first, then those of the text; any other
  // operation is left alone and answered with false.
  if (RichObjectOps::ApplyUndo(*this, m_fields, redo, operation)) return true;
  auto* record = dynamic_cast<CUndoText*>(operation);
  if (!record) return false;
  record->Apply(this, redo);
  Modified();
  return true;
}

}  // namespace TQ::Content
