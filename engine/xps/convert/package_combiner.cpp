#include "engine/xps/convert/package_combiner.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/xps/convert/xps_combiner.h"
#include "engine/xps/convert/xps_to_xps_combiner.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"

namespace TQ::XPS {

namespace {

// The progress of one document reported against the whole run.
class OffsetStatus final : public PDF::ICombineStatus {
 public:
  OffsetStatus(PDF::ICombineStatus* outer, uint32_t done, uint32_t total)
      : m_outer(outer), m_done(done), m_total(total) {}
  bool OnProgress(uint32_t done, uint32_t) override {
    m_stopped = !m_outer->OnProgress(m_done + done, m_total);
    return !m_stopped;
  }
  bool Stopped() const { return m_stopped; }

 private:
  PDF::ICombineStatus* m_outer;
  uint32_t m_done;
  uint32_t m_total;
  bool m_stopped = false;
};

}  // namespace

CPackageCombiner::CPackageCombiner(CPackage* package, PDF::IDocumentEx* target, uint32_t flags)
    : m_package(package), m_pdf(target), m_flags(flags) {
  if (!package || !target) ThrowEngineError(ErrorInvalidParam);
}

CPackageCombiner::CPackageCombiner(CPackage* package, CDocument* target, uint32_t flags)
    : m_package(package), m_xps(target), m_flags(flags) {
  if (!package || !target) ThrowEngineError(ErrorInvalidParam);
}

ISmartPtr<PDF::ICombiner> CPackageCombiner::MakeCombiner(CDocument* document) {
  if (m_pdf) return MakeRef<PDF::CXPSCombiner>(document, m_pdf.Get(), m_flags);
  return MakeRef<CXPStoXPSCombiner>(document, m_xps.Get(), m_flags);
}

void CPackageCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds,
                                       PDF::ICombineStatus* status) {
  if (m_combiner) ThrowEngineError(ErrorInvalidUse);
  CDocuments* sequence = m_package->OpenDocumentSequence();
  if (!sequence) return;
  const uint32_t total = m_package->GetPageCount();
  uint32_t done = 0;
  for (uint32_t i = 0; i < sequence->GetCount(); ++i) {
    ISmartPtr<CDocument> document = sequence->GetAt(i);
    const uint32_t count = document->GetPageCount();
    ISmartPtr<PDF::ICombiner> combiner = MakeCombiner(document.Get());
    if (status) {
      OffsetStatus offset(status, done, total);
      combiner->CombineAllPages(targetIndex, annotKinds, &offset);
      combiner->Finish();
      if (offset.Stopped()) return;
    } else {
      combiner->CombineAllPages(targetIndex, annotKinds, nullptr);
      combiner->Finish();
    }
    targetIndex += count;
    done += count;
  }
}

void CPackageCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) {
  uint32_t local = 0;
  CDocument* document = m_package->FindPageDocument(pageIndex, local);
  if (!document) ThrowEngineError(ErrorOutOfRange);
  if (document != m_document.Get()) {
    if (m_combiner) m_combiner->Finish();
    m_combiner.Reset();
    m_document = ISmartPtr<CDocument>(document);
    m_combiner = MakeCombiner(document);
  }
  m_combiner->CombinePage(local, targetIndex, annotKinds);
}

void CPackageCombiner::Finish() {
  ISmartPtr<PDF::ICombiner> combiner = std::move(m_combiner);
  m_document.Reset();
  if (combiner) combiner->Finish();
}

}  // namespace TQ::XPS
