/*
 * Finds how opaque a property paints without drawing it. GetBrushOpacity looks for the value as a
 * static resource, a colour attribute or a property element, in that order, and hands a brush
 * found on the first or last route to BrushElementOpacity. The running opacity is multiplied in
 * once, on the route that reads the value.
 */
#include "engine/xps/paint_writer.h"

#include <string_view>

#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/resource_scope.h"

namespace TQ::XPS {

bool PaintWriter::BrushElementOpacity(XML::Node* brush, double& opacity) const {
  const char16_t* name = brush ? brush->GetName() : nullptr;
  if (!name) return false;
  const std::u16string_view view(name);
  if (view != u"ImageBrush" && view != u"LinearGradientBrush" && view != u"RadialGradientBrush" &&
      view != u"SolidColorBrush" && view != u"VisualBrush")
    return false;
  if (!m_maskMode) {
    if (const char16_t* text = brush->GetAttribute(u"Opacity")) opacity = ParseNumber(text);
  }
  if (view == u"SolidColorBrush") {
    MarkupColor color;
    if (ParseColor(m_scope, brush->GetAttribute(u"Color"), color)) opacity *= color.alpha;
  }
  // The brush's Opacity replaced the incoming 1, while the factors here multiply: Opacity 0.5,
  // colour alpha 0.5 and running opacity 0.5 give 0.125.
  opacity *= Running();
  return true;
}

bool PaintWriter::GetBrushOpacity(XML::Node* element, const char16_t* property, double& opacity) const {
  opacity = 1;
  if (!element || !property) return false;
  if (const char16_t* value = element->GetAttribute(property)) {
    WString key;
    if (ParseStaticResource(value, key)) {
      XML::Node* resource = m_scope ? m_scope->FindResource(key.c_str()) : nullptr;
      return BrushElementOpacity(resource, opacity);
    }
    MarkupColor color;
    // An unreadable colour paints nothing.
    opacity = ParseColor(m_scope, value, color) ? color.alpha * Running() : 0;
    return false;
  }
  XML::Node* holder = FindPropertyElement(element, property, 0);
  return holder && BrushElementOpacity(XML::XmlFirstChildElement(holder), opacity);
}

}  // namespace TQ::XPS
