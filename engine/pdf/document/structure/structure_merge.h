#pragma once
// Carries the logical structure of a combine's source into the target: whole when every source
// page was combined into a target without structure, pruned to the combined pages otherwise,
// and merged into the target's own tree when it has one. Keys of the copied pages and
// annotations follow the shifted parent tree; marked-content and object references whose page
// or object was copied come along.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/objects/model/dict_enumerator.h"

namespace TQ {
namespace PDF {

class CTreeCloner;
class IDictionary;
class IObject;
class IObjectFactory;

// Adds to a target dictionary the entries it lacks, as copies (through the cloner when given).
class CDictUpgrader final : public IDictEnumerator {
 public:
  CDictUpgrader(CTreeCloner* cloner, IDictionary* target, IObjectFactory* factory, bool makeIndirect)
      : m_cloner(cloner), m_target(target), m_factory(factory), m_makeIndirect(makeIndirect) {}
  bool OnEntry(std::string_view key, IObject* value) override;

 private:
  CTreeCloner* m_cloner;
  IDictionary* m_target;
  IObjectFactory* m_factory;
  bool m_makeIndirect;
};

// Calls `visit` once for every form XObject that the pages draw: through their resources, their
// annotations' appearances and the resources of the forms and tiling patterns found there, at
// any depth.
void ForEachFormOfPages(const tq_vector<IDictionary*>& pages, const std::function<void(IDictionary*)>& visit);

class CStructureMerge {
 public:
  // Structure trees nested deeper than this are cut there.
  static constexpr uint32_t kMaxDepth = 256;

  // `pages` maps each combined source page to its new page; `sourcePageCount` tells a whole
  // combine from a partial one.
  CStructureMerge(IDictionary* sourceCatalog, IDictionary* targetCatalog, CTreeCloner* cloner,
                  const tq_map<IDictionary*, IDictionary*>& pages, uint32_t sourcePageCount);

  void Merge();

 private:
  // The copy of one node below `parent`, or null when nothing of it survives. `page` is the
  // source page its content marks (the nearest "Pg" above it).
  IObject* CopyNode(IObject* node, IDictionary* parent, IDictionary* page, uint32_t depth);
  IDictionary* PrunedCopy(IDictionary* source);
  void MergeInto(IDictionary* target, IDictionary* source);
  // Copies the source's parent tree into the tree under `target` with the keys shifted by
  // `offset`; the greatest key afterwards, -1 when the tree is empty.
  int64_t CopyParentTree(IDictionary* source, IDictionary* target, int32_t offset);
  // The copies' own keys into the parent tree move by `offset`: the pages', their annotations'
  // and those of the forms they draw.
  void ShiftKeys(int32_t offset);
  IObject* Reference(IObject* object);

  IDictionary* m_sourceCatalog;
  IDictionary* m_targetCatalog;
  CTreeCloner* m_cloner;
  IObjectFactory* m_factory;
  const tq_map<IDictionary*, IDictionary*>& m_pages;
  uint32_t m_sourcePageCount;
  tq_map<IDictionary*, IDictionary*> m_elements;
  tq_set<IDictionary*> m_inProgress;
};

}  // namespace PDF
}  // namespace TQ
