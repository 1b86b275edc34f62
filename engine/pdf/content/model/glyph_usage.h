#pragma once
// Which glyphs of which font a piece of content shows: the scan that font subsetting and the
// PDF/A conversion run over every page, form and appearance before they touch a font. It follows
// the current font through Tf, the Font entry of graphics states and q/Q, and records the glyph
// id of every code shown with it.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

class IDictionary;
class CFont;
class CConvert2PDFAContext;

namespace Content {
class IContentStream;
class IOperator;
}  // namespace Content

struct GlyphUsageSet {
  // Font dictionary → the glyph ids shown with it.
  tq_map<IDictionary*, tq_set<uint16_t>> fonts;
  CFont* currentFont = nullptr;
  // The font of each open q.
  tq_vector<CFont*> fontStack;
  // The PDF/A conversion that hears of codes without a glyph, or null.
  CConvert2PDFAContext* report = nullptr;
  // A font that also records the codes shown with it (CFont::AddSubsetCodes), or null.
  CFont* codeSink = nullptr;
  // A K or k operator was seen in the last stream scanned.
  bool cmykUsed = false;
  // The last stream scanned draws an inline image in device CMYK.
  bool inlineCMYK = false;
  // The last stream scanned shows text while no font of its resources is selected.
  bool textWithoutFont = false;
};

void InitResourceNameSet(GlyphUsageSet& set, CConvert2PDFAContext* report);

// Adds the glyphs one content stream shows (several streams accumulate into one set). With
// `addFonts`, fonts met for the first time join the set; without, only fonts already in it
// collect glyphs.
void CollectUsedResourceNames(GlyphUsageSet& set, Content::IContentStream* content, IDictionary* resources,
                              bool addFonts);

// One operator of the scan; `fonts` and `states` are the Font and ExtGState dictionaries of the
// resources (either may be null).
void ScanOperatorForGlyphs(GlyphUsageSet& set, const Content::IOperator* op, IDictionary* fonts,
                           IDictionary* states, bool addFonts);

// Records the glyphs of the codes in `text` for the current font.
void AddShownGlyphs(GlyphUsageSet& set, std::string_view text);

}  // namespace PDF
}  // namespace TQ
