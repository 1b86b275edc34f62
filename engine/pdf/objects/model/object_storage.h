#pragma once
// The one place where the objects of a document are created and the one owner that destroys
// them: every object is carved from one arena and registered in one array; nothing is freed
// alone. The document hands the storage out as its object factory.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace OS {
class IClusterHeap;
}
namespace PDF {

class IDOMService;

class CObjectStorage final : public IObjectFactory, public tq_array<IObject*> {
 public:
  explicit CObjectStorage(IDOMService* dom);
  ~CObjectStorage();
  CObjectStorage(const CObjectStorage&) = delete;
  CObjectStorage& operator=(const CObjectStorage&) = delete;

  INull* CreateNull(bool parsed) override;
  IIndirect* CreateReference(IObject* target) override;
  IIndirect* CreateReferenceByNumber(uint32_t objNum, uint32_t genNum) override;
  IBoolean* CreateBoolean(bool value, bool isInline, bool parsed) override;
  INumeric* CreateInteger(uint32_t value) override;
  INumeric* CreateNumeric(const double& value, bool isInline, bool parsed) override;
  INumeric* CreateNumberToken(double value, std::string_view token, bool isInline) override;
  IName* CreateName(std::string_view value, bool isInline, bool parsed) override;
  IString* CreateTextString(std::u16string_view text, bool forceUnicode) override;
  IString* CreateString(std::string_view value, bool isInline, bool parsed) override;
  IArray* CreateArray(bool parsed) override;
  IDictEntries* CreateDictEntries() override;
  IDictionary* CreateDictionary(IDictEntries* entries, bool parsed) override;
  IStreamObject* CreateStream(IDictEntries* entries, const ISmartPtr<IStream>& data, bool parsed) override;

  // Puts every reference back to unloaded, so that it is resolved again (revision change).
  void ResetReferences();

  IDOMService* GetDOM() const { return m_dom; }

 private:
  // Detaches every document object from its dictionary, while all objects still stand.
  void ReleaseDocObjects();
  template <class T, class... Args>
  T* Make(Args&&... args);

  OS::IClusterHeap* m_heap;
  IDOMService* m_dom;
};

}  // namespace PDF
}  // namespace TQ
