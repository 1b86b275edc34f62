#pragma once
// Copies one Resources dictionary: within a document the copy names the same resource
// objects; into another document the resources are copied through a tree cloner of its own.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/pdf/objects/model/indirect_cloner.h"

namespace TQ {
namespace PDF {

class IObject;
class IDictionary;
class IObjectFactory;
class CTreeCloner;

// Copies the top level of `resources` into `target`: each category becomes a new dictionary of
// `factory` whose entries go through `entries`; any other value is copied whole through
// `others` (a plain copy when null), a stream then named by reference when `streamsByReference`.
void CopyResourceCategories(IDictionary* resources, IDictionary* target, IObjectFactory* factory,
                            IIndirectCloner* entries, IIndirectCloner* others, bool streamsByReference);

class CResourceCloner final : public IIndirectCloner {
 public:
  explicit CResourceCloner(IObjectFactory* target);
  ~CResourceCloner();
  CResourceCloner(const CResourceCloner&) = delete;
  CResourceCloner& operator=(const CResourceCloner&) = delete;

  // A new Resources dictionary of the target with the entries of `resources`, its resource
  // set (with `owner`) marked private; null for null.
  IDictionary* CloneResourcesInto(IDictionary* resources, IDictionary* owner);

  // A reference stays a reference: to the same object within the document, else to the copy.
  IObject* Clone(IObject* value) override;
  bool AcceptKey(std::string_view) override { return true; }
  // Handed on to the tree cloner of each copy between documents.
  void SetFlags(uint32_t flags) override { m_flags = flags; }
  void Finish() override { m_flags = 0; }

 private:
  IObjectFactory* m_factory;
  bool m_sameDocument = false;
  std::unique_ptr<CTreeCloner> m_tree;
  uint32_t m_flags = 0;
};

}  // namespace PDF
}  // namespace TQ
