#pragma once
// The PDF stream: a stream dictionary with its data. The data stays as read (filtered,
// possibly still encrypted) until someone decodes it through the document.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/model/dictionary.h"

namespace TQ {
namespace PDF {

class CStream final : public CDictionaryT<IStreamObject> {
 public:
  CStream(IDictEntries* entries, const ISmartPtr<IStream>& data, IDOMService* dom, bool parsed);

  int32_t GetType() const override { return ObjectStream; }
  void Write(IStreamWriter* writer) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;

  const ISmartPtr<IStream>& GetData() const override { return m_data; }
  void SetData(const ISmartPtr<IStream>& data) override;
  void GetDecodedData(ISmartPtr<IStream>& out, bool copy) override;
  void GetRawData(ISmartPtr<IStream>& out) override;

 private:
  ISmartPtr<IStream> m_data;
};

}  // namespace PDF
}  // namespace TQ
