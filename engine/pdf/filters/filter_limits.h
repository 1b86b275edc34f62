#pragma once
// Sizes shared by the stream filters: the chunk they stream data in, the most bytes one decode
// call may produce and the most pixels one decoded image may have.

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

// Pixels of one decoded image (every image decoder of the engine, whatever its bits per pixel)
// may not pass this many; a larger image ends with ErrorOutOfMemory before it is decoded, or,
// where its size shows only while decoding, as soon as it passes. Process-wide; 2^28 unless set.
constexpr uint64_t kDefaultPixelLimit = uint64_t{1} << 28;
uint64_t GetPixelLimit();
// 0 restores the default.
void SetPixelLimit(uint64_t limit);

// Decoders that give up part-way (their output is what they made before) count here, per
// thread: a caller compares the count before and after decoding to learn that it happened.
void NoteIncompleteDecode();
uint64_t IncompleteDecodes();

}  // namespace Filters
}  // namespace TQ
