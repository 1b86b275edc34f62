#include "engine/pdf/filters/flate/z_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

namespace {

static_assert(sizeof(z_stream) <= 128 && alignof(z_stream) <= alignof(std::max_align_t),
              "ZStream keeps the library state inline");

// The library is C: nothing may be thrown through it, so a failed allocation becomes Z_NULL
// and the library reports Z_MEM_ERROR.
voidpf ZAlloc(voidpf, uInt items, uInt size) noexcept {
  try {
    return OS::CMemory::Instance().Alloc(CheckedMul(items, size), false);
  } catch (...) {
    return Z_NULL;
  }
}

void ZFree(voidpf, voidpf address) noexcept {
  try {
    MemFree(address);
  } catch (...) {
  }
}

z_stream* State(unsigned char* storage) { return std::launder(reinterpret_cast<z_stream*>(storage)); }

}  // namespace

ZStream::ZStream(IStream* source, bool deflate, int32_t level, bool raw)
    : m_source(source), m_deflate(deflate), m_outputLimit(GetDecodeLimit()) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  const uint32_t chunk = StandardChunkSize();
  const uint64_t inputSize = std::max<uint64_t>(1, std::min<uint64_t>(chunk, source->GetSize()));
  m_input.Resize(static_cast<uint32_t>(inputSize), false);
  m_input.SetCount(static_cast<uint32_t>(inputSize));
  m_output.Resize(chunk, false);
  m_output.SetCount(chunk);

  z_stream* zs = new (m_state) z_stream{};
  zs->zalloc = ZAlloc;
  zs->zfree = ZFree;
  zs->opaque = Z_NULL;
  int result;
  if (!deflate) {
    result = raw ? inflateInit2(zs, -15) : inflateInit(zs);
    // Damaged data keeps what it inflated to, so a wrong checksum at the end would change
    // nothing: the checksum is not computed at all.
    if (result == Z_OK && !raw) result = inflateValidate(zs, 0);
  } else {
    result = raw ? deflateInit2(zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) : deflateInit(zs, level);
  }
  if (result != Z_OK) ThrowEngineError(ErrorLibrary);
  m_open = true;
}

ZStream::~ZStream() { End(); }

void ZStream::End() {
  if (m_open) {
    m_open = false;
    if (m_deflate) {
      deflateEnd(State(m_state));
    } else {
      inflateEnd(State(m_state));
    }
  }
  m_input.Clear();
  m_output.Clear();
}

void ZStream::WriteOutput(IStream* out, uint32_t count, bool limited) {
  if (limited && count > m_outputLimit - std::min(m_written, m_outputLimit)) {
    const uint64_t room = m_outputLimit - std::min(m_written, m_outputLimit);
    if (room) out->Write(m_output.Data(), static_cast<uint32_t>(room));
    m_written = m_outputLimit;
    ThrowEngineError(ErrorOutOfMemory);
  }
  out->Write(m_output.Data(), count);
  m_written += count;
}

void ZStream::Inflate(IStream* out) {
  if (m_deflate || !m_open) ThrowEngineError(ErrorLibrary);
  if (!out) ThrowEngineError(ErrorInvalidParam);
  z_stream* zs = State(m_state);
  const uint32_t outputSize = m_output.Count();
  int result = Z_OK;
  for (;;) {
    const uint32_t read = m_source->Read(m_input.Data(), m_input.Count());
    if (read == 0) break;
    zs->next_in = m_input.Data();
    zs->avail_in = read;
    for (;;) {
      zs->next_out = m_output.Data();
      zs->avail_out = outputSize;
      result = inflate(zs, Z_NO_FLUSH);
      // Data that needs a preset dictionary cannot be inflated here: damaged, like any other.
      if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
      if (result < 0 && result != Z_DATA_ERROR && result != Z_BUF_ERROR) ThrowEngineError(ErrorLibrary);
      const uint32_t produced = outputSize - zs->avail_out;
      if (produced) WriteOutput(out, produced, true);
      if (result == Z_STREAM_END || result == Z_DATA_ERROR) break;
      // A full output buffer may leave more output pending for the same input, even when all
      // of that input has been taken; only a buffer that comes back short means "more input".
      if (zs->avail_out != 0) break;
    }
    // Damaged data stays damaged, and the end of the deflate data ends the output: the rest of
    // the source would change nothing.
    if (result == Z_STREAM_END || result == Z_DATA_ERROR) break;
  }
}

uint32_t ZStream::InflateInto(uint8_t* buffer, uint32_t count) {
  if (m_deflate || !m_open) ThrowEngineError(ErrorLibrary);
  if (!buffer && count) ThrowEngineError(ErrorInvalidParam);
  z_stream* zs = State(m_state);
  uint32_t done = 0;
  while (done < count && !m_pullDone) {
    // A call that filled its output may have left more output pending for the same input:
    // that comes before any more input is read.
    if (zs->avail_in == 0 && !m_pullPending) {
      const uint32_t read = m_source->Read(m_input.Data(), m_input.Count());
      if (read == 0) {
        m_pullDone = true;
        break;
      }
      zs->next_in = m_input.Data();
      zs->avail_in = read;
    }
    zs->next_out = buffer + done;
    zs->avail_out = count - done;
    const uInt inputBefore = zs->avail_in;
    int result = inflate(zs, Z_NO_FLUSH);
    // Data that needs a preset dictionary cannot be inflated here: damaged, like any other.
    if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
    if (result < 0 && result != Z_DATA_ERROR && result != Z_BUF_ERROR) ThrowEngineError(ErrorLibrary);
    const uint32_t produced = count - done - zs->avail_out;
    done += produced;
    m_pullPending = zs->avail_out == 0;
    if (result == Z_STREAM_END || result == Z_DATA_ERROR) m_pullDone = true;
    // No progress with input and room left cannot be made by calling again.
    if (!produced && zs->avail_in != 0 && zs->avail_in == inputBefore && !m_pullPending) m_pullDone = true;
  }
  m_written += done;
  return done;
}

void ZStream::Deflate(IStream* out) {
  if (!m_deflate || !m_open) ThrowEngineError(ErrorLibrary);
  if (!out) ThrowEngineError(ErrorInvalidParam);
  z_stream* zs = State(m_state);
  const uint32_t outputSize = m_output.Count();
  bool consumed = false;
  for (;;) {
    const uint32_t read = m_source->Read(m_input.Data(), m_input.Count());
    int flush;
    if (read == 0) {
      // An empty source gives no output; a source that ends before its size said still gets
      // finished deflate data.
      if (!consumed) break;
      flush = Z_FINISH;
    } else {
      consumed = true;
      flush = m_source->GetPosition() >= m_source->GetSize() ? Z_FINISH : Z_NO_FLUSH;
    }
    zs->next_in = m_input.Data();
    zs->avail_in = read;
    for (;;) {
      zs->next_out = m_output.Data();
      zs->avail_out = outputSize;
      const int result = deflate(zs, flush);
      if (result < 0 && result != Z_BUF_ERROR) ThrowEngineError(ErrorLibrary);
      const uint32_t produced = outputSize - zs->avail_out;
      if (produced) WriteOutput(out, produced, false);
      if (flush == Z_FINISH) {
        if (result == Z_STREAM_END) break;
        // Finishing always makes progress until the end; no progress would loop for ever.
        if (produced == 0 && result == Z_BUF_ERROR) ThrowEngineError(ErrorLibrary);
      } else if (zs->avail_out != 0) {
        break;
      }
    }
    if (flush == Z_FINISH) break;
  }
}

bool FindZlibEnd(const uint8_t* data, size_t size, size_t& end) {
  z_stream zs{};
  zs.zalloc = ZAlloc;
  zs.zfree = ZFree;
  if (inflateInit(&zs) != Z_OK) return false;
  bool found = false;
  const uint64_t limit = GetDecodeLimit();
  // The checksum is verified here, unlike when inflating: bytes that only complete a checksum
  // (white space and EI after data cut short by one byte, say) must not pass for its end.
  {
    unsigned char output[16384];
    size_t fed = 0;
    int result = Z_OK;
    while (result == Z_OK || result == Z_BUF_ERROR) {
      if (zs.avail_in == 0) {
        if (fed == size) break;
        const size_t take = std::min<size_t>(size - fed, 1u << 30);
        zs.next_in = const_cast<Bytef*>(data + fed);
        zs.avail_in = static_cast<uInt>(take);
        fed += take;
      }
      zs.next_out = output;
      zs.avail_out = sizeof(output);
      result = inflate(&zs, Z_NO_FLUSH);
      // No progress with input left and room for output cannot happen; stop rather than loop.
      if (result == Z_BUF_ERROR && zs.avail_in != 0 && zs.avail_out != 0) break;
      // Data that would inflate past the decode limit is not worked through here either.
      if (zs.total_out > limit) break;
    }
    if (result == Z_STREAM_END) {
      end = fed - zs.avail_in;
      found = true;
    }
  }
  inflateEnd(&zs);
  return found;
}

uint32_t InflateStart(IStream* source, bool raw, uint8_t* out, uint32_t count) {
  return CStartInflater(raw).Inflate(source, out, count);
}

CStartInflater::~CStartInflater() {
  if (m_open) inflateEnd(State(m_state));
}

uint32_t CStartInflater::Inflate(IStream* source, uint8_t* out, uint32_t count, bool whole) {
  if (!source || (!out && count)) ThrowEngineError(ErrorInvalidParam);
  if (count == 0) return 0;
  z_stream* zs = State(m_state);
  if (!m_open) {
    zs = new (m_state) z_stream{};
    zs->zalloc = ZAlloc;
    zs->zfree = ZFree;
    if ((m_raw ? inflateInit2(zs, -15) : inflateInit(zs)) != Z_OK) ThrowEngineError(ErrorLibrary);
    m_open = true;
  } else if (inflateReset(zs) != Z_OK) {
    ThrowEngineError(ErrorLibrary);
  }
  // Small reads: the output wanted is small, and highly compressed data needs little input for it.
  unsigned char input[4096];
  zs->next_in = Z_NULL;
  zs->avail_in = 0;
  // The library decodes in its fast loop only while a longest match still fits the output room,
  // and then goes on one symbol at a time until the room is full. Data expected to end within the
  // count is inflated into a buffer with that much room past it and copied out, so that all of it
  // is decoded fast. Data that runs on would be decoded slowly to the end of that room, past what
  // is wanted, so it is inflated straight into the caller's buffer.
  const bool spare = whole && count <= kMaxSpareStart;
  uint8_t* target = out;
  uint32_t room = count;
  if (spare) {
    room = count + kLongestMatch;
    if (m_spare.Count() < room) {
      m_spare.Resize(room, false);
      m_spare.SetCount(room);
    }
    target = m_spare.Data();
  }
  zs->next_out = target;
  zs->avail_out = room;
  int result = Z_OK;
  while (room - zs->avail_out < count && (result == Z_OK || result == Z_BUF_ERROR)) {
    if (zs->avail_in == 0) {
      const uint32_t read = source->Read(input, sizeof input);
      if (read == 0) break;
      zs->next_in = input;
      zs->avail_in = read;
    }
    result = inflate(zs, Z_NO_FLUSH);
    // No progress with input left and room for output: damaged, like a preset dictionary.
    if (result == Z_BUF_ERROR && zs->avail_in != 0) break;
  }
  const uint32_t written = std::min(count, room - zs->avail_out);
  if (spare) std::memcpy(out, target, written);
  // The state points into this call's input no longer.
  zs->next_in = Z_NULL;
  zs->avail_in = 0;
  if (result < 0 && result != Z_DATA_ERROR && result != Z_BUF_ERROR) ThrowEngineError(ErrorLibrary);
  return written;
}

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t size) {
  const auto* bytes = static_cast<const Bytef*>(data);
  uLong value = crc;
  while (size) {
    const size_t take = std::min<size_t>(size, 1u << 30);
    value = crc32(value, bytes, static_cast<uInt>(take));
    bytes += take;
    size -= take;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace Filters
}  // namespace TQ
