#pragma once
// Pumps bytes between two engine streams through the deflate library: zlib-wrapped data for the
// Flate filter, raw deflate data for ZIP archives.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

namespace Filters {

class ZStream {
 public:
  // Reads from `source` (not counted; the caller keeps it alive) from its current position.
  // `level` is used when deflating (-1 is the library's default, 0 stores, 9 compresses best);
  // `raw` drops the zlib header and checksum. A failed initialisation raises ErrorLibrary.
  ZStream(IStream* source, bool deflate, int32_t level, bool raw);
  // Ends the library stream when End was not called.
  ~ZStream();
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  // Inflates the source into `out` until the end of the deflate data or of the source. Damaged
  // data ends the output where the damage begins, without an error; data after the end of the
  // deflate stream is ignored. More output than the output limit raises ErrorOutOfMemory (the
  // bytes up to the limit are written). Other library failures and the deflate direction raise
  // ErrorLibrary.
  void Inflate(IStream* out);
  // Inflates the next bytes of the source into `buffer`, up to `count` of them, for a reader
  // that takes the output as it goes: the bytes, in order, are those Inflate writes (the output
  // limit aside, which is the caller's here). 0 means the output is over. Library failures
  // raise ErrorLibrary as in Inflate. Not to be mixed with Inflate on one stream.
  uint32_t InflateInto(uint8_t* buffer, uint32_t count);
  // Deflates the rest of the source into `out` and finishes the deflate data. An empty source
  // gives no output at all. The inflate direction and library failures raise ErrorLibrary.
  void Deflate(IStream* out);
  // Ends the library stream and releases the buffers.
  void End();

  // The most bytes Inflate may write; the process-wide decode limit unless set.
  void SetOutputLimit(uint64_t limit) { m_outputLimit = limit; }

 private:
  // Room for the library's stream state, kept inline so that the library header stays out of here.
  static constexpr size_t kStateSize = 128;

  void WriteOutput(IStream* out, uint32_t count, bool limited);

  IStream* m_source;
  bool m_deflate;
  bool m_open = false;
  // InflateInto reached the end of the deflate data, damaged data or the end of the source.
  bool m_pullDone = false;
  // The last InflateInto call filled its output: more may be pending without new input.
  bool m_pullPending = false;
  uint64_t m_outputLimit;
  uint64_t m_written = 0;
  tq_array<uint8_t> m_input;
  tq_array<uint8_t> m_output;
  alignas(std::max_align_t) unsigned char m_state[kStateSize];
};

// Finds where zlib-wrapped deflate data that starts at `data` ends: sets `end` to the number of
// bytes up to and including its checksum and returns true. Damaged data, a checksum that does not
// match (verified here, unlike when inflating), data that `size` cuts short and data that
// inflates past the decode limit return false. The output is dropped.
bool FindZlibEnd(const uint8_t* data, size_t size, size_t& end);

// Inflates the first bytes of deflate data (raw, or zlib-wrapped) read from `source` at its current
// position into `out`: stops as soon as `count` bytes are written, the data ends or the damage
// begins, and gives the number written. Nothing past what is needed is inflated (and no more
// input read than the block that holds it), so the start of a large entry costs no more than its
// first bytes.
uint32_t InflateStart(IStream* source, bool raw, uint8_t* out, uint32_t count);

// InflateStart over many streams one after another, as a reader that lists the entries of an
// archive does: the library's state and window are made once and reset for each stream, which
// then inflates exactly as it would through a fresh state.
class CStartInflater {
 public:
  // `raw` as for InflateStart. Nothing is allocated until the first stream.
  explicit CStartInflater(bool raw) : m_raw(raw) {}
  ~CStartInflater();
  CStartInflater(const CStartInflater&) = delete;
  CStartInflater& operator=(const CStartInflater&) = delete;

  // What InflateStart gives for the same arguments. `whole` says the data is expected to end
  // within `count` bytes (an archive entry read to its recorded size): it is then inflated with a
  // longest match of room past `count`, which lets the library decode all of it in its fast loop
  // and costs at most that much more output when the data runs on.
  uint32_t Inflate(IStream* source, uint8_t* out, uint32_t count, bool whole = false);

 private:
  static constexpr size_t kStateSize = 128;
  // The longest match of deflate data, and the largest start inflated with that room past it.
  static constexpr uint32_t kLongestMatch = 258;
  static constexpr uint32_t kMaxSpareStart = 64 * 1024;

  bool m_raw;
  bool m_open = false;
  tq_array<uint8_t> m_spare;
  alignas(std::max_align_t) unsigned char m_state[kStateSize];
};

// Continues the CRC-32 (the reflected 0xEDB88320 polynomial of ZIP and PNG) `crc` over `size`
// bytes; start from 0.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t size);

}  // namespace Filters
}  // namespace TQ
