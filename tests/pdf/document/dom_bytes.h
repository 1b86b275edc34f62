#pragma once
// Documents opened from the bytes of a file in memory, and saved back to bytes, for the
// document tests.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ {
namespace PDF {
namespace Test {

inline std::unique_ptr<CDom> Open(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<IStream> input(stream.Get());
  auto dom = std::make_unique<CDom>();
  dom->Load(input);
  return dom;
}

inline ISmartPtr<CDoc> OpenDoc(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

// A full save of the document.
inline std::string Saved(CDom& dom) {
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  std::string bytes(saved->GetSize(), '\0');
  saved->Rewind();
  saved->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
