#pragma once
// Sizes shared by the stream filters: the chunk they stream data in and the most bytes one
// decode call may produce.

#include <cstdint>

namespace TQ {
namespace Filters {

// The larger of 32 KB and 256 bytes per unit of the allocator's cache budget.
uint32_t StandardChunkSize();

// Decoded output of one decode call (one filter run, or one ZStream::Inflate) may not pass this
// many bytes; a stream that would expand beyond it (a compression bomb) ends with ErrorOutOfMemory.
// Process-wide; 1 GiB unless set.
constexpr uint64_t kDefaultDecodeLimit = uint64_t{1} << 30;
uint64_t GetDecodeLimit();
// 0 restores the default.
void SetDecodeLimit(uint64_t limit);

}  // namespace Filters
}  // namespace TQ
