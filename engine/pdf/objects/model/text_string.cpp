#include "engine/pdf/objects/model/text_string.h"

#include <initializer_list>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/os/system_tools.h"

namespace TQ {
namespace PDF {

namespace {

// PDFDocEncoding. The control codes stand for themselves; the three undefined codes (0x7F,
// 0x9F, 0xAD) decode to U+0000 so that they never turn into a character by accident.
constexpr char16_t kPdfDocEncoding[256] = {
    // 0x00-0x17: control codes
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,  //
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,  //
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,  //
    // 0x18-0x1F: spacing accents
    0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC,  //
    // 0x20-0x7E: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x0000,  //
    // 0x80-0x9F: typographic characters
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,  //
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,  //
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,  //
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000,  //
    // 0xA0-0xFF: euro sign, then Latin-1 (0xAD undefined)
    0x20AC, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  //
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x0000, 0x00AE, 0x00AF,  //
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  //
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  //
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  //
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  //
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  //
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  //
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  //
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  //
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  //
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  //
};

// The first byte whose code is `unit`, or -1.
int FindPdfDocCode(char16_t unit) {
  // Latin-1 and ASCII sit at their own code, except where PDFDocEncoding moved them.
  if (unit < 0x100 && kPdfDocEncoding[unit] == unit) return unit;
  for (int b = 0; b < 256; ++b) {
    if (kPdfDocEncoding[b] == unit) return b;
  }
  return -1;
}

bool StartsWith(const uint8_t* bytes, size_t length, std::initializer_list<uint8_t> mark) {
  if (length < mark.size()) return false;
  size_t i = 0;
  for (uint8_t m : mark) {
    if (bytes[i++] != m) return false;
  }
  return true;
}

}  // namespace

char16_t PdfDocEncodingToUnicode(uint8_t byte) { return kPdfDocEncoding[byte]; }

WString PdfTextToWide(const uint8_t* bytes, size_t length) {
  WString out;
  if (length >= 2 && (StartsWith(bytes, length, {0xFE, 0xFF}) || StartsWith(bytes, length, {0xFF, 0xFE}))) {
    const bool bigEndian = bytes[0] == 0xFE;
    const size_t units = length / 2 - 1;  // a trailing odd byte is ignored
    out.resize(units);
    for (size_t i = 0; i < units; ++i) {
      const uint8_t a = bytes[2 + 2 * i];
      const uint8_t b = bytes[3 + 2 * i];
      out[i] = bigEndian ? static_cast<char16_t>(a << 8 | b) : static_cast<char16_t>(b << 8 | a);
    }
    return out;
  }
  if (StartsWith(bytes, length, {0xEF, 0xBB, 0xBF})) {
    return Utf8ToWide(AString(reinterpret_cast<const char*>(bytes) + 3, length - 3));
  }
  out.resize(length);
  for (size_t i = 0; i < length; ++i) out[i] = kPdfDocEncoding[bytes[i]];
  return out;
}

WString PdfTextToWide(const AString& bytes) {
  return PdfTextToWide(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

AString WideToPdfText(const WString& text, bool forceUnicode) {
  if (!forceUnicode) {
    AString out;
    out.reserve(text.size());
    bool encodable = true;
    for (char16_t unit : text) {
      const int code = FindPdfDocCode(unit);
      if (code < 0) {
        encodable = false;
        break;
      }
      out.push_back(static_cast<char>(code));
    }
    // Bytes that begin like a byte-order mark would decode as Unicode; such text (a title
    // starting with "\u00FE\u00FF", say) goes out as UTF-16 instead.
    const auto* b = reinterpret_cast<const uint8_t*>(out.data());
    const bool looksMarked = StartsWith(b, out.size(), {0xFE, 0xFF}) ||
                             StartsWith(b, out.size(), {0xFF, 0xFE}) ||
                             StartsWith(b, out.size(), {0xEF, 0xBB, 0xBF});
    if (encodable && !looksMarked) return out;
  }
  AString out;
  out.reserve(CheckedAdd(CheckedMul(text.size(), 2), 2));
  out.push_back(static_cast<char>(0xFE));
  out.push_back(static_cast<char>(0xFF));
  for (char16_t unit : text) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
  }
  return out;
}

WString Utf8ToWide(const AString& bytes) {
  if (bytes.empty()) return WString();
  // The system conversion counts in 32 bits; no engine buffer comes near that.
  if (bytes.size() > INT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  return OS::CSystemTools::Instance()->MultiByteToWide(bytes.data(), static_cast<int32_t>(bytes.size()),
                                                       65001);
}

AString WideToUtf8(const WString& text) {
  if (text.empty()) return AString();
  if (text.size() > INT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  return OS::CSystemTools::Instance()->WideToMultiByte(text.data(), static_cast<int32_t>(text.size()), 65001);
}

}  // namespace PDF
}  // namespace TQ
