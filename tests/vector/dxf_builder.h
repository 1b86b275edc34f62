#pragma once
// Small DXF drawings for the reader and import tests: text pairs, or binary pairs with values of
// the size their code asks for.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace TQ::Test {

// Text form: each code and each value on its own line.
class DxfText {
 public:
  DxfText& Pair(int code, const std::string& value) {
    m_text += std::to_string(code) + "\n" + value + "\n";
    return *this;
  }
  DxfText& Raw(const std::string& text) {
    m_text += text;
    return *this;
  }
  // An ENTITIES section around `entities` (pairs already written), and the EOF.
  static std::string Entities(const std::string& entities) {
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
  }
  std::string Build() const { return m_text; }
  std::string Drawing() const { return Entities(m_text); }

 private:
  std::string m_text;
};

// Binary form: the sentinel, then two-byte codes (one-byte with `shortCodes`) and typed values.
class DxfBinary {
 public:
  explicit DxfBinary(bool shortCodes = false) : m_short(shortCodes) {
    m_bytes.assign("AutoCAD Binary DXF\r\n\x1a", 21);
    m_bytes.push_back('\0');
  }
  DxfBinary& Code(int code) {
    if (m_short && code < 255) {
      m_bytes.push_back(static_cast<char>(code));
      return *this;
    }
    if (m_short) m_bytes.push_back('\xff');
    return Int(static_cast<int16_t>(code));
  }
  DxfBinary& Str(int code, const std::string& text) {
    Code(code);
    m_bytes += text;
    m_bytes.push_back('\0');
    return *this;
  }
  DxfBinary& Real(int code, double value) { return Code(code).Put(value); }
  DxfBinary& I16(int code, int16_t value) { return Code(code).Put(value); }
  DxfBinary& I32(int code, int32_t value) { return Code(code).Put(value); }
  DxfBinary& I64(int code, int64_t value) { return Code(code).Put(value); }
  DxfBinary& Byte(int code, uint8_t value) { return Code(code).Put(value); }
  DxfBinary& Raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
  }
  DxfBinary& Begin(const std::string& section) { return Str(0, "SECTION").Str(2, section); }
  DxfBinary& End() { return Str(0, "ENDSEC"); }
  DxfBinary& Eof() { return Str(0, "EOF"); }
  std::string Build() const { return m_bytes; }

 private:
  DxfBinary& Int(int16_t value) { return Put(value); }
  template <class T>
  DxfBinary& Put(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    m_bytes.append(bytes, sizeof(T));
    return *this;
  }

  bool m_short;
  std::string m_bytes;
};

}  // namespace TQ::Test
