#pragma once
// The combiner whose source is a PDF document. It never copies the source's page tree: it
// creates new pages in the target, maps each source page to its new page in one object cloner,
// and copies everything else through that cloner, so that references to a combined page land
// on its new page and references to any other source page become null.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ {
namespace PDF {

class CTreeCloner;
class IArray;
class IDictionary;
class IDocumentEx;
class IDOMService;
class IObject;
class IObjectFactory;
class IPagesEx;
class CNamedDests;

class CPDFCombiner final : public CRefCounter<ICombiner> {
 public:
  CPDFCombiner(IDocumentEx* source, IDOMService* target, uint32_t flags);

  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) override;
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override;

 private:
  struct PageEntry {
    IDictionary* source;
    IDictionary* target;
    uint32_t annotKinds;
  };

  ~CPDFCombiner() override;

  void CopyNamedDests(bool dictionary);
  void CopyOutlines();
  void CopyForm();
  void CopyLayers();
  void CopyScripts();
  void CopyPages();
  void CopyAnnotations(const PageEntry& entry);
  // What the copies need once the cloner resolved them: new field names, renamed resources,
  // explicit destinations in place of clashing names.
  void FixCopies();
  void RemoveDeadLinks();
  void CleanOutlines();
  // True when the item (an outline item or a link) leads to a target page or to a URI.
  bool Resolves(IDictionary* item);
  bool DestResolves(IObject* dest);
  // Replaces a clashing name in a copied destination by the explicit array it stood for.
  void ReplaceClashingName(IDictionary* item);
  void DropStructKeys(IDictionary* object);
  // True when the source's structure comes along: the copies keep their parent-tree keys.
  bool KeepsStructure() const;

  ISmartPtr<IDocumentEx> m_source;
  IDOMService* m_sourceDom;
  IDOMService* m_target;
  IObjectFactory* m_factory;
  IDictionary* m_sourceCatalog;
  IDictionary* m_targetCatalog;
  IPagesEx* m_targetPages;
  uint32_t m_flags;
  tq_vector<PageEntry> m_pages;
  tq_set<IDictionary*> m_added;
  std::unique_ptr<CTreeCloner> m_cloner;
  // Source names that the target already had, with the explicit array the copies take.
  tq_map<AString, IArray*> m_clashingDests;
  // Copied top-level fields that take a new name, and the name.
  tq_vector<std::pair<IObject*, WString>> m_renamedFields;
  // Source default-resource names that clashed, with their new names.
  tq_map<AString, AString> m_renamedResources;
  tq_vector<IObject*> m_copiedOutlineRoots;
  tq_vector<IObject*> m_copiedLinks;
  uint32_t m_counter = 0;
  bool m_finished = false;
};

}  // namespace PDF
}  // namespace TQ
