#include "engine/foundation/streams/stream_copy.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

namespace {

uint32_t TransferBufferSize(uint64_t count) {
  uint64_t size = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 1024;
  if (size < 65536) size = 65536;
  if (size > count) size = count;
  return static_cast<uint32_t>(size);
}

uint32_t Cut32(uint64_t n) { return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n); }

}  // namespace

uint64_t CopyStreamRange(IStream* source, IStream* target, uint64_t count) {
  if (!source || !target) ThrowEngineError(ErrorInvalidParam);
  if (count == 0) return 0;

  const uint64_t sourcePosition = source->GetPosition();
  const uint64_t sourceSize = source->GetSize();
  const uint64_t remaining = sourceSize > sourcePosition ? sourceSize - sourcePosition : 0;
  if (count > remaining) count = remaining;
  if (count == 0) return 0;

  const uint64_t targetPosition = target->GetPosition();
  const uint64_t targetSize = target->GetSize();
  const uint64_t targetRoom = targetSize > targetPosition ? targetSize - targetPosition : 0;
  if (count > targetRoom) target->SetSize(CheckedAdd(targetPosition, count));

  // Single transfers are 32-bit, so the direct paths serve ranges up to 4 GB.
  if (count <= UINT32_MAX) {
    uint64_t available = 0;
    if (uint8_t* bytes = source->GetBuffer(available, sourcePosition); bytes && available >= count) {
      return target->Write(bytes, static_cast<uint32_t>(count));
    }
    if (uint8_t* bytes = target->GetBuffer(available, targetPosition); bytes && available >= count) {
      const uint32_t read = source->Read(bytes, static_cast<uint32_t>(count));
      target->Seek(read, SeekForward);
      return read;
    }
  }

  tq_array<uint8_t> transfer;
  const uint32_t chunk = TransferBufferSize(count);
  transfer.Resize(chunk, false);
  uint64_t copied = 0;
  while (copied < count) {
    const uint64_t left = count - copied;
    const uint32_t read = source->Read(transfer.Data(), left < chunk ? static_cast<uint32_t>(left) : chunk);
    if (read == 0) break;
    const uint32_t written = target->Write(transfer.Data(), read);
    copied += written;
    if (written < read) break;
  }
  return copied;
}

void CopyStreamContent(IStream* from, IStream* to) {
  if (!from || !to) ThrowEngineError(ErrorInvalidParam);
  const uint64_t n = from->GetSize();
  if (n == 0) return;
  const uint64_t position = from->GetPosition();
  from->Seek(0, SeekFromStart);
  try {
    if (auto* memory = dynamic_cast<CMemoryStream*>(from)) {
      uint64_t available = 0;
      uint8_t* bytes = memory->GetBuffer(available, 0);
      if (n > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
      to->Write(bytes, static_cast<uint32_t>(n));
    } else if (auto* target = dynamic_cast<CMemoryStream*>(to)) {
      // A memory stream stays below 2 GB, so after SetSize the count fits 32 bits.
      target->SetSize(n);
      uint64_t available = 0;
      uint8_t* bytes = target->GetBuffer(available, 0);
      // A source may deliver fewer bytes than its size claims (a window past the end of its
      // file); read until it stops and keep only what arrived, never unwritten memory.
      uint64_t filled = 0;
      while (filled < n) {
        const uint32_t read = from->Read(bytes + filled, Cut32(n - filled));
        if (read == 0) break;
        filled += read;
      }
      if (filled < n) target->SetSize(filled);
    } else {
      from->CopyTo(to, n);
    }
  } catch (...) {
    // Leave the source where it stood so that it can still be used as it was.
    from->Seek(position, SeekFromStart);
    throw;
  }
  to->Seek(position, SeekFromStart);
}

void AppendWholeStream(IStream* source, IStream* target, int32_t shortCopyError) {
  source->Rewind();
  const uint64_t size = source->GetSize();
  uint64_t copied = 0;
  while (copied < size) {
    const uint64_t n = source->CopyTo(target, size - copied);
    if (n == 0) ThrowEngineError(shortCopyError);
    copied += n;
  }
}

}  // namespace TQ
