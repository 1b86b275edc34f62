#pragma once
// Random bytes from the kernel's cryptographic source.

#include <cstddef>

namespace TQ::Platform {

// Fills `size` bytes; false when the source fails (never blocks once the pool is initialised and
// never spins on a persistent error).
bool FillRandom(void* buffer, size_t size);

}  // namespace TQ::Platform
