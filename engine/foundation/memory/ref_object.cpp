#include "engine/foundation/memory/ref_object.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"

namespace TQ::Detail {

void ReleaseOfDeadObject() {
  // A count of zero is only seen while the object's own destructor runs. Throwing from
  // there would end the process, so the misuse is logged and no second destruction starts.
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1)) {
    LogLine(log) << u"TQ: " << EngineErrorText(ErrorInvalidUse) << u" (release of an object being destroyed)\n";
  }
}

}  // namespace TQ::Detail
