#include "engine/pdf/objects/model/object_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/number_text.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/stream_encryption.h"
#include "engine/pdf/objects/model/number_conversion.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace PDF {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Name bytes written as "#XX": every byte outside the visible ASCII range 0x21-0x7E, the
// delimiters, "#" and "%". A control byte written raw is white space to some readers and ends
// the name there.
struct NameEscapes {
  bool escaped[256] = {};
  constexpr NameEscapes() {
    for (int c = 0; c < 0x21; ++c) escaped[c] = true;
    for (unsigned char c : "#%()/<>[]{}") escaped[c] = true;
    for (int c = 0x7F; c < 256; ++c) escaped[c] = true;
  }
};
constexpr NameEscapes kNameEscapes;

// Writes bytes [from, to) in runs whose counts fit the writer's 32-bit count.
void WriteRun(IStreamWriter* writer, const uint8_t* bytes, size_t from, size_t to) {
  while (from < to) {
    const size_t run = std::min<size_t>(to - from, 0x40000000);
    writer->WriteBytes(bytes + from, static_cast<uint32_t>(run));
    from += run;
  }
}

bool IsStringEscaped(uint8_t c) { return c == '\n' || c == '\r' || c == '(' || c == ')' || c == '\\'; }

// Writes number text; an integer beyond 2^53 gets ".0", which makes it a real for every reader.
void WriteNumberText(IStreamWriter* writer, const char* text, size_t length, double value) {
  writer->WriteBytes(text, static_cast<uint32_t>(length));
  if (std::isfinite(value) && std::fabs(value) > kExactIntegerLimit) writer->WriteBytes(".0", 2);
}

}  // namespace

void WriteNumber(IStreamWriter* writer, double value) {
  writer->SetSeparator(true);
  // A file has no way to say NaN or infinity: the number form writes the harmless 0 for them.
  char text[kNumberTextSize];
  WriteNumberText(writer, text, FormatNumber(value, text), value);
}

void WriteReadNumber(IStreamWriter* writer, double value) {
  writer->SetSeparator(true);
  char text[kNumberTextSize];
  const size_t length = FormatNumber(value, text);
  double back = 0;
  const std::from_chars_result read = std::from_chars(text, text + length, back);
  if (!std::isfinite(value) || (read.ec == std::errc() && back == value)) {
    WriteNumberText(writer, text, length, value);
    return;
  }
  // The shortest fixed digits that read back as the value. The smallest subnormal needs 324
  // decimals, the largest double 309 integer digits.
  char exact[400];
  char* out = exact;
  if (value < 0) *out++ = '-';
  char* digits = out;
  char* end = std::to_chars(digits, exact + sizeof exact, std::fabs(value), std::chars_format::fixed).ptr;
  if (digits[0] == '0' && digits + 1 < end && digits[1] == '.') {
    std::memmove(digits, digits + 1, static_cast<size_t>(end - digits - 1));  // "0.1" is written ".1"
    --end;
  }
  WriteNumberText(writer, exact, static_cast<size_t>(end - exact), value);
}

void WriteNumberToken(IStreamWriter* writer, std::string_view token) {
  writer->SetSeparator(true);
  writer->WriteBytes(token.data(), static_cast<uint32_t>(token.size()));
}

void WriteName(IStreamWriter* writer, const char* bytes, size_t length) {
  writer->WriteToken("/", true);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes);
  size_t runStart = 0;
  for (size_t i = 0; i < length; ++i) {
    if (!kNameEscapes.escaped[b[i]]) continue;
    WriteRun(writer, b, runStart, i);
    writer->WriteChar('#');
    writer->WriteChar(kHexDigits[b[i] >> 4]);
    writer->WriteChar(kHexDigits[b[i] & 0x0F]);
    runStart = i + 1;
  }
  WriteRun(writer, b, runStart, length);
}

void WriteString(IStreamWriter* writer, const char* bytes, size_t length, bool hex) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes);
  if (hex) {
    writer->WriteToken("<", true);
    for (size_t i = 0; i < length; ++i) {
      writer->WriteChar(kHexDigits[b[i] >> 4]);
      writer->WriteChar(kHexDigits[b[i] & 0x0F]);
    }
    writer->WriteToken(">", true);
    return;
  }
  writer->WriteToken("(", true);
  size_t runStart = 0;
  for (size_t i = 0; i < length; ++i) {
    if (!IsStringEscaped(b[i])) continue;
    WriteRun(writer, b, runStart, i);
    writer->WriteChar('\\');
    writer->WriteChar(b[i] == '\n' ? 'n' : b[i] == '\r' ? 'r' : b[i]);
    runStart = i + 1;
  }
  WriteRun(writer, b, runStart, length);
  writer->WriteToken(")", true);
}

void WriteBoolean(IStreamWriter* writer, bool value) { writer->WriteToken(value ? "true" : "false", false); }

void WriteNull(IStreamWriter* writer) { writer->WriteToken("null", false); }

void WriteStringObject(IStreamWriter* writer, IString* string) {
  AString encrypted;
  const AString& value = writer->EncryptString(string->GetValue(), encrypted);
  WriteString(writer, value, (string->GetFlags() & FlagHexString) != 0);
}

void WriteReference(IStreamWriter* writer, IObject* target, uint32_t refObjNum, uint32_t refGenNum) {
  if (target == nullptr) {
    WriteNull(writer);
    return;
  }
  const bool loaded = target->GetType() != ObjectRelay;
  writer->WriteUInt(loaded ? target->GetObjNum() : refObjNum);
  // A loaded target keeps the generation the cross-reference table gives it: references made
  // in memory store 0, which would point an incremental update at the wrong object.
  uint32_t generation = 0;
  if (writer->KeepsGenerations()) generation = loaded ? writer->GetGeneration(target) : refGenNum;
  writer->WriteUInt(generation);
  writer->WriteToken("R", false);
}

void WriteArray(IStreamWriter* writer, IArray* array) {
  writer->WriteToken("[", true);
  writer->SetSeparator(false);
  const uint32_t count = array->GetCount();
  for (uint32_t i = 0; i < count; ++i) array->GetAt(i)->Write(writer);
  writer->WriteToken("]", true);
}

void WriteStreamObject(IStreamWriter* writer, IStreamObject* stream) {
  ISmartPtr<IStream> raw;
  stream->GetRawData(raw);
  ISmartPtr<IStream> data;
  if (raw) EncryptStreamForWriting(writer, stream, raw, data);
  const uint64_t length = data ? data->GetSize() : 0;

  // Length always tells the truth about the bytes that follow; the entry is corrected in
  // place, without an undo record or a modified mark.
  IDictEntries* entries = stream->GetEntries();
  INumeric* stored = entries->GetNumeric("Length");
  const double storedValue = stored ? stored->GetReal() : -1.0;
  if (!(storedValue >= 0.0 && storedValue < 18446744073709551616.0 &&
        static_cast<uint64_t>(storedValue) == length)) {
    IObjectFactory* factory = stream->GetObjectFactory();
    INumeric* corrected = length <= UINT32_MAX
                              ? factory->CreateInteger(static_cast<uint32_t>(length))
                              : factory->CreateNumeric(static_cast<double>(length), true, false);
    entries->Set("Length", corrected);
  }

  if (IDocObject* docObject = GetAttachedDocObject(stream); docObject && docObject->IsModified()) {
    docObject->Flush();
  }
  entries->Write(writer);

  // A stream without data is still a stream: a bare dictionary would change the object's kind.
  writer->WriteToken("stream", true);
  writer->WriteChar('\n');
  if (data) data->Rewind();
  if (length > 0 && data->CopyTo(writer->GetOutputStream(), length) != length) {
    // A short copy would leave a stream whose Length lies about the file.
    ThrowEngineError(ErrorLibrary);
  }
  writer->WriteChar('\n');
  writer->WriteToken("endstream", true);
}

}  // namespace PDF
}  // namespace TQ
