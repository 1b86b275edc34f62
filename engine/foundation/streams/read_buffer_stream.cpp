/*
 * Serves reads from its own position, which is independent of the source's, and uses the source
 * through ReadSource alone once the size is known. Read takes what the held block covers, then
 * either reads a large rest straight into the caller's buffer or refills the block and goes round
 * again.
 */
#include "engine/foundation/streams/read_buffer_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream_copy.h"

namespace TQ {

ISmartPtr<CReadBufferStream> CReadBufferStream::Create(IStream* source) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<CReadBufferStream>(source);
}

CReadBufferStream::CReadBufferStream(IStream* source) : m_source(source), m_size(source->GetSize()) {}

uint32_t CReadBufferStream::ReadSource(uint64_t at, uint8_t* out, uint32_t count) {
  if (m_source->GetPosition() != at) m_source->Seek(at, SeekFromStart);
  // A seek stops at the end of the source, so a source shorter than `at` ends up elsewhere;
  // reading there would return bytes of the wrong place.
  if (m_source->GetPosition() != at) return 0;
  uint32_t done = 0;
  while (done < count) {
    const uint32_t got = m_source->Read(out + done, count - done);
    if (!got) break;
    done += got;
  }
  return done;
}

uint32_t CReadBufferStream::Read(void* buffer, uint32_t count) {
  if (!buffer) ThrowEngineError(ErrorInvalidParam);
  if (m_position >= m_size) return 0;
  count = static_cast<uint32_t>(std::min<uint64_t>(count, m_size - m_position));
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    if (m_position >= m_blockStart && m_position < m_blockStart + m_blockLength) {
      const auto offset = static_cast<uint32_t>(m_position - m_blockStart);
      const uint32_t take = std::min(count - done, m_blockLength - offset);
      std::memcpy(out + done, m_block.Data() + offset, take);
      done += take;
      m_position += take;
      continue;
    }
    // With bytes 0 to 65535 held, a read of 100000 at 60000 takes 5536 from the block and the
    // other 94464 directly. ReadSource has already repeated short reads, so the loop ends here
    // whatever it got, and the held block stays valid.
    if (count - done >= kBlockSize) {
      const uint32_t got = ReadSource(m_position, out + done, count - done);
      done += got;
      m_position += got;
      break;
    }
    if (m_block.Count() == 0) {
      m_block.Resize(kBlockSize, false);
      m_block.SetCount(kBlockSize);
    }
    // The new block begins exactly at the position, so a refill of even one byte lets the next
    // turn make progress; an empty one ends the read short.
    m_blockStart = m_position;
    m_blockLength = ReadSource(m_position, m_block.Data(),
                               static_cast<uint32_t>(std::min<uint64_t>(kBlockSize, m_size - m_position)));
    if (m_blockLength == 0) break;
  }
  return done;
}

uint32_t CReadBufferStream::Write(const void*, uint32_t) { ThrowEngineError(ErrorAccessDenied); }

void CReadBufferStream::Seek(const uint64_t& offset, int32_t mode) {
  m_position = SeekTargetPosition(m_position, m_size, offset, mode);
}

void CReadBufferStream::SetSize(const uint64_t&) { ThrowEngineError(ErrorAccessDenied); }

uint64_t CReadBufferStream::CopyTo(IStream* target, uint64_t count) {
  return CopyStreamRange(this, target, count);
}

uint8_t* CReadBufferStream::GetBuffer(uint64_t& count, const uint64_t&) {
  count = 0;
  return nullptr;
}

}  // namespace TQ
