#pragma once
#include <cstdint>

namespace TQ::Platform {

// The application's memory usage limit in bytes: $TQ_MEMORY_LIMIT_MB when set, else the
// cgroup limit of the process, else the physical memory.
uint64_t GetAppMemoryUsageLimit();

}  // namespace TQ::Platform
