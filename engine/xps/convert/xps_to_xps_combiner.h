#pragma once
// One XPS document combined into another, page by page: each page's markup copied into a new
// page part of the target, its resources and links fixed by a page cloner.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ::XPS {

class CDocument;
class CResourcePageClonner;

class CXPStoXPSCombiner final : public CRefCounter<PDF::ICombiner> {
 public:
  // `options` as the cloner takes them (0x02 outline and names, 0x10 hyperlinks).
  CXPStoXPSCombiner(CDocument* source, CDocument* target, uint32_t options);

  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, PDF::ICombineStatus* status) override;
  // ErrorInvalidUse into the source itself, ErrorOutOfRange past the target's end.
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  // Rewrites the copied pages' hyperlinks; with the outline option the source's outline entries
  // follow the target's, their targets rewritten like hyperlinks.
  void Finish() override;

 private:
  ~CXPStoXPSCombiner() override;
  void CopyOutlines();

  ISmartPtr<CDocument> m_source;
  ISmartPtr<CDocument> m_target;
  uint32_t m_options;
  std::unique_ptr<CResourcePageClonner> m_clonner;
};

}  // namespace TQ::XPS
