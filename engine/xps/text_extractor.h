#pragma once
// The text of a page's Glyphs: in plain mode each UnicodeString as written; in layout mode one
// run per glyph cluster, with spaces, tabs and line breaks chosen from where the runs sit, and
// optionally one quadrilateral per character for selection and search.

#include <cstdint>

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xps/content_walker.h"

namespace TQ {
namespace Graphics {
class IGlyphsMeasure;
}
namespace XPS {

class CPage;

enum TextExtractFlags : uint32_t {
  TextCarriageReturnOnly = 0x40,
  TextSpaces = 0x100,
  TextTabs = 0x200,
  TextLineBreaks = 0x400,
};

class CTextExtractor final : public CContentWalker {
 public:
  // Layout mode (flags not 0) needs `measure`, which splits Glyphs into clusters with their
  // boxes; without one every Glyphs element is one run with no box.
  CTextExtractor(CPage* page, uint32_t flags, Graphics::IGlyphsMeasure* measure);
  CTextExtractor(XML::Node* root, CPackage* package, AString baseFolder, uint32_t flags,
                 Graphics::IGlyphsMeasure* measure);
  ~CTextExtractor() override;

  // Raises ErrorInvalidParam when first > last.
  void SetRange(uint32_t first, uint32_t last, bool countMode);
  const WString& ExtractPage();
  // The same, appending one quadrilateral per UTF-16 unit of the text to `quads` (page units).
  const WString& ExtractPage(tq_vector<tq_quad>& quads);

  bool OnGlyphs(XML::Node* glyphs) override;

 private:
  void AppendSeparator(int kind);
  void AppendText(const char16_t* text, size_t length, const tq_quad* quad);
  void CopyLastQuad(size_t count);

  WString m_text;
  uint32_t m_flags;
  ISmartPtr<Graphics::IGlyphsMeasure> m_measure;
  tq_rect m_previous{};
  bool m_hasPrevious = false;
  uint32_t m_first = 0;
  uint32_t m_runs = 0;
  uint32_t m_last = UINT32_MAX;
  bool m_countMode = false;
  tq_vector<tq_quad>* m_quads = nullptr;
};

}  // namespace XPS
}  // namespace TQ
