#pragma once
// Content rewrites change only what the rewritten content alone draws.
//
// CXObjectCopies: an image or form XObject (or a tiling pattern) may be drawn by other pages, other
// placements on the same page or other forms. Before a rewrite changes one, it asks for a copy: the copy is
// registered in the resources under a new name and the Do being rewritten names it, so every
// other Do keeps drawing the original. A copy made here is drawn by that one Do only and is
// handed back as it is when asked again.
//
// CResourceOwners: how many pages, forms, patterns, Type 3 fonts, soft masks and annotation
// appearances name each Resources dictionary of a document. Unused entries may be pruned only
// from a dictionary its owner alone names.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/objects/model/operand_value.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IStreamObject;
class IResources;

namespace Content {

class IContentFactory;
class Operator_Do;

class CXObjectCopies {
 public:
  // The stream the Do `op` may change: `stream` itself when it is a copy made here, else a new
  // copy of it registered in `resources` (kind XObject) and named by `op` from now on. A form's
  // copy gets a Resources dictionary of its own (the categories copied one level deep), so that
  // rewriting what it draws changes neither the original nor its resources.
  IStreamObject* PrepareForRewrite(IResources& resources, IContentFactory& factory, Operator_Do& op,
                                   IStreamObject* stream);
  // The same for a resource of `kind` (a tiling pattern) whose name is `name`, an operand of the
  // operator that selects it.
  IStreamObject* PrepareForRewrite(IResources& resources, IContentFactory& factory, int32_t kind,
                                   COperandText& name, IStreamObject* stream);
  bool IsCopy(const IStreamObject* stream) const { return m_copies.count(stream) != 0; }

 private:
  tq_set<const IStreamObject*> m_copies;
  int32_t m_counter = 1;
};

class CResourceOwners {
 public:
  // Counts the owners of every Resources dictionary reached from the pages (their annotations'
  // appearances included), each owner once; cycles and repeats are walked once.
  explicit CResourceOwners(const tq_vector<IDictionary*>& pages);

  // Whether `owner` (a page or a form) names its Resources itself and nothing else names the same
  // dictionary: only then may unused entries be pruned from it.
  bool OwnsAlone(IDictionary* owner) const;

 private:
  tq_map<const IDictionary*, uint32_t> m_owners;
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
