#pragma once
// Plain text laid out into pages: no CSS, only the import settings' font, size, colour, line
// height, alignment and letter spacing; one text object per column, wrapped at the column width
// (optionally justified), right to left on request, with a fallback font for each character the
// main font lacks.

#include <cstdint>
#include <unordered_map>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class ILoadProvider;
namespace Graphics {
class IFontMetrics;
}
namespace XHTML {

class CImportProps;
class CTextLayouter;

// The fonts of one plain-text import: the main font and the fallbacks found so far for
// characters it lacks. A text of many scripts asks the system for a fallback at most
// kMaxLookups times and keeps at most kMaxFallbacks of them; past that, characters no kept font
// has stay in the font in use, so that a text of random characters costs a bounded number of
// font lookups per character.
class CPlainTextFonts {
 public:
  static constexpr uint32_t kMaxLookups = 32;
  static constexpr uint32_t kMaxFallbacks = 8;

  CPlainTextFonts(Graphics::IFontMetrics* main, uint32_t fallbackStyle);
  ~CPlainTextFonts();
  CPlainTextFonts(const CPlainTextFonts&) = delete;
  CPlainTextFonts& operator=(const CPlainTextFonts&) = delete;

  Graphics::IFontMetrics* Main() const { return m_main.Get(); }
  // The font that sets `c` after `current`: the current one while it has the character, else
  // the main font when that has it, else a fallback that has it, else the current one.
  Graphics::IFontMetrics* FontFor(char32_t c, Graphics::IFontMetrics* current);

 private:
  ISmartPtr<Graphics::IFontMetrics> m_main;
  uint32_t m_fallbackStyle;
  tq_vector<ISmartPtr<Graphics::IFontMetrics>> m_fallbacks;
  // Per character asked: its fallback, null when none has it.
  std::unordered_map<char32_t, Graphics::IFontMetrics*> m_chosen;
  uint32_t m_lookups = 0;
};

// Every CR LF becomes CR, and so does every LF left.
WString NormalizeLineBreaksToCR(const WString& text);

// Lays `text` (line ends are CR) out into new pages of the layouter's target with a copy of
// `settings` whose font is resolved first (ErrorInvalidParam for one that cannot be, before any
// page is made). The loader, when it is a document loader, is asked before each further page.
void ImportPlainText(CTextLayouter& layouter, const WString& text, CImportProps& settings,
                     ILoadProvider* loader);

}  // namespace XHTML
}  // namespace TQ
