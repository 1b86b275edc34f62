#include "engine/pdf/objects/doc_security.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/object.h"

namespace TQ {
namespace PDF {

void CDocSecurity::Detect(IDictionary* trailer) {
  m_kind = KindNone;
  if (!trailer || !trailer->Get("Encrypt")) return;
  // The handler is chosen here from the Encrypt dictionary's Filter once the security
  // handlers are part of the engine.
  ThrowEngineError(ErrorDocSecurity);
}

}  // namespace PDF
}  // namespace TQ
