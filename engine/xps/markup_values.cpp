/*
 * Turns attribute text of page markup into numbers, rectangles, matrices and colours, and finds
 * values that sit in property elements or resources instead. The list readers share ReadList,
 * which fills a fixed array and returns a count; the callers accept or refuse a value by that
 * count. Nothing is kept between calls, and results go to the caller's output arguments.
 */
#include "engine/xps/markup_values.h"

#include <algorithm>
#include <string_view>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/attribute_readers.h"
#include "engine/xps/resource_scope.h"

namespace TQ::XPS {

namespace {

// A sign or point alone is enough, and an exponent letter does not count. ParseCommaPair also uses
// this test to find where its second number ends.
bool StartsNumber(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'; }

// Needs text that is not null and ends in a zero; callers check for null first.
const char16_t* EndOf(const char16_t* text) { return text + std::u16string_view(text).size(); }

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The count includes zeros filled in: "1,2" with max 6 stores two values and returns 2, while
// "1,x" with max 4 stores 1, 0, 0, 0 and returns 4. A full count therefore does not prove that
// each number was written.
template <class T>
uint32_t ReadList(const char16_t* text, T* values, uint32_t max) {
  if (!text || !values) return 0;
  const char16_t* cursor = text;
  const char16_t* const end = EndOf(text);
  uint32_t count = 0;
  // Each turn stores a value, so the loop ends at `max` even where the cursor does not advance.
  while (count < max && cursor < end) {
    values[count++] = static_cast<T>(ParseNumberAt(cursor, end));
    while (cursor < end && (*cursor == u',' || *cursor == u' ')) ++cursor;
    if (cursor < end && !StartsNumber(*cursor)) {
      // Nothing more can be read: the rest of the requested values are 0.
      while (count < max) values[count++] = 0;
    }
  }
  return count;
}

}  // namespace

double ParseNumber(const char16_t* text) {
  if (!text) return 0;
  const char16_t* cursor = text;
  return ParseNumberAt(cursor, EndOf(text));
}

uint32_t ParseNumberList(const char16_t* text, double* values, uint32_t max) {
  return ReadList(text, values, max);
}
uint32_t ParseNumberList(const char16_t* text, float* values, uint32_t max) {
  return ReadList(text, values, max);
}

// The cursor stays past the separators even when the answer is false.
bool SkipToNumber(const char16_t*& cursor, const char16_t* end) {
  while (cursor < end && (*cursor == u',' || *cursor == u' ')) ++cursor;
  return cursor < end && StartsNumber(*cursor);
}

// The cursor and `point` change only on success. From "10,20 L" it reads 10 and 20 and leaves the
// cursor on the blank before L.
bool ParseCommaPair(const char16_t*& cursor, const char16_t* end, tq_point& point) {
  const char16_t* comma = cursor;
  while (comma < end && *comma != u',') ++comma;
  if (comma >= end) return false;
  const char16_t* at = cursor;
  // The comma is the limit for x, so reading cannot run on into the second number.
  const double x = ParseNumberAt(at, comma);
  at = comma;
  while (at < end && (*at == u',' || *at == u' ')) ++at;
  if (at >= end) return false;
  const char16_t* start = at;
  while (at < end && StartsNumber(*at)) ++at;
  if (at == start) return false;
  const char16_t* digits = start;
  const double y = ParseNumberAt(digits, at);
  point.x = x;
  point.y = y;
  cursor = at;
  return true;
}

bool ParseRect(const char16_t* text, tq_rect& rect) {
  if (!text) return false;
  double v[4] = {0, 0, 0, 0};
  // The count is not needed: slots the text does not reach keep their starting 0, so "5,6" gives
  // width and height 0.
  ParseNumberList(text, v, 4);
  rect = tq_rect(v[0], v[1], v[2], v[3]);
  return true;
}

bool ParseFourNumbers(const char16_t* text, tq_rect& rect) {
  // The fifth slot is there to notice surplus: "1,2,3,4,5" returns 5 and is refused. So is
  // "1,2,3,x", because the zero fill also runs to 5.
  double v[5];
  if (ParseNumberList(text, v, 5) != 4) return false;
  rect = tq_rect(v[0], v[1], v[2], v[3]);
  return true;
}

// Numbers after the sixth are not read and do not make the value invalid. Null text gives a count
// of 0 and so false, which lets callers pass a missing attribute straight in.
bool ParseMatrix(const char16_t* text, tq_matrix& matrix) {
  double v[6];
  if (ParseNumberList(text, v, 6) != 6) return false;
  matrix = tq_matrix(v);
  return true;
}

bool ParseStaticResource(const char16_t* text, WString& key) {
  if (!text) return false;
  std::u16string_view view(text);
  if (!StartsWith(view, u"{StaticResource")) return false;
  // 15 is the length of "{StaticResource".
  view.remove_prefix(15);
  while (!view.empty() && view.front() == u' ') view.remove_prefix(1);
  const size_t close = view.find(u'}');
  // Without a closing brace the rest of the text becomes the key.
  key.assign(view.substr(0, close));
  return true;
}

// The colour and profile are reset, but `out.alpha` is not: a valid colour multiplies its alpha
// into the value the caller left there, so it must be set beforehand.
bool ParseColor(const ResourceScope* scope, const char16_t* text, MarkupColor& out) {
  out.color = ColorRecord{};
  out.color.tag = ColorTagN;
  out.profile.clear();
  if (!text) return false;
  const std::u16string_view view(text);
  const char16_t* const end = EndOf(text);
  if (StartsWith(view, u"sc#")) {
    float v[4];
    const uint32_t n = ParseNumberList(text + 3, v, 4);
    if (n <= 2) return false;
    // With four numbers the first is alpha: "sc#0.5,1,0,0" multiplies alpha by 0.5 and stores 1,
    // 0, 0. With three, the components start at index 0.
    const uint32_t first = n == 4 ? 1 : 0;
    if (n == 4) out.alpha *= v[0];
    for (uint32_t i = 0; i < 3; ++i) out.color.SetFloat(static_cast<int>(i), v[first + i]);
    out.color.count = 3;
    return true;
  }
  if (StartsWith(view, u"#")) {
    const char16_t* cursor = text + 1;
    uint8_t bytes[4];
    size_t n = 0;
    // A digit run broken by another character ends the colour as invalid.
    try {
      n = ParseHexBytes(cursor, end, bytes, 4);
    } catch (...) {
      return false;
    }
    if (n < 3) return false;
    const size_t first = n == 4 ? 1 : 0;
    // "#80FF0000" gives the bytes 128, 255, 0, 0: alpha is multiplied by 128/255, about 0.5, and
    // the components are 1, 0, 0.
    if (n == 4) out.alpha *= bytes[0] / 255.0;
    for (size_t i = 0; i < 3; ++i) out.color.SetFloat(static_cast<int>(i), bytes[first + i] / 255.0f);
    out.color.count = 3;
    return true;
  }
  if (StartsWith(view, u"ContextColor")) {
    std::u16string_view rest = view.substr(12);
    while (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
    // The first blank ends the part name; without one there are no numbers, so the colour is
    // invalid.
    const size_t blank = rest.find(u' ');
    if (blank == std::u16string_view::npos || !scope) return false;
    const WString name(rest.substr(0, blank));
    AString profile;
    if (!scope->ResolvePartName(name.c_str(), profile)) return false;
    // Eight slots hold alpha and seven components, one more than a record takes, so a longer
    // colour is refused and not cut short. A broken number list fills all eight and is refused as
    // well.
    float v[8];
    const WString numbers(rest.substr(blank + 1));
    const uint32_t n = ParseNumberList(numbers.c_str(), v, 8);
    // Six components at most fit the record.
    if (n < 2 || n - 1 > ColorRecord::kMaxComponents) return false;
    // Reached only when every check has passed. "1,0.2,0.4" after the name multiplies alpha by 1
    // and stores two components.
    out.alpha *= v[0];
    for (uint32_t i = 1; i < n; ++i) out.color.SetFloat(static_cast<int>(i - 1), v[i]);
    out.color.count = static_cast<uint8_t>(n - 1);
    out.profile = std::move(profile);
    return true;
  }
  return false;
}

// Goes by letters and length, not by whole words: FlipX and FlipY have five characters and differ
// in the last, FlipXY has six.
int32_t ReadTileMode(XML::Node* element) {
  const char16_t* text = element ? element->GetAttribute(u"TileMode") : nullptr;
  if (!text) return 0;
  const std::u16string_view view(text);
  if (view.empty()) return 0;
  if (view[0] == u'T') return 1;
  if (view[0] == u'F' && view.size() == 5) return view[4] == u'X' ? 2 : 3;
  if (view[0] == u'F' && view.size() == 6) return 4;
  return 0;
}

// For an element named Path and the property Fill it looks for "Path.Fill". With a limit of 10 the
// eleventh child node ends the search, text nodes included.
XML::Node* FindPropertyElement(XML::Node* element, const char16_t* property, uint32_t limit) {
  if (!element || !element->GetName()) return nullptr;
  WString name(element->GetName());
  name += u'.';
  name += property;
  uint32_t seen = 0;
  for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (limit && seen++ >= limit) break;
    if (child->GetType() == XML::XmlElement && child->GetName() && name == child->GetName()) return child;
  }
  return nullptr;
}

// An attribute, once present, settles the result: if it cannot be read, the property element is
// not tried. A resource must carry its numbers in its own Matrix attribute, as a further reference
// there is not followed.
bool ReadTransformProperty(const ResourceScope* scope, XML::Node* element, tq_matrix& matrix,
                           const char16_t* property) {
  if (!element) return false;
  WString key;
  if (const char16_t* text = element->GetAttribute(property)) {
    if (ParseStaticResource(text, key)) {
      XML::Node* resource = scope ? scope->FindResource(key.c_str()) : nullptr;
      return resource && ParseMatrix(resource->GetAttribute(u"Matrix"), matrix);
    }
    return ParseMatrix(text, matrix);
  }
  XML::Node* holder = FindPropertyElement(element, property, 10);
  XML::Node* transform = holder ? holder->FindChild(u"MatrixTransform", static_cast<uint32_t>(-1)) : nullptr;
  if (!transform) return false;
  if (const char16_t* text = transform->GetAttribute(u"Matrix")) return ParseMatrix(text, matrix);
  // Without a Matrix attribute, the element may name a resource in Data; a missing Data ends in
  // false.
  if (!ParseStaticResource(transform->GetAttribute(u"Data"), key)) return false;
  XML::Node* resource = scope ? scope->FindResource(key.c_str()) : nullptr;
  return resource && ParseMatrix(resource->GetAttribute(u"Matrix"), matrix);
}

bool HasClip(XML::Node* element) {
  return element && (element->GetAttribute(u"Clip") || FindPropertyElement(element, u"Clip", 0));
}

// The result points into `text` and is valid only as long as it; null gives an empty view.
std::u16string_view ImageSourceReference(const char16_t* text) {
  std::u16string_view uri = text ? std::u16string_view(text) : std::u16string_view();
  constexpr std::u16string_view kConverted = u"{ColorConvertedBitmap";
  if (uri.substr(0, kConverted.size()) == kConverted) {
    uri.remove_prefix(kConverted.size());
    while (!uri.empty() && uri.front() == u' ') uri.remove_prefix(1);
    // Ends at the blank or brace that comes first, or at the end when there is neither:
    // "{ColorConvertedBitmap a.png b.icc}" gives "a.png".
    uri = uri.substr(0, std::min(uri.find(u' '), uri.find(u'}')));
  }
  return uri;
}

}  // namespace TQ::XPS
