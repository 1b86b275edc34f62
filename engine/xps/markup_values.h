#pragma once
// Readers of fixed-page markup values: numbers and number lists, points, rectangles, matrices,
// colours, the StaticResource extension, the TileMode word and the RenderTransform property.
// Unreadable values fall back to the default each reader names; nothing here raises.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
struct tq_matrix;
struct tq_point;
struct tq_rect;
namespace XML {
class Node;
}
namespace XPS {

class ResourceScope;

// One number of the attribute text (0 without digits).
double ParseNumber(const char16_t* text);
// Numbers in turn, commas and blanks between them, until the text ends or `max` are stored; a
// character that starts no number gives 0 for every remaining value. Returns the count stored.
uint32_t ParseNumberList(const char16_t* text, double* values, uint32_t max);
uint32_t ParseNumberList(const char16_t* text, float* values, uint32_t max);
// Skips commas and blanks; true when a digit, sign or point follows.
bool SkipToNumber(const char16_t*& cursor, const char16_t* end);
// "x,y" at the cursor; false when the text has no comma or ends after it.
bool ParseCommaPair(const char16_t*& cursor, const char16_t* end, tq_point& point);
// Up to four numbers (x, y, width, height), missing ones 0; false without the attribute.
bool ParseRect(const char16_t* text, tq_rect& rect);
// Exactly four numbers, else false and `rect` unchanged.
bool ParseFourNumbers(const char16_t* text, tq_rect& rect);
// Six numbers a, b, c, d, e, f; false (and `matrix` unchanged) with fewer.
bool ParseMatrix(const char16_t* text, tq_matrix& matrix);
// "{StaticResource key}": the key; false for any other value.
bool ParseStaticResource(const char16_t* text, WString& key);

// A colour of markup: N float components (tag 255, count 0 when invalid) and its alpha.
struct MarkupColor {
  ColorRecord color{};
  double alpha = 1;
  // The resolved profile part of a ContextColor; empty otherwise.
  AString profile;
};
// "#" with three or four hexadecimal bytes, "sc#" with three or four numbers, "ContextColor"
// with a profile part and its numbers. The alpha is multiplied in only for valid colours. A
// ContextColor needs `scope` to resolve its profile part; without one it is invalid.
bool ParseColor(const ResourceScope* scope, const char16_t* text, MarkupColor& out);

// None 0, Tile 1, FlipX 2, FlipY 3, FlipXY 4; absent or unknown 0.
int32_t ReadTileMode(XML::Node* element);
// The child element named element name + "." + property among the first `limit` child nodes
// (every child node counts; 0 searches all), or null.
XML::Node* FindPropertyElement(XML::Node* element, const char16_t* property, uint32_t limit);
// RenderTransform or Transform, as an attribute, a static resource or a MatrixTransform property
// element among the first 10 child nodes; true and `matrix` set when six numbers were read.
bool ReadTransformProperty(const ResourceScope* scope, XML::Node* element, tq_matrix& matrix,
                           const char16_t* property);
// A Clip attribute or property element.
bool HasClip(XML::Node* element);
// The image part reference of an ImageSource value: the value itself, or the first name of a
// ColorConvertedBitmap extension (whose profile is left aside).
std::u16string_view ImageSourceReference(const char16_t* text);

}  // namespace XPS
}  // namespace TQ
