/*
 * Writes typed values into markup elements as attribute text, and builds colour strings and
 * property element names. Each attribute setter formats its value in a local text buffer and hands
 * the text to the element, so number formatting stays with the buffer class.
 */
#include "engine/xps/import/markup_text.h"

#include <cmath>
#include <cstdio>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/foundation/xml/xml_document.h"

namespace TQ::XPS::Import {

void SetNumberAttribute(XML::Node* element, const char16_t* name, double value) {
  CTextBuffer text;
  text.AppendNumber(value, false);
  element->SetAttribute(name, text.GetText());
}

void SetPointAttribute(XML::Node* element, const char16_t* name, const tq_point& point) {
  CTextBuffer text;
  text.SetPoint(point);
  element->SetAttribute(name, text.GetText());
}

void SetRectAttribute(XML::Node* element, const char16_t* name, const tq_rect& rect) {
  CTextBuffer text;
  text.SetRect(rect);
  element->SetAttribute(name, text.GetText());
}

void SetMatrixAttribute(XML::Node* element, const char16_t* name, const tq_matrix& matrix) {
  CTextBuffer text;
  text.SetMatrix(matrix);
  element->SetAttribute(name, text.GetText());
}

uint8_t UnitToByte(double value) {
  const double scaled = value * 255;
  // The negated test also catches NaN, which fails every comparison, so the cast below only sees
  // values between 0 and 255.
  if (!(scaled > 0)) return 0;
  if (scaled >= 255) return 255;
  return static_cast<uint8_t>(scaled);
}

WString ColorText(double red, double green, double blue, const double* alpha) {
  // The longest result is "#" with four pairs of digits: nine characters and the terminator.
  char text[16];
  if (alpha)
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", UnitToByte(*alpha), UnitToByte(red),
                  UnitToByte(green), UnitToByte(blue));
  else
    std::snprintf(text, sizeof text, "#%02X%02X%02X", UnitToByte(red), UnitToByte(green), UnitToByte(blue));
  return WString(text, text + std::char_traits<char>::length(text));
}

WString PropertyElementName(const XML::Node* element, const char16_t* property) {
  // An element without a name counts as an empty one, which gives ".Fill" for Fill.
  WString name(element->GetName() ? element->GetName() : u"");
  name += u'.';
  name += property;
  return name;
}

}  // namespace TQ::XPS::Import
