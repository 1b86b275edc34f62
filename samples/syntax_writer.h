/*
 * Implements the engine's stream writer over memory, so that an object's written form can be read
 * back as a string. Position and output stream requests go straight to the memory stream. The
 * security and signature methods do nothing or hand their input back, which keeps the text
 * readable.
 */
#pragma once
// Collects what objects write of themselves, unencrypted, for the host's "show" command.

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace Sample {

class CSyntaxWriter final : public PDF::IStreamWriter {
 public:
  // `generations` (may be null) answers the generation of referenced objects.
  explicit CSyntaxWriter(PDF::IXrefHelper* generations);

  // Everything written so far.
  std::string Text();

  uint32_t GetGeneration(PDF::IObject* object) override;
  uint64_t GetPosition() override { return m_stream->GetPosition(); }
  void SetPosition(uint64_t position) override { m_stream->Seek(position, SeekFromStart); }
  void WriteChar(uint8_t byte) override { m_stream->Write(&byte, 1); }
  void WriteUInt(uint32_t value) override { WriteUInt64(value); }
  void WriteUInt64(uint64_t value) override;
  void WriteToken(const char* token, bool noSpace) override;
  void WriteBytes(const void* bytes, uint32_t count) override;
  void BeginObject(uint32_t objNum, uint32_t generation) override;
  void SetSeparator(bool separate) override;
  bool KeepsGenerations() override { return true; }
  IStream* GetOutputStream() override { return m_stream.Get(); }
  void SetSecurity(PDF::ISecurityHandler*) override {}
  PDF::ISecurityHandler* GetSecurity() override { return nullptr; }
  // Returns the caller's own string and leaves the second argument untouched, so the result lives
  // no longer than `text`.
  const AString& EncryptString(const AString& text, AString&) override { return text; }
  void EncryptStream(ISmartPtr<IStream>& out, const ISmartPtr<IStream>& data, bool) override { out = data; }
  PDF::IDictionary* GetSignatureDictionary() override { return nullptr; }
  void SetSignaturePlaceholders(uint64_t, uint64_t, uint64_t) override {}

 private:
  ISmartPtr<CMemoryStream> m_stream;
  // Not owned: the helper has to outlive the writer. When it is null, GetGeneration answers 0.
  PDF::IXrefHelper* m_generations;
  // Starts true so that the output does not begin with a space.
  bool m_noSeparator = true;
};

}  // namespace Sample
}  // namespace TQ
