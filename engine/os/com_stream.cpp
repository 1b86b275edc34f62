#include "engine/os/com_stream.h"

#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/memory.h"
#include "platform/com/com_object_stream.h"

namespace TQ {

namespace {

constexpr uint64_t kMaxComPosition = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

uint32_t TransferSize(uint64_t count, uint32_t least, uint32_t perBudgetUnit) {
  uint64_t size = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * perBudgetUnit;
  if (size < least) size = least;
  return static_cast<uint32_t>(count < size ? count : size);
}

}  // namespace

CComStream::CComStream(Platform::IComObjectStream* stream) : m_stream(stream) {
  if (!m_stream) ThrowEngineError(ErrorInvalidUse);
  m_stream->AddRef();
}

CComStream::~CComStream() {
  if (m_stream) m_stream->Release();
}

Platform::IComObjectStream* CComStream::Stream() {
  if (!m_stream) ThrowEngineError(ErrorInvalidUse);
  return m_stream;
}

ISmartPtr<IComStream> CComStream::CreateFromStream(IStream* source) {
  Platform::IComObjectStream* com = nullptr;
  if (Platform::Failed(Platform::CreateMemoryComStream(&com)) || !com) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IComStream> result;
  try {
    result = MakeRef<CComStream>(com);
  } catch (...) {
    com->Release();
    throw;
  }
  com->Release();  // the engine stream holds its own reference now

  if (source) {
    source->Rewind();
    uint64_t left = source->GetSize();
    if (left != 0) {
      tq_vector<uint8_t> buffer(TransferSize(left, 32768, 256));
      while (left != 0) {
        const uint32_t want = static_cast<uint32_t>(left < buffer.size() ? left : buffer.size());
        const uint32_t got = source->Read(buffer.data(), want);
        if (got == 0) break;  // the source ended before its reported size
        uint32_t written = 0;
        com->Write(buffer.data(), got, &written);
        // A copy that lost bytes must not pass for the whole stream.
        if (written != got) ThrowEngineError(ErrorOutOfMemory);
        left -= got;
      }
    }
  }
  com->Seek(0, Platform::ComSeekSet, nullptr);
  return result;
}

uint64_t CComStream::GetSize() {
  uint64_t size = 0;
  if (Platform::Failed(Stream()->Stat(&size))) return 0;
  return size;
}

void CComStream::Rewind() { Seek(0, SeekFromStart); }

uint32_t CComStream::Read(void* buffer, uint32_t count) {
  uint32_t read = 0;
  Stream()->Read(buffer, count, &read);
  return read;
}

uint32_t CComStream::Write(const void* buffer, uint32_t count) {
  uint32_t written = 0;
  Stream()->Write(buffer, count, &written);
  return written;
}

uint64_t CComStream::GetPosition() {
  uint64_t position = 0;
  if (Platform::Failed(Stream()->Seek(0, Platform::ComSeekCurrent, &position))) return 0;
  return position;
}

void CComStream::Seek(const uint64_t& offset, int32_t mode) {
  Platform::IComObjectStream* com = Stream();
  const uint64_t value = offset;
  uint64_t target;
  switch (mode) {
    case SeekFromStart:
      target = value;
      break;
    case SeekForward: {
      const uint64_t position = GetPosition();
      if (value > kMaxComPosition - position) ThrowEngineError(ErrorInvalidParam);
      target = position + value;
      break;
    }
    case SeekBackward: {
      const uint64_t position = GetPosition();
      target = position - (value < position ? value : position);
      break;
    }
    case SeekFromEnd: {
      const uint64_t size = GetSize();
      target = value < size ? size - value : 0;
      break;
    }
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
  // A COM stream may stand beyond its end (a later write extends it), but not beyond the
  // largest signed offset it can express.
  if (target > kMaxComPosition) ThrowEngineError(ErrorInvalidParam);
  com->Seek(static_cast<int64_t>(target), Platform::ComSeekSet, nullptr);
}

void CComStream::SetSize(const uint64_t& size) { Stream()->SetSize(size); }

uint64_t CComStream::CopyTo(IStream* target, uint64_t count) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  const uint64_t size = GetSize();
  const uint64_t position = GetPosition();
  const uint64_t left = position < size ? size - position : 0;
  if (count > left) ThrowEngineError(ErrorInvalidParam);
  if (count == 0) return 0;
  tq_vector<uint8_t> buffer(TransferSize(count, 65536, 512));
  uint64_t done = 0;
  while (done < count) {
    const uint64_t rest = count - done;
    const uint32_t want = static_cast<uint32_t>(rest < buffer.size() ? rest : buffer.size());
    const uint32_t got = Read(buffer.data(), want);
    if (got == 0) break;
    const uint32_t written = target->Write(buffer.data(), got);
    done += written;
    if (written != got) break;
  }
  return done;
}

uint8_t* CComStream::GetBuffer(uint64_t& count, const uint64_t&) {
  count = 0;
  return nullptr;
}

}  // namespace TQ
