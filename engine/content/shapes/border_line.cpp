/*
 * Moves a border line between memory and its properties dictionary, and supplies dash lengths for
 * its style. Colours given to a line pass through SetColor, which leaves only float forms or none,
 * so the text writer needs no 8-bit cases. Reading gathers width, style and colour text, falls
 * back to defaults for unusable values and ends in the constructor. FormatBorderColor and
 * ParseBorderColor must agree on the same five comma-separated fields.
 */
#include "engine/content/shapes/border_line.h"

#include <charconv>
#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/content/paths/pen.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

// Zero covers both "no colour" and tags without a float form; ParseBorderColor relies on that to
// reject a form code.
int ComponentCount(uint8_t tag) {
  switch (tag) {
    case ColorTagGrayFloat:
      return 1;
    case ColorTagRGBFloat:
      return 3;
    case ColorTagCMYKFloat:
      return 4;
    default:
      return 0;
  }
}

ColorRecord NoColor() {
  ColorRecord color{};
  color.tag = ColorTagNone;
  return color;
}

}  // namespace

// The pen may be null, as it is when ReadBorderLine has no factory. A colour tag that SetColor
// does not accept makes the construction throw.
CBorderLine::CBorderLine(IPen* pen, const ColorRecord& color, uint32_t style) : m_pen(pen), m_style(style) {
  m_color = NoColor();
  SetColor(color);
}

void CBorderLine::SetColor(const ColorRecord& color) {
  // The result is built in a local and assigned at the end, so a throw leaves the previous colour
  // in place.
  ColorRecord out{};
  switch (color.tag) {
    case ColorTagNone:
      out.tag = ColorTagNone;
      break;
    case ColorTagGray8:
    case ColorTagRGB8:
    case ColorTagCMYK8: {
      const int n = color.tag == ColorTagGray8 ? 1 : color.tag == ColorTagRGB8 ? 3 : 4;
      out.tag = static_cast<uint8_t>(n == 1   ? ColorTagGrayFloat
                                     : n == 3 ? ColorTagRGBFloat
                                              : ColorTagCMYKFloat);
      // Maps 0..255 to 0..1; a byte of 51 becomes 0.2.
      for (int i = 0; i < n; ++i) out.SetFloat(i, color.data[i] / 255.0f);
      break;
    }
    case ColorTagGrayFloat:
    case ColorTagRGBFloat:
    case ColorTagCMYKFloat:
      out = color;
      break;
    case ColorTagN: {
      // The component count selects the form: 1 gives gray, 3 RGB and 4 CMYK. Any other count has
      // no matching form and becomes gray 0.
      const int n = color.count;
      out.tag = static_cast<uint8_t>(n == 3   ? ColorTagRGBFloat
                                     : n == 4 ? ColorTagCMYKFloat
                                              : ColorTagGrayFloat);
      if (n == 1 || n == 3 || n == 4) {
        for (int i = 0; i < n; ++i) out.SetFloat(i, color.GetFloat(i));
      } else {
        out.SetFloat(0, 0);
      }
      break;
    }
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
  m_color = out;
}

// The clone refers to the same pen, so a width set on that pen shows in both lines. Colour and
// style are independent.
ISmartPtr<CBorderLine> CBorderLine::CloneBorderLine() const {
  return MakeRef<CBorderLine>(m_pen, m_color, m_style);
}

ISmartPtr<CBorderLine> CBorderLine::ReadBorderLine(PDF::IRawProps* data, IRichContentEx* factory) {
  double width = 1;
  if (data && data->GetKind(u"LW") == PDF::RawPropNumber) width = data->GetNumber(u"LW");
  // A width the pen cannot draw falls back to the default.
  if (!std::isfinite(width) || width < 0 || width > 1e6) width = 1;
  IPen* pen = factory ? factory->CreatePen(width) : nullptr;
  if (pen) {
    pen->SetLineCap(2);
    pen->SetLineJoin(0);
  }
  // The number is not checked against the enum. An unknown style such as 9 is kept, and
  // BorderDashPattern then returns 0 for it.
  const uint32_t style = static_cast<uint32_t>(ReadShapeInt(data, u"LS", 0, INT32_MAX, BorderSolid));
  ColorRecord color = NoColor();
  if (data && data->GetKind(u"Clr") == PDF::RawPropString) {
    ISmartPtr<IStr> text = data->GetText(u"Clr");
    if (text) color = ParseBorderColor(text->GetText());
  }
  // The constructor cannot throw on this colour, because ParseBorderColor returns only none or one
  // of the three float forms.
  return MakeRef<CBorderLine>(pen, color, style);
}

void CBorderLine::WriteBorderLine(PDF::IRawProps* data, const char16_t* key) const {
  // The sub-dictionary is created only if the key does not hold one yet, so other entries already
  // in it survive.
  if (data->GetKind(key) != PDF::RawPropDictionary) data->CreateChild(key, true);
  ISmartPtr<PDF::IRawProps> line = data->GetChild(key);
  if (!line) return;
  if (m_pen) SetNumberIfChanged(line.Get(), u"LW", m_pen->GetWidth());
  if (m_color.tag != ColorTagNone) {
    char16_t text[128];
    FormatBorderColor(m_color, text, 128);
    line->SetText(u"Clr", text, false);
  }
  if (m_style != BorderSolid) SetNumberIfChanged(line.Get(), u"LS", m_style);
}

// Lengths scale with the pen: at width 2, dotted gives 2, 3 and dash-dot gives 6, 6, 2, 6. Only
// the returned number of entries is written; the rest of the array stays untouched.
uint32_t BorderDashPattern(uint32_t style, double w, double pattern[6]) {
  switch (style) {
    case BorderDotted:
      pattern[0] = w, pattern[1] = 1.5 * w;
      return 2;
    case BorderDashed:
      pattern[0] = 3 * w, pattern[1] = 3 * w;
      return 2;
    case BorderDashDot:
      pattern[0] = 3 * w, pattern[1] = 3 * w, pattern[2] = w, pattern[3] = 3 * w;
      return 4;
    case BorderDashDotDot:
      pattern[0] = 3 * w, pattern[1] = 3 * w, pattern[2] = w, pattern[3] = 3 * w, pattern[4] = w,
      pattern[5] = 3 * w;
      return 6;
    default:
      return 0;
  }
}

void FormatBorderColor(const ColorRecord& color, char16_t* out, uint32_t capacity) {
  CTextBuffer buffer;
  buffer.AppendNumber(color.tag, false);
  const int n = ComponentCount(color.tag);
  for (int i = 0; i < 4; ++i) {
    buffer.AppendChar(u',');
    // Unused components are written as 0, so the text has five fields whatever the form.
    buffer.AppendNumber(i < n ? color.GetFloat(i) : 0.0, false);
  }
  const char16_t* text = buffer.GetText();
  uint32_t i = 0;
  // Copies at most capacity - 1 characters to leave room for the terminator. With capacity 0
  // nothing is written at all.
  for (; text[i] && i + 1 < capacity; ++i) out[i] = text[i];
  if (capacity) out[i] = 0;
}

// Reads up to five fields and stops at the first one that is not wholly a number, keeping those
// before it: "34,1,x" yields 34, 1, 0, 0, 0. Null text, or a bad first field, gives no colour.
ColorRecord ParseBorderColor(const char16_t* text) {
  double values[5] = {0, 0, 0, 0, 0};
  uint32_t read = 0;
  const char16_t* at = text;
  while (at && read < 5) {
    char buffer[64];
    size_t length = 0;
    while (*at == u' ' || *at == u'\t') ++at;
    // Only ASCII reaches from_chars, which reads "." as the decimal point whatever the locale.
    while (*at && *at != u',' && *at < 0x80 && length + 1 < sizeof buffer)
      buffer[length++] = static_cast<char>(*at++);
    double value = 0;
    const std::from_chars_result parsed = std::from_chars(buffer, buffer + length, value);
    // from_chars also accepts "inf" and "nan", hence the finite test. The end pointer must reach
    // the end of the field, so "1x" is refused instead of being read as 1.
    if (parsed.ec != std::errc() || parsed.ptr != buffer + length || !std::isfinite(value)) break;
    values[read++] = value;
    if (*at != u',') break;
    ++at;
  }
  ColorRecord color = NoColor();
  if (read == 0) return color;
  // The range keeps the code within the tag's byte; a plain cast would wrap 290 round to 34.
  const int32_t form = ShapeNumberToInt(values[0], 0, 255, 0);
  const int n = ComponentCount(static_cast<uint8_t>(form));
  if (n == 0) return color;
  color.tag = static_cast<uint8_t>(form);
  for (int i = 0; i < 4; ++i) color.SetFloat(i, static_cast<float>(values[i + 1]));
  return color;
}

}  // namespace Content
}  // namespace TQ
