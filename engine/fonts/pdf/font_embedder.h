#pragma once
// The walk over a document that finds which glyphs of which fonts its pages really show (through
// forms, patterns, annotation appearances and Type 3 glyphs), and then embeds those fonts as
// subsets or rewrites their widths for the glyphs in use.

#include <cstdint>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/content/model/glyph_usage.h"
#include "engine/pdf/content/resources/resource_walker.h"

namespace TQ {
namespace PDF {

class IDOMService;
class IDictionary;
class IStreamObject;

class CFontEmbedder final : public CResourceWalker, public IResourceCallback {
 public:
  // The walk over the pages of `dom` (not owned).
  explicit CFontEmbedder(IDOMService* dom);
  ~CFontEmbedder() override;

  // The width walk: collects, then UpdateWidths on every font found (or on `font` alone);
  // true when every call succeeded.
  bool Run(IDictionary* font);
  // The embedding walk: collects, then embeds every font found (or `font` alone) as a subset
  // of the glyphs shown. Unless every font is asked for (RunWithOption), a font the
  // application can supply itself is left as it is; that counts as success.
  bool Embed(IDictionary* font);
  bool RunWithOption(bool embedAll);
  // The collecting walk alone: the used-glyph map (each glyph mapped to itself) of every font
  // the pages show, and of every font they reach that is not embedded.
  const tq_map<IDictionary*, FontGlyphMap>& CollectUsedGlyphs() {
    Collect(nullptr);
    return m_maps;
  }
  // The used-glyph map of `font`, made empty when missing.
  FontGlyphMap& FindFont(IDictionary* font);

  bool OnXObject(IStreamObject* xobject) override;
  bool OnFont(IDictionary* font) override;

 private:
  void Collect(IDictionary* font);
  // Adds the glyphs a content value (a stream or an array of streams) shows with `resources`.
  void Scan(IObject* contents, IDictionary* resources);

  IDOMService* m_dom;
  bool m_allFonts = true;
  bool m_embedAll = true;
  GlyphUsageSet m_usage;
  // The fonts to handle with their used glyphs (each mapped to itself until a subset renumbers
  // it), in the order of the dictionaries.
  tq_map<IDictionary*, FontGlyphMap> m_maps;
};

}  // namespace PDF
}  // namespace TQ
