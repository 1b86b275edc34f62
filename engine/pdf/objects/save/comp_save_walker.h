#pragma once
// The save walker that packs objects into object streams ("ObjStm") of at most 255 objects.
// Streams, the document catalog, the signature dictionary and objects whose generation is not
// 0 stay outside them and are written as plain indirect objects.

#include <cstdint>

#include "engine/pdf/objects/save/object_stream_packer.h"
#include "engine/pdf/objects/save/save_walker.h"

namespace TQ {
namespace PDF {

class IStreamObject;

class CCompSaveWalker final : public CSaveWalker {
 public:
  static constexpr uint32_t kStreamCapacity = CObjectStreamPacker::kCapacity;

  CCompSaveWalker(IStreamWriter* writer, uint32_t firstNumber, bool commitFlags);
  ~CCompSaveWalker() override;

  void WriteObjects(IDictionary* catalog) override;

  uint32_t GetObjectStreamCount() const { return m_streamCount; }

 private:
  bool StaysOutside(IObject* object, IDictionary* catalog, IDictionary* signature);
  void OpenObjectStream();
  void CloseObjectStream();

  uint32_t m_streamCount = 0;
  IStreamObject* m_objectStream = nullptr;
  CObjectStreamPacker m_packer;
};

}  // namespace PDF
}  // namespace TQ
