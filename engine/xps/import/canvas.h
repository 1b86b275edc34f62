#pragma once
// One container element of fixed-page markup (a Canvas, or a page's root handed out as one):
// makes its Path, Glyphs and Canvas children, writes its own transform, clip, opacity and mask,
// links its Resources to a dictionary part, and records the page's relationships to the parts
// its content uses. Everything is written into the page's XML tree at once.

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/xps/import/brush.h"
#include "engine/xps/import/glyphs.h"
#include "engine/xps/import/path_item.h"

namespace TQ::XPS::Import {

class CCanvas final : public CRefCounter<ICanvas> {
 public:
  // A `matrix` that is not the identity is written at once as the element's RenderTransform.
  CCanvas(XML::Node* element, IRels* rels, CPackageResources* resources, const tq_matrix* matrix = nullptr);

  IPathItem* AddPath() override;
  ISmartPtr<IPath> NewGeometry() override;
  IGlyphsItem* AddGlyphs() override;
  ISmartPtr<ICanvas> AddCanvas() override;
  void ConcatTransform(const tq_matrix& matrix) override;
  void GetTransform(tq_matrix& matrix) const override { matrix = m_pending; }
  bool HasTransform() const override { return !m_pending.IsIdentity(); }
  CPackageResources* GetResources() override { return m_resources; }
  void AddRelationship(const char16_t* partName) override;
  IRels* GetRels() override { return m_rels; }
  void SetResourceDictionary(const char* partName, const char16_t* widePartName) override;
  XML::Node* GetElement() override { return m_element; }

  void SetRenderTransform(const tq_matrix& matrix) override;
  void SetClip(const IPath* clip) override;
  IBrush* GetOpacityMaskBrush() override { return &m_mask; }
  // Below 0 writes 0; 1, more or NaN writes nothing.
  void SetOpacity(double value) override;

 private:
  ~CCanvas() override = default;

  CPackageResources* m_resources;
  XML::Node* m_element;
  tq_matrix m_pending;
  CPathItem m_path;
  CGlyphs m_glyphs;
  CBrush m_mask;
  IRels* m_rels;
};

}  // namespace TQ::XPS::Import
