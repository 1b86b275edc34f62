#pragma once
// A trunk records the chain of one object out to the page the viewer shows: the object, the
// composites that lead from its content outward, and the contents along the way. Tools use it
// for the object's matrix in the outermost page and for containment across composites.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Content {

class IRichObject;
class IRichContentEx;
class IRichCompositeEx;

constexpr int32_t kRichTrunkType = 45;

class IObjectTrunk : public IRefObject {
 public:
  // The content holding the outermost composite (or the object's own), with a reference added.
  virtual ISmartPtr<IRichContentEx> GetOuterContent() = 0;
  // Null once the object is removed from its collection.
  virtual IRichObject* GetObject() = 0;
  // The object's coordinates to the outermost page.
  virtual void GetTotalMatrix(tq_matrix& matrix) = 0;
  // Applies `matrix` in the outermost page's space.
  virtual void Transform(const tq_matrix& matrix) = 0;
  // 0 the outermost, −1 the innermost; null beyond the chain.
  virtual IRichCompositeEx* GetComposite(int32_t index) = 0;

 protected:
  ~IObjectTrunk() = default;
};

class IObjectTrunkEx : public IObjectTrunk {
 public:
  // Continues `trunk` through this trunk's composite object and chain.
  virtual void AppendTo(IObjectTrunkEx* trunk) = 0;
  virtual bool IsValid() = 0;
  virtual bool IsSameObject(IObjectTrunkEx* trunk) = 0;
  // This trunk's group or composite holds the other's object, across composites.
  virtual bool Contains(IObjectTrunkEx* trunk) = 0;
  virtual bool IsEqual(IObjectTrunkEx* trunk) = 0;
  virtual IRichObject* GetParentObject() = 0;

 protected:
  ~IObjectTrunkEx() = default;
};

class CRichTrunk final : public CRefCounter<IObjectTrunkEx> {
 public:
  CRichTrunk(IRichObject* object, IRichContentEx* content);

  int32_t GetType() const override { return kRichTrunkType; }
  ISmartPtr<IRichContentEx> GetOuterContent() override;
  IRichObject* GetObject() override;
  void GetTotalMatrix(tq_matrix& matrix) override;
  void Transform(const tq_matrix& matrix) override;
  IRichCompositeEx* GetComposite(int32_t index) override;
  void AppendTo(IObjectTrunkEx* trunk) override;
  bool IsValid() override;
  bool IsSameObject(IObjectTrunkEx* trunk) override;
  bool Contains(IObjectTrunkEx* trunk) override;
  bool IsEqual(IObjectTrunkEx* trunk) override;
  IRichObject* GetParentObject() override;

  // Adds a composite on the outside: ErrorInvalidUse unless the trunk is valid and the
  // composite places the trunk's outermost content.
  void Extend(IRichCompositeEx* composite);

 private:
  ~CRichTrunk() override = default;
  void CheckValid();
  CRichTrunk* Other(IObjectTrunkEx* trunk);

  IRichObject* m_object;
  tq_vector<IRichCompositeEx*> m_composites;
  tq_vector<ISmartPtr<IRichContentEx>> m_contents;
};

}  // namespace Content
}  // namespace TQ
