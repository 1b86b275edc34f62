#pragma once
// The combiner whose source is a document laid out into pages of rich content (HTML, text,
// e-books, invoices drawn by the caller). Every page becomes a new PDF page written from its
// rich content; Finish carries page labels, links, the outline, named destinations and the
// document information into the target and embeds the fonts the written pages use when the
// font bits of the flags ask for it.

#include <cstdint>
#include <map>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/combine/rc2pdf_context.h"

namespace TQ {
struct tq_point;
namespace Content {
class CRCDocProvider;
class CRCOutline;
}  // namespace Content
namespace Viewer {
class IHotSpot;
}
namespace PDF {

class CDest;
class CPage;
class IDictionary;
class IDocumentEx;
class IDOMService;
class IOutlineItemEx;

// The font bits of the flags: both embed every font the written pages use; one alone embeds the
// fonts the application's font settings resolve (0x2000) or those they do not (0x1000).
enum RCCombineFontFlags : uint32_t {
  CombineEmbedUnresolvedFonts = 0x1000,
  CombineEmbedResolvedFonts = 0x2000,
};

class CRCDocToPDFCombiner final : public CRefCounter<ICombiner> {
 public:
  CRCDocToPDFCombiner(::TQ::Content::CRCDocProvider* source, IDocumentEx* target, uint32_t flags);

  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) override;
  // ErrorOutOfRange for a source page past the last or a target index past the target's pages.
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override;

 private:
  // A combined page, with the transform from its source page's rich content (y downwards, in
  // points) to the new page's space.
  struct PageEntry {
    ISmartPtr<CPage> page;
    tq_matrix toPage;
  };

  ~CRCDocToPDFCombiner() override;

  // Writes the source page into `page` and gives the transform it used.
  tq_matrix WritePageContent(CPage& page, uint32_t sourceIndex);
  void ApplyLabel(uint32_t sourceIndex, uint32_t targetIndex);
  void EmbedFonts();
  void AddLinks();
  void AddLink(CPage& page, const tq_matrix& toPage, Viewer::IHotSpot* spot);
  void CombineOutline(::TQ::Content::CRCOutline& source, IOutlineItemEx& target, uint32_t depth,
                      tq_set<const ::TQ::Content::CRCOutline*>& visited);
  void CombineInfo();
  // The combined page of a source page and the point on it; false when the page was not
  // combined.
  bool MapPoint(int32_t sourcePage, const tq_point& point, CPage*& page, tq_point& target);
  // Points `dest` at the mapped page and point (XYZ); false when the page was not combined.
  bool FillDest(CDest& dest, int32_t sourcePage, const tq_point& point);
  // The target's named destination of that name, made at the mapped page and point when
  // missing; false when the page was not combined.
  bool EnsureNamedDest(const WString& name, int32_t sourcePage, const tq_point& point);

  ISmartPtr<::TQ::Content::CRCDocProvider> m_source;
  IDocumentEx* m_target;
  IDOMService* m_dom;
  uint32_t m_flags;
  // Font dictionaries the written pages use, in the order met.
  tq_vector<IDictionary*> m_fonts;
  tq_set<IDictionary*> m_fontSet;
  bool m_labelOpen = false;
  std::map<uint32_t, PageEntry> m_pages;
  tq_set<uint32_t> m_added;
  RC2PDFDocumentCache m_cache;
  bool m_finished = false;
};

}  // namespace PDF
}  // namespace TQ
