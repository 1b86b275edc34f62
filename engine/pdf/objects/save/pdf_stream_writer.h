#pragma once
// The output object of one save: buffers the bytes, inserts the blanks between tokens,
// encrypts strings and stream data with the keys of the object being written and, when the
// save carries a signature, fills in its byte range and contents once the file is complete.
// It lives on the stack of the save; its output stream is never closed here.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace PDF {

class ICryptoFilter;

class CPDFStreamWriter final : public IStreamWriter {
 public:
  // The least buffer size; it grows with the memory cache budget.
  static constexpr uint32_t kMinBufferSize = 32768;

  // `signature` (may be null) is the signature dictionary completed by Finish; with
  // `settleSignature` its modified and created marks are cleared once the save has finished.
  // `xref` (may be null) is the document's cross-reference table: given for incremental saves,
  // it makes references and objects keep their generations.
  CPDFStreamWriter(const ISmartPtr<IStream>& output, IDictionary* signature, bool settleSignature,
                   IXrefHelper* xref);
  ~CPDFStreamWriter();
  CPDFStreamWriter(const CPDFStreamWriter&) = delete;
  CPDFStreamWriter& operator=(const CPDFStreamWriter&) = delete;

  // The buffer size for the current memory cache budget.
  static uint32_t BufferSize();

  uint32_t GetGeneration(IObject* object) override;
  uint64_t GetPosition() override;
  void SetPosition(uint64_t position) override;
  void WriteChar(uint8_t byte) override;
  void WriteUInt(uint32_t value) override { WriteUInt64(value); }
  void WriteUInt64(uint64_t value) override;
  void WriteToken(const char* token, bool noSpace) override;
  void WriteBytes(const void* bytes, uint32_t count) override;
  void BeginObject(uint32_t objNum, uint32_t genNum) override;
  void SetSeparator(bool separate) override;
  bool KeepsGenerations() override { return m_xref != nullptr; }
  IStream* GetOutputStream() override;
  void SetSecurity(ISecurityHandler* handler) override;
  ISecurityHandler* GetSecurity() override { return m_security; }
  const AString& EncryptString(const AString& text, AString& out) override;
  void EncryptStream(ISmartPtr<IStream>& out, const ISmartPtr<IStream>& data, bool embeddedFile) override;
  IDictionary* GetSignatureDictionary() override { return m_signature; }
  void SetSignaturePlaceholders(uint64_t contentsPosition, uint64_t contentsEnd,
                                uint64_t byteRangePosition) override;

  // Writes the buffered bytes to the output stream.
  void Flush();
  // Ends the save once the cross-reference data and the trailer are written: flushes, then
  // fills in the signature's byte range and contents. A signature that produces no bytes, or
  // more than its reserved Contents holds, fails the save before anything is overwritten.
  void Finish();

 private:
  void WriteSeparator();
  // Writes straight to the output stream; a short write fails the save.
  void WriteToStream(const void* bytes, uint32_t count);
  // Patches the reserved room at `position`, which must still hold nothing but blanks.
  void PatchByteRange(uint64_t position, const char* text, uint32_t length, uint64_t fileSize);

  ISecurityHandler* m_security = nullptr;
  tq_array<uint8_t> m_buffer;
  uint32_t m_used = 0;
  ISmartPtr<IStream> m_output;
  bool m_noSeparator = false;
  bool m_settleSignature;
  bool m_finished = false;
  IXrefHelper* m_xref;
  uint32_t m_objNum = 0;
  uint32_t m_genNum = 0;
  ICryptoFilter* m_stringFilter = nullptr;
  ICryptoFilter* m_streamFilter = nullptr;
  ICryptoFilter* m_embeddedFilter = nullptr;
  IDictionary* m_signature;
  uint64_t m_contentsPosition = 0;
  uint64_t m_contentsEnd = 0;
  uint64_t m_byteRangePosition = 0;
};

}  // namespace PDF
}  // namespace TQ
