#pragma once
// Date and time pictures. Symbols inside a block of the time category are time symbols; every
// other symbol, those of a bare picture included, is a date symbol. Calendar arithmetic (day of
// week, day of year, week of month) is the engine's proleptic Gregorian calendar, so that every
// year of the record is answered.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/foundation/records/date_record.h"
#include "engine/pdf/forms/xfa/picture/format_data.h"

namespace TQ::PDFXFA {

class CFormatDateTime : public CFormatData {
 public:
  using CFormatData::CFormatData;

  size_t OnSymbol(std::u16string_view picture, int32_t category) override;
  void OnLiteral(const char16_t* text, size_t length, bool separator) override;
  void Reset() override;
  bool OnAlternativeDone() override;

  // The output is what was written, also up to a failure when no alternative went through.
  bool Format(WString& out, const DateRecord& date, std::u16string_view picture);
  // Day, month, year and day of week; on failure `date` stays as it was.
  bool Parse(DateRecord& date, std::u16string_view text, std::u16string_view picture);

 private:
  size_t FormatDateSymbol(char16_t c, size_t run);
  size_t FormatTimeSymbol(char16_t c, size_t run);
  size_t ParseDateSymbol(char16_t c, size_t run);
  size_t ParseTimeSymbol(char16_t c, size_t run);
  void PutNumber(uint32_t value, size_t width);
  // Exactly `count` ASCII digits at the input position, read and passed; false without them.
  bool ReadDigits(size_t count, uint32_t& value);
  // The first of `count` names (GetMonthName or GetDayName, 1-based) that the input holds at its
  // position: its number, passed; 0 when none matches.
  uint32_t ReadName(bool month, bool abbreviated, uint32_t count);
  void Pass(size_t count);

  bool m_parsing = false;
  DateRecord m_date = {};
  WString m_text;
  std::u16string_view m_input;
  size_t m_pos = 0;
};

}  // namespace TQ::PDFXFA
