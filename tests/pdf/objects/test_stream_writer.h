/*
 * Writes objects straight into a growing memory stream and gives the result back as a string.
 * Numbers and spaced tokens share one flag, m_noSeparator, which decides whether a space goes in
 * front of them, while WriteChar and WriteBytes append without looking at it. The encryption calls
 * hand their input through and GetGeneration answers 0, so the text depends on the object and on
 * the order of the calls.
 */
#pragma once
// An unbuffered, unencrypted IStreamWriter over a memory stream, for tests that check the
// exact bytes objects write.

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace PDF {
namespace Test {

class CTestStreamWriter final : public IStreamWriter {
 public:
  explicit CTestStreamWriter(bool keepGenerations = false)
      : m_stream(CMemoryStream::Create()), m_keepGenerations(keepGenerations) {}

  // Everything written so far.
  std::string Text() {
    uint64_t count = 0;
    // GetBuffer fills count. Passing the length keeps NUL bytes in the result, and a null buffer
    // becomes an empty string.
    const uint8_t* data = m_stream->GetBuffer(count, 0);
    return data ? std::string(reinterpret_cast<const char*>(data), count) : std::string();
  }

  uint32_t GetGeneration(IObject*) override { return 0; }
  uint64_t GetPosition() override { return m_stream->GetPosition(); }
  void SetPosition(uint64_t position) override { m_stream->Seek(position, SeekFromStart); }
  void WriteChar(uint8_t byte) override { m_stream->Write(&byte, 1); }
  void WriteUInt(uint32_t value) override { WriteUInt64(value); }
  void WriteUInt64(uint64_t value) override {
    SetSeparator(true);
    const std::string digits = std::to_string(value);
    WriteBytes(digits.data(), static_cast<uint32_t>(digits.size()));
  }
  void WriteToken(const char* token, bool noSpace) override {
    if (!noSpace && !m_noSeparator) WriteChar(' ');
    // The flag is used up even when noSpace already kept the space away, so the item after this
    // token gets its separator.
    m_noSeparator = false;
    WriteBytes(token, static_cast<uint32_t>(std::char_traits<char>::length(token)));
  }
  void WriteBytes(const void* bytes, uint32_t count) override {
    if (count) m_stream->Write(bytes, count);
  }
  void BeginObject(uint32_t objNum, uint32_t generation) override {
    WriteUInt(objNum);
    WriteUInt(generation);
  }
  // SetSeparator(false) holds back one separator: the next call with true writes nothing and
  // clears the flag. SetSeparator(false), WriteUInt(1), WriteUInt(2) gives "1 2"; without the
  // first call the text starts with a space.
  void SetSeparator(bool separate) override {
    if (!separate) {
      m_noSeparator = true;
    } else if (m_noSeparator) {
      m_noSeparator = false;
    } else {
      WriteChar(' ');
    }
  }
  bool KeepsGenerations() override { return m_keepGenerations; }
  IStream* GetOutputStream() override { return m_stream.Get(); }
  void SetSecurity(ISecurityHandler*) override {}
  ISecurityHandler* GetSecurity() override { return nullptr; }
  const AString& EncryptString(const AString& text, AString&) override { return text; }
  void EncryptStream(ISmartPtr<IStream>& out, const ISmartPtr<IStream>& data, bool) override { out = data; }
  IDictionary* GetSignatureDictionary() override { return nullptr; }
  void SetSignaturePlaceholders(uint64_t, uint64_t, uint64_t) override {}

 private:
  ISmartPtr<CMemoryStream> m_stream;
  bool m_keepGenerations;
  bool m_noSeparator = false;
};

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
