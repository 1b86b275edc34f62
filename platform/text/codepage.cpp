#include "platform/text/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/text/icu_api.h"

namespace TQ::Platform {
namespace {

struct CodePageName {
  uint32_t codePage;
  const char* name;
};

// Converter names for the code-page numbers the engine and detection use.
constexpr CodePageName kCodePages[] = {
    {0, "windows-1252"},    {37, "ibm-037"},           {437, "ibm-437"},       {737, "ibm-737"},
    {775, "ibm-775"},       {850, "ibm-850"},          {852, "ibm-852"},       {855, "ibm-855"},
    {857, "ibm-857"},       {860, "ibm-860"},          {861, "ibm-861"},       {862, "ibm-862"},
    {863, "ibm-863"},       {864, "ibm-864"},          {865, "ibm-865"},       {866, "ibm-866"},
    {869, "ibm-869"},       {874, "windows-874"},      {932, "windows-932"},   {936, "windows-936"},
    {949, "windows-949"},   {950, "windows-950"},      {1047, "ibm-1047"},     {1250, "windows-1250"},
    {1251, "windows-1251"}, {1252, "windows-1252"},    {1253, "windows-1253"}, {1254, "windows-1254"},
    {1255, "windows-1255"}, {1256, "windows-1256"},    {1257, "windows-1257"}, {1258, "windows-1258"},
    {10000, "macintosh"},   {10007, "x-mac-cyrillic"}, {12000, "UTF-32LE"},    {12001, "UTF-32BE"},
    {20127, "US-ASCII"},    {20420, "ibm-420"},        {20424, "ibm-424"},     {20866, "KOI8-R"},
    {20932, "EUC-JP"},      {21866, "KOI8-U"},         {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},     {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},     {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"}, {38598, "ISO-8859-8-I"},   {50220, "ISO-2022-JP"}, {50225, "ISO-2022-KR"},
    {50227, "ISO-2022-CN"}, {51932, "EUC-JP"},         {51949, "EUC-KR"},      {54936, "GB18030"},
    {65000, "UTF-7"},       {65001, "UTF-8"},
};

// What detection may answer, as code pages. Plain Latin-1 text is read as 1252, its superset.
constexpr CodePageName kDetected[] = {
    {65001, "UTF-8"},       {1200, "UTF-16LE"},     {1201, "UTF-16BE"},     {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},    {932, "Shift_JIS"},     {50220, "ISO-2022-JP"}, {50227, "ISO-2022-CN"},
    {50225, "ISO-2022-KR"}, {54936, "GB18030"},     {51932, "EUC-JP"},      {51949, "EUC-KR"},
    {950, "Big5"},          {1252, "ISO-8859-1"},   {28592, "ISO-8859-2"},  {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},  {38598, "ISO-8859-8-I"},
    {28599, "ISO-8859-9"},  {1250, "windows-1250"}, {1251, "windows-1251"}, {1252, "windows-1252"},
    {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"}, {1256, "windows-1256"},
    {20866, "KOI8-R"},      {20420, "IBM420_rtl"},  {20420, "IBM420_ltr"},  {20424, "IBM424_rtl"},
    {20424, "IBM424_ltr"},
};

const char* ConverterName(uint32_t codePage) {
  for (const CodePageName& entry : kCodePages)
    if (entry.codePage == codePage) return entry.name;
  return nullptr;
}

struct ConverterCloser {
  // Converters exist only once the library is loaded.
  void operator()(UConverter* c) const { IcuUc()->ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenConverter(uint32_t codePage) {
  const char* name = ConverterName(codePage);
  const IcuUcApi* icu = IcuUc();
  if (!name || !icu) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(icu->ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

bool IsUnicodeFamily(uint32_t codePage) {
  return codePage == 65001 || codePage == 65000 || codePage == 12000 || codePage == 12001;
}

// The five bytes that 1252 leaves unassigned map to the C1 controls of the same value.
bool IsUnassigned1252(uint8_t b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

bool Decode(UConverter* converter, const char* bytes, size_t count, std::u16string& out) {
  // Every code page here yields at most one UTF-16 unit per byte, plus a pair for a four-byte
  // sequence: count + 1 units are always enough.
  if (count >= static_cast<size_t>(INT32_MAX) - 1) return false;
  out.resize(count + 1);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = IcuUc()->ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), bytes,
                                           static_cast<int32_t>(count), &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return false;
  out.resize(static_cast<size_t>(n));
  return true;
}

// The conversions below give what the converter gives, on the inputs they accept. File names,
// passwords and font names are mostly plain ASCII or UTF-8, so they are converted here and spare
// the program the Unicode library.

// Code pages that keep the ASCII range as it is.
bool IsAsciiCompatible(uint32_t codePage) { return codePage == 0 || codePage == 1252 || codePage == 65001; }

// The East Asian double-byte code pages keep printable ASCII as it is, but not every control:
// 932's converter swaps 0x1A, 0x1C and 0x7F. The names of CJK fonts are read in these, and
// loading the converter for them costs a rendering run megabytes.
bool KeepsPrintableAscii(uint32_t codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

template <class Unit>
uint32_t UnitValue(Unit unit) {
  return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
}

template <class Unit>
bool IsAscii(const Unit* text, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (UnitValue(text[i]) >= 0x80) return false;
  return true;
}

template <class Unit>
bool IsPrintableAscii(const Unit* text, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (UnitValue(text[i]) < 0x20 || UnitValue(text[i]) > 0x7E) return false;
  return true;
}

// Whether the text converts unit for unit, the same with or without the converter.
template <class Unit>
bool ConvertsAsAscii(uint32_t codePage, const Unit* text, size_t count) {
  if (IsAsciiCompatible(codePage)) return IsAscii(text, count);
  return KeepsPrintableAscii(codePage) && IsPrintableAscii(text, count);
}

// Well-formed UTF-8 decodes the same with or without the converter. False on anything
// malformed (overlong forms, surrogates, values past U+10FFFF, cut sequences), which the converter
// then substitutes as it does.
bool DecodeWellFormedUtf8(const char* text, size_t count, std::u16string& out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  out.clear();
  out.reserve(count);
  size_t i = 0;
  while (i < count) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    size_t length;
    char32_t c;
    char32_t least;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (count - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (bytes[i + k] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return true;
}

// Well-formed UTF-16 (no lone surrogates) encodes to UTF-8 the same with or without the
// converter. False on a lone surrogate, which the converter then substitutes.
bool EncodeWellFormedUtf16(const char16_t* text, size_t count, std::string& out) {
  out.clear();
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c > 0xDBFF || i + 1 >= count || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

}  // namespace

bool IsCodePageSupported(uint32_t codePage) { return OpenConverter(codePage) != nullptr; }

bool CodePageToUtf16(uint32_t codePage, const char* bytes, size_t count, std::u16string& out) {
  out.clear();
  if (ConvertsAsAscii(codePage, bytes, count)) {
    out.assign(bytes, bytes + count);
    return true;
  }
  if (codePage == 65001 && DecodeWellFormedUtf8(bytes, count, out)) return true;
  Converter converter = OpenConverter(codePage);
  if (!converter) return false;
  if (count == 0) return true;
  const bool is1252 = codePage == 0 || codePage == 1252;
  if (!Decode(converter.get(), bytes, count, out)) {
    out.clear();
    return false;
  }
  if (is1252) {
    // Single-byte: unit i came from byte i.
    for (size_t i = 0; i < out.size() && i < count; ++i) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (IsUnassigned1252(b)) out[i] = b;
    }
  } else {
    // Unassigned single bytes come back as the substitute control U+001A where the input had
    // none; the caller gets the replacement character instead.
    if (std::memchr(bytes, 0x1A, count) == nullptr)
      for (char16_t& c : out)
        if (c == 0x1A) c = 0xFFFD;
  }
  return true;
}

bool Utf16ToCodePage(uint32_t codePage, const char16_t* text, size_t count, std::string& out) {
  out.clear();
  if (ConvertsAsAscii(codePage, text, count)) {
    out.assign(text, text + count);
    return true;
  }
  if (codePage == 65001 && count <= static_cast<size_t>(INT32_MAX) && EncodeWellFormedUtf16(text, count, out))
    return true;
  Converter converter = OpenConverter(codePage);
  if (!converter) return false;
  if (count == 0) return true;
  if (count > static_cast<size_t>(INT32_MAX)) return false;
  const IcuUcApi& icu = *IcuUc();
  UErrorCode status = U_ZERO_ERROR;
  if (!IsUnicodeFamily(codePage)) {
    icu.ucnv_setSubstChars(converter.get(), "?", 1, &status);
    status = U_ZERO_ERROR;
  }
  // The largest output the converter may produce, computed wide so that it cannot overflow.
  const int64_t need = (static_cast<int64_t>(count) + 10) * icu.ucnv_getMaxCharSize(converter.get());
  if (need > INT32_MAX) return false;
  const int32_t capacity = static_cast<int32_t>(need);
  out.resize(static_cast<size_t>(capacity));
  const int32_t n =
      icu.ucnv_fromUChars(converter.get(), out.data(), capacity, text, static_cast<int32_t>(count), &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(n));
  return true;
}

uint32_t DetectCodePage(const char* bytes, size_t count) {
  const IcuI18nApi* icu = IcuI18n();
  if (count == 0 || count > static_cast<size_t>(INT32_MAX) || !icu) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UCharsetDetector* detector = icu->ucsdet_open(&status);
  if (U_FAILURE(status)) return 0;
  uint32_t result = 0;
  icu->ucsdet_setText(detector, bytes, static_cast<int32_t>(count), &status);
  const UCharsetMatch* match = U_SUCCESS(status) ? icu->ucsdet_detect(detector, &status) : nullptr;
  if (match && U_SUCCESS(status)) {
    const char* name = icu->ucsdet_getName(match, &status);
    if (name && U_SUCCESS(status))
      for (const CodePageName& entry : kDetected)
        if (std::strcmp(entry.name, name) == 0) {
          result = entry.codePage;
          break;
        }
  }
  icu->ucsdet_close(detector);
  return result;
}

}  // namespace TQ::Platform
