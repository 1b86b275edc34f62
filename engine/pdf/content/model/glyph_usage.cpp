/*
 * Walks the operators of a content stream and records, per font dictionary, the glyph ids its text
 * shows, noting on the way device CMYK and text without a font. CollectUsedResourceNames hands
 * each operator to ScanOperatorForGlyphs, which follows the current font and passes shown strings
 * to AddShownGlyphs. They share one GlyphUsageSet, whose font map grows from stream to stream
 * while the current font, the q stack and the flags start afresh. InitResourceNameSet clears
 * codeSink, so a sink has to be set after it.
 */
#include "engine/pdf/content/model/glyph_usage.h"

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/simple_encoding.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

using namespace Content;

// Message codes of the PDF/A conversion for a shown code without a glyph: the warning for Type 1
// and TrueType fonts, the error for the others; the "no glyph name" form of each is 16 above.
constexpr int32_t kNoGlyphWarning = 0x202D;
constexpr int32_t kNoGlyphError = 0x402D;
constexpr int32_t kNoGlyphName = 0x10;

// A missing operand gives a view with null data, which AddShownGlyphs tells from an empty string
// and ignores.
std::string_view TextOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

// Makes `font` the current font, and when its glyphs are collected, loads its program now, so
// that it is cached for the embedding that follows.
void SelectFont(GlyphUsageSet& set, CFont* font, bool addFonts) {
  set.currentFont = font;
  if (!font) return;
  IDictionary* dictionary = font->GetDictionary();
  if (set.fonts.find(dictionary) == set.fonts.end()) {
    // A font outside the set still stays current: its text is not taken for text without a font,
    // nor credited to the font before it.
    if (!addFonts) return;
    // Indexing creates the empty glyph set that AddShownGlyphs looks for; without an entry it
    // records nothing.
    set.fonts[dictionary];
  }
  ISmartPtr<IFontFile> program;
  font->GetFontFile(program, true, false);
}

// Reports one code that maps to glyph 0. A Type 1 font whose encoding has no name for the code
// gets two messages, 0x203D and then 0x202D; with a name, or in a composite font, only the plain
// message goes out.
void ReportMissingGlyph(GlyphUsageSet& set, CFont* font, IFontEncoding* encoding, uint32_t code) {
  const int32_t kind = font->GetKind();
  if (kind == FontKindCIDType2) {
    // A code of zero width in a font of this kind is passed over without a message.
    IGlyphMetrics* metrics = font->GetGlyphMetrics();
    if (metrics && metrics->GetWidth(code) == 0) return;
  }
  const bool simpleKind = kind >= FontKindType1 && kind < 3;
  const int32_t message = (simpleKind ? kNoGlyphWarning : kNoGlyphError) + kNoGlyphName;
  if (!font->IsComposite()) {
    // An encoding of another class yields an empty name, which counts as having none.
    auto* simple = dynamic_cast<CSimpleFontEncoding*>(encoding);
    const std::string_view name = simple ? simple->GetGlyphName(code) : std::string_view();
    if (name.empty() || name == ".notdef") set.report->Report(message);
  }
  set.report->Report(message - kNoGlyphName);
}

}  // namespace

void InitResourceNameSet(GlyphUsageSet& set, CConvert2PDFAContext* report) {
  set.fonts.clear();
  set.currentFont = nullptr;
  set.fontStack.clear();
  set.report = report;
  set.codeSink = nullptr;
  set.cmykUsed = false;
}

void AddShownGlyphs(GlyphUsageSet& set, std::string_view text) {
  CFont* font = set.currentFont;
  if (!font || text.data() == nullptr) return;
  auto glyphs = set.fonts.find(font->GetDictionary());
  if (glyphs == set.fonts.end()) return;
  // Dictionaries are compared, not CFont pointers, so another object over the same font still
  // feeds the sink. The sink gets the text whole, before decoding and even when the font has no
  // encoding.
  if (set.codeSink && set.codeSink->GetDictionary() == font->GetDictionary())
    set.codeSink->AddSubsetCodes(text);
  IFontEncoding* encoding = font->GetEncoding();
  if (!encoding) return;
  const auto* cursor = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* end = cursor + text.size();
  while (cursor < end) {
    uint32_t code = 0;
    const uint8_t* next = encoding->NextCode(cursor, end, code);
    // A decoder that fails or does not advance ends the loop, which could otherwise run forever;
    // the glyphs found so far stay recorded.
    if (!next || next <= cursor) break;
    cursor = next;
    const uint16_t glyph = encoding->GetGlyph(code);
    if (glyph == 0 && set.report) ReportMissingGlyph(set, font, encoding, code);
    // Glyph 0 joins the set too, whether or not it was reported.
    glyphs->second.insert(glyph);
  }
}

namespace {

bool IsDeviceCMYKName(const COperandText& name) {
  const std::string_view text(name.bytes ? name.bytes : "", name.length);
  return text == "DeviceCMYK" || text == "CMYK";
}

// An inline image's own colour space (a name, or an indexed space over a device base) that
// draws in device CMYK; named spaces of the resources are judged with the resources.
bool InlineImageUsesDeviceCMYK(const COperandDict* parameters) {
  if (!parameters) return false;
  const COperandValue* space = OperandDictGetRaw(parameters, "CS");
  if (!space) space = OperandDictGetRaw(parameters, "ColorSpace");
  if (!space) return false;
  if (space->kind == OperandName) return IsDeviceCMYKName(space->text);
  if (space->kind != OperandArray || !space->array) return false;
  // In [/Indexed /DeviceCMYK 255 <...>] the first name does not match and the second does, so the
  // image counts as CMYK.
  for (const COperandValue value : *space->array)
    if (value.kind == OperandName && IsDeviceCMYKName(value.text)) return true;
  return false;
}

}  // namespace

void ScanOperatorForGlyphs(GlyphUsageSet& set, const IOperator* op, IDictionary* fonts, IDictionary* states,
                           bool addFonts) {
  switch (op->GetType()) {
    case OpId_gs: {
      if (!states) break;
      IDictionary* state = states->GetDictionary(TextOf(static_cast<const Operator_gs*>(op)->name));
      IArray* font = state ? state->GetArray("Font") : nullptr;
      IDictionary* dictionary = font && font->GetCount() > 0 ? font->GetDictionaryAt(0) : nullptr;
      // A graphics state without a usable Font entry leaves the current font as it was, unlike a
      // Tf whose name is not found.
      if (!dictionary) break;
      SelectFont(set, CFont::FromDictionary(dictionary), addFonts);
      break;
    }
    case OpId_Tf: {
      if (!fonts) break;
      // Cleared before the lookup, so that text after an unknown font name sets textWithoutFont
      // instead of adding its codes to the previous font.
      set.currentFont = nullptr;
      IDictionary* dictionary = fonts->GetDictionary(TextOf(static_cast<const Operator_Tf*>(op)->font));
      if (dictionary) SelectFont(set, CFont::FromDictionary(dictionary), addFonts);
      break;
    }
    case OpId_K:
    case OpId_k:
      set.cmykUsed = true;
      break;
    case OpId_CS:
      set.cmykUsed |= IsDeviceCMYKName(static_cast<const Operator_CS*>(op)->name);
      break;
    case OpId_cs:
      set.cmykUsed |= IsDeviceCMYKName(static_cast<const Operator_cs*>(op)->name);
      break;
    case OpId_BI:
      if (InlineImageUsesDeviceCMYK(static_cast<const Operator_BI*>(op)->dictionary)) {
        set.cmykUsed = true;
        set.inlineCMYK = true;
      }
      break;
    case OpId_q:
      // A null font is pushed as well, so that each Q takes back the entry of its own q.
      set.fontStack.push_back(set.currentFont);
      break;
    case OpId_Q:
      // An unpaired Q keeps the font.
      if (!set.fontStack.empty()) {
        set.currentFont = set.fontStack.back();
        set.fontStack.pop_back();
      }
      break;
    case OpId_Tj:
      set.textWithoutFont |= !set.currentFont;
      AddShownGlyphs(set, TextOf(static_cast<const Operator_Tj*>(op)->text));
      break;
    case OpId_q_1:
      set.textWithoutFont |= !set.currentFont;
      AddShownGlyphs(set, TextOf(static_cast<const Operator_q_1*>(op)->text));
      break;
    case OpId_q_2:
      set.textWithoutFont |= !set.currentFont;
      AddShownGlyphs(set, TextOf(static_cast<const Operator_q_2*>(op)->text));
      break;
    case OpId_TJ: {
      const COperandArray* array = static_cast<const Operator_TJ*>(op)->array;
      if (!array) break;
      set.textWithoutFont |= !set.currentFont;
      for (const COperandValue value : *array) {
        // The numbers in the array only move the text position and carry no codes.
        if (value.kind == OperandString) AddShownGlyphs(set, TextOf(value.text));
      }
      break;
    }
    default:
      break;
  }
}

void CollectUsedResourceNames(GlyphUsageSet& set, IContentStream* content, IDictionary* resources,
                              bool addFonts) {
  // The resets come before the early returns, so a null stream or null resources cannot leave the
  // flags of the stream before.
  set.cmykUsed = false;
  set.inlineCMYK = false;
  set.textWithoutFont = false;
  set.currentFont = nullptr;
  set.fontStack.clear();
  if (!content || !resources) return;
  IDictionary* fonts = resources->GetDictionary("Font");
  IDictionary* states = resources->GetDictionary("ExtGState");
  // Without fonts there are no glyphs to collect, but a conversion still looks for device CMYK.
  if (!fonts && !states && !set.report) return;
  const tq_array<IOperator*>& ops = *content->GetOperators();
  for (uint32_t i = 0; i < ops.Count(); ++i) ScanOperatorForGlyphs(set, ops[i], fonts, states, addFonts);
  // Runs once, after the whole scan, because the flag is final only when the last operator has
  // been seen.
  if (set.cmykUsed && set.report) set.report->FixColorSpaces(resources);
}

}  // namespace PDF
}  // namespace TQ
