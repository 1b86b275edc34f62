#pragma once
// The relationship sink of a page being written: each resource part its markup names gets one
// required-resource relationship from the page.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xps/import/draw_items.h"

namespace TQ {
namespace OPC {
class RelsPart;
}
namespace XPS {
class CPage;
namespace Import {

class CPageRels final : public IRels {
 public:
  explicit CPageRels(CPage* page);
  ~CPageRels();

  void AddRelationship(const char16_t* partName) override;

 private:
  ISmartPtr<OPC::RelsPart> m_rels;
  const char16_t* m_type;
};

}  // namespace Import
}  // namespace XPS
}  // namespace TQ
