#pragma once
// Fonts for layout: the metrics of a computed style's font, the font files that "font-face" rules
// name and the fonts the application registers, all kept in the target document's resource cache
// with their failures, and the per-character fallback.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class ILoadProvider;
class IStream;
namespace Content {
class CRCDocProvider;
class IRichFontStream;
}  // namespace Content
namespace Graphics {
class IFontMetrics;
}
namespace XHTML {

class IStyle;

// The packed font style: weight / 50 in bits 0-7, stretch (1-9) in bits 8-11, slant (1 oblique,
// 2 italic) in bits 12-13.
constexpr uint32_t PackFontStyle(int32_t weight, int32_t stretch, int32_t slant) {
  return (static_cast<uint32_t>(weight / 50) & 0xFF) | ((static_cast<uint32_t>(stretch) & 0xF) << 8) |
         ((static_cast<uint32_t>(slant) & 3) << 12);
}
constexpr uint32_t kRegularFontStyle = 0x508;

class CLayoutFonts {
 public:
  // A page is untrusted: each font file it names may be this large, and one document may make
  // this many requests for font files; past either the font counts as missing.
  static constexpr uint64_t kMaxFontFileBytes = uint64_t{32} << 20;
  static constexpr uint32_t kMaxFontFilesPerDocument = 64;

  // `document` tells the loads into one target apart (the document path): the request budget
  // is per document.
  CLayoutFonts(Content::CRCDocProvider* target, ILoadProvider* loader, const WString& document)
      : m_target(target), m_loader(loader), m_document(document) {}

  // The metrics of the style's font: its "font-face" font, else its family in its packed style.
  ISmartPtr<Graphics::IFontMetrics> GetStyleFont(IStyle* style);
  ISmartPtr<Content::IRichFontStream> FindFontFile(const WString& url);
  ISmartPtr<Content::IRichFontStream> AddFontStream(const WString& name, IStream* stream);

 private:
  // Counts one more font-file request of the document; false once the budget is spent.
  bool TakeFontRequest();

  Content::CRCDocProvider* m_target;
  ILoadProvider* m_loader;
  WString m_document;
};

// Metrics of an installed font that has `c` in the packed style (0: the regular style), or null.
ISmartPtr<Graphics::IFontMetrics> FindFallbackFont(char32_t c, uint32_t packedStyle);

}  // namespace XHTML
}  // namespace TQ
