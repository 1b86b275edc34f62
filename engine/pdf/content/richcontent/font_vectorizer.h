#pragma once
// Text to outlines: content whose text is shown with selected fonts is rewritten so that the
// glyphs become paths (Type 3 glyphs: their procedures drawn as forms), and the fonts leave the
// resources afterwards. Nested content (forms, tiling patterns, soft masks, Type 3 procedures)
// is converted as well when asked.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IObject;
class IDictionary;
class IResources;
class CFont;

namespace Content {

class IContentStream;

// Which fonts to convert: the font kind bits (1 Type 1, 2 TrueType, 4 Type 3, 8 CID Type 0,
// 16 CID Type 2) and the availability bits below.
enum OutlineFontSelection : uint32_t {
  OutlineEmbedded = 0x1000,
  OutlineNotAvailable = 0x2000,
  OutlineSystemFont = 0x4000,
};
// Options word of the forms' ConvertTextToOutlines: the selection in the low 16 bits and this
// bit for nested content.
constexpr uint32_t kOutlineNested = 0x10000;

// One conversion run: what to convert, and the fonts converted under each Resources dictionary.
class OutlineConversion final : public CRefCounter<IRefObject> {
 public:
  // `font` (may be null) is converted whatever the mask says.
  OutlineConversion(CFont* font, uint32_t mask, bool nested) : font(font), mask(mask), nested(nested) {}

  // Whether text of `font` under the Resources dictionary `resources` becomes outlines; a font
  // that does is remembered for the removal.
  bool ShouldConvert(IDictionary* resources, CFont* font);

  CFont* font;
  uint32_t mask;
  bool nested;
  std::map<IDictionary*, std::set<IDictionary*>> fontsByResources;
  // Resources dictionaries, forms, patterns and fonts already converted: each once per run,
  // however often and however circularly they are drawn.
  std::set<IObject*> visited;
  // Nested content being converted, against the shared nesting limit.
  uint32_t depth = 0;
  // What the mask decided for each font dictionary met so far.
  std::map<IDictionary*, bool> decisions;
};

// Converts the text of `content` (drawn with `resources`) that `conversion` selects; true when
// the content changed (it is then marked modified). With the conversion's nested flag the
// nested content of the resources is converted too.
bool ConvertContentTextToOutlines(OutlineConversion& conversion, IContentStream* content,
                                  IResources* resources);

// Converts the content nested in a Resources dictionary: form XObjects, tiling patterns, soft
// masks of graphics states and, with kind bit 4, Type 3 glyph procedures.
class CCompositeVectorizer {
 public:
  explicit CCompositeVectorizer(OutlineConversion& conversion) : m_conversion(conversion) {}
  void Run(IDictionary* resources);
  // Marks `object` visited; false when it was already.
  bool Visit(IObject* object);
  // Converts one form XObject stream (an annotation appearance), once per run.
  void RunForm(IDictionary* stream) { ConvertForm(stream, nullptr); }

 private:
  void ConvertForm(IDictionary* stream, IResources* fallback);
  OutlineConversion& m_conversion;
};

// Takes the converted fonts out of the Font dictionaries (an emptied one goes too) and out of
// the graphics states that set them, then forgets the run's fonts and marks.
class CFontRemover {
 public:
  static void Run(OutlineConversion& conversion);
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
