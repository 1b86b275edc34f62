/*
 * Collects small writes in memory and passes them to a stream in larger blocks, keeping their
 * order. Write fills the buffer and calls Flush when the next bytes do not fit; the destructor
 * flushes what remains.
 */
#include "engine/foundation/streams/buffered_writer.h"

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

CBufferedWriter::CBufferedWriter(IStream* stream) : m_stream(stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // The size is held between 32768 bytes and the 32-bit limit: a budget of 100 gives 25600 and is
  // raised to 32768.
  uint64_t size = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 256;
  if (size < 32768) size = 32768;
  const uint32_t n = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  m_buffer.Resize(n, false);
  // Write takes Count() as the capacity; the used part is tracked in m_fill alone.
  m_buffer.SetCount(n);
}

// An exception must not leave a destructor, so a failure is only logged here. A caller that needs
// the error calls Flush first.
CBufferedWriter::~CBufferedWriter() {
  try {
    Flush();
  } catch (const IException& e) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1)) {
      LogLine line(log);
      line << u"TQ: " << u"Buffered bytes lost, the stream refused them: " << EngineErrorText(e.GetCode())
           << u"\n";
    }
  } catch (...) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1)) {
      LogLine line(log);
      line << u"TQ: " << u"Buffered bytes lost, the stream refused them." << u"\n";
    }
  }
}

void CBufferedWriter::Write(const void* bytes, uint32_t count) {
  if (count == 0) return;
  if (!bytes) ThrowEngineError(ErrorInvalidParam);
  const uint32_t size = m_buffer.Count();
  // Subtracting avoids the overflow that m_fill + count could have. Flushing before a direct write
  // keeps the bytes in order; a block of exactly the buffer's size is still buffered.
  if (size - m_fill < count) {
    Flush();
    if (count > size) {
      m_stream->Write(bytes, count);
      return;
    }
  }
  std::memcpy(m_buffer.Data() + m_fill, bytes, count);
  m_fill += count;
}

void CBufferedWriter::PutWideText(const char16_t* text) {
  if (!text) return;
  size_t units = std::char_traits<char16_t>::length(text);
  // Texts beyond a 32-bit byte count go in pieces.
  constexpr size_t kPiece = UINT32_MAX / sizeof(char16_t);
  while (units) {
    const size_t n = units < kPiece ? units : kPiece;
    Write(text, static_cast<uint32_t>(n * sizeof(char16_t)));
    text += n;
    units -= n;
  }
}

IStream* CBufferedWriter::Flush() {
  if (m_fill) {
    // The bytes count as handed over even when the stream fails: the caller gets the error,
    // and a later flush must not write them a second time.
    const uint32_t fill = m_fill;
    m_fill = 0;
    m_stream->Write(m_buffer.Data(), fill);
  }
  return m_stream.Get();
}

// Counts pending bytes too: stream position 100 with 20 buffered gives 120.
uint64_t CBufferedWriter::Tell() { return m_stream->GetPosition() + m_fill; }

}  // namespace TQ
