#pragma once
// Conversions between PDF text strings (PDFDocEncoding or Unicode with a byte-order mark)
// and the engine's UTF-16 text. Every text entry of a document goes through these.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

// Decodes a text string: FE FF is UTF-16 big-endian, FF FE UTF-16 little-endian, EF BB BF
// UTF-8; anything else is PDFDocEncoding. Never fails: any bytes decode to some text.
WString PdfTextToWide(const AString& bytes);
WString PdfTextToWide(const uint8_t* bytes, size_t length);

// Encodes text as PDFDocEncoding when every code unit has a code and the flag is clear,
// otherwise as FE FF followed by UTF-16 big-endian. Text whose PDFDocEncoding bytes would
// begin with a byte-order mark is written as UTF-16 too, so that it reads back as itself.
AString WideToPdfText(const WString& text, bool forceUnicode);

// The code unit PDFDocEncoding gives a byte (U+0000 for the undefined codes).
char16_t PdfDocEncodingToUnicode(uint8_t byte);

// UTF-8 exchange with the outside world (metadata, file names); never used for text strings
// without their UTF-8 byte-order mark.
WString Utf8ToWide(const AString& bytes);
AString WideToUtf8(const WString& text);

}  // namespace PDF
}  // namespace TQ
