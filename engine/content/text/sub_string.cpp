/*
 * Holds one run of text in two parallel buffers, UTF-16 characters and font codes, and derives one
 * from the other where the font allows it. The style decides how codes are read: two-byte glyph
 * indices, codes of a PDF encoding, or XPS glyph entries. Callers count in text units, and
 * CodePosition turns such an offset into a byte position for inserting, removing and splitting. An
 * edit has to keep both buffers in step or clear the codes so that they are derived again. Runs
 * live in an arena and form a chain through m_next.
 */
#include "engine/content/text/sub_string.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/content/model/rich_content.h"
#include "engine/content/text/text_style.h"
#include "engine/content/text/xps_glyph_run.h"
#include "engine/fonts/pdf/font_encoding.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/xps/xps_font.h"

namespace TQ::Content {
namespace {

template <class T>
void InsertAt(tq_array<T>& array, uint32_t at, const T* values, uint32_t count) {
  if (at > array.Count()) ThrowEngineError(ErrorOutOfRange);
  if (count == 0) return;
  if (!values) ThrowEngineError(ErrorInvalidParam);
  const uint32_t tail = array.Count() - at;
  array.Append(values, count);
  // The pointer is taken after Append, since growing the array may move its storage.
  T* data = array.Data();
  // The new values went to the end; rotate them into place.
  std::rotate(data + at, data + at + tail, data + at + tail + count);
}

// The range check subtracts instead of adding, so a huge count cannot wrap around. The tail is
// moved bytewise, so T has to be trivially copyable.
template <class T>
void RemoveAt(tq_array<T>& array, uint32_t at, uint32_t count) {
  if (at > array.Count() || count > array.Count() - at) ThrowEngineError(ErrorOutOfRange);
  T* data = array.Data();
  if (count) std::memmove(data + at, data + at + count, sizeof(T) * (array.Count() - at - count));
  array.SetCount(array.Count() - count);
}

template <class T>
void MoveTail(tq_array<T>& from, uint32_t at, tq_array<T>& to) {
  if (at > from.Count()) ThrowEngineError(ErrorOutOfRange);
  to.Append(from.Data() + at, from.Count() - at);
  from.SetCount(at);
}

// CR LF and a lone CR become LF.
void AppendNormalised(tq_array<char16_t>& out, const char16_t* text, uint32_t count) {
  if (count && !text) ThrowEngineError(ErrorInvalidParam);
  for (uint32_t i = 0; i < count; ++i) {
    if (text[i] == u'\r') {
      out.Append(u'\n');
      if (i + 1 < count && text[i + 1] == u'\n') ++i;
    } else {
      out.Append(text[i]);
    }
  }
}

// Reads decimal digits from `at` and leaves `at` behind them. The value sticks at UINT32_MAX
// instead of wrapping, and `present` tells a written 0 from no digits at all.
uint32_t ReadNumber(const uint8_t* codes, uint32_t count, uint32_t& at, bool& present) {
  uint64_t value = 0;
  present = false;
  while (at < count && codes[at] >= '0' && codes[at] <= '9') {
    value = std::min<uint64_t>(value * 10 + (codes[at] - '0'), UINT32_MAX);
    present = true;
    ++at;
  }
  return static_cast<uint32_t>(value);
}

PDF::IFontEx* PDFFontOf(IRefObject* data) {
  return data && data->GetType() == kPDFFontObjectType ? dynamic_cast<PDF::IFontEx*>(data) : nullptr;
}

// High byte first: 0x0141 in two bytes is stored as 01 41. A byte count of 0 appends nothing.
void AppendCode(tq_array<uint8_t>& codes, uint32_t code, int32_t bytes) {
  for (int32_t k = bytes - 1; k >= 0; --k) codes.Append(static_cast<uint8_t>(code >> (8 * k)));
}

}  // namespace

// Reads one cluster starting at byte `at` and reports where the next begins. In "(2:1)45;46" the
// first call gives 2 units, 1 glyph and end 8, the second gives 1, 1 and end 10. An entry without
// a map counts as one unit and one glyph, and so does a missing or zero number in a map.
bool NextXPSCluster(const uint8_t* codes, uint32_t count, uint32_t at, XPSCluster& cluster) {
  if (at >= count) return false;
  cluster = XPSCluster{1, 1, at, at};
  uint32_t p = at;
  uint32_t wanted = 1;
  if (codes[p] == '(') {
    ++p;
    bool present = false;
    const uint32_t units = ReadNumber(codes, count, p, present);
    cluster.units = units == 0 ? 1 : units;
    if (p < count && codes[p] == ':') {
      ++p;
      const uint32_t glyphs = ReadNumber(codes, count, p, present);
      wanted = present && glyphs > 0 ? glyphs : 1;
    }
    while (p < count && codes[p] != ')' && codes[p] != ';') ++p;
    if (p < count && codes[p] == ')') ++p;
  }
  // The cluster takes as many of its glyph entries as there are, up to the next cluster map.
  uint32_t taken = 0;
  for (;;) {
    while (p < count && codes[p] != ';') ++p;
    ++taken;
    if (p >= count) break;
    ++p;  // the ";"
    // A map that promises more glyphs than follow is cut down: "(1:3)7;8" yields 2 glyphs. A ";"
    // at the very end closes the last entry and does not open another.
    if (taken == wanted || p >= count || codes[p] == '(') break;
  }
  cluster.glyphs = taken;
  cluster.end = p;
  return true;
}

CSubString::CSubString(CTextStyle* style, const tq_matrix* placement) : m_style(style) {
  if (placement) {
    m_placement[0] = placement->a, m_placement[1] = placement->b, m_placement[2] = placement->c;
    m_placement[3] = placement->d, m_placement[4] = placement->e, m_placement[5] = placement->f;
    m_hasPlacement = true;
  }
}

// Makes a run that is not yet linked into a chain. It is entered in the release list of its
// style's content, so the style has to be known at this point and nothing here deletes single
// runs.
CSubString* CSubString::Make(OS::IClusterHeap* arena, CTextStyle* style, const tq_matrix* placement) {
  if (!arena || !style) ThrowEngineError(ErrorInvalidParam);
  auto* run = new (arena) CSubString(style, placement);
  style->GetContent()->AddToReleaseList(run);
  return run;
}

CSubString* CSubString::FromCodes(OS::IClusterHeap* arena, CTextStyle* style, const uint8_t* codes,
                                  uint32_t count, float adjustment, const tq_matrix* placement) {
  if (count && !codes) ThrowEngineError(ErrorInvalidParam);
  CSubString* run = Make(arena, style, placement);
  run->m_codes.Append(codes, count);
  run->m_adjustment = adjustment;
  return run;
}

CSubString* CSubString::FromCodesAndText(OS::IClusterHeap* arena, CTextStyle* style, const uint8_t* codes,
                                         uint32_t codeCount, const char16_t* text, uint32_t textCount,
                                         const tq_matrix* placement) {
  if ((codeCount && !codes) || (textCount && !text)) ThrowEngineError(ErrorInvalidParam);
  CSubString* run = Make(arena, style, placement);
  run->m_codes.Append(codes, codeCount);
  run->m_chars.Append(text, textCount);
  return run;
}

CSubString* CSubString::FromText(OS::IClusterHeap* arena, CTextStyle* style, const char16_t* text,
                                 uint32_t count, float adjustment, bool fitFont, const tq_matrix* placement) {
  if (count && !text) ThrowEngineError(ErrorInvalidParam);
  if (!style) ThrowEngineError(ErrorInvalidParam);
  // Fitting changes the font of the style, so it works on a clone and leaves other users of the
  // style alone. A lone line break is not fitted.
  if (fitFont && !(count == 1 && text[0] == u'\n')) {
    style = AsTextStyle(style->Clone());
    style->FitFontToText(text, static_cast<int32_t>(count));
  }
  CSubString* run = Make(arena, style, placement);
  run->m_adjustment = adjustment;
  // For a glyph-indexed style the units are glyph indices, not characters. They skip the line
  // break normalisation, which would turn glyph 13 into glyph 10.
  if (style->IsGlyphIndexed()) {
    for (uint32_t i = 0; i < count; ++i) AppendCode(run->m_codes, text[i], 2);
  } else {
    AppendNormalised(run->m_chars, text, count);
  }
  return run;
}

// Worked out from the current style at each call, so a new style can change how the stored codes
// are read. Glyph indexing takes precedence over the kind of font.
CSubString::CodeForm CSubString::GetCodeForm() {
  if (m_style->IsGlyphIndexed()) return FormGlyphs;
  IRefObject* data = GetFontData();
  if (!data) return FormNone;
  if (data->GetType() == kPDFFontObjectType) return FormPDF;
  if (data->GetType() == XPS::CXPSFont::kKind) return FormXPS;
  return FormNone;
}

IRefObject* CSubString::GetFontData() { return m_style->GetData(); }

// Only the style changes; codes already stored stay as they are and are read through the new font
// from then on. The style must come from the same content.
void CSubString::SetTextStyle(CTextStyle* style) {
  if (!style || style->GetContent() != m_style->GetContent()) ThrowEngineError(ErrorInvalidParam);
  m_style = style;
}

void CSubString::SetPlacement(const tq_matrix* placement) {
  m_hasPlacement = placement != nullptr;
  if (placement) {
    placement->GetValues(m_placement);
  } else {
    m_placement[0] = 1, m_placement[1] = 0, m_placement[2] = 0;
    m_placement[3] = 1, m_placement[4] = 0, m_placement[5] = 0;
  }
}

// PDF codes can be read only through the font they were written for, so their characters are
// derived first. Call this while the old style is still set.
void CSubString::DropCodes() {
  if (GetCodeForm() == FormPDF && !m_chars.Count()) DeriveCharacters();
  m_codes.Clear();
}

// Replaces the whole state except the link to the next run; a null placement stores the identity.
// The buffers are cleared before copying, so `chars` and `codes` must not point into this run.
void CSubString::Assign(CTextStyle* style, float adjustment, const double* placement, const char16_t* chars,
                        uint32_t charCount, const uint8_t* codes, uint32_t codeCount) {
  if (!style || (charCount && !chars) || (codeCount && !codes)) ThrowEngineError(ErrorInvalidParam);
  m_style = style;
  m_adjustment = adjustment;
  m_hasPlacement = placement != nullptr;
  for (int k = 0; k < 6; ++k) m_placement[k] = placement ? placement[k] : (k == 0 || k == 3 ? 1 : 0);
  m_chars.Clear();
  m_chars.Append(chars, charCount);
  m_codes.Clear();
  m_codes.Append(codes, codeCount);
}

// The symbolic lookup is used only without an encoding, or when the encoding succeeds but yields
// no text. The result can still be empty; callers count such a code as one unit.
void PDFCodeText(PDF::IFontEx* font, PDF::IFontEncoding* encoding, uint32_t code, WString& text) {
  text.clear();
  if (encoding && (!encoding->GetUnicode(code, text, false) || !text.empty())) return;
  PDF::SymbolicCodeText(font, code, text);
}

// Fills the characters only when there are none yet, and keeps the codes. One PDF code may yield
// several characters, so the two counts can differ.
void CSubString::DeriveCharacters() {
  if (m_chars.Count() || !m_codes.Count()) return;
  switch (GetCodeForm()) {
    case FormGlyphs:
      // The units given to the run are its glyph indices: they stand for its characters.
      for (uint32_t i = 0; i + 1 < m_codes.Count(); i += 2)
        m_chars.Append(static_cast<char16_t>((m_codes[i] << 8) | m_codes[i + 1]));
      return;
    case FormXPS:
      DeriveXPSCharacters(m_style, m_codes, m_chars);
      return;
    case FormPDF: {
      PDF::IFontEx* font = PDFFontOf(GetFontData());
      PDF::IFontEncoding* encoding = font->GetEncoding();
      if (!encoding) return;
      // Collected aside and moved in at the end, so an exception on the way leaves no partial
      // characters that would later pass for complete ones.
      tq_array<char16_t> chars;
      const uint8_t* cursor = m_codes.Data();
      const uint8_t* end = cursor + m_codes.Count();
      while (cursor < end) {
        uint32_t code = 0;
        const uint8_t* next = encoding->NextCode(cursor, end, code);
        WString text;
        if (!next || next <= cursor) {
          // Bytes that form no code read as one unknown character each.
          chars.Append(u'?');
          ++cursor;
          continue;
        }
        PDFCodeText(font, encoding, code, text);
        if (!text.empty()) {
          chars.Append(text.data(), static_cast<uint32_t>(text.size()));
        } else {
          chars.Append(u'?');
        }
        cursor = next;
      }
      m_chars = std::move(chars);
      return;
    }
    case FormNone:
      return;
  }
}

// The reverse of DeriveCharacters, for glyph indices and PDF fonts only; in the other forms the
// codes stay empty.
void CSubString::DeriveCodes() {
  if (m_codes.Count() || !m_chars.Count()) return;
  const CodeForm form = GetCodeForm();
  if (form == FormGlyphs) {
    for (char16_t unit : m_chars) AppendCode(m_codes, unit, 2);
    return;
  }
  if (form != FormPDF) return;
  PDF::IFontEx* font = PDFFontOf(GetFontData());
  const std::u16string_view text(m_chars.Data(), m_chars.Count());
  if (font->IsSymbolic() && font->GetProgramFormat() == FontFormatType1) {
    // The symbol code page: the private-use image of each byte, or the byte itself.
    for (char16_t unit : text) {
      const uint32_t low = unit & 0xFF;
      // U+F041 and U+0041 both become byte 0x41, while U+0394 becomes "?".
      m_codes.Append(static_cast<uint8_t>(unit < 0x100 || (unit & 0xFF00) == 0xF000 ? low : '?'));
    }
    return;
  }
  PDF::IFontEncoding* encoding = font->GetEncoding();
  if (!encoding) return;
  AString bytes;
  // The text is encoded as a whole first. If that fails, each unit is tried alone and only those
  // that fail are replaced by the code of "?", so one missing character does not spoil the rest.
  if (encoding->EncodeText(text, bytes, false)) {
    m_codes.Append(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    return;
  }
  int32_t questionBytes = 0;
  const uint32_t question = encoding->FindCode(u'?', questionBytes, false);
  for (char16_t unit : text) {
    bytes.clear();
    if (encoding->EncodeText(std::u16string_view(&unit, 1), bytes, false)) {
      m_codes.Append(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    } else {
      AppendCode(m_codes, question, questionBytes);
    }
  }
}

// Without `derive` the result may be empty even though the run has codes.
const tq_array<char16_t>& CSubString::GetCharacters(bool derive) {
  if (derive) DeriveCharacters();
  return m_chars;
}

const tq_array<uint8_t>& CSubString::GetCodes() {
  DeriveCodes();
  return m_codes;
}

// In XPS form a cluster counts the larger of its units and glyphs, and characters beyond the last
// cluster are added. "abc" with "(2:1)45" gives 2 + 1 = 3; "a" with "(1:2)7;8" gives 2.
uint32_t CSubString::GetLength() {
  if (GetCodeForm() != FormXPS) return GetCharacters(true).Count();
  uint64_t length = 0;
  uint32_t left = m_chars.Count();
  XPSCluster cluster{};
  for (uint32_t at = 0; NextXPSCluster(m_codes.Data(), m_codes.Count(), at, cluster); at = cluster.end) {
    // The units of a cluster never reach past the run's own characters.
    const uint32_t units = m_chars.Count() ? std::min(cluster.units, left) : cluster.units;
    left -= std::min(left, units);
    length += std::max(units, cluster.glyphs);
  }
  length += left;
  return static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX));
}

// Finds the byte where the code for a text offset starts. An offset inside a code or cluster moves
// to its end: if the first PDF code reads as "ffi", offsets 1 to 3 all give the byte after it.
// Past the end, glyph and PDF forms stop at the last byte, while XPS form throws.
uint32_t CSubString::CodePosition(uint32_t offset) {
  switch (GetCodeForm()) {
    case FormGlyphs:
      return std::min(offset * 2u, m_codes.Count());
    case FormPDF: {
      PDF::IFontEx* font = PDFFontOf(GetFontData());
      PDF::IFontEncoding* encoding = font->GetEncoding();
      if (!encoding) return 0;
      const uint8_t* start = m_codes.Data();
      const uint8_t* cursor = start;
      const uint8_t* end = start + m_codes.Count();
      uint32_t produced = 0;
      // Has to count exactly as DeriveCharacters does, one unit for a bad byte and one for a code
      // without text. Otherwise the two buffers would be cut at different places.
      while (produced < offset && cursor < end) {
        uint32_t code = 0;
        const uint8_t* next = encoding->NextCode(cursor, end, code);
        WString text;
        if (!next || next <= cursor) {
          ++cursor;
          ++produced;
          continue;
        }
        PDFCodeText(font, encoding, code, text);
        produced += !text.empty() ? static_cast<uint32_t>(text.size()) : 1;
        cursor = next;
      }
      return static_cast<uint32_t>(cursor - start);
    }
    case FormXPS: {
      uint32_t position = 0;
      uint32_t at = 0;
      XPSCluster cluster{};
      while (position < offset) {
        if (!NextXPSCluster(m_codes.Data(), m_codes.Count(), at, cluster)) ThrowEngineError(ErrorOutOfRange);
        position += std::max(cluster.units, cluster.glyphs);
        at = cluster.end;
      }
      return at;
    }
    case FormNone:
      return 0;
  }
  return 0;
}

// The position counts units of this run. Line breaks are normalised first, so fewer units than
// `count` may go in.
void CSubString::Insert(const char16_t* text, uint32_t count, uint32_t position) {
  if (count && !text) ThrowEngineError(ErrorInvalidParam);
  tq_array<char16_t> inserted;
  AppendNormalised(inserted, text, count);
  if (GetCodeForm() == FormXPS) {
    const uint32_t at = CodePosition(position);
    if (at > m_codes.Count() || position > m_chars.Count()) ThrowEngineError(ErrorOutOfRange);
    // One glyph entry "?" per unit, kept apart from the entries around it.
    tq_array<uint8_t> entries;
    // Inserting two units at position 1 of "45;46" gives "45;?;?;46"; at the end of "45" it gives
    // "45;?;?". The separators are added only where a neighbouring entry needs one.
    if (at > 0 && m_codes[at - 1] != ';') entries.Append(';');
    for (uint32_t i = 0; i < inserted.Count(); ++i) {
      if (i) entries.Append(';');
      entries.Append('?');
    }
    if (at < m_codes.Count()) entries.Append(';');
    InsertAt(m_chars, position, inserted.Data(), inserted.Count());
    InsertAt(m_codes, at, entries.Data(), entries.Count());
    return;
  }
  // Text held only as codes has to become characters before the codes are cleared below. GetCodes
  // derives them again from the edited text.
  DeriveCharacters();
  if (position > m_chars.Count()) ThrowEngineError(ErrorOutOfRange);
  InsertAt(m_chars, position, inserted.Data(), inserted.Count());
  m_codes.Clear();
}

// The break becomes a run of its own, linked directly behind this one, without adjustment or
// placement. A null style takes the style of this run.
ISubText* CSubString::AddLineBreakAfter(OS::IClusterHeap* arena, CTextStyle* style) {
  CSubString* run = FromText(arena, style ? style : m_style, u"\n", 1, 0, false, nullptr);
  run->m_next = m_next;
  m_next = run;
  return run;
}

bool CSubString::GetPlacement(tq_matrix& matrix) {
  if (!m_hasPlacement) return false;
  matrix = tq_matrix(m_placement);
  return true;
}

void CSubString::GetText(WString& text) {
  text.clear();
  if (GetCodeForm() != FormXPS) {
    const tq_array<char16_t>& chars = GetCharacters(true);
    text.assign(chars.begin(), chars.end());
    return;
  }
  uint32_t used = 0;
  XPSCluster cluster{};
  for (uint32_t at = 0; NextXPSCluster(m_codes.Data(), m_codes.Count(), at, cluster); at = cluster.end) {
    const uint32_t units = std::min(cluster.units, m_chars.Count() - used);
    text.append(m_chars.Data() + used, units);
    used += units;
    // Glyphs beyond a cluster's units read as "?": "a" with "(1:2)7;8" gives "a?".
    if (cluster.glyphs > cluster.units) text.append(cluster.glyphs - cluster.units, u'?');
  }
  text.append(m_chars.Data() + used, m_chars.Count() - used);
}

void CSubString::Clear() {
  m_chars.Clear();
  m_codes.Clear();
}

// Answers how many units went, which is less than `count` when the range reaches past this run. A
// run emptied completely stays in the chain; unless it is the head, it also loses its placement
// and adjustment.
uint32_t CSubString::RemoveUnits(uint32_t first, uint32_t count, bool isHead) {
  const uint32_t length = GetLength();
  if (first > length) ThrowEngineError(ErrorOutOfRange);
  if (first == 0 && count >= length) {
    if (!isHead) {
      m_hasPlacement = false;
      static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
      std::memcpy(m_placement, kIdentity, sizeof m_placement);
      m_adjustment = 0;
      // When the removal ends exactly with this run's line break, the next run no longer starts a
      // line, so the adjustment that shifted it there is dropped. A larger count leaves that run
      // untouched.
      if (count == length && m_chars.Count() && m_chars[m_chars.Count() - 1] == u'\n' && m_next)
        m_next->m_adjustment = 0;
    }
    Clear();
    return length;
  }
  const uint32_t n = std::min(count, length - first);
  const CodeForm form = GetCodeForm();
  if (form == FormXPS) {
    // Both byte positions are found before anything is removed, since CodePosition walks the codes
    // as they stand.
    const uint32_t from = CodePosition(first);
    const uint32_t to = CodePosition(first + n);
    if (from > to || to > m_codes.Count()) ThrowEngineError(ErrorOutOfRange);
    RemoveAt(m_codes, from, to - from);
    // Glyphs without characters count towards the length, so the character range may end earlier
    // than the unit range and is clamped.
    const uint32_t charFrom = std::min(first, m_chars.Count());
    RemoveAt(m_chars, charFrom, std::min(n, m_chars.Count() - charFrom));
    return n;
  }
  // Codes are cut along with their characters rather than encoded again, so the remaining ones
  // keep their original bytes.
  if (m_codes.Count() && form != FormNone) {
    const uint32_t from = CodePosition(first);
    const uint32_t to = CodePosition(first + n);
    if (from > to || to > m_codes.Count()) ThrowEngineError(ErrorOutOfRange);
    RemoveAt(m_codes, from, to - from);
  } else {
    m_codes.Clear();
  }
  RemoveAt(m_chars, first, n);
  return n;
}

// This run keeps the units before `offset`; the rest goes to a new run with the same style and no
// placement, linked directly behind. In XPS form a cluster containing the offset stays whole in
// front.
CSubString* CSubString::Split(uint32_t offset, OS::IClusterHeap* arena) {
  CSubString* run = Make(arena, m_style, nullptr);
  const CodeForm form = GetCodeForm();
  if (form == FormXPS) {
    const uint32_t at = CodePosition(offset);
    if (at > m_codes.Count()) ThrowEngineError(ErrorOutOfRange);
    MoveTail(m_codes, at, run->m_codes);
    // The separator before the cut stays with the front part: "45;46" split at 1 leaves "45;",
    // which is trimmed to "45".
    if (m_codes.Count() && m_codes[m_codes.Count() - 1] == ';') m_codes.SetCount(m_codes.Count() - 1);
    MoveTail(m_chars, std::min(offset, m_chars.Count()), run->m_chars);
  } else {
    DeriveCharacters();
    if (offset > m_chars.Count()) ThrowEngineError(ErrorOutOfRange);
    if (m_codes.Count() && form != FormNone) MoveTail(m_codes, CodePosition(offset), run->m_codes);
    MoveTail(m_chars, offset, run->m_chars);
  }
  run->m_next = m_next;
  m_next = run;
  return run;
}

// Within the same content the style is shared; for another one it is copied there first, because a
// run and its style belong to one content. The copy is not linked to any chain.
CSubString* CSubString::CopyTo(IRichContentEx* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  CTextStyle* style = target == m_style->GetContent() ? m_style : AsTextStyle(m_style->CopyTo(target));
  tq_matrix placement(m_placement);
  CSubString* run = Make(target->GetArena(), style, m_hasPlacement ? &placement : nullptr);
  run->m_codes = m_codes;
  run->m_chars = m_chars;
  run->m_adjustment = m_adjustment;
  return run;
}

}  // namespace TQ::Content
