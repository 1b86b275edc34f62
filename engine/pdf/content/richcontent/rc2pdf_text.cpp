// Text objects of the rich-content writer: each object becomes one BT … ET, its lines placed with
// Td or Tm, its runs shown with Tj, ', T* and TJ in the font of their style. Runs read from PDF go
// back with their codes in their own font resource; fonts given by name or as programs become
// fonts of the document, made once per program and kind, and runs of characters are cut into
// parts that a simple (WinAnsi) font can show and parts that need a composite font.

#include "engine/pdf/content/richcontent/rc2pdf_text.h"

#include <cmath>
#include <string>

#include "engine/content/rich_font.h"
#include "engine/content/rich_font_stream.h"
#include "engine/content/rich_text.h"
#include "engine/content/sub_string.h"
#include "engine/content/text_style.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/fonts/pdf/glyph_lists.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

using ::TQ::Content::CRichFont;
using ::TQ::Content::CRichText;
using ::TQ::Content::CSubString;
using ::TQ::Content::CTextStyle;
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

bool IsRightToLeftLetter(char16_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Every significant character of the part is a right-to-left letter.
bool IsRightToLeftPart(const char16_t* chars, uint32_t count) {
  bool any = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (chars[i] == u' ') continue;
    if (!IsRightToLeftLetter(chars[i])) return false;
    any = true;
  }
  return any;
}

// Runs of fonts given by name or by program: cut at line feeds, and between parts that a simple
// font shows and parts that need a composite font.
class CCharacterPieces final : public IRC2PDFPieceWriter {
 public:
  CCharacterPieces(RC2PDFTextFonts& fonts, CTextStyle* style, const char16_t* chars, uint32_t count,
                   bool composite, double size, bool yUp)
      : m_fonts(fonts),
        m_style(style),
        m_chars(chars),
        m_count(count),
        m_forceComposite(composite),
        m_size(size),
        m_yUp(yUp) {}

  bool NextPiece(RC2PDFTextContext& context, AString& bytes) override {
    if (m_at >= m_count) return false;
    while (m_chars[m_at] == u'\n') {
      LineFeed(context);
      if (++m_at >= m_count) return false;
    }
    // The part's kind follows its first significant character; a part without one is simple.
    uint32_t end = m_at;
    int32_t kind = -1;
    while (end < m_count && m_chars[end] != u'\n') {
      const char16_t c = m_chars[end];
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
    // A part of right-to-left letters is shown in visual order: its last character leftmost.
    if (composite && IsRightToLeftPart(m_chars + m_at, end - m_at)) {
      for (uint32_t i = end; i > m_at; --i) RC2PDFEncodeCharacter(font, composite, m_chars[i - 1], bytes);
    } else {
      for (uint32_t i = m_at; i < end; ++i) RC2PDFEncodeCharacter(font, composite, m_chars[i], bytes);
    }
    m_at = end;
    return true;
  }

 private:
  void LineFeed(RC2PDFTextContext& context) {
    double height = m_style->GetLineHeight();
    if (!std::isfinite(height)) height = 0;
    context.lineBreakPending = true;
    context.lineStart = RC2PDFFlushText(context);
    const double leading = m_yUp ? height : -height;
    context.graphics->SetLeading(leading);
    context.lineMatrix.e -= leading * context.lineMatrix.c;
    context.lineMatrix.f -= leading * context.lineMatrix.d;
  }

  RC2PDFTextFonts& m_fonts;
  CTextStyle* m_style;
  const char16_t* m_chars;
  uint32_t m_count;
  bool m_forceComposite;
  double m_size;
  bool m_yUp;
  uint32_t m_at = 0;
};

// A run of glyph indices: two bytes each, written through a composite font that shows glyphs.
class CGlyphPieces final : public IRC2PDFPieceWriter {
 public:
  CGlyphPieces(CSubString* run, CFont* font, double size) : m_run(run), m_font(font), m_size(size) {}

  bool NextPiece(RC2PDFTextContext& context, AString& bytes) override {
    if (m_done) return false;
    m_done = true;
    UseFont(context, m_font, m_size);
    const tq_array<uint8_t>& codes = m_run->GetStoredCodes();
    bytes.assign(reinterpret_cast<const char*>(codes.Data()), codes.Count() & ~1u);
    return true;
  }

 private:
  CSubString* m_run;
  CFont* m_font;
  double m_size;
  bool m_done = false;
};

}  // namespace

bool RC2PDFIsSimpleEncodable(char16_t c) {
  if (c < 0x20) return false;
  for (uint32_t code = 32; code < 256; ++code) {
    const char16_t* text = WinAnsiEncodingUnicode[code];
    if (text && text[0] == c && text[1] == 0) return true;
  }
  return false;
}

void RC2PDFEncodeCharacter(CFont* font, bool composite, char16_t c, AString& bytes) {
  if (composite) {
    // The composite fonts made here show code point c at CID c.
    bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
    return;
  }
  for (uint32_t code = 32; code < 256; ++code) {
    const char16_t* text = WinAnsiEncodingUnicode[code];
    if (text && text[0] == c && text[1] == 0) {
      bytes.push_back(static_cast<char>(code));
      return;
    }
  }
  (void)font;
  bytes.push_back('?');
}

AString RC2PDFFontKey(const AString& name, bool glyphs, bool composite) {
  if (glyphs) return "glyphs-" + name;
  if (composite) return "comp-" + name;
  return name;
}

CFont* RC2PDFTextFonts::FontFor(CTextStyle* style, bool composite, bool glyphs) {
  IDOMService* dom = m_dom;
  if (!dom) ThrowEngineError(ErrorInvalidUse);
  IRefObject* data = style->GetFontData();
  if (IRichFontStream* stream = ::TQ::Content::AsRichFontStream(data)) {
    IFontFile* program = stream->IsLoaded() ? stream->GetFontFile() : nullptr;
    if (!program) ThrowEngineError(ErrorInvalidFormat);
    const AString key = RC2PDFFontKey(stream->GetKey(), glyphs, composite);
    auto found = m_byKey.find(key);
    if (found != m_byKey.end()) return found->second;
    // The program goes into the document once per kind: the document keeps its records.
    CFont* font = dom->CreateCIDFont(program, composite || glyphs, 0, nullptr, true, glyphs, true);
    if (!font) ThrowEngineError(ErrorInvalidFormat);
    m_byKey[key] = font;
    m_made.push_back(font);
    return font;
  }
  if (glyphs) ThrowEngineError(ErrorNotImplemented);
  ::TQ::Content::IFont* described = style->GetFont();
  auto* named = dynamic_cast<CRichFont*>(described);
  WString family = named && named->GetFamilyText() ? WString(named->GetFamilyText()) : WString(u"Arial");
  const int32_t weight = described ? described->GetWeight() : 400;
  const int32_t italic = described && described->GetStyle() != 0 ? 1 : 0;
  AString key =
      RC2PDFFontKey(WideToUtf8(family) + AString("/" + std::to_string(weight) + "/" + std::to_string(italic)),
                    false, composite);
  auto found = m_byKey.find(key);
  if (found != m_byKey.end()) return found->second;
  CFont* font = dom->CreateStandardFont(family.c_str(), composite ? 1 : 5, weight, italic, composite, true,
                                        false, !composite);
  if (!font) ThrowEngineError(ErrorInvalidFormat);
  m_byKey[key] = font;
  m_made.push_back(font);
  return font;
}

void RC2PDFWriteText(RC2PDFContext& context, ::TQ::Content::IRichObject* object, double opacity,
                     RC2PDFTextUse clip, RC2PDFTextFonts& fonts) {
  CRichText* text = ::TQ::Content::AsRichText(object);
  if (!text) return;
  CSubString* first = text->GetFirstSubString();
  if (!first) return;
  Content::IPDFGraphics* graphics = context.graphics;
  Content::CContentStream* stream = graphics->GetContentStream();
  if (!stream) ThrowEngineError(ErrorInvalidUse);
  // Content made for a y-down page moves its lines down the other way.
  const bool yUp = !context.flipSource;
  RC2PDFTextContext tc;
  tc.writer = &context;
  tc.graphics = graphics;
  tc.clipText = clip != RC2PDFTextPainted;
  tc.clipOnly = clip == RC2PDFTextClipOnly;
  tc.riseSign = yUp;
  tc.opacity = std::isfinite(opacity) ? opacity : 1.0;
  graphics->BeginText();
  // The line matrix as the content stands: BT starts it at the identity.
  tq_matrix& line = tc.lineMatrix;
  line = tq_matrix();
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
      const double leading = yUp ? height : -height;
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
    if (CFont* font = PDFFontOfStyle(style)) {
      // A font of another document would need a copy of its own here.
      if (font->GetDictionary()->GetDOM() != graphics->GetDOM()) ThrowEngineError(ErrorNotImplemented);
      CCodePieces pieces(run, font, size);
      tc.pieces = &pieces;
      RC2PDFWriteTextRun(tc, run);
      tc.pieces = nullptr;
      continue;
    }
    IRefObject* data = style->GetFontData();
    if (data && !::TQ::Content::AsRichFontStream(data)) ThrowEngineError(ErrorNotImplemented);
    if (style->IsGlyphIndexed()) {
      CGlyphPieces pieces(run, fonts.FontFor(style, true, true), size);
      tc.pieces = &pieces;
      RC2PDFWriteTextRun(tc, run);
      tc.pieces = nullptr;
      continue;
    }
    const tq_array<char16_t>& chars = run->GetCharacters(true);
    const bool composite = (context.flags & kFlagCompositeText) != 0;
    CCharacterPieces pieces(fonts, style, chars.Data(), chars.Count(), composite, size, yUp);
    tc.pieces = &pieces;
    RC2PDFWriteTextRun(tc, run);
    tc.pieces = nullptr;
  }
  // A line break at the end moves to a line that shows nothing.
  if (!tc.pending.empty()) {
    tc.lineBreakPending = false;
    RC2PDFFlushText(tc);
  }
  graphics->EndText();
}

}  // namespace PDF
}  // namespace TQ
