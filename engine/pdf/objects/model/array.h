/*
 * Declares an array object that keeps its elements as plain pointers in one vector and takes
 * document, flags and parent handling from the shared container base. Its positions are 32-bit
 * indexes into that vector.
 */
#pragma once
// The PDF array.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/objects/model/container_object.h"

namespace TQ {
namespace PDF {

class CArray final : public CContainerObject<IArray> {
 public:
  // An array read from a file starts with no flags; one made in memory starts with FlagCreated.
  CArray(IDOMService* dom, bool parsed) : CContainerObject(dom, parsed) {}

  int32_t GetType() const override { return ObjectArray; }
  void Write(IStreamWriter* writer) override;
  void Accept(IObjectWalker* walker, uint32_t walkFlags) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;

  uint32_t GetCount() const override { return static_cast<uint32_t>(m_items.size()); }
  IObject* GetAt(uint32_t index) const override;
  void SetAt(uint32_t index, IObject* object) override;
  void Insert(IObject* object, uint32_t index) override;
  void RemoveAt(uint32_t index) override;
  IObject* GetResolvedAt(uint32_t index) override;
  IBoolean* GetBooleanAt(uint32_t index) override;
  INumeric* GetNumericAt(uint32_t index) override;
  IName* GetNameAt(uint32_t index) override;
  IString* GetStringAt(uint32_t index) override;
  IDictionary* GetDictionaryAt(uint32_t index) override;
  IArray* GetArrayAt(uint32_t index) override;
  IStreamObject* GetStreamAt(uint32_t index) override;
  void SetParent(IObject* parent) override;
  void Add(IObject* object) override;
  void Clear() override;

 private:
  // Raw pointers: removing an element or destroying the vector does not delete the object it
  // pointed to.
  tq_vector<IObject*> m_items;
};

}  // namespace PDF
}  // namespace TQ
