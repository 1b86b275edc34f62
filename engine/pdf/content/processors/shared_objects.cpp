/*
 * Keeps a rewrite of one piece of content from changing what other content draws. CXObjectCopies
 * clones a stream together with its resource dictionaries, registers the clone under a name of its
 * own and points the operand at it. CResourceOwners walks everything reachable from the pages
 * once, counting how many owners name each Resources dictionary, and OwnsAlone then answers from
 * those counts. The counts are taken at construction, so later changes to the document are not
 * reflected in them.
 */
#include "engine/pdf/content/processors/shared_objects.h"

#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_factory.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

IObject* Resolved(IObject* value) {
  if (value && value->GetType() == ObjectIndirect) return static_cast<IIndirect*>(value)->Resolve();
  return value;
}

// Streams pass as well as dictionaries, because pages, forms and appearance entries are all read
// by key. Null and other types give null.
IDictionary* AsDictionary(IObject* value) {
  value = Resolved(value);
  if (!value || (value->GetType() != ObjectDictionary && value->GetType() != ObjectStream)) return nullptr;
  return static_cast<IDictionary*>(value);
}

// A Resources dictionary whose category dictionaries are copies too: entries added to or removed
// from the copy's categories leave the original's alone. The resources themselves stay shared.
IDictionary* CopyResources(IDictionary* resources, IObjectFactory* factory) {
  auto* copy = static_cast<IDictionary*>(resources->Clone(factory, nullptr));
  for (uint32_t i = 0; i < copy->GetCount(); ++i) {
    const DictEntry* entry = copy->GetEntryAt(i);
    // Only a category held by reference needs this step, as its cloned reference would still lead
    // to the original's dictionary. The copy gets a direct clone in its place.
    if (!entry || entry->second->GetType() != ObjectIndirect) continue;
    IObject* category = Resolved(entry->second);
    if (category && category->GetType() == ObjectDictionary)
      copy->Set(entry->first, category->Clone(factory, nullptr));
  }
  return copy;
}

}  // namespace

IStreamObject* CXObjectCopies::PrepareForRewrite(IResources& resources, IContentFactory& factory,
                                                 Operator_Do& op, IStreamObject* stream) {
  return PrepareForRewrite(resources, factory, ResourceXObject, op.name, stream);
}

IStreamObject* CXObjectCopies::PrepareForRewrite(IResources& resources, IContentFactory& factory,
                                                 int32_t kind, COperandText& name, IStreamObject* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // A stream made here earlier is already private to the rewritten content, so it is neither
  // cloned nor renamed again.
  if (IsCopy(stream)) return stream;
  IObjectFactory* objects = resources.GetObjectFactory();
  if (!objects) ThrowEngineError(ErrorInvalidUse);
  auto* copy = static_cast<IStreamObject*>(stream->Clone(objects, nullptr));
  // The stream's clone alone could still refer to the original's Resources, and pruning the copy
  // would then take entries from the original.
  if (IDictionary* own = AsDictionary(stream->Get("Resources")))
    copy->Set("Resources", CopyResources(own, objects));
  const AString added = resources.AddResource(kind, copy, m_counter);
  // Only this operand changes. Other operators that hold the old name go on drawing the original
  // stream.
  name = factory.NewString(std::string_view(added.data(), added.size()));
  m_copies.insert(copy);
  return copy;
}

CResourceOwners::CResourceOwners(const tq_vector<IDictionary*>& pages) {
  tq_set<const IDictionary*> seenOwners;
  tq_set<const IDictionary*> seenResources;
  std::vector<IDictionary*> owners(pages.begin(), pages.end());
  auto push = [&](IObject* value) {
    if (IDictionary* owner = AsDictionary(value)) owners.push_back(owner);
  };
  while (!owners.empty()) {
    IDictionary* owner = owners.back();
    owners.pop_back();
    // An owner reached by several routes counts once, which also ends the walk when forms draw
    // each other in a circle.
    if (!seenOwners.insert(owner).second) continue;
    // An annotation's appearances: a stream, or a dictionary of states to streams.
    if (IArray* annots = owner->GetArray("Annots")) {
      for (uint32_t i = 0; i < annots->GetCount(); ++i) {
        IDictionary* annot = AsDictionary(annots->GetAt(i));
        IDictionary* appearances = annot ? AsDictionary(annot->Get("AP")) : nullptr;
        if (!appearances) continue;
        for (const char* key : {"N", "R", "D"}) {
          IDictionary* entry = AsDictionary(appearances->Get(key));
          if (!entry) continue;
          if (entry->GetType() == ObjectStream) {
            owners.push_back(entry);
          } else {
            for (uint32_t k = 0; k < entry->GetCount(); ++k) push(entry->GetEntryAt(k)->second);
          }
        }
      }
    }
    IDictionary* resources = AsDictionary(owner->Get("Resources"));
    if (!resources) continue;
    // Counting comes before the seenResources test, so each further owner raises the count
    // although the categories are walked only once. A page and a form naming the same dictionary
    // bring it to 2, and OwnsAlone is then false for both.
    ++m_owners[resources];
    if (!seenResources.insert(resources).second) continue;
    for (const char* kind : {"XObject", "Pattern", "Font", "ExtGState"}) {
      IDictionary* category = AsDictionary(resources->Get(kind));
      if (!category) continue;
      for (uint32_t k = 0; k < category->GetCount(); ++k) {
        IDictionary* item = AsDictionary(category->GetEntryAt(k)->second);
        if (!item) continue;
        // Of the four kinds only ExtGState begins with E. Its items are not owners themselves but
        // can lead to one.
        if (kind[0] == 'E') {
          // A soft mask's group is drawn with resources of its own.
          if (IDictionary* mask = AsDictionary(item->Get("SMask"))) push(mask->Get("G"));
        } else {
          owners.push_back(item);
        }
      }
    }
  }
}

bool CResourceOwners::OwnsAlone(IDictionary* owner) const {
  if (!owner || !owner->Get("Resources")) return false;
  IDictionary* resources = AsDictionary(owner->Get("Resources"));
  if (!resources) return false;
  auto it = m_owners.find(resources);
  // A dictionary the walk never met has no count and is taken as owned alone.
  return it == m_owners.end() || it->second <= 1;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
