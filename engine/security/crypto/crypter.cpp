/*
 * Supplies the block size and the complete reads and writes that stream ciphers need.
 */
#include "engine/security/crypto/crypter.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace Encoders {
namespace Detail {

uint32_t CipherChunkSize() {
  // The product is 64-bit so it cannot wrap; a budget of 100 gives 25600, raised to 32768, and the
  // upper limit is 64 MiB.
  const uint64_t size = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 256;
  if (size < 0x8000) return 0x8000;
  return size > 0x4000000 ? 0x4000000u : static_cast<uint32_t>(size);
}

void WriteAll(IStream* output, const void* bytes, uint32_t count) {
  if (count && output->Write(bytes, count) != count) ThrowEngineError(ErrorOutOfSpace);
}

uint32_t ReadFull(IStream* input, void* bytes, uint32_t count) {
  auto* p = static_cast<uint8_t*>(bytes);
  uint32_t done = 0;
  // A short read is not yet the end; only a zero is.
  while (done < count) {
    const uint32_t n = input->Read(p + done, count - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace Detail
}  // namespace Encoders
}  // namespace TQ
