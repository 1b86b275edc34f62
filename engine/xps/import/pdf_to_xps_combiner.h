#pragma once
// The pages of a PDF document written into a FixedDocument of an XPS package: one new FixedPage
// per PDF page, with its content as markup; on request the PDF's links as page hyperlinks, the
// destinations they and the outline use as the document's link targets, and the outline as the
// document structure's outline.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/xps/import/import_cache.h"

namespace TQ {
namespace PDF {
class CDest;
class CDoc;
class IOutlineItemEx;
class IPageEx;
}  // namespace PDF
namespace XPS {

class CDocument;
class COutlineItem;

class CPDFtoXPSCombiner final : public CRefCounter<PDF::ICombiner> {
 public:
  enum Options : uint32_t { ConvertOutline = 0x2, ConvertLinks = 0x10 };

  CPDFtoXPSCombiner(PDF::CDoc* source, CDocument* target, uint32_t options);

  // Every source page from `targetIndex` on; a false answer of `status` stops.
  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, PDF::ICombineStatus* status) override;
  // ErrorInvalidUse for a page converted before.
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override;

  // PDF points of a page box to 1/96 inch with the y axis turned, and the page's rotation.
  static tq_matrix PageTransform(const tq_rect& box, int32_t rotate, double& width, double& height);
  // The link-target name for a destination or a destination name (either may be null); empty
  // when the destination's page was not converted.
  WString ConvertNamedDests(PDF::CDest* dest, const char16_t* name);

 private:
  struct ConvertedPage {
    ISmartPtr<PDF::IPageEx> page;
    uint32_t index = 0;
    tq_matrix transform;
  };
  ~CPDFtoXPSCombiner() override;
  const ConvertedPage* FindConverted(PDF::IPageEx* page) const;
  void ConvertLinksOf(const ConvertedPage& converted);
  void ConvertOutlineItems(PDF::IOutlineItemEx* parent, COutlineItem* target);

  ISmartPtr<PDF::CDoc> m_source;
  ISmartPtr<CDocument> m_target;
  uint32_t m_options;
  Import::CImportCache m_cache;
  uint32_t m_nameCounter = 0;
  tq_vector<ConvertedPage> m_pages;
  tq_map<WString, WString> m_destNames;
};

}  // namespace XPS
}  // namespace TQ
