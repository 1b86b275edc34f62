#include "engine/pdf/forms/xfa/picture/format_text.h"

#include "platform/text/char_types.h"

namespace TQ::PDFXFA {
namespace {

// The code point at `index` and the number of UTF-16 units it takes.
char32_t CodePointAt(std::u16string_view text, size_t index, size_t& units) {
  const char16_t c = text[index];
  if (c >= 0xD800 && c < 0xDC00 && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
      text[index + 1] < 0xE000) {
    units = 2;
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[index + 1] - 0xDC00);
  }
  units = 1;
  return c;
}

}  // namespace

bool IsTextSymbol(char16_t c) { return c == u'9' || c == u'0' || c == u'A' || c == u'O' || c == u'X'; }

bool TextSymbolAccepts(char16_t symbol, char32_t c) {
  switch (symbol) {
    case u'9':
      return Platform::IsDigitChar(c);
    case u'0':
      return Platform::IsAlphanumericChar(c);
    case u'A':
      return Platform::IsLetterChar(c);
    case u'O':
      return Platform::IsDigitChar(c) || Platform::IsUpperCaseChar(c);
    case u'X':
      return true;
    default:
      return false;
  }
}

size_t CFormatText::OnSymbol(std::u16string_view picture, int32_t category) {
  if (category != PictureNone && category != PictureText) return 0;
  const char16_t s = picture[0];
  if (s == u'*' || s == u'+' || s == u'?') {
    if (m_writeLiterals)
      m_out += u' ';
    else if (m_index < m_input.size() && m_input[m_index] == u' ')
      // What formatting wrote for it is passed over.
      ++m_index;
    return 1;
  }
  if (!IsTextSymbol(s)) return 0;
  if (m_index >= m_input.size()) return s == u'X' ? 1 : 0;
  size_t units = 1;
  const char32_t c = CodePointAt(m_input, m_index, units);
  if (!TextSymbolAccepts(s, c)) return 0;
  m_out.append(m_input.data() + m_index, units);
  m_index += units;
  return 1;
}

void CFormatText::OnLiteral(const char16_t* text, size_t length, bool) {
  if (m_writeLiterals) {
    m_out.append(text, length);
    return;
  }
  // Reading back what formatting wrote: a literal the input holds here is passed over, any
  // other takes no input.
  if (m_input.substr(m_index, length) == std::u16string_view(text, length)) m_index += length;
}

bool CFormatText::OnAlternativeDone() {
  // Text the picture has no place for would be lost: the alternative does not describe it. An
  // alternative that takes nothing (a null or zero block, plain literals) stands for the text.
  return m_index >= m_input.size() || (m_writeLiterals && m_index == 0);
}

void CFormatText::Reset() {
  m_index = 0;
  m_out.clear();
}

bool CFormatText::Run(WString& out, const char16_t* text, std::u16string_view picture) {
  m_null = !text || !*text;
  m_input = text ? std::u16string_view(text) : std::u16string_view();
  Reset();
  size_t start = 0, length = 0;
  const bool done = ParsePicture(picture, start, length);
  if (done) out = std::move(m_out);
  m_out.clear();
  return done;
}

bool CFormatText::Format(WString& out, const char16_t* text, std::u16string_view picture) {
  out.clear();
  if (picture.empty()) {
    if (text) out = text;
    return true;
  }
  m_writeLiterals = true;
  return Run(out, text, picture);
}

bool CFormatText::Parse(WString& out, const char16_t* text, std::u16string_view picture) {
  out.clear();
  if (!text || !*text || picture.empty()) return false;
  m_writeLiterals = false;
  return Run(out, text, picture);
}

}  // namespace TQ::PDFXFA
