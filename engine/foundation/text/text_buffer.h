#pragma once
// A growable UTF-16 text that writers of attribute values and similar texts fill piece by piece,
// with the engine's locale-independent number writer.

#include <cstdint>

#include "engine/foundation/memory/tq_array.h"

namespace TQ {

struct tq_point;
struct tq_rect;
struct tq_matrix;
struct ColorRecord;

// The text is not zero-terminated while it is built; GetText finishes it.
class CTextBuffer : public tq_array<char16_t> {
 public:
  CTextBuffer() = default;

  // Appends a zero-terminated text (none appends nothing), then one blank when `blank` is set.
  void Append(const char16_t* text, bool blank);
  void AppendChar(char16_t c);
  // Finishes the text: drops one trailing blank and appends the terminating zero (counted).
  // An empty buffer gives the engine's empty text without allocating. Read the text once;
  // appends after it land behind the terminator.
  const char16_t* GetText();

  // The number rounded half up to millionths, without trailing zeros or a leading zero ("-.25",
  // "3.141593"); magnitudes below 5e-7 write "0". Large magnitudes write all their integer
  // digits; NaN and infinities write "0".
  void AppendNumber(double value, bool blank);
  // These clear the buffer first.
  void SetPoint(const tq_point& point);
  void SetRect(const tq_rect& rect);
  void SetMatrix(const tq_matrix& matrix);
  // The kind byte and the four float components of the record.
  void SetColor(const ColorRecord& color);

  void AppendNumbers(const double* values, uint32_t count, char16_t separator);
  void AppendNumberArray(const tq_array<double>& values);
  // "x,y" per point, the points separated by one blank, one blank after the last with `blank`.
  void AppendNumberList(const tq_point* points, uint32_t count, bool blank);
  void AppendBool(bool value, bool blank);
  // "0x" and the address in 16 upper-case hexadecimal digits, then a blank.
  void AppendPointer(const void* address);

 private:
  void AppendAscii(const char* text);
};

}  // namespace TQ
