#pragma once
// The exact bytes written for every PDF value. The object classes' Write operations and the
// cross-reference and content writers call these; blanks follow the writer's separator rule.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

class IStreamWriter;
class IObject;
class IString;
class IArray;
class IStreamObject;

// Six decimal places, rounded half away from zero; no exponent, no trailing zeros, no
// leading "0" before the point (0.5 is ".5"). Integers beyond 2^53 end in ".0": as integer
// tokens they would not fit the 64-bit integers of many readers, and no double holds them exactly.
void WriteNumber(IStreamWriter* writer, double value);

// A number read from a file: the six-place form when it reads back as the same value, else the
// shortest digits that do, so that saving a file never changes a number it holds.
void WriteReadNumber(IStreamWriter* writer, double value);
// A number token exactly as the file had it.
void WriteNumberToken(IStreamWriter* writer, std::string_view token);

// "/" and the bytes; bytes outside 0x21-0x7E, delimiters, "#" and "%" go out as "#XX".
void WriteName(IStreamWriter* writer, const char* bytes, size_t length);
inline void WriteName(IStreamWriter* writer, const AString& name) {
  WriteName(writer, name.data(), name.size());
}

// A literal string with LF, CR, "(", ")" and "\" escaped, or a hexadecimal string.
void WriteString(IStreamWriter* writer, const char* bytes, size_t length, bool hex);
inline void WriteString(IStreamWriter* writer, const AString& value, bool hex) {
  WriteString(writer, value.data(), value.size(), hex);
}

// The object writers behind each class's Write.
void WriteBoolean(IStreamWriter* writer, bool value);
void WriteNull(IStreamWriter* writer);
// Encrypted through the writer; hexadecimal when the object's flag 0x80 is set.
void WriteStringObject(IStreamWriter* writer, IString* string);
// "N G R", or "null" when the target is gone. `target` is the reference's raw target: the
// document object while unloaded (then the stored numbers are written), else the object,
// whose current number is written (a full save may have renumbered it).
void WriteReference(IStreamWriter* writer, IObject* target, uint32_t refObjNum, uint32_t refGenNum);
void WriteArray(IStreamWriter* writer, IArray* array);
// The dictionary (with Length brought up to date), then "stream", LF, the bytes, LF, "endstream".
void WriteStreamObject(IStreamWriter* writer, IStreamObject* stream);

}  // namespace PDF
}  // namespace TQ
