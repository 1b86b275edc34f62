#include "engine/foundation/app/trusted_identities.h"

#include "engine/foundation/errors.h"
#include "engine/os/crit_section.h"
#include "engine/os/system_tools.h"

namespace TQ {

CTrustedIdentities::CTrustedIdentities() : m_lock(OS::CSystemTools::Instance()->CreateLock()) {}

CTrustedIdentities::~CTrustedIdentities() {
  if (m_lock) m_lock->Destroy();
}

int32_t CTrustedIdentities::GetCount() { ThrowEngineError(ErrorNotImplemented); }

void CTrustedIdentities::GetAt(ISmartPtr<CCryptoCert>&, int32_t) { ThrowEngineError(ErrorNotImplemented); }

void CTrustedIdentities::Add(CCryptoCert*) { ThrowEngineError(ErrorNotImplemented); }

void CTrustedIdentities::Remove(CCryptoCert*) { ThrowEngineError(ErrorNotImplemented); }

bool CTrustedIdentities::IsTrusted(CCryptoCert*) { ThrowEngineError(ErrorNotImplemented); }

void CTrustedIdentities::Load(ISequentialStream*) { ThrowEngineError(ErrorNotImplemented); }

void CTrustedIdentities::Save(ISequentialStream*) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace TQ
