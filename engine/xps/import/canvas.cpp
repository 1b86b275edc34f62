/*
 * Writes one container element and creates its children directly in the XML tree. The path and
 * glyph writers are members that are reused, so AddPath and AddGlyphs return the same object each
 * time and one item must be finished before the next is begun. ConcatTransform only gathers a
 * matrix in m_pending; it reaches the markup when AddCanvas hands it to a child, not through this
 * element's own RenderTransform.
 */
#include "engine/xps/import/canvas.h"

#include <cmath>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/import/markup_text.h"
#include "engine/xps/import/path.h"

namespace TQ::XPS::Import {

// The mask is bound once here because the container element stays the same for the canvas's
// lifetime, whereas m_glyphs is rebound by each AddGlyphs.
CCanvas::CCanvas(XML::Node* element, IRels* rels, CPackageResources* resources, const tq_matrix* matrix)
    : m_resources(resources),
      m_element(element),
      m_path(element, rels, resources),
      m_glyphs(rels, resources),
      m_mask(rels, resources, u"OpacityMask"),
      m_rels(rels) {
  if (!element) ThrowEngineError(ErrorInvalidParam);
  m_mask.SetElement(element);
  if (matrix && !matrix->IsIdentity()) SetMatrixAttribute(element, u"RenderTransform", *matrix);
}

IPathItem* CCanvas::AddPath() {
  m_path.Reset();
  return &m_path;
}

ISmartPtr<IPath> CCanvas::NewGeometry() { return MakeRef<CPath>(); }

IGlyphsItem* CCanvas::AddGlyphs() {
  m_glyphs.CreateElement(m_element);
  return &m_glyphs;
}

// m_pending is not reset afterwards, so later children get the same transform until
// ConcatTransform changes it.
ISmartPtr<ICanvas> CCanvas::AddCanvas() {
  XML::Node* child = m_element->AppendChild(u"Canvas", XML::XmlElement);
  return MakeRef<CCanvas>(child, m_rels, m_resources, &m_pending);
}

// The result depends on the order of calls, since matrix products do not commute.
void CCanvas::ConcatTransform(const tq_matrix& matrix) { m_pending = m_pending.Multiplied(matrix); }

void CCanvas::AddRelationship(const char16_t* partName) {
  if (m_rels && partName && *partName) m_rels->AddRelationship(partName);
}

void CCanvas::SetResourceDictionary(const char* partName, const char16_t* widePartName) {
  // The Resources property element must come before any content of the container.
  const WString name = PropertyElementName(m_element, u"Resources");
  XML::Node* resources = m_element->CreateChild(nullptr, name.c_str(), XML::XmlElement);
  XML::Node* dictionary = resources->AppendChild(u"ResourceDictionary", XML::XmlElement);
  // The wide name wins when both are given; the narrow one is converted only if the wide one is
  // null.
  const WString wide = widePartName ? WString(widePartName) : OPC::OpcWide(partName);
  dictionary->SetAttribute(u"Source", wide.c_str());
  AddRelationship(wide.c_str());
}

void CCanvas::SetRenderTransform(const tq_matrix& matrix) {
  if (!matrix.IsIdentity()) SetMatrixAttribute(m_element, u"RenderTransform", matrix);
}

void CCanvas::SetClip(const IPath* clip) {
  if (clip && !clip->IsEmpty()) m_element->SetAttribute(u"Clip", clip->GetData().c_str());
}

void CCanvas::SetOpacity(double value) {
  // NaN needs its own test because NaN >= 1 is false and would otherwise reach the attribute.
  if (std::isnan(value) || value >= 1) return;
  SetNumberAttribute(m_element, u"Opacity", value < 0 ? 0 : value);
}

}  // namespace TQ::XPS::Import
