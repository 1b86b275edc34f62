#pragma once
// Numeric pictures: the scanner that measures an alternative, the producer of formatted text and
// the reader of formatted text. Digit symbols are 9 and 8 (a digit, 0 when there is none), z (a
// digit or nothing) and Z (a digit or a space); V, v or the literal "." mark the radix.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/pdf/forms/xfa/picture/format_data.h"

namespace TQ::PDFXFA {

// The numeric symbol at the start of `picture`: its length, 0 when there is none.
size_t NumericSymbolLength(std::u16string_view picture);

class CFormatNumberInfo : public CFormatData {
 public:
  using CFormatData::CFormatData;

  size_t OnSymbol(std::u16string_view picture, int32_t category) override;
  void OnLiteral(const char16_t* text, size_t length, bool separator) override;
  void Reset() override;

  // Walks `picture` from its start for the first alternative with digit positions; its place in
  // `start` and `length`.
  bool Scan(std::u16string_view picture, size_t& start, size_t& length);

  int64_t GetIntegerPositions() const { return m_integer < 0 ? m_digits : m_integer; }
  int64_t GetFractionPositions() const { return m_digits - GetIntegerPositions(); }
  int64_t GetLeadingPositions() const { return m_leading; }
  bool HasPercent() const { return m_percent; }
  bool HasExponent() const { return m_exponent; }

 private:
  int64_t m_digits = 0;
  int64_t m_integer = -1;
  int64_t m_leading = 0;
  bool m_otherDigit = false;
  bool m_percent = false;
  bool m_exponent = false;
};

class CFormatNumber : public CFormatData {
 public:
  using CFormatData::CFormatData;

  size_t OnSymbol(std::u16string_view picture, int32_t category) override;
  void OnLiteral(const char16_t* text, size_t length, bool separator) override;
  void Reset() override;

  // Empty for NaN, infinities and a picture that no alternative fits.
  bool Format(WString& out, double value, std::u16string_view picture);

 private:
  // Prepares the digits of `value` for an alternative with `integer` and `fraction` positions;
  // false when the number needs more integer positions than there are.
  bool Prepare(double value, int64_t integer, int64_t fraction, bool exponent);
  const WString& Symbol(int kind);
  void PutDigit(char16_t digit) {
    m_out += digit;
    m_wroteDigit = true;
  }

  bool m_negative = false;
  bool m_exponentMode = false;
  int64_t m_exponent = 0;
  int64_t m_index = 0;
  bool m_wroteDigit = false;
  std::string m_digitText;
  WString m_out;
  // Locale symbols fetched once per call: decimal, grouping, percent, minus, currency, ISO name.
  WString m_symbols[6];
  bool m_haveSymbol[6] = {};
};

class CUnformatNumber : public CFormatData {
 public:
  using CFormatData::CFormatData;

  size_t OnSymbol(std::u16string_view picture, int32_t category) override;
  bool IsNull() override { return true; }
  bool IsZero() override { return true; }
  void OnLiteral(const char16_t* text, size_t length, bool separator) override;
  void Reset() override;
  bool OnAlternativeDone() override;

  bool Parse(WString& out, std::u16string_view text, std::u16string_view picture);

 private:
  bool At(const WString& symbol) const;
  const WString& Symbol(int kind);

  std::u16string_view m_text;
  size_t m_pos = 0;
  std::u16string m_digits;
  std::u16string m_exponentText;
  int64_t m_radix = -1;
  bool m_negative = false;
  bool m_percent = false;
  WString m_symbols[6];
  bool m_haveSymbol[6] = {};
};

}  // namespace TQ::PDFXFA
