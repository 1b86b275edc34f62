#include "engine/xps/font_part.h"

#include <cstring>
#include <utility>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/obfuscated_font.h"

namespace TQ::XPS {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void ParseFontGuid(const char* partName, uint8_t (&guid)[16]) {
  if (!partName) ThrowEngineError(ErrorInvalidFormat);
  const char* name = partName;
  // Runs to the last separator, so a dot in a folder name cannot be taken for the extension's.
  for (const char* p = partName; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  const char* end = std::strrchr(name, '.');
  if (!end) end = name + std::strlen(name);
  const char* p = name;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  size_t count = 0;
  while (p < end) {
    if (*p == '-') {
      ++p;
      continue;
    }
    const int high = HexDigit(*p);
    if (high < 0) break;  // a brace or any other character ends the GUID
    // Both digits of a pair must be adjacent: "3F" gives 63, while "3-F" raises.
    const int low = p + 1 < end ? HexDigit(p[1]) : -1;
    // The count is tested before the store, so a seventeenth pair raises instead of writing past
    // the array.
    if (low < 0 || count == 16) ThrowEngineError(ErrorInvalidFormat);
    guid[count++] = static_cast<uint8_t>(high * 16 + low);
    p += 2;
  }
  if (count != 16) ThrowEngineError(ErrorInvalidFormat);
}

CFontPart::CFontPart(OPC::Part* part, AString key, AString contentType, uint32_t faceIndex)
    : m_part(part), m_key(std::move(key)), m_contentType(std::move(contentType)), m_faceIndex(faceIndex) {
  m_uri = OPC::OpcWide(m_key.c_str());
}

CFontPart::~CFontPart() = default;

ISmartPtr<IStream> CFontPart::GetStream() {
  if (m_stream) return m_stream;
  if (!m_part) return nullptr;
  const bool obfuscated = m_contentType == kObfuscatedFontContentType;
  ISmartPtr<IStream> data;
  m_part->GetStream(data, obfuscated);
  if (!data || !obfuscated) {
    m_stream = data;
    return m_stream;
  }
  uint8_t guid[16];
  ParseFontGuid(m_part->GetName(), guid);
  uint8_t key[32];
  std::memcpy(key, guid, 16);
  std::memcpy(key + 16, guid, 16);
  if (data->GetSize() <= 32) ThrowEngineError(ErrorInvalidFormat);
  uint8_t head[32];
  data->Rewind();
  if (data->Read(head, sizeof head) != sizeof head) ThrowEngineError(ErrorInvalidFormat);
  // Each word is decoded from the unchanged head, so the results collect in a second buffer.
  uint8_t restored[32];
  for (size_t at = 0; at < sizeof head; at += 4) {
    const uint32_t value = Graphics::ReadObfuscatedUInt32(key, head, sizeof head, head + at);
    std::memcpy(restored + at, &value, sizeof value);
  }
  data->Rewind();
  data->Write(restored, sizeof restored);
  data->Rewind();
  // Kept only after the write: a raise above leaves m_stream empty and the next call starts again.
  m_stream = data;
  return m_stream;
}

IFontFile* CFontPart::GetProgram() {
  if (m_programRead) return m_program.Get();
  // Set before the attempt, so one that fails or raises is not repeated and later calls return
  // null.
  m_programRead = true;
  ISmartPtr<IStream> data = GetStream();
  if (!data) return nullptr;
  // The reader takes over the stream it is given: a view, so the data stream keeps its place.
  ISmartPtr<IStream> holder(CSmartStream::CreateView(data.Get(), data->GetSize(), 0).Get());
  m_program = CreateFontFile(holder, m_faceIndex, nullptr, 1);
  if (m_program && !m_program->IsValid()) m_program.Reset();
  return m_program.Get();
}

WString CFontPart::GetFamilyName() {
  WString name;
  if (IFontFile* program = GetProgram()) program->GetFamilyName(name);
  return name;
}

uint16_t CFontPart::GetWeight() {
  IFontFile* program = GetProgram();
  // A program that states 0 gets the same fallback as a missing one.
  const uint16_t weight = program ? program->GetWeight() : 0;
  return weight ? weight : 400;
}

uint16_t CFontPart::GetStretch() {
  IFontFile* program = GetProgram();
  const uint16_t stretch = program ? program->GetWidthClass() : 0;
  return stretch ? stretch : 5;
}

bool CFontPart::IsItalic() {
  IFontFile* program = GetProgram();
  return program && program->IsItalic();
}

}  // namespace TQ::XPS
