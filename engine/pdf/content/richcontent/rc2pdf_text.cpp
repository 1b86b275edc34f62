// Text objects of the rich-content writer: each object becomes one BT … ET, its lines placed with
// Td or Tm, its runs shown with Tj, ', T* and TJ in the font of their style. Runs read from PDF go
// back with their codes in their own font resource; fonts given by name or as programs become
// fonts of the document, made once per program and kind, and runs of characters are cut into
// parts that a simple (WinAnsi) font can show and parts that need a composite font.

#include "engine/pdf/content/richcontent/rc2pdf_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_font.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/fonts/pdf/glyph_lists.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/richcontent/rc2pdf_font_reuse.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

using ::TQ::Content::CRichFont;
using ::TQ::Content::CRichText;
using ::TQ::Content::CSubString;
using ::TQ::Content::CTextStyle;
using ::TQ::Content::FontStyleWord;
using ::TQ::Content::IRichFontStream;

namespace {

constexpr uint32_t kFlagCompositeText = 0x20;

bool IsFiniteMatrix(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

// A run that holds only a line break: the converter's line ends and typed breaks.
bool IsLineBreak(CSubString* run) {
  const tq_array<char16_t>& chars = run->GetCharacters(false);
  return run->GetStoredCodes().Count() == 0 && chars.Count() == 1 && chars[0] == u'\n';
}

CFont* PDFFontOfStyle(CTextStyle* style) {
  if (!style->IsPDFFont()) return nullptr;
  return dynamic_cast<CFont*>(style->GetFontData());
}

// True when the style's text comes from a font stream whose program is embedded whole (CFF
// outlines): such text goes only through the font that shows the program's glyphs.
bool ShowsStreamGlyphsOnly(CTextStyle* style) {
  IRichFontStream* stream = ::TQ::Content::AsRichFontStream(style->GetFontData());
  IFontFile* program = stream && stream->IsLoaded() ? stream->GetFontFile() : nullptr;
  if (!program) return false;
  const int32_t format = program->GetFormat();
  return format == FontFormatOpenTypeCFF || format == FontFormatCFF;
}

// Sets the font and size of the next piece, showing what is pending in the previous font first.
void UseFont(RC2PDFTextContext& context, CFont* font, double size) {
  Content::IPDFGraphics* graphics = context.graphics;
  if (graphics->GetFont() == font && graphics->GetFontSize() == size) return;
  if (!context.pending.empty()) context.lineStart = RC2PDFFlushText(context);
  graphics->SetFont(font, size);
}

// The pieces of a run in a PDF font of this document: its codes, as one piece.
class CCodePieces final : public IRC2PDFPieceWriter {
 public:
  CCodePieces(CSubString* run, CFont* font, double size) : m_run(run), m_font(font), m_size(size) {}

  bool NextPiece(RC2PDFTextContext& context, AString& bytes) override {
    if (m_done) return false;
    m_done = true;
    UseFont(context, m_font, m_size);
    const tq_array<uint8_t>& codes = m_run->GetCodes();
    bytes.assign(reinterpret_cast<const char*>(codes.Data()), codes.Count());
    return true;
  }

 private:
  CSubString* m_run;
  CFont* m_font;
  double m_size;
  bool m_done = false;
};

// Characters that leave the choice of font to the characters after them.
bool IsSignificant(char16_t c) {
  if (c >= 0x20 && c <= 0x22) return false;
  if (c >= 0x24 && c <= 0x2F) return false;
  if (c == 0x3B || c == 0x3C || c == 0x3E || c == 0x3F) return false;
  if (c >= 0x5B && c <= 0x5E) return false;
  if (c == 0x7B || c == 0x7D || c == 0x7E) return false;
  return true;
}

// The characters of a text in reverse order, a surrogate pair kept as one character.
WString VisualOrder(const WString& text) {
  WString out;
  out.reserve(text.size());
  for (size_t end = text.size(); end > 0;) {
    size_t start = end - 1;
    if (start > 0 && text[start] >= 0xDC00 && text[start] <= 0xDFFF && text[start - 1] >= 0xD800 &&
        text[start - 1] <= 0xDBFF)
      --start;
    out.append(text, start, end - start);
    end = start;
  }
  return out;
}

// The font an earlier write of the document made under `key`, or null.
CFont* DocumentFont(IDOMService* dom, const AString& key) {
  tq_map<AString, IDictionary*>* fonts = dom->GetProgramFontMap();
  if (!fonts) return nullptr;
  auto found = fonts->find(key);
  return found == fonts->end() ? nullptr : CFont::FromDictionary(found->second);
}

OS::CDWriteLibrary* TextServices() { return OS::CSystemTools::Instance()->GetDWriteLibrary(); }

// Scripts whose letters join, reorder or combine: text in them is shaped when shaping is asked for.
bool IsComplexScript(char16_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x0FFF) ||
         (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) || (c >= 0xFB1D && c <= 0xFEFF) ||
         (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E);
}

// The family and packed style the text services shape a style's characters in; false for fonts
// they cannot shape by family (PDF fonts, glyph-index streams).
bool ShapingFamily(CTextStyle* style, WString& family, uint32_t& word) {
  if (style->IsPDFFont() || style->IsGlyphIndexed()) return false;
  ::TQ::Content::IFont* font = style->GetFont();
  if (auto* rich = dynamic_cast<CRichFont*>(font)) {
    family = rich->GetFamilyText() ? rich->GetFamilyText() : u"";
    word = rich->GetStyleWord();
    return !family.empty();
  }
  if (IRichFontStream* stream = ::TQ::Content::AsRichFontStream(style->GetFontData())) {
    ::TQ::Content::IFont* view = stream->GetFontView();
    ISmartPtr<IStr> name = view ? view->GetFamilyName() : ISmartPtr<IStr>();
    if (!name || !name->GetText()) return false;
    family = name->GetText();
    word = FontStyleWord::Pack(view->GetWeight(), view->GetStyle() != 0, view->GetStretch());
    return !family.empty();
  }
  return false;
}

// A line feed inside a run of characters: the leading becomes the style's line height and the
// line origin moves down by it. Text of content made for a y-down page is written in a space
// mirrored back upright, so down is down there too.
void WriteLineFeed(RC2PDFTextContext& context, CTextStyle* style, bool) {
  double height = style->GetLineHeight();
  if (!std::isfinite(height)) height = 0;
  context.lineBreakPending = true;
  context.lineStart = RC2PDFFlushText(context);
  const double leading = height;
  context.graphics->SetLeading(leading);
  context.lineMatrix.e -= leading * context.lineMatrix.c;
  context.lineMatrix.f -= leading * context.lineMatrix.d;
}

// A run of characters in one style, as both kinds of piece writer take it.
class CRunPieces : public IRC2PDFPieceWriter {
 public:
  CRunPieces(RC2PDFTextFonts& fonts, CTextStyle* style, const char16_t* chars, uint32_t count, bool composite,
             double size, bool yUp, bool rightToLeft)
      : m_fonts(fonts),
        m_style(style),
        m_chars(chars),
        m_count(count),
        m_forceComposite(composite),
        m_size(size),
        m_yUp(yUp),
        m_rightToLeft(rightToLeft) {}

 protected:
  ~CRunPieces() = default;

  RC2PDFTextFonts& m_fonts;
  CTextStyle* m_style;
  const char16_t* m_chars;
  uint32_t m_count;
  bool m_forceComposite;
  double m_size;
  bool m_yUp;
  bool m_rightToLeft;
};

// Runs of fonts given by name or by program: cut at line feeds, and between parts that a simple
// font shows and parts that need a composite font. A line with right-to-left text is written in
// the visual order its bidi analysis gives, left to right.
class CCharacterPieces final : public CRunPieces {
 public:
  using CRunPieces::CRunPieces;

  bool NextPiece(RC2PDFTextContext& context, AString& bytes) override {
    if (m_shown >= m_order.size()) {
      if (m_at >= m_count) return false;
      while (m_chars[m_at] == u'\n') {
        WriteLineFeed(context, m_style, m_yUp);
        if (++m_at >= m_count) return false;
      }
      uint32_t end = m_at;
      while (end < m_count && m_chars[end] != u'\n') ++end;
      OrderLine(m_at, end);
      m_at = end;
    }
    if (ShowsStreamGlyphsOnly(m_style)) return NextStreamPiece(context, bytes);
    // The part's kind follows its first significant character; a part without one is simple.
    size_t end = m_shown;
    int32_t kind = -1;
    while (end < m_order.size()) {
      const char16_t c = m_chars[m_order[end]];
      if (IsSignificant(c)) {
        const bool simple = !m_forceComposite && RC2PDFIsSimpleEncodable(c);
        if (kind < 0) {
          kind = simple ? 0 : 1;
        } else if ((kind == 0) != simple) {
          break;
        }
      }
      ++end;
    }
    const bool composite = kind == 1;
    CFont* font = m_fonts.FontFor(m_style, composite, false);
    UseFont(context, font, m_size);
    bytes.clear();
    for (size_t i = m_shown; i < end; ++i) RC2PDFEncodeCharacter(font, composite, m_chars[m_order[i]], bytes);
    m_fonts.AddShownCodes(font, bytes);
    m_shown = end;
    return true;
  }

 private:
  // A font stream's text goes through the one font that shows its glyphs, the rest of the line
  // in one piece: its characters become the program's glyph ids and give the glyphs their text.
  bool NextStreamPiece(RC2PDFTextContext& context, AString& bytes) {
    CFont* font = m_fonts.FontFor(m_style, true, true);
    ISmartPtr<IFontFile> program;
    RC2PDFTextFonts::SourceProgram(font, program);
    if (!program) ThrowEngineError(ErrorInvalidFormat);
    UseFont(context, font, m_size);
    bytes.clear();
    const size_t end = m_order.size();
    for (size_t i = m_shown; i < end; ++i) {
      const uint32_t at = m_order[i];
      const char16_t c = m_chars[at];
      uint32_t point = c;
      uint32_t units = 1;
      // A pair of surrogates in logical order is one character; the low half of one written
      // after its high half is already shown.
      if (c >= 0xD800 && c <= 0xDBFF && at + 1 < m_count && m_chars[at + 1] >= 0xDC00 &&
          m_chars[at + 1] <= 0xDFFF) {
        point = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (m_chars[at + 1] - 0xDC00);
        units = 2;
      } else if (c >= 0xDC00 && c <= 0xDFFF && at > 0 && m_chars[at - 1] >= 0xD800 &&
                 m_chars[at - 1] <= 0xDBFF) {
        continue;
      }
      const uint16_t glyph = program->GlyphIdFromCode(point, true);
      bytes.push_back(static_cast<char>(glyph >> 8));
      bytes.push_back(static_cast<char>(glyph & 0xFF));
      if (glyph != 0) m_fonts.AddGlyphText(font, glyph, std::u16string_view(m_chars + at, units));
    }
    m_fonts.AddShownCodes(font, bytes);
    m_shown = end;
    return true;
  }

  void OrderLine(uint32_t start, uint32_t end) {
    m_order.clear();
    m_shown = 0;
    const uint32_t length = end - start;
    // Lines of left-to-right scripts only are not analysed.
    bool analyse = m_rightToLeft;
    for (uint32_t i = start; i < end && !analyse; ++i) analyse = IsComplexScript(m_chars[i]);
    tq_vector<uint8_t> levels;
    OS::CDWriteLibrary* library = analyse ? TextServices() : nullptr;
    if (library &&
        library->AnalyzeBidi(m_chars + start, static_cast<int32_t>(length), m_rightToLeft, levels) &&
        levels.size() == length) {
      m_order = RC2PDFVisualOrder(levels.data(), length);
      for (uint32_t& index : m_order) index += start;
      return;
    }
    m_order.resize(length);
    for (uint32_t i = 0; i < length; ++i) m_order[i] = start + i;
  }

  uint32_t m_at = 0;
  // The characters of the current line in the order they are written, and how many are.
  std::vector<uint32_t> m_order;
  size_t m_shown = 0;
};

// Runs of characters while shaping is in force: each line is shaped by the text services into
// glyph indices in visual order, written two bytes each through the font that shows glyphs, with
// each cluster's text recorded for its ToUnicode map. In a right-to-left paragraph a line with
// right-to-left text ends at the pen: its glyphs are placed to the left of it and the pen moves on
// by their width, leftwards.
// A line the services cannot shape in the font's own program goes as characters.
class CShapedPieces final : public CRunPieces {
 public:
  using CRunPieces::CRunPieces;

  bool NextPiece(RC2PDFTextContext& context, AString& bytes) override {
    if (m_trailing != 0 && !context.pending.empty()) context.pending.back().adjustment += m_trailing;
    m_trailing = 0;
    for (;;) {
      if (m_characters) {
        if (m_characters->NextPiece(context, bytes)) return true;
        m_characters.reset();
      }
      if (m_at >= m_count) return false;
      if (m_chars[m_at] == u'\n') {
        WriteLineFeed(context, m_style, m_yUp);
        ++m_at;
        continue;
      }
      uint32_t end = m_at;
      while (end < m_count && m_chars[end] != u'\n') ++end;
      const bool shaped = Shape(context, m_at, end, bytes);
      if (!shaped)
        m_characters = std::make_unique<CCharacterPieces>(m_fonts, m_style, m_chars + m_at, end - m_at,
                                                          m_forceComposite, m_size, m_yUp, m_rightToLeft);
      m_at = end;
      if (shaped) return true;
    }
  }

 private:
  bool Shape(RC2PDFTextContext& context, uint32_t start, uint32_t end, AString& bytes) {
    OS::CDWriteLibrary* library = TextServices();
    WString family;
    uint32_t word = 0;
    if (!library || !ShapingFamily(m_style, family, word)) return false;
    const int32_t length = static_cast<int32_t>(end - start);
    const char16_t* text = m_chars + start;
    tq_vector<uint8_t> levels;
    const bool rightToLeftText = library->AnalyzeBidi(text, length, m_rightToLeft, levels);
    if (levels.size() != static_cast<size_t>(length)) return false;
    tq_vector<uint16_t> glyphs;
    tq_vector<uint32_t> logical;
    tq_vector<WString> clusters;
    tq_vector<uint32_t> glyphClusters;
    if (!library->ShapeText(family.c_str(), word, text, length, levels.data(), glyphs, logical, &clusters,
                            &glyphClusters) ||
        glyphs.empty() || glyphClusters.size() != glyphs.size() || logical.size() != glyphs.size())
      return false;
    // A font that lacks some of the line's glyphs keeps the line's characters, and with them its text.
    if (std::find(glyphs.begin(), glyphs.end(), uint16_t{0}) != glyphs.end()) return false;
    CFont* font = m_fonts.FontFor(m_style, true, true);
    if (!m_fonts.ShapesWithProgram(font, family, word)) return false;
    ISmartPtr<IFontFile> program;
    RC2PDFTextFonts::SourceProgram(font, program);
    // Each cluster's text goes with its first glyph in logical order; a cluster of as many
    // glyphs as characters, each from its own character (a letter and its marks), gives every
    // glyph its own character, so that a glyph shown alone elsewhere keeps its marks' text here.
    std::vector<size_t> first(clusters.size(), SIZE_MAX);
    std::vector<uint32_t> glyphsOf(clusters.size(), 0);
    for (size_t g = 0; g < glyphs.size(); ++g) {
      const uint32_t k = glyphClusters[g];
      if (k >= first.size()) continue;
      ++glyphsOf[k];
      if (first[k] == SIZE_MAX || logical[g] < logical[first[k]]) first[k] = g;
    }
    std::vector<bool> ownCharacters(clusters.size(), false);
    for (size_t k = 0; k < clusters.size(); ++k) {
      if (glyphsOf[k] < 2 || glyphsOf[k] != clusters[k].size()) continue;
      std::vector<bool> taken(clusters[k].size(), false);
      bool distinct = true;
      for (size_t g = 0; g < glyphs.size() && distinct; ++g) {
        if (glyphClusters[g] != k) continue;
        const uint32_t at = logical[g] - logical[first[k]];
        distinct = logical[g] >= logical[first[k]] && at < taken.size() && !taken[at] &&
                   logical[g] < static_cast<uint32_t>(length) &&
                   !(text[logical[g]] >= 0xD800 && text[logical[g]] <= 0xDFFF);
        if (distinct) taken[at] = true;
      }
      ownCharacters[k] = distinct;
    }
    for (size_t g = 0; g < glyphs.size(); ++g) {
      const uint32_t k = glyphClusters[g];
      if (k < ownCharacters.size() && ownCharacters[k])
        m_fonts.AddGlyphText(font, glyphs[g], std::u16string_view(text + logical[g], 1));
    }
    for (size_t k = 0; k < clusters.size(); ++k) {
      if (first[k] == SIZE_MAX || ownCharacters[k]) continue;
      // The glyphs go in visual order, and readers turn right-to-left text back character by
      // character: the text of a right-to-left cluster of several characters (lam-alef, a
      // letter with its marks) is given in visual order too, so that it comes back logical.
      const uint32_t at = logical[first[k]];
      const bool reversed = at < levels.size() && (levels[at] & 1) != 0;
      const WString text = reversed ? VisualOrder(clusters[k]) : clusters[k];
      m_fonts.AddGlyphText(font, glyphs[first[k]], std::u16string_view(text.data(), text.size()));
    }
    UseFont(context, font, m_size);
    bytes.clear();
    bytes.reserve(glyphs.size() * 2);
    double width = 0;
    double spacing = m_style->GetCharSpacing();
    spacing = std::isfinite(spacing) && m_size != 0 ? spacing / m_size : 0;
    for (uint16_t glyph : glyphs) {
      bytes.push_back(static_cast<char>(glyph >> 8));
      bytes.push_back(static_cast<char>(glyph & 0xFF));
      const double advance = program ? program->GetAdvanceWidth(glyph) : 0;
      width += (std::isfinite(advance) ? advance : 0) + spacing;
    }
    m_fonts.AddShownCodes(font, bytes);
    if (m_rightToLeft && rightToLeftText && m_size != 0) {
      // Thousandths of an em: the glyphs start their width left of the pen and the pen ends there.
      const double move = std::round(width * 1000);
      if (move != 0 && std::isfinite(move)) {
        std::vector<RC2PDFTextElement>& pending = context.pending;
        if (pending.empty()) pending.push_back(RC2PDFTextElement{});
        pending.back().adjustment += move;
        context.pendingPiece = true;
        m_trailing = move;
      }
    }
    return true;
  }

  uint32_t m_at = 0;
  // The adjustment that follows the last shaped line, added once it is pending.
  double m_trailing = 0;
  std::unique_ptr<CCharacterPieces> m_characters;
};

// Whether the runs of a text are shaped: the content asks for it and a run of characters in a
// font the services shape holds right-to-left text or a script that needs shaping.
bool NeedsShaping(const RC2PDFContext& context, CSubString* first, bool rightToLeft) {
  if (!(context.formatFlags & ::TQ::Content::RichFormatShapeText)) return false;
  OS::CDWriteLibrary* library = TextServices();
  if (!library) return false;
  for (CSubString* run = first; run; run = run->GetNextRun()) {
    CTextStyle* style = run->GetTextStyle();
    WString family;
    uint32_t word = 0;
    if (!style || run->GetStoredCodes().Count() != 0 || !ShapingFamily(style, family, word)) continue;
    const tq_array<char16_t>& chars = run->GetCharacters(true);
    for (uint32_t i = 0; i < chars.Count(); ++i)
      if (IsComplexScript(chars[i])) return true;
    tq_vector<uint8_t> levels;
    if (chars.Count() &&
        library->AnalyzeBidi(chars.Data(), static_cast<int32_t>(chars.Count()), rightToLeft, levels))
      return true;
  }
  return false;
}

// A run of glyph indices: two bytes each, written through a composite font that shows glyphs.
class CGlyphPieces final : public IRC2PDFPieceWriter {
 public:
  CGlyphPieces(RC2PDFTextFonts& fonts, CSubString* run, CFont* font, double size)
      : m_fonts(fonts), m_run(run), m_font(font), m_size(size) {}

  bool NextPiece(RC2PDFTextContext& context, AString& bytes) override {
    if (m_done) return false;
    m_done = true;
    UseFont(context, m_font, m_size);
    const tq_array<uint8_t>& codes = m_run->GetStoredCodes();
    bytes.assign(reinterpret_cast<const char*>(codes.Data()), codes.Count() & ~1u);
    m_fonts.AddShownCodes(m_font, bytes);
    return true;
  }

 private:
  RC2PDFTextFonts& m_fonts;
  CSubString* m_run;
  CFont* m_font;
  double m_size;
  bool m_done = false;
};

}  // namespace

// The WinAnsi code of every character that has one (0 for none), made once: text is encoded a
// character at a time.
const std::array<uint8_t, 65536>& WinAnsiCodes() {
  static const std::array<uint8_t, 65536> codes = [] {
    std::array<uint8_t, 65536> table{};
    // The first code of a character wins, as a search from the start would find it.
    for (uint32_t code = 255; code >= 32; --code) {
      const char16_t* text = WinAnsiEncodingUnicode[code];
      if (text && text[0] && text[1] == 0) table[text[0]] = static_cast<uint8_t>(code);
    }
    return table;
  }();
  return codes;
}

bool RC2PDFIsSimpleEncodable(char16_t c) { return c >= 0x20 && WinAnsiCodes()[c] != 0; }

void RC2PDFEncodeCharacter(CFont* font, bool composite, char16_t c, AString& bytes) {
  if (composite) {
    // The composite fonts made here show code point c at CID c.
    bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
    return;
  }
  const uint8_t code = WinAnsiCodes()[c];
  (void)font;
  bytes.push_back(code ? static_cast<char>(code) : '?');
}

AString RC2PDFFontKey(const AString& name, bool glyphs, bool composite) {
  if (glyphs) return "glyphs-" + name;
  if (composite) return "comp-" + name;
  return name;
}

std::vector<uint32_t> RC2PDFVisualOrder(const uint8_t* levels, uint32_t count) {
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  if (!levels || count == 0) return order;
  uint8_t highest = 0, lowestOdd = 0xFF;
  for (uint32_t i = 0; i < count; ++i) {
    highest = std::max(highest, levels[i]);
    if (levels[i] & 1) lowestOdd = std::min(lowestOdd, levels[i]);
  }
  // From the highest level down to the lowest odd one, every maximal sequence at or above the
  // level is reversed.
  for (int32_t level = highest; level >= lowestOdd && level > 0; --level) {
    for (uint32_t i = 0; i < count;) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      uint32_t j = i;
      while (j < count && levels[order[j]] >= level) ++j;
      std::reverse(order.begin() + i, order.begin() + j);
      i = j;
    }
  }
  return order;
}

CFont* RC2PDFTextFonts::FontFor(CTextStyle* style, bool composite, bool glyphs) {
  IDOMService* dom = m_dom;
  if (!dom) ThrowEngineError(ErrorInvalidUse);
  IRefObject* data = style->GetFontData();
  if (IRichFontStream* stream = ::TQ::Content::AsRichFontStream(data)) {
    IFontFile* program = stream->IsLoaded() ? stream->GetFontFile() : nullptr;
    if (!program) ThrowEngineError(ErrorInvalidFormat);
    // A program embedded whole shows all its stream's text through one font of its glyphs: a
    // simple and a composite font beside it would carry the program again.
    if (ShowsStreamGlyphsOnly(style)) {
      composite = true;
      glyphs = true;
    }
    const AString key = RC2PDFFontKey(stream->GetKey(), glyphs, composite);
    auto found = m_byKey.find(key);
    if (found != m_byKey.end()) return found->second;
    // The program goes into the document once per kind, whichever content brings it: the
    // document keeps the fonts earlier writes made. It is embedded as a subset of
    // what the writes show with it, or whole where it cannot be subset.
    // A document read back from its file holds the fonts of earlier sessions' writes only on
    // its pages.
    CFont* font = DocumentFont(dom, key);
    if (!font) {
      font = RC2PDFFindWrittenFont(dom, program, composite || glyphs, glyphs);
      if (!font) {
        font = dom->CreateCIDFont(program, composite || glyphs, 0, nullptr, false, glyphs, true);
        if (!font) ThrowEngineError(ErrorInvalidFormat);
        if (!font->KeepSubsetSource(program) && font->IsComposite() && !font->IsEmbedded())
          font->EmbedProgram();
      }
      if (tq_map<AString, IDictionary*>* fonts = dom->GetProgramFontMap())
        (*fonts)[key] = font->GetDictionary();
    }
    m_byKey[key] = font;
    m_made.push_back(font);
    return font;
  }
  ::TQ::Content::IFont* described = style->GetFont();
  auto* named = dynamic_cast<CRichFont*>(described);
  WString family;
  if (named && named->GetFamilyText()) {
    family = named->GetFamilyText();
  } else if (ISmartPtr<IStr> name = described ? described->GetFamilyName() : ISmartPtr<IStr>();
             name && name->GetText() && *name->GetText()) {
    family = name->GetText();
  } else {
    family = u"Arial";
  }
  const int32_t weight = described ? described->GetWeight() : 400;
  const int32_t italic = described && described->GetStyle() != 0 ? 1 : 0;
  AString key =
      RC2PDFFontKey(WideToUtf8(family) + AString("/" + std::to_string(weight) + "/" + std::to_string(italic)),
                    glyphs, composite);
  auto found = m_byKey.find(key);
  if (found != m_byKey.end()) return found->second;
  CFont* font = DocumentFont(dom, key);
  if (!font && glyphs) {
    // Glyph indices go through a composite font over the program the family's composite font
    // shows, its CIDs the glyphs of that program.
    CFont* characters = FontFor(style, true, false);
    ISmartPtr<IFontFile> program;
    SourceProgram(characters, program);
    if (!program) ThrowEngineError(ErrorInvalidFormat);
    font = RC2PDFFindWrittenFont(dom, program.Get(), true, true);
    if (!font) {
      IName* base = characters->GetDictionary()->GetName("BaseFont");
      const WString baseName = base ? Utf8ToWide(AString(base->GetValue())) : WString();
      font = dom->CreateCIDFont(program.Get(), true, 0, baseName.empty() ? nullptr : baseName.c_str(), false,
                                true, true);
      if (font) font->KeepSubsetSource(program.Get());
    }
  } else if (!font) {
    font = dom->CreateStandardFont(family.c_str(), composite ? 1 : 5, weight, italic, composite, true, false,
                                   !composite);
    // A document read back from its file holds the fonts of earlier sessions' writes only on
    // its pages.
    ISmartPtr<IFontFile> program;
    if (font && !font->IsEmbedded()) font->GetFontFile(program, false, false);
    if (CFont* written = program ? RC2PDFFindWrittenFont(dom, program.Get(), composite, false) : nullptr)
      font = written;
  }
  if (font)
    if (tq_map<AString, IDictionary*>* fonts = dom->GetProgramFontMap())
      (*fonts)[key] = font->GetDictionary();
  if (!font) ThrowEngineError(ErrorInvalidFormat);
  m_byKey[key] = font;
  m_made.push_back(font);
  return font;
}

RC2PDFTextFonts::~RC2PDFTextFonts() {
  try {
    WriteSubsets();
  } catch (...) {
    // WriteSubsets logs what failed; a destructor lets nothing out.
  }
}

void RC2PDFTextFonts::AddShownCodes(CFont* font, std::string_view codes) {
  if (font && !codes.empty()) font->AddSubsetCodes(codes);
}

void RC2PDFTextFonts::WriteSubsets() {
  for (CFont* font : m_made) {
    try {
      font->WriteSubset();
    } catch (const CException& e) {
      // The font keeps the program it had; the other fonts are still written.
      if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
        LogLine(log) << "TQ: Typed text font " << font->GetNameText() << ": subset not written, "
                     << EngineErrorText(e.GetCode()) << "\n";
    }
  }
}

void RC2PDFTextFonts::SourceProgram(CFont* font, ISmartPtr<IFontFile>& program) {
  if (IFontFile* source = font->GetSubsetSource()) {
    program = ISmartPtr<IFontFile>(source);
    return;
  }
  font->GetFontFile(program, false, false);
}

bool RC2PDFTextFonts::ShapesWithProgram(CFont* font, const WString& family, uint32_t style) {
  auto found = m_shapes.find(font);
  if (found != m_shapes.end()) return found->second;
  bool same = false;
  ISmartPtr<IFontFile> program;
  SourceProgram(font, program);
  OS::CDWriteLibrary* library = TextServices();
  if (program && library) {
    WString name = family;
    uint32_t word = style;
    TComPtr<IDWriteFontFace> face;
    try {
      same = library->FindFontFace(name, word, face.ReleaseAndGetAddressOf(), nullptr) && face &&
             face->GetGlyphCount() == program->GetGlyphCount();
    } catch (const CException& e) {
      if (e.GetCode() == ErrorNotImplemented) throw;
      same = false;
    }
  }
  m_shapes[font] = same;
  return same;
}

namespace {

void AppendHex(AString& out, uint32_t value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFF);
  out += digits;
}

// The texts of a ToUnicode map this writer made: its bfchar pairs of one code and UTF-16 text.
void ReadGlyphTexts(IStreamObject* stream, std::map<uint16_t, WString>& texts) {
  ISmartPtr<IStream> data;
  try {
    stream->GetDecodedData(data, true);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorNotImplemented) throw;
    return;
  }
  if (!data) return;
  const uint64_t size = data->GetSize();
  if (size == 0 || size > (64u << 20)) return;
  AString bytes(static_cast<size_t>(size), '\0');
  data->Rewind();
  bytes.resize(data->Read(bytes.data(), static_cast<uint32_t>(size)));
  auto hex = [&](size_t& at, std::vector<uint16_t>& units) {
    units.clear();
    while (at < bytes.size() && bytes[at] != '<') ++at;
    if (at >= bytes.size()) return false;
    const size_t close = bytes.find('>', at);
    if (close == AString::npos) return false;
    const AString digits = bytes.substr(at + 1, close - at - 1);
    at = close + 1;
    for (size_t i = 0; i + 4 <= digits.size(); i += 4)
      units.push_back(static_cast<uint16_t>(std::strtoul(digits.substr(i, 4).c_str(), nullptr, 16)));
    return true;
  };
  for (size_t at = bytes.find("beginbfchar"); at != AString::npos; at = bytes.find("beginbfchar", at)) {
    at += 11;
    const size_t end = bytes.find("endbfchar", at);
    if (end == AString::npos) break;
    std::vector<uint16_t> code, text;
    while (at < end && hex(at, code) && at < end && hex(at, text)) {
      if (code.size() == 1 && !text.empty()) texts.emplace(code[0], WString(text.begin(), text.end()));
    }
    at = end;
  }
}

}  // namespace

void RC2PDFTextFonts::AddGlyphText(CFont* font, uint16_t glyph, std::u16string_view text) {
  if (!font || text.empty()) return;
  auto [it, added] = m_glyphTexts.try_emplace(font);
  GlyphTexts& entry = it->second;
  if (added) {
    // A map written by an earlier run keeps its texts.
    IDictionary* dictionary = font->GetDictionary();
    entry.stream = dictionary ? dictionary->GetStream("ToUnicode") : nullptr;
    if (entry.stream) ReadGlyphTexts(entry.stream, entry.texts);
  }
  if (entry.texts.emplace(glyph, WString(text.data(), text.size())).second) entry.changed = true;
}

void RC2PDFTextFonts::WriteGlyphTexts() {
  for (auto& [font, entry] : m_glyphTexts) {
    if (!entry.changed) continue;
    entry.changed = false;
    AString cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n/Registry "
        "(Adobe)\n"
        "/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    size_t left = entry.texts.size();
    auto next = entry.texts.begin();
    while (left > 0) {
      const size_t block = std::min<size_t>(left, 100);
      cmap += std::to_string(block) + " beginbfchar\n";
      for (size_t i = 0; i < block; ++i, ++next) {
        cmap += "<";
        AppendHex(cmap, next->first);
        cmap += "> <";
        for (char16_t unit : next->second) AppendHex(cmap, unit);
        cmap += ">\n";
      }
      cmap += "endbfchar\n";
      left -= block;
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(cmap.data(), static_cast<uint32_t>(cmap.size()));
    data->Rewind();
    IDictionary* dictionary = font->GetDictionary();
    if (entry.stream) {
      CreateFlateStream(m_dom, data.Get(), entry.stream);
    } else {
      entry.stream = CreateFlateStream(m_dom, data.Get());
      dictionary->Set("ToUnicode", dictionary->GetObjectFactory()->CreateReference(entry.stream));
    }
  }
}

void RC2PDFWriteText(RC2PDFContext& context, ::TQ::Content::IRichObject* object, double opacity,
                     RC2PDFTextUse clip, RC2PDFTextFonts& fonts) {
  CRichText* text = ::TQ::Content::AsRichText(object);
  if (!text) return;
  // An auto text shows the value its document gives it now.
  if (text->IsAutoText()) text->UpdateAutoText(nullptr, -1);
  CSubString* first = text->GetFirstSubString();
  if (!first) return;
  Content::IPDFGraphics* graphics = context.graphics;
  Content::CContentStream* stream = graphics->GetContentStream();
  if (!stream) ThrowEngineError(ErrorInvalidUse);
  // Content made for a y-down page raises its runs the other way.
  const bool yUp = !context.flipSource;
  RC2PDFTextContext tc;
  tc.writer = &context;
  tc.graphics = graphics;
  tc.clipText = clip != RC2PDFTextPainted;
  tc.clipOnly = clip == RC2PDFTextClipOnly;
  tc.riseSign = yUp;
  tc.opacity = std::isfinite(opacity) ? opacity : 1.0;
  // The paragraph's direction is its first run's.
  const bool rightToLeft = first->GetTextStyle() && first->GetTextStyle()->IsRightToLeft();
  const bool shaping = NeedsShaping(context, first, rightToLeft);
  graphics->BeginText();
  // The line matrix as the content stands: BT starts it at the identity.
  tq_matrix& line = tc.lineMatrix;
  line = tq_matrix();
  // Runs side by side mostly share their font: the last answer is kept, keyed by the style's
  // font data, which nothing replaces while the text is written.
  IRefObject* lastFontData = nullptr;
  CFont* lastPDFFont = nullptr;
  for (CSubString* run = first; run; run = run->GetNextRun()) {
    CTextStyle* style = run->GetTextStyle();
    if (!style) continue;
    tq_matrix placement;
    if (run->GetPlacement(placement) && IsFiniteMatrix(placement)) {
      tc.lineStart = RC2PDFFlushText(tc);
      // An explicit place replaces the pending move to the next line.
      tc.lineStart = false;
      const bool sameScale =
          std::fabs(placement.a - line.a) < 0.001 && std::fabs(placement.d - line.d) < 0.001 &&
          std::fabs(placement.b) < 0.001 && std::fabs(placement.c) < 0.001 && std::fabs(line.b) < 0.001 &&
          std::fabs(line.c) < 0.001 && std::fabs(line.a) > 1e-6 && std::fabs(line.d) > 1e-6;
      if (sameScale) {
        const double tx = (placement.e - line.e) / line.a;
        const double ty = (placement.f - line.f) / line.d;
        if (tx != 0 || ty != 0) stream->AddOp_Td(tx, ty);
        line.e += tx * line.a;
        line.f += ty * line.d;
      } else {
        stream->AddOp_Tm(placement);
        line = placement;
      }
    }
    if (IsLineBreak(run)) {
      double height = style->GetLineHeight();
      if (!std::isfinite(height)) height = 0;
      const double leading = height;
      tc.lineBreakPending = true;
      tc.lineStart = RC2PDFFlushText(tc);
      graphics->SetLeading(leading);
      line.e -= leading * line.c;
      line.f -= leading * line.d;
      continue;
    }
    RC2PDFWriteTextBlock(tc, run);
    double size = style->GetFontSize();
    if (!std::isfinite(size)) size = 0;
    if (!lastFontData || style->GetFontData() != lastFontData) {
      lastFontData = style->GetFontData();
      lastPDFFont = PDFFontOfStyle(style);
    }
    CFont* pdfFont = lastPDFFont;
    if (pdfFont && pdfFont->GetDictionary()->GetDOM() == graphics->GetDOM()) {
      CCodePieces pieces(run, pdfFont, size);
      tc.pieces = &pieces;
      RC2PDFWriteTextRun(tc, run);
      tc.pieces = nullptr;
      continue;
    }
    // A font of another document is not this one's: its run's characters are classified as
    // typed text is, in a font of its family.
    IRefObject* data = style->GetFontData();
    if (data && !pdfFont && !::TQ::Content::AsRichFontStream(data)) ThrowEngineError(ErrorNotImplemented);
    if (style->IsGlyphIndexed()) {
      CFont* font = fonts.FontFor(style, true, true);
      // Text given one character per glyph is what the glyphs show.
      const tq_array<uint8_t>& codes = run->GetStoredCodes();
      const tq_array<char16_t>& shown = run->GetCharacters(false);
      if (shown.Count() * 2 == codes.Count())
        for (uint32_t i = 0; i < shown.Count(); ++i)
          fonts.AddGlyphText(font, static_cast<uint16_t>(codes[2 * i] << 8 | codes[2 * i + 1]),
                             std::u16string_view(&shown[i], 1));
      CGlyphPieces pieces(fonts, run, font, size);
      tc.pieces = &pieces;
      RC2PDFWriteTextRun(tc, run);
      tc.pieces = nullptr;
      continue;
    }
    const tq_array<char16_t>& chars = run->GetCharacters(true);
    const bool composite = (context.flags & kFlagCompositeText) != 0;
    WString family;
    uint32_t word = 0;
    if (shaping && ShapingFamily(style, family, word)) {
      CShapedPieces pieces(fonts, style, chars.Data(), chars.Count(), composite, size, yUp, rightToLeft);
      tc.pieces = &pieces;
      RC2PDFWriteTextRun(tc, run);
    } else {
      CCharacterPieces pieces(fonts, style, chars.Data(), chars.Count(), composite, size, yUp, rightToLeft);
      tc.pieces = &pieces;
      RC2PDFWriteTextRun(tc, run);
    }
    tc.pieces = nullptr;
  }
  // A line break at the end moves to a line that shows nothing.
  if (!tc.pending.empty()) {
    tc.lineBreakPending = false;
    RC2PDFFlushText(tc);
  }
  graphics->EndText();
  fonts.WriteGlyphTexts();
}

}  // namespace PDF
}  // namespace TQ
