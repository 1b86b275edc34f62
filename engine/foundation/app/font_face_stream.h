#pragma once
// The file of an installed font as the font service served it, together with the face of a
// collection that is the font: a family served by the third face of a .ttc is that face, not the
// first one, for whoever opens the stream.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

class IFontFaceStream : public IStream {
 public:
  // The face of the collection the font is; 0 for a file of one font.
  virtual uint32_t GetFaceIndex() = 0;

 protected:
  ~IFontFaceStream() = default;
};

// Reads, writes and seeks go to the file's stream.
class CFontFaceStream final : public CRefCounter<IFontFaceStream> {
 public:
  CFontFaceStream(IStream* file, uint32_t faceIndex);

  int32_t GetType() const override { return 3; }
  uint32_t GetFaceIndex() override { return m_faceIndex; }

  uint64_t GetSize() override { return m_file->GetSize(); }
  void Rewind() override { m_file->Rewind(); }
  uint32_t Read(void* buffer, uint32_t count) override { return m_file->Read(buffer, count); }
  uint32_t Write(const void* buffer, uint32_t count) override { return m_file->Write(buffer, count); }
  uint64_t GetPosition() override { return m_file->GetPosition(); }
  void Seek(const uint64_t& offset, int32_t mode) override { m_file->Seek(offset, mode); }
  void SetSize(const uint64_t& size) override { m_file->SetSize(size); }
  uint64_t CopyTo(IStream* target, uint64_t count) override { return m_file->CopyTo(target, count); }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    return m_file->GetBuffer(count, position);
  }

 private:
  ~CFontFaceStream() override = default;

  ISmartPtr<IStream> m_file;
  uint32_t m_faceIndex;
};

// The face a font file stream stands for: its own for a font face stream, 0 for any other.
uint32_t FontFaceIndexOf(IStream* stream);

}  // namespace TQ
