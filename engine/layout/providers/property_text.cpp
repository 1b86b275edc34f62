/*
 * Converts provider settings between values and comma-separated attribute texts. Numbers, sizes
 * and margins are written through WriteNumbers, colours in the text buffer's own colour form. The
 * readers rest on ReadNumbersAttribute, which parses the whole text with ReadOne before it hands
 * over a value; the typed readers then clamp what they got. Unreadable text shows as false, or as
 * 0 for single numbers, and only ReadSheetAttributes throws on a bad value.
 */
#include "engine/layout/providers/property_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/layout/layout_limits.h"

namespace TQ {
namespace Layout {

namespace {

void WriteNumbers(XML::Node* node, const char16_t* name, const double* values, uint32_t count) {
  CTextBuffer text;
  text.AppendNumbers(values, count, u',');
  node->SetAttribute(name, text.GetText());
}

// The terminating zero is not blank, so the skipping loops in ReadOne stop at the end of the text.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// One number of `text` from `at`, blanks around it allowed; `at` ends behind it.
bool ReadOne(const char16_t* text, size_t& at, double& value) {
  while (IsBlank(text[at])) ++at;
  char digits[64];
  size_t n = 0;
  // At most 63 characters are taken. The rest of a longer number stays in the text, where the
  // caller expects a comma or the end, so the attribute is refused.
  for (; text[at] && n + 1 < sizeof digits; ++at) {
    const char16_t c = text[at];
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) break;
    digits[n++] = static_cast<char>(c);
  }
  if (n == 0) return false;
  // from_chars takes no leading plus sign, so one is stepped over.
  const char* first = digits[0] == '+' ? digits + 1 : digits;
  const std::from_chars_result r = std::from_chars(first, digits + n, value);
  // Every collected character must be used up: "1-2" stops at the minus sign and is refused, as is
  // "1e999", which overflows a double.
  if (r.ec != std::errc() || r.ptr != digits + n || !std::isfinite(value)) return false;
  while (IsBlank(text[at])) ++at;
  return true;
}

}  // namespace

void WriteNumberAttribute(XML::Node* node, const char16_t* name, double value) {
  WriteNumbers(node, name, &value, 1);
}

void WriteSizeAttribute(XML::Node* node, const char16_t* name, const tq_size& size) {
  const double values[] = {size.width, size.height};
  WriteNumbers(node, name, values, 2);
}

void WriteMarginsAttribute(XML::Node* node, const char16_t* name, const CMargins& margins) {
  const double values[] = {margins.left, margins.top, margins.right, margins.bottom};
  WriteNumbers(node, name, values, 4);
}

void WriteColorAttribute(XML::Node* node, const char16_t* name, const ColorRecord& color) {
  CTextBuffer text;
  text.SetColor(color);
  node->SetAttribute(name, text.GetText());
}

bool ReadNumbersAttribute(const XML::Node* node, const char16_t* name, double* values, uint32_t count) {
  const char16_t* text = node->GetAttribute(name);
  if (!text) return false;
  // Values land here first, so a bad last number cannot leave the caller with a half-updated list.
  double read[8];
  if (count > 8) return false;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) {
      if (text[at] != u',') return false;
      ++at;
    }
    if (!ReadOne(text, at, read[i])) return false;
  }
  if (text[at] != 0) return false;
  std::copy(read, read + count, values);
  return true;
}

double ReadNumberAttribute(const XML::Node* node, const char16_t* name) {
  double value = 0;
  return ReadNumbersAttribute(node, name, &value, 1) ? value : 0;
}

int32_t ReadIntAttribute(const XML::Node* node, const char16_t* name) {
  const double value = std::trunc(ReadNumberAttribute(node, name));
  // Casting a double outside the int32_t range is undefined, so the clamp comes first: "3e9" gives
  // 2147483647.
  return static_cast<int32_t>(
      std::clamp<double>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool ReadSizeAttribute(const XML::Node* node, const char16_t* name, tq_size& size) {
  double values[2];
  if (!ReadNumbersAttribute(node, name, values, 2)) return false;
  size = {std::max(values[0], 10.0), std::max(values[1], 10.0)};
  return true;
}

bool ReadMarginsAttribute(const XML::Node* node, const char16_t* name, CMargins& margins) {
  double values[4];
  if (!ReadNumbersAttribute(node, name, values, 4)) return false;
  margins = {std::max(values[0], 0.0), std::max(values[1], 0.0), std::max(values[2], 0.0),
             std::max(values[3], 0.0)};
  return true;
}

void WriteSheetAttributes(XML::Node* node, const tq_size& sheet, const CMargins& margins) {
  WriteSizeAttribute(node, u"ShSz", sheet);
  WriteMarginsAttribute(node, u"ShMg", margins);
}

void ReadSheetAttributes(const XML::Node* node, tq_size& sheet, CMargins& margins) {
  // Both reads fill copies, so the caller's values change together and only after the size check.
  // Their results can be ignored: a failed read leaves its copy at the old value.
  tq_size size = sheet;
  CMargins edges = margins;
  ReadSizeAttribute(node, u"ShSz", size);
  ReadMarginsAttribute(node, u"ShMg", edges);
  if (!IsValidPageSize(size.width) || !IsValidPageSize(size.height)) ThrowEngineError(ErrorInvalidFormat);
  sheet = size;
  margins = edges;
}

bool ReadColorAttribute(const XML::Node* node, const char16_t* name, ColorRecord& color) {
  double values[5];
  if (!ReadNumbersAttribute(node, name, values, 5)) return false;
  ColorRecord read{};
  const double tag = values[0];
  // An unknown model skips this block and still returns true, so `color` is overwritten with the
  // empty record.
  if (tag == ColorTagGrayFloat || tag == ColorTagRGBFloat || tag == ColorTagCMYKFloat) {
    read.tag = static_cast<uint8_t>(tag);
    for (int i = 0; i < 4; ++i) read.SetFloat(i, static_cast<float>(std::clamp(values[i + 1], 0.0, 1.0)));
  }
  color = read;
  return true;
}

}  // namespace Layout
}  // namespace TQ
