#include "engine/foundation/log.h"

namespace TQ::Log {

// Placeholder until the logger lands: no logger, so every caller skips its line.
ILog* CLog::Instance() { return nullptr; }

}  // namespace TQ::Log
