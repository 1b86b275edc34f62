/*
 * Fills one Glyphs element at a time. CreateElement has to come first: it appends the element and
 * binds the fill and mask brushes to it, and the setters reach it through Element(). Calling it
 * again leaves the earlier element in the tree as written and moves the writer on.
 */
#include "engine/xps/import/glyphs.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/import/markup_text.h"

namespace TQ::XPS::Import {

CGlyphs::CGlyphs(IRels* rels, CPackageResources* resources)
    : m_fill(rels, resources, u"Fill"), m_mask(rels, resources, u"OpacityMask") {}

// Rebinding the brushes also drops their remembered brush elements, so a new run cannot write into
// the brush of the previous one.
XML::Node* CGlyphs::CreateElement(XML::Node* parent) {
  m_element = parent->AppendChild(u"Glyphs", XML::XmlElement);
  m_fill.SetElement(m_element);
  m_mask.SetElement(m_element);
  return m_element;
}

// Turns use before CreateElement into ErrorInvalidUse instead of a null dereference.
XML::Node* CGlyphs::Element() const {
  if (!m_element) ThrowEngineError(ErrorInvalidUse);
  return m_element;
}

void CGlyphs::SetRenderTransform(const tq_matrix& matrix) {
  // Identity is tested first, so it is accepted even when no element is bound.
  if (!matrix.IsIdentity()) SetMatrixAttribute(Element(), u"RenderTransform", matrix);
}

void CGlyphs::SetClip(const IPath* clip) {
  if (clip && !clip->IsEmpty()) Element()->SetAttribute(u"Clip", clip->GetData().c_str());
}

void CGlyphs::SetText(const char16_t* text, const char16_t* indices) {
  XML::Node* element = Element();
  if (text && *text) {
    // An attribute value starting with a brace would be read as a markup extension, like
    // {StaticResource ...}; the text {a} is therefore written as {}{a}.
    if (*text == u'{') {
      const WString escaped = WString(u"{}") + text;
      element->SetAttribute(u"UnicodeString", escaped.c_str());
    } else {
      element->SetAttribute(u"UnicodeString", text);
    }
  }
  if (indices && *indices) element->SetAttribute(u"Indices", indices);
}

void CGlyphs::SetOrigin(double x, double y) {
  XML::Node* element = Element();
  SetNumberAttribute(element, u"OriginX", x);
  SetNumberAttribute(element, u"OriginY", y);
}

void CGlyphs::SetFont(const char16_t* fontUri, double emSize, int32_t bidiLevel, bool sideways,
                      uint32_t simulations) {
  XML::Node* element = Element();
  element->SetAttribute(u"FontUri", fontUri);
  SetNumberAttribute(element, u"FontRenderingEmSize", emSize);
  // Level 0 and upright glyphs are the format's defaults, so they need no attribute.
  if (bidiLevel) element->SetAttributeInt(u"BidiLevel", bidiLevel);
  if (sideways) element->SetAttribute(u"IsSideways", u"true");
  static const char16_t* const kSimulations[] = {nullptr, u"BoldSimulation", u"ItalicSimulation",
                                                 u"BoldItalicSimulation"};
  // The mask keeps the index within the four entries: 6 & 3 is 2, ItalicSimulation. Entry 0 is
  // null and writes nothing.
  if (const char16_t* simulation = kSimulations[simulations & 3])
    element->SetAttribute(u"StyleSimulations", simulation);
}

}  // namespace TQ::XPS::Import
