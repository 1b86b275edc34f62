#pragma once
// String operations over the engine's narrow and wide strings: comparison, case, trimming,
// widening and narrowing, character classes, byte search, byte-order marks, whole streams as
// text, media-type lists and MD5 digests.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;
namespace OS {
class ILocale;
}

bool WStringEquals(const WString& a, const WString& b);
// The zero-terminated text (none counts as empty) followed by the string.
WString WStringConcatCStr(const char16_t* text, const WString& string);
// Each code unit through the C library's single-character case mapping.
WString WStringToLower(const WString& text);
WString WStringToUpper(const WString& text);

// White space is tab, line feed, vertical tab, form feed, carriage return and blank. The extra
// characters are taken literally, one by one.
WString TrimLeft(const WString& text, const WString& extra);
WString TrimRight(const WString& text, const WString& extra);

// One code unit per byte, the byte taken as signed (0x80 becomes U+FF80).
WString StringToWString(const AString& text);
// The low byte of each code unit.
AString WStringToNarrowTruncate(const WString& text);

// Controls, blank, "!" and ( ) * + , - . / : ; < = > ? [ \ ] ^ { | } ~.
bool IsTokenDelimiter(char16_t c);
bool IsSentenceEnd(char16_t c);
// 2 for closing brackets and separators, 1 for white space, 0 otherwise, from the locale's
// bidirectional class of the character (the C library's white-space test when the locale cannot
// tell).
int32_t CharBreakClass(OS::ILocale* locale, char16_t c);

// 1201 for FE FF, 1200 for FF FE, 65001 for EF BB BF, otherwise 0.
uint32_t DetectBOMCodePage(const uint8_t* bytes, size_t count);

// The first occurrence of the zero-terminated pattern inside the range: its start, or with
// `after` the position just behind it; null when it does not occur completely (or is empty).
const uint8_t* FindBytes(const uint8_t* data, size_t size, const char* pattern, bool after);

// The whole stream, rewound, as bytes; a stream that delivers fewer bytes than its size gives
// what it delivered. None raises ErrorInvalidParam.
AString ReadStreamAsString(IStream* stream);

// Asks the system to detect the code page of the bytes.
constexpr uint32_t kDetectCodePage = 0xFFFFFFFF;
// The stream's text as UTF-16: its own memory from position 0 when it has it all, otherwise
// what it delivers from the current position; a byte-order mark is skipped. An empty or
// exhausted stream raises ErrorInvalidUse.
WString ReadStreamAsWString(IStream* stream, uint32_t codePage = kDetectCodePage);

// True when a comma-separated list of media types (with "*" wildcards, "image/*") accepts the
// media type; parameters after ";" and case are ignored.
bool MediaTypeInList(const WString& list, const WString& mediaType);

// The 16 raw bytes of the MD5 digest of the whole stream; empty for none.
AString StreamMD5(IStream* stream);
AString BytesMD5(const tq_array<uint8_t>& bytes);

// A pointer-sized slot: tested for zero, or set to zero without releasing what it held.
template <class T>
inline bool IsNullWord(T* const& slot) {
  return slot == nullptr;
}
template <class T>
inline void ClearWord(T*& slot) {
  slot = nullptr;
}

}  // namespace TQ
