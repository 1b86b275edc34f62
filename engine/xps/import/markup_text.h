#pragma once
// Attribute values of written markup in the engine's number format: numbers, points, rectangles,
// matrices and #RRGGBB colours.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
struct ColorRecord;
struct tq_matrix;
struct tq_point;
struct tq_rect;
namespace XML {
class Node;
}
namespace XPS::Import {

void SetNumberAttribute(XML::Node* element, const char16_t* name, double value);
void SetPointAttribute(XML::Node* element, const char16_t* name, const tq_point& point);
void SetRectAttribute(XML::Node* element, const char16_t* name, const tq_rect& rect);
void SetMatrixAttribute(XML::Node* element, const char16_t* name, const tq_matrix& matrix);
// A unit value in 0..1 as a byte: scaled by 255 and truncated (0.5 gives 0x7F); out of range
// and NaN are held to 0..255.
uint8_t UnitToByte(double value);
// "#RRGGBB", or "#AARRGGBB" with `alpha` given.
WString ColorText(double red, double green, double blue, const double* alpha);
// The element name, "." and the property name: Path.Fill, Canvas.Resources.
WString PropertyElementName(const XML::Node* element, const char16_t* property);

}  // namespace XPS::Import
}  // namespace TQ
