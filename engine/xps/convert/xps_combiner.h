#pragma once
// XPS pages into a PDF document: one fixed page drawn into one PDF page, and the combiner that
// converts the pages of a fixed document and then carries over its hyperlinks as Link
// annotations, its outline and its named link targets.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ {
namespace XPS {
class CDocument;
class CLink;
class COutlineItem;
class CPage;
class XPSImportContext;
}  // namespace XPS
namespace PDF {

class CDest;
class CDocProps;
class IAnnotsEx;
class IDictionary;
class IDocumentEx;
class IDOMService;
class IOutlineItemEx;
class IPageEx;
class IPagesEx;
class CNamedDests;
namespace Content {
class CPDFGraphics;
}

// Conversion flags of CXPSCombiner.
enum XPSCombineFlags : uint32_t {
  XPSCombineNamedDests = 0x1,
  XPSCombineOutlines = 0x2,
  XPSCombineLinks = 0x10,
  XPSCombineEmbedOther = 0x1000,
  XPSCombineEmbedInstalled = 0x2000,
};

// A new drawing interface over the resources of a page or form dictionary (made when missing),
// with no content yet.
ISmartPtr<Content::CPDFGraphics> CreatePDFGraphicsForObject(IDictionary* object);

// Draws `page` into `target` (its MediaBox becomes the page's size at 72 dpi, its Contents the
// drawing). Without a context the page's fonts are finished, embedded, before it returns.
void ImportXPSPage(IPageEx* target, XPS::CPage* page, XPS::XPSImportContext* context);

class CXPSCombiner final : public CRefCounter<ICombiner> {
 public:
  CXPSCombiner(XPS::CDocument* document, IDocumentEx* target, uint32_t flags);

  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) override;
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override;

 private:
  ~CXPSCombiner() override;
  void CollectPageLinks();
  void AddLinkAnnotation(IAnnotsEx* annots, XPS::CLink* link, const tq_matrix& matrix);
  void AddOutlineItems(XPS::COutlineItem* source, IOutlineItemEx* target);
  bool ResolveNamedDest(WString& name);
  bool SetDestination(CDest* dest, const char16_t* name, int32_t pageIndex);
  tq_matrix GetPageMatrix(XPS::CPage* page);

  ISmartPtr<XPS::CDocument> m_document;
  ISmartPtr<IDocumentEx> m_target;
  IDOMService* m_dom;
  CDocProps* m_props;
  uint32_t m_flags;
  std::unique_ptr<XPS::XPSImportContext> m_context;
  std::map<uint32_t, IDictionary*> m_pages;
  std::map<WString, WString> m_names;
};

}  // namespace PDF
}  // namespace TQ
