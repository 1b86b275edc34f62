/*
 * Creates and frees sections on the engine's heap; Destroy deletes from inside, the destructor
 * being private.
 */
#include "engine/os/crit_section.h"

#include "engine/foundation/memory/memory.h"

namespace TQ::OS {

void CCritSection::Destroy() { delete this; }

void* CCritSection::operator new(size_t size) { return MemAlloc(size); }
void CCritSection::operator delete(void* p) noexcept { MemFree(p); }

}  // namespace TQ::OS
