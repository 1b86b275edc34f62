#include "engine/content/shapes/shape_data.h"

#include <charconv>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {

int32_t ShapeNumberToInt(double value, int32_t minimum, int32_t maximum, int32_t fallback) {
  if (std::isnan(value)) return fallback;
  const double whole = std::trunc(value);
  // Compared as doubles first, so 1e12 or infinity never reaches the cast.
  if (!(whole >= static_cast<double>(minimum) && whole <= static_cast<double>(maximum))) return fallback;
  return static_cast<int32_t>(whole);
}

int32_t ReadShapeInt(PDF::IRawProps* props, const char16_t* key, int32_t minimum, int32_t maximum,
                     int32_t fallback) {
  if (!props || props->GetKind(key) != PDF::RawPropNumber) return fallback;
  return ShapeNumberToInt(props->GetNumber(key), minimum, maximum, fallback);
}

void SetNumberIfChanged(PDF::IRawProps* props, const char16_t* key, double value) {
  if (props->GetKind(key) == PDF::RawPropNumber) {
    const double stored = props->GetNumber(key);
    // A stored NaN compares false and is replaced.
    if (std::fabs(stored - value) < 0.001) return;
  }
  props->SetNumber(key, value);
}

std::u16string FormatShapeNumbers(const double* values, uint32_t count) {
  std::u16string text;
  char buffer[32];
  for (uint32_t i = 0; i < count; ++i) {
    if (i) text.push_back(u',');
    const double value = std::isfinite(values[i]) ? values[i] : 0.0;
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (const char* c = buffer; c != written.ptr; ++c) text.push_back(static_cast<char16_t>(*c));
  }
  return text;
}

bool ParseShapeNumbers(std::u16string_view text, double* values, uint32_t count) {
  double parsed[16];
  if (count > 16) return false;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    // Only ASCII reaches from_chars: the number ends at the first code unit that cannot be part of it.
    char buffer[64];
    size_t length = 0;
    while (at < text.size() && length < sizeof buffer && text[at] < 0x80 && text[at] != u',' &&
           text[at] != u' ' && text[at] != u'\t') {
      buffer[length++] = static_cast<char>(text[at++]);
    }
    if (length == 0 || length == sizeof buffer) return false;
    const char* first = buffer;
    if (*first == '+') ++first;
    const std::from_chars_result read = std::from_chars(first, buffer + length, parsed[i]);
    if (read.ec != std::errc() || read.ptr != buffer + length || !std::isfinite(parsed[i])) return false;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    if (i + 1 < count) {
      if (at >= text.size() || text[at] != u',') return false;
      ++at;
    }
  }
  if (at != text.size()) return false;
  for (uint32_t i = 0; i < count; ++i) values[i] = parsed[i];
  return true;
}

void WriteShapeCommonKeys(PDF::IRawProps* props, const CShapeCommonKeys& keys) {
  props->SetNumber(u"Ox", keys.position.x);
  props->SetNumber(u"Oy", keys.position.y);
  props->SetNumber(u"Sw", keys.size.width);
  props->SetNumber(u"Sh", keys.size.height);
  if (keys.angle > 1 || keys.angle < -1)
    props->SetNumber(u"Ag", keys.angle);
  else
    props->Remove(u"Ag");
  if (keys.description.empty())
    props->Remove(u"D");
  else
    props->SetText(u"D", keys.description.c_str(), false);
}

namespace {

// A required coordinate; one that is not finite fails as a missing one does, so that no NaN or
// infinity reaches the generated drawing, and a huge one is brought within the limit.
double ReadRequiredNumber(PDF::IRawProps* props, const char16_t* key) {
  const double value = props->GetNumber(key);
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidUse);
  return LimitShapeCoordinate(value);
}

}  // namespace

void ReadShapeCommonKeys(PDF::IRawProps* props, CShapeCommonKeys& keys) {
  keys.position.x = ReadRequiredNumber(props, u"Ox");
  keys.position.y = ReadRequiredNumber(props, u"Oy");
  keys.size.width = ReadRequiredNumber(props, u"Sw");
  keys.size.height = ReadRequiredNumber(props, u"Sh");
  const double angle = props->GetKind(u"Ag") == PDF::RawPropNumber ? props->GetNumber(u"Ag") : 0.0;
  keys.angle = std::isfinite(angle) ? angle : 0.0;
  if (props->GetKind(u"D") == PDF::RawPropString) {
    ISmartPtr<IStr> text = props->GetText(u"D");
    if (text) keys.description.assign(text->GetView());
  }
}

}  // namespace Content
}  // namespace TQ
