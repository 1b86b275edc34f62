#pragma once
// An indirect reference ("N G R"). Its target is the loaded object, the document object
// (type ObjectRelay) while not loaded, or null. References are always inline.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/model/arena_object.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

class CIndirect final : public IIndirect, public CArenaObject {
 public:
  // The target becomes indirect as in SetTarget.
  CIndirect(IObject* target, uint32_t objNum, uint32_t genNum);

  int32_t GetType() const override { return ObjectIndirect; }
  uint8_t GetFlags() const override { return 0; }
  void SetFlags(uint8_t) override {}
  uint32_t GetObjNum() const override { return 0; }
  void SetObjNum(uint32_t) override {}
  void Write(IStreamWriter* writer) override;
  void Accept(IObjectWalker* walker, uint32_t walkFlags) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;

  IObject* Resolve() override;
  void SetTarget(IObject* target) override;
  IObject* GetTargetIfLoaded() const override;
  uint32_t GetRefObjNum() const override { return m_objNum; }
  uint32_t GetRefGenNum() const override { return m_genNum; }

 private:
  friend void VisitReferenceTarget(IIndirect* reference, IObjectWalker* walker, uint32_t walkFlags);
  IObject* m_target;
  uint32_t m_objNum;
  uint32_t m_genNum;
};

// Indirect-mode walk step over one reference: visits its target. In the walk of a save that
// renumbers (no WalkLoadedOnly) a target that cannot be read where the cross-reference data
// puts it first has the document repaired (once); one that does not exist or still cannot be
// read cuts the reference, so it is written as null from then on: its old number may come to
// name another object of the saved file.
void VisitReferenceTarget(IIndirect* reference, IObjectWalker* walker, uint32_t walkFlags);

// The object `object` stands for: the resolved target of a reference, else the object itself.
IObject* ResolveObject(IObject* object);

}  // namespace PDF
}  // namespace TQ
