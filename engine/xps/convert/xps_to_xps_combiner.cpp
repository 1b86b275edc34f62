#include "engine/xps/convert/xps_to_xps_combiner.h"

#include "engine/foundation/errors.h"
#include "engine/xps/convert/page_clonner.h"
#include "engine/xps/documents.h"
#include "engine/xps/page.h"

namespace TQ::XPS {

CXPStoXPSCombiner::CXPStoXPSCombiner(CDocument* source, CDocument* target, uint32_t options)
    : m_source(source),
      m_target(target),
      m_options(options),
      m_clonner(std::make_unique<CResourcePageClonner>(options)) {
  if (!source || !target) ThrowEngineError(ErrorInvalidParam);
}

CXPStoXPSCombiner::~CXPStoXPSCombiner() = default;

void CXPStoXPSCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds,
                                        PDF::ICombineStatus* status) {
  const uint32_t count = m_source->GetPageCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (status && !status->OnProgress(i, count)) return;
    CombinePage(i, targetIndex + i, annotKinds);
  }
}

void CXPStoXPSCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t) {
  if (m_source.Get() == m_target.Get()) ThrowEngineError(ErrorInvalidUse);
  if (targetIndex > m_target->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<CPage> source = m_source->GetPage(pageIndex);
  const AString part = m_target->CreatePagePart(source.Get());
  ISmartPtr<CPage> page(m_target->InsertPageEntry(part.c_str(), targetIndex));
  m_clonner->ClonePage(source.Get(), page.Get(), targetIndex);
}

void CXPStoXPSCombiner::Finish() { m_clonner->RewriteLinks(); }

}  // namespace TQ::XPS
