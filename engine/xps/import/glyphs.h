#pragma once
// One Glyphs element at a time: font, origin, text and indices, fill, clip and transform. Glyph
// runs take their opacity from the fill colour, so the opacity operation writes nothing.

#include "engine/xps/import/brush.h"
#include "engine/xps/import/draw_items.h"

namespace TQ::XPS::Import {

class CGlyphs final : public IGlyphsItem {
 public:
  CGlyphs(IRels* rels, CPackageResources* resources);

  // A new Glyphs child of `parent` that the writer is bound to.
  XML::Node* CreateElement(XML::Node* parent);

  void SetRenderTransform(const tq_matrix& matrix) override;
  void SetClip(const IPath* clip) override;
  IBrush* GetOpacityMaskBrush() override { return &m_mask; }
  // A text that begins with "{" is escaped with "{}"; an empty text or index list writes nothing.
  void SetText(const char16_t* text, const char16_t* indices) override;
  void SetOrigin(double x, double y) override;
  void SetFont(const char16_t* fontUri, double emSize, int32_t bidiLevel, bool sideways,
               uint32_t simulations) override;
  IBrush* GetFillBrush() override { return &m_fill; }
  XML::Node* GetElement() const { return m_element; }

 private:
  XML::Node* Element() const;

  XML::Node* m_element = nullptr;
  CBrush m_fill;
  CBrush m_mask;
};

}  // namespace TQ::XPS::Import
