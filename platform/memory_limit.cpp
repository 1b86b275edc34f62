/*
 * Finds how much memory the application may use, trying the environment, the cgroup files and the
 * physical memory in turn; 0 means that no figure was found.
 */
#include "platform/memory_limit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace TQ::Platform {

namespace {
uint64_t ReadCgroupLimit() {
  for (const char* path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    if (FILE* f = std::fopen(path, "r")) {
      char buf[64] = {};
      const bool ok = std::fgets(buf, sizeof buf, f) != nullptr;
      std::fclose(f);
      if (ok && std::strncmp(buf, "max", 3) != 0) {
        const unsigned long long v = std::strtoull(buf, nullptr, 10);
        // Version 1 cgroups express "no limit" as a huge number, so values from 2^50 bytes up are
        // passed over.
        if (v > 0 && v < (1ull << 50)) return v;
      }
    }
  }
  return 0;
}
}  // namespace

uint64_t GetAppMemoryUsageLimit() {
  if (const char* env = std::getenv("TQ_MEMORY_LIMIT_MB"); env && *env) {
    // MiB to bytes: 512 becomes 536870912.
    return static_cast<uint64_t>(std::strtoull(env, nullptr, 10)) << 20;
  }
  if (uint64_t v = ReadCgroupLimit()) return v;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  return 0;
}

}  // namespace TQ::Platform
