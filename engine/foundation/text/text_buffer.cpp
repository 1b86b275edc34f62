#include "engine/foundation/text/text_buffer.h"

#include <cinttypes>
#include <cstdio>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/number_text.h"

namespace TQ {

void CTextBuffer::Append(const char16_t* text, bool blank) {
  if (text) {
    size_t length = 0;
    while (text[length]) ++length;
    if (length > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
    tq_array::Append(text, static_cast<uint32_t>(length));
  }
  if (blank) AppendChar(u' ');
}

void CTextBuffer::AppendChar(char16_t c) { tq_array::Append(c); }

const char16_t* CTextBuffer::GetText() {
  if (Count() == 0) return u"";
  if ((*this)[Count() - 1] == u' ') SetCount(Count() - 1);
  AppendChar(u'\0');
  return Data();
}

void CTextBuffer::AppendAscii(const char* text) {
  while (*text) AppendChar(static_cast<char16_t>(static_cast<unsigned char>(*text++)));
}

void CTextBuffer::AppendNumber(double value, bool blank) {
  char text[kNumberTextSize];
  const size_t length = FormatNumber(value, text);
  for (size_t i = 0; i < length; ++i) AppendChar(static_cast<char16_t>(text[i]));
  if (blank) AppendChar(u' ');
}

void CTextBuffer::SetPoint(const tq_point& point) {
  SetCount(0);
  const double values[] = {point.x, point.y};
  AppendNumbers(values, 2, u',');
}

void CTextBuffer::SetRect(const tq_rect& rect) {
  SetCount(0);
  const double values[] = {rect.x, rect.y, rect.width, rect.height};
  AppendNumbers(values, 4, u',');
}

void CTextBuffer::SetMatrix(const tq_matrix& matrix) {
  SetCount(0);
  double values[6];
  matrix.GetValues(values);
  AppendNumbers(values, 6, u',');
}

void CTextBuffer::SetColor(const ColorRecord& color) {
  SetCount(0);
  const double values[] = {static_cast<double>(color.tag), color.GetFloat(0), color.GetFloat(1),
                           color.GetFloat(2), color.GetFloat(3)};
  AppendNumbers(values, 5, u',');
}

void CTextBuffer::AppendNumbers(const double* values, uint32_t count, char16_t separator) {
  for (uint32_t i = 0; i < count; ++i) {
    if (i) AppendChar(separator);
    AppendNumber(values[i], false);
  }
}

void CTextBuffer::AppendNumberArray(const tq_array<double>& values) {
  AppendNumbers(values.Data(), values.Count(), u',');
}

void CTextBuffer::AppendNumberList(const tq_point* points, uint32_t count, bool blank) {
  for (uint32_t i = 0; i < count; ++i) {
    if (i) AppendChar(u' ');
    AppendNumber(points[i].x, false);
    AppendChar(u',');
    AppendNumber(points[i].y, false);
  }
  if (blank) AppendChar(u' ');
}

void CTextBuffer::AppendBool(bool value, bool blank) { Append(value ? u"True" : u"False", blank); }

void CTextBuffer::AppendPointer(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016" PRIXPTR " ", reinterpret_cast<uintptr_t>(address));
  AppendAscii(text);
}

}  // namespace TQ
