#include "platform/crypto/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace TQ::Platform {

bool FillRandom(void* buffer, size_t size) {
  auto* p = static_cast<uint8_t*>(buffer);
  // Interrupted calls are retried a bounded number of times; any other error ends the attempt.
  int interrupts = 0;
  while (size > 0) {
    const ssize_t n = getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR && ++interrupts < 100) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace TQ::Platform
