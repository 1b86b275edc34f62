#pragma once
// The save walker that packs objects into object streams ("ObjStm") of at most 255 objects.
// Streams, the document catalog, the signature dictionary and objects whose generation is not
// 0 stay outside them and are written as plain indirect objects.

#include <cstdint>
#include <memory>

#include "engine/foundation/ref_object.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/tq_array.h"
#include "engine/pdf/objects/save/save_walker.h"

namespace TQ {
namespace PDF {

class CPDFStreamWriter;
class IStreamObject;

class CCompSaveWalker final : public CSaveWalker {
 public:
  static constexpr uint32_t kStreamCapacity = 255;

  CCompSaveWalker(IStreamWriter* writer, uint32_t firstNumber, bool commitFlags);
  ~CCompSaveWalker() override;

  void WriteObjects(IDictionary* catalog) override;

  uint32_t GetObjectStreamCount() const { return m_streamCount; }

 private:
  struct Pair {
    uint32_t objNum;
    uint32_t offset;
  };

  bool StaysOutside(IObject* object, IDictionary* catalog, IDictionary* signature);
  void OpenObjectStream();
  void CloseObjectStream();

  uint32_t m_pending = 0;
  uint32_t m_streamCount = 0;
  tq_array<Pair> m_pairs;
  IStreamObject* m_objectStream = nullptr;
  ISmartPtr<IStream> m_bodyData;
  std::unique_ptr<CPDFStreamWriter> m_body;
};

}  // namespace PDF
}  // namespace TQ
