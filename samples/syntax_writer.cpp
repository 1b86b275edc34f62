/*
 * Appends PDF syntax to a memory stream. The writing methods share m_noSeparator, which says
 * whether the next token or number goes without a leading space.
 */
#include "samples/syntax_writer.h"

#include <cstring>

namespace TQ {
namespace Sample {

CSyntaxWriter::CSyntaxWriter(PDF::IXrefHelper* generations)
    : m_stream(CMemoryStream::Create()), m_generations(generations) {}

std::string CSyntaxWriter::Text() {
  uint64_t count = 0;
  const uint8_t* data = m_stream->GetBuffer(count, 0);
  return data ? std::string(reinterpret_cast<const char*>(data), count) : std::string();
}

uint32_t CSyntaxWriter::GetGeneration(PDF::IObject* object) {
  return m_generations ? m_generations->GetGeneration(object) : 0;
}

void CSyntaxWriter::WriteUInt64(uint64_t value) {
  SetSeparator(true);
  const std::string digits = std::to_string(value);
  WriteBytes(digits.data(), static_cast<uint32_t>(digits.size()));
}

void CSyntaxWriter::WriteToken(const char* token, bool noSpace) {
  if (!noSpace && !m_noSeparator) WriteChar(' ');
  m_noSeparator = false;
  WriteBytes(token, static_cast<uint32_t>(std::strlen(token)));
}

void CSyntaxWriter::WriteBytes(const void* bytes, uint32_t count) {
  if (count) m_stream->Write(bytes, count);
}

void CSyntaxWriter::BeginObject(uint32_t objNum, uint32_t generation) {
  WriteUInt(objNum);
  WriteUInt(generation);
}

// False suppresses the next separator; true uses up that suppression or writes a space. On a fresh
// writer BeginObject(12, 0) gives "12 0": the first number clears the flag, the second finds it
// cleared and gets its space.
void CSyntaxWriter::SetSeparator(bool separate) {
  if (!separate) {
    m_noSeparator = true;
  } else if (m_noSeparator) {
    m_noSeparator = false;
  } else {
    WriteChar(' ');
  }
}

}  // namespace Sample
}  // namespace TQ
