#include "engine/xhtml/layout/table_builder.h"

#include "engine/foundation/memory/allocator.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/layout/table.h"
#include "engine/xhtml/xhtml_provider.h"

namespace TQ::XHTML {

namespace {

// Feeds the walk to `root` and the tables opened inside it. Nested tables wait on a list of
// their own rather than on the machine stack, so the depth of nesting costs no stack.
// `untilComplete`: stop once `root` answers that it is complete.
void Gather(IXHTMLProvider& provider, CTable* root, ISmartPtr<CEntity> entity, bool untilComplete,
            CEntity* stopAtClosed) {
  tq_vector<ISmartPtr<CTable>> open;
  for (; entity; provider.NextEntity(entity)) {
    CTable* target = open.empty() ? root : open.back().Get();
    if (entity->GetKind() == KindTable && !entity->IsClosed()) {
      // The table's own element opens nothing new.
      if (entity.Get() != target->GetEntity())
        open.push_back(MakeRef<CTable>(entity.Get(), root->GetGridLimits()));
      continue;
    }
    const int32_t complete = target->AddNode(entity.Get());
    if (complete && !open.empty()) {
      ISmartPtr<CTable> done = open.back();
      open.pop_back();
      (open.empty() ? root : open.back().Get())->AddNode(done.Get());
      continue;
    }
    if (complete && untilComplete) return;
    if (stopAtClosed && entity.Get() == stopAtClosed && entity->IsClosed()) return;
  }
  // The walk ended inside open tables: what they gathered still belongs to their parents.
  while (!open.empty()) {
    ISmartPtr<CTable> done = open.back();
    open.pop_back();
    done->CloseGrid();
    (open.empty() ? root : open.back().Get())->AddNode(done.Get());
  }
}

}  // namespace

ISmartPtr<CTable> BuildTable(IXHTMLProvider& provider, CEntity* table, CEntity* first,
                             const TableGridLimits& limits) {
  ISmartPtr<CTable> result = MakeRef<CTable>(table, limits);
  Gather(provider, result.Get(), ISmartPtr<CEntity>(first ? first : table), false, first ? table : nullptr);
  result->CloseGrid();
  return result;
}

ISmartPtr<CTable> BuildNestedTable(IXHTMLProvider& provider, CEntity* table, const TableGridLimits& limits) {
  ISmartPtr<CTable> result = MakeRef<CTable>(table, limits);
  ISmartPtr<CEntity> next;
  provider.NextEntity(next);
  Gather(provider, result.Get(), next, true, nullptr);
  result->CloseGrid();
  return result;
}

}  // namespace TQ::XHTML
