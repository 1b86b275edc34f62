#pragma once
// Every fixed document of an XPS package combined, one after the other, into a PDF document or
// an XPS document: one document combiner at a time, finished before the next document starts.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ {
namespace PDF {
class IDocumentEx;
}
namespace XPS {

class CDocument;
class CPackage;

class CPackageCombiner final : public CRefCounter<PDF::ICombiner> {
 public:
  CPackageCombiner(CPackage* package, PDF::IDocumentEx* target, uint32_t flags);
  CPackageCombiner(CPackage* package, CDocument* target, uint32_t flags);

  // ErrorInvalidUse while a document is being combined page by page.
  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, PDF::ICombineStatus* status) override;
  // `pageIndex` counts the pages of the whole sequence.
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override;

 private:
  ~CPackageCombiner() override = default;
  ISmartPtr<PDF::ICombiner> MakeCombiner(CDocument* document);

  ISmartPtr<CPackage> m_package;
  ISmartPtr<PDF::IDocumentEx> m_pdf;
  ISmartPtr<CDocument> m_xps;
  uint32_t m_flags;
  ISmartPtr<CDocument> m_document;
  ISmartPtr<PDF::ICombiner> m_combiner;
};

}  // namespace XPS
}  // namespace TQ
