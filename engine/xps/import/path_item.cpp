/*
 * Writes drawing properties as attributes of a Path element that is created on first need.
 * GetElement appends the element to the parent and hands it to the three brushes together, so a
 * brush getter calls it before returning its brush. After Reset the written element stays in the
 * tree and the next call that needs one starts a sibling. Several setters write nothing for a
 * default or empty value and then create no element either.
 */
#include "engine/xps/import/path_item.h"

#include <cmath>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/import/markup_text.h"

namespace TQ::XPS::Import {

CPathItem::CPathItem(XML::Node* parent, IRels* rels, CPackageResources* resources)
    : m_parent(parent),
      m_stroke(rels, resources, u"Stroke"),
      m_fill(rels, resources, u"Fill"),
      m_mask(rels, resources, u"OpacityMask") {}

void CPathItem::Reset() {
  m_element = nullptr;
  m_stroke.SetElement(nullptr);
  m_fill.SetElement(nullptr);
  m_mask.SetElement(nullptr);
}

XML::Node* CPathItem::GetElement() {
  if (!m_element) {
    m_element = m_parent->AppendChild(u"Path", XML::XmlElement);
    m_stroke.SetElement(m_element);
    m_fill.SetElement(m_element);
    m_mask.SetElement(m_element);
  }
  return m_element;
}

void CPathItem::SetRenderTransform(const tq_matrix& matrix) {
  // The element is made even for an identity matrix, which writes no attribute.
  XML::Node* element = GetElement();
  if (!matrix.IsIdentity()) SetMatrixAttribute(element, u"RenderTransform", matrix);
}

void CPathItem::SetClip(const IPath* clip) {
  if (!clip || clip->IsEmpty()) return;
  GetElement()->SetAttribute(u"Clip", clip->GetData().c_str());
}

IBrush* CPathItem::GetOpacityMaskBrush() {
  GetElement();
  return &m_mask;
}

void CPathItem::SetOpacity(double value) {
  // 1 is the default, so 0.9995 writes nothing; 1.2 passes this test and is clamped to 1 below.
  // NaN is dropped here because the clamp would let it through.
  if (std::isnan(value) || std::fabs(value - 1) < 0.001) return;
  SetNumberAttribute(GetElement(), u"Opacity", value < 0 ? 0 : value > 1 ? 1 : value);
}

void CPathItem::SetData(const IPath* path) {
  XML::Node* element = GetElement();
  if (path && !path->IsEmpty()) element->SetAttribute(u"Data", path->GetData().c_str());
}

IBrush* CPathItem::GetFillBrush() {
  GetElement();
  return &m_fill;
}

IBrush* CPathItem::GetStrokeBrush() {
  GetElement();
  return &m_stroke;
}

void CPathItem::SetMiterLimit(double value) {
  if (std::fabs(value - 10) >= 0.001) SetNumberAttribute(GetElement(), u"StrokeMiterLimit", value);
}

void CPathItem::SetLineStyle(const char16_t* dashCap, const char16_t* startCap, const char16_t* endCap,
                             const char16_t* join) {
  XML::Node* element = GetElement();
  if (dashCap) element->SetAttribute(u"StrokeDashCap", dashCap);
  if (endCap) element->SetAttribute(u"StrokeEndLineCap", endCap);
  if (startCap) element->SetAttribute(u"StrokeStartLineCap", startCap);
  if (join) element->SetAttribute(u"StrokeLineJoin", join);
}

void CPathItem::SetDash(const double* lengths, uint32_t count, double offset, double factor) {
  // XPS counts dashes in multiples of the stroke thickness, so a factor of 1/width turns lengths 6
  // and 3 at width 2 into 3 and 1.5. A zero width would make that factor infinite, and then no
  // dash is written.
  if (!count || !std::isfinite(factor)) return;
  CTextBuffer text;
  for (uint32_t i = 0; i < count; ++i) text.AppendNumber(lengths[i] * factor, true);
  XML::Node* element = GetElement();
  element->SetAttribute(u"StrokeDashArray", text.GetText());
  const double scaled = offset * factor;
  if (std::fabs(scaled) >= 0.001) SetNumberAttribute(element, u"StrokeDashOffset", scaled);
}

void CPathItem::SetStrokeThickness(double width) {
  SetNumberAttribute(GetElement(), u"StrokeThickness", width);
}

}  // namespace TQ::XPS::Import
