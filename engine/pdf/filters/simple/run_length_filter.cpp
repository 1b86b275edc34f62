#include "engine/pdf/filters/simple/run_length_filter.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/byte_chunk_reader.h"
#include "engine/pdf/filters/decode_sink.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

void CRunLengthFilter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  in->Rewind();
  const uint32_t chunk = StandardChunkSize();
  CByteChunkReader reader(in, chunk);
  CDecodeSink sink(out, chunk, GetDecodeLimit());
  // A run that a block boundary cuts: the literal bytes still to copy, or a repeat header whose
  // byte is in the next block.
  uint32_t literalLeft = 0;
  uint32_t repeatCount = 0;
  const uint8_t* data;
  uint32_t count;
  while (reader.Next(data, count)) {
    const uint8_t* p = data;
    const uint8_t* end = data + count;
    while (p < end) {
      if (literalLeft) {
        const auto n = static_cast<uint32_t>(std::min<ptrdiff_t>(literalLeft, end - p));
        sink.Put(p, n);
        p += n;
        literalLeft -= n;
        continue;
      }
      if (repeatCount) {
        sink.Fill(*p++, repeatCount);
        repeatCount = 0;
        continue;
      }
      const uint8_t header = *p++;
      if (header < 128) {
        literalLeft = header + 1u;
      } else if (header > 128) {
        repeatCount = 257u - header;
      } else {
        sink.Flush();
        return;
      }
    }
  }
  sink.Flush();
}

void CRunLengthFilter::Encode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  in->Rewind();
  const uint32_t chunk = std::min<uint32_t>(StandardChunkSize(), 1u << 24);
  CByteChunkReader reader(in, chunk);
  m_runState = 128;
  // Every run ends next to a repeat run of two or more bytes or is a full literal run, so a block
  // (with the run pending from the block before) gives at most 5/3 of its size: twice the chunk
  // leaves room to spare.
  tq_array<uint8_t> buffer;
  const uint32_t capacity = 2 * chunk + 512;
  buffer.Resize(capacity, false);
  const uint8_t* data;
  uint32_t count;
  while (reader.Next(data, count)) {
    uint8_t* o = buffer.Data();
    for (uint32_t i = 0; i < count; ++i) EncodeByte(data[i], o);
    if (o != buffer.Data()) out->Write(buffer.Data(), static_cast<uint32_t>(o - buffer.Data()));
  }
  uint8_t* o = buffer.Data();
  EndRun(o);
  *o++ = 128;
  m_runState = 128;
  out->Write(buffer.Data(), static_cast<uint32_t>(o - buffer.Data()));
}

void CRunLengthFilter::EncodeByte(uint8_t value, uint8_t*& out) {
  if (m_runState == 128) {
    m_runBuffer[0] = value;
    m_runState = 0;
  } else if (m_runState < 128) {
    const uint32_t length = m_runState + 1u;
    if (value == m_runBuffer[length - 1]) {
      if (length > 1) {
        *out++ = static_cast<uint8_t>(length - 2);
        std::memcpy(out, m_runBuffer, length - 1);
        out += length - 1;
      }
      m_runBuffer[0] = value;
      m_runState = 255;
    } else if (length == 128) {
      *out++ = 127;
      std::memcpy(out, m_runBuffer, 128);
      out += 128;
      m_runBuffer[0] = value;
      m_runState = 0;
    } else {
      m_runBuffer[length] = value;
      ++m_runState;
    }
  } else {
    if (value == m_runBuffer[0] && m_runState > 129) {
      --m_runState;
    } else {
      *out++ = m_runState;
      *out++ = m_runBuffer[0];
      m_runBuffer[0] = value;
      m_runState = 0;
    }
  }
}

void CRunLengthFilter::EndRun(uint8_t*& out) {
  if (m_runState < 128) {
    *out++ = m_runState;
    std::memcpy(out, m_runBuffer, m_runState + 1u);
    out += m_runState + 1u;
  } else if (m_runState > 128) {
    *out++ = m_runState;
    *out++ = m_runBuffer[0];
  }
  m_runState = 128;
}

}  // namespace Filters
}  // namespace TQ
