/*
 * The constructor's body writes one log line, and only when a log takes level 2.
 */
#include "engine/os/platform_loaders.h"

#include "engine/foundation/log.h"

namespace TQ::Graphics {

CWICLibrary::CWICLibrary() {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(2))
    LogLine(log) << "TQ: "
                 << "Wic factory not created!"
                 << "\n";
}

}  // namespace TQ::Graphics
