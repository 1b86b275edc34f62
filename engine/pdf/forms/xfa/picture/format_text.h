#pragma once
// Text pictures: each symbol takes the next character of the text, 9 a digit, A a letter, 0 a
// letter or digit, O a digit or an upper-case letter, X any character; "*", "+" and "?" stand
// for a space. The character classes are Unicode's, for every script.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/pdf/forms/xfa/picture/format_data.h"

namespace TQ::PDFXFA {

// Whether a text symbol ("9", "0", "A", "O", "X") accepts the code point.
bool TextSymbolAccepts(char16_t symbol, char32_t c);
bool IsTextSymbol(char16_t c);

class CFormatText : public CFormatData {
 public:
  using CFormatData::CFormatData;

  size_t OnSymbol(std::u16string_view picture, int32_t category) override;
  bool IsNull() override { return m_null; }
  bool IsZero() override { return !m_null && m_input == u"0"; }
  void OnLiteral(const char16_t* text, size_t length, bool separator) override;
  void Reset() override;
  bool OnAlternativeDone() override;

  // `text` null is the null value. An empty picture gives the text unchanged.
  bool Format(WString& out, const char16_t* text, std::u16string_view picture);
  // The characters the symbols accepted; literals that the text holds where the picture has
  // them are passed over.
  bool Parse(WString& out, const char16_t* text, std::u16string_view picture);

 private:
  bool Run(WString& out, const char16_t* text, std::u16string_view picture);

  std::u16string_view m_input;
  size_t m_index = 0;
  WString m_out;
  bool m_writeLiterals = true;
  bool m_null = false;
};

}  // namespace TQ::PDFXFA
