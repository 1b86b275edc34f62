#include "engine/winrt/streams/sequential_stream.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "platform/com/native_buffer.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

using namespace Platform;

namespace {

constexpr uint32_t kChunk = 2u * 1024 * 1024;
constexpr uint64_t kDirectLimit = uint64_t{1} << 32;
// Pool threads wait for the platform's operations; a day stands for "no time limit".
constexpr std::chrono::milliseconds kNoLimit = std::chrono::hours(24);

template <class T>
T Await(CAsyncOperation<T>* started) {
  if (!started) ThrowRuntimeError(kOutOfMemory);
  auto operation = CRuntimePtr<CAsyncOperation<T>>::Adopt(started);
  switch (operation->Wait(kNoLimit)) {
    case AsyncStatus::Completed:
      return operation->GetResults();
    case AsyncStatus::Error:
      ThrowRuntimeError(operation->GetErrorCode());
    default:
      ThrowRuntimeError(kCanceled);
  }
}

CRuntimePtr<NativeBuffer> AttachBuffer(uint8_t* bytes, uint32_t count) {
  auto buffer = CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Attach(bytes, count));
  if (!buffer) throw std::bad_alloc();
  return buffer;
}

uint8_t* BytesOf(IBuffer* buffer) {
  uint8_t* bytes = nullptr;
  ThrowIfFailed(buffer->Buffer(&bytes));
  if (!bytes) ThrowRuntimeError(kInvalidArgument);
  return bytes;
}

uint32_t LengthOf(IBuffer* buffer) {
  uint32_t length = 0;
  ThrowIfFailed(buffer->GetLength(&length));
  return length;
}

// Reads once into `target` (count bytes of room); the bytes land in `target` whichever buffer the
// stream answers with. Returns how many came.
uint32_t ReadOnce(IInputStream* input, IBuffer* target, uint32_t count) {
  CRuntimePtr<IBuffer> result = Await(input->ReadAsync(target, count, 0));
  if (!result) return 0;
  const uint32_t got = std::min(LengthOf(result.Get()), count);
  if (got && result.Get() != target) {
    uint8_t* to = BytesOf(target);
    const uint8_t* from = BytesOf(result.Get());
    if (from != to) std::memmove(to, from, got);
  }
  return got;
}

// Writes `count` bytes at `bytes` whole, in as many writes as the stream needs.
void WriteAll(IOutputStream* output, uint8_t* bytes, uint64_t count) {
  uint64_t done = 0;
  while (done < count) {
    const auto piece = static_cast<uint32_t>(std::min<uint64_t>(count - done, UINT32_MAX));
    CRuntimePtr<NativeBuffer> buffer = AttachBuffer(bytes + done, piece);
    const uint32_t written = Await(output->WriteAsync(buffer.Get()));
    // A stream that takes nothing would keep the copy here for ever.
    if (written == 0 || written > piece) ThrowRuntimeError(kFail);
    done += written;
  }
}

void WriteToEngine(IStream* stream, const uint8_t* bytes, uint32_t count) {
  if (stream->Write(bytes, count) != count) ThrowEngineError(ErrorOutOfSpace);
}

}  // namespace

SequentialStream::~SequentialStream() { m_stream->Release(); }

CRuntimePtr<SequentialStream> SequentialStream::Create(ISmartPtr<IStream> stream) {
  if (!stream) ThrowRuntimeError(kInvalidPointer);
  IStream* engine = stream.Get();
  engine->AddRef();
  try {
    return NewRtObject<SequentialStream>(engine);
  } catch (...) {
    engine->Release();
    throw;
  }
}

uint64_t SequentialStream::GetMemoryLimit() noexcept {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return uint64_t{1} << 31;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

void SequentialStream::CheckReady() const {
  if (!m_ready.load()) ThrowEngineError(ErrorInvalidUse);
}

uint64_t SequentialStream::GetSize() {
  return Guarded(this, [&] {
    CheckReady();
    return m_stream->GetSize();
  });
}

void SequentialStream::Reset() {
  Guarded(this, [&] {
    CheckReady();
    m_stream->Rewind();
  });
}

void SequentialStream::Read(FillArray<uint8_t> bytes) {
  Guarded(this, [&] {
    CheckReady();
    uint32_t done = 0;
    while (done < bytes.Size()) {
      const uint32_t n = m_stream->Read(bytes.Data() + done, bytes.Size() - done);
      if (n == 0) break;
      done += n;
    }
  });
}

void SequentialStream::Write(PassArray<uint8_t> bytes) {
  Guarded(this, [&] {
    CheckReady();
    if (bytes.size() > UINT32_MAX) ThrowEngineError(ErrorInvalidParam);
    if (!bytes.empty()) WriteToEngine(m_stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
}

void SequentialStream::BeginCopy() {
  // The test and the claim are one step: of two copies started at once, one gets the object.
  bool expected = true;
  if (!m_ready.compare_exchange_strong(expected, false)) ThrowEngineError(ErrorInvalidUse);
  try {
    m_stream->Rewind();
  } catch (...) {
    m_ready.store(true);
    throw;
  }
}

template <class Body>
CRuntimePtr<CAsyncAction> SequentialStream::StartCopy(Body body) {
  BeginCopy();
  CRuntimePtr<SequentialStream> self(this);
  // The work always runs, also after a cancel request, so that the object is given back however
  // the copy ends; the request is honoured before any byte moves.
  CAsyncAction* started = CAsyncAction::StartCancelable(
      [self, body = std::move(body)](const CAsyncAction& action) {
        struct GiveBack {
          SequentialStream* owner;
          ~GiveBack() { owner->m_ready.store(true); }
        } giveBack{self.Get()};
        action.ThrowIfCancelRequested();
        Guarded(nullptr, [&] { body(self.Get()); });
        return NoResult{};
      },
      false);
  if (!started) {
    m_ready.store(true);
    ThrowRuntimeError(kOutOfMemory);
  }
  return CRuntimePtr<CAsyncAction>::Adopt(started);
}

CRuntimePtr<CAsyncAction> SequentialStream::LoadFromStreamAsync(IInputStream* input) {
  return Guarded(this, [&] {
    CRuntimePtr<IRuntimeObject> hold(input ? dynamic_cast<IRuntimeObject*>(input) : nullptr);
    if (input && !hold) ThrowRuntimeError(kInvalidArgument);
    return StartCopy([hold, input](SequentialStream* self) { self->CopyFromInputStream(input); });
  });
}

CRuntimePtr<CAsyncAction> SequentialStream::SaveToStreamAsync(IOutputStream* output) {
  return Guarded(this, [&] {
    CRuntimePtr<IRuntimeObject> hold(output ? dynamic_cast<IRuntimeObject*>(output) : nullptr);
    if (!hold) ThrowRuntimeError(kInvalidArgument);
    return StartCopy([hold, output](SequentialStream* self) { self->CopyToOutputStream(output); });
  });
}

CRuntimePtr<CAsyncAction> SequentialStream::LoadFromFileAsync(CStorageFile* file) {
  return Guarded(this, [&] {
    if (!file) ThrowRuntimeError(kInvalidArgument);
    CRuntimePtr<CStorageFile> hold(file);
    return StartCopy([hold](SequentialStream* self) {
      CRuntimePtr<IRandomAccessStream> stream = Await(hold->OpenAsync(FileAccessMode::Read).Detach());
      try {
        self->CopyFromInputStream(stream.Get());
      } catch (...) {
        stream->Close();
        throw;
      }
      stream->Close();
    });
  });
}

CRuntimePtr<CAsyncAction> SequentialStream::SaveToFileAsync(CStorageFile* file) {
  return Guarded(this, [&] {
    if (!file) ThrowRuntimeError(kInvalidArgument);
    CRuntimePtr<CStorageFile> hold(file);
    return StartCopy([hold](SequentialStream* self) {
      CRuntimePtr<CStorageStreamTransaction> transaction = Await(hold->OpenTransactedWriteAsync().Detach());
      try {
        self->CopyToOutputStream(transaction->GetStream().Get());
        Await(transaction->CommitAsync().Detach());
      } catch (...) {
        transaction->Close();  // removes the new file; the target is untouched
        throw;
      }
      transaction->Close();
    });
  });
}

void SequentialStream::CopyFromInputStream(IInputStream* input) {
  if (!input) return;
  IStream* engine = m_stream;
  auto* randomAccess = dynamic_cast<IRandomAccessStream*>(input);
  const uint64_t size = randomAccess ? randomAccess->GetSize() : std::numeric_limits<uint64_t>::max();
  if (size == 0) return;
  if (randomAccess) {
    // A platform stream's word on its size is checked before the engine stream grows to it.
    if (size > GetMemoryLimit()) ThrowRuntimeError(kOutOfMemory);
    engine->SetSize(size);
    uint64_t available = 0;
    uint8_t* memory = engine->GetBuffer(available, 0);
    if (memory && available == size && size < kDirectLimit) {
      // Straight into the engine's memory: reads until the size is filled or the stream ends.
      uint64_t filled = 0;
      while (filled < size) {
        const auto room = static_cast<uint32_t>(size - filled);
        CRuntimePtr<NativeBuffer> window = AttachBuffer(memory + filled, room);
        const uint32_t got = ReadOnce(input, window.Get(), room);
        if (got == 0) break;
        filled += got;
      }
      if (filled < size) engine->SetSize(filled);
      engine->Rewind();
      return;
    }
  }
  const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(size, kChunk));
  const uint64_t start = engine->GetPosition();
  uint64_t total = 0;
  // An engine stream that keeps its bytes in one block takes each read in place: it is grown
  // ahead (doubling, so that it moves seldom) and cut back to what came at the end.
  const uint64_t oldSize = engine->GetSize();
  uint64_t reserved = oldSize;
  bool inPlace = true;
  CRuntimePtr<NativeBuffer> buffer;
  while (total < size) {
    // Every read asks for the whole chunk: a short read does not shrink the next one.
    const auto want = static_cast<uint32_t>(std::min<uint64_t>(chunk, size - total));
    uint8_t* target = nullptr;
    if (inPlace) {
      if (start + total + want > reserved) {
        const uint64_t needed = start + total + want;
        try {
          engine->SetSize(std::max(needed, std::min(reserved * 2, GetMemoryLimit())));
        } catch (const IException&) {
          engine->SetSize(needed);  // room for this read at least; its failure is the copy's
        }
        reserved = engine->GetSize();
      }
      uint64_t available = 0;
      target = engine->GetBuffer(available, start + total);
      if (!target || available < want) {
        inPlace = false;
        target = nullptr;
        engine->SetSize(std::max(start + total, oldSize));
        engine->Seek(start + total, SeekFromStart);
      }
    }
    uint32_t got;
    if (target) {
      CRuntimePtr<NativeBuffer> window = AttachBuffer(target, want);
      got = ReadOnce(input, window.Get(), want);
    } else {
      if (!buffer) {
        buffer = CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Allocate(chunk));
        if (!buffer) throw std::bad_alloc();
      }
      got = ReadOnce(input, buffer.Get(), want);
      if (got) WriteToEngine(engine, BytesOf(buffer.Get()), got);
    }
    if (got == 0) break;
    total += got;
  }
  if (inPlace) {
    // The reads end the content of a stream whose size was known; otherwise bytes of the old
    // content beyond them stay, as they do when the reads are written. The position stands after
    // what was read.
    const uint64_t end = randomAccess ? start + total : std::max(oldSize, start + total);
    if (engine->GetSize() != end) engine->SetSize(end);
    engine->Seek(start + total, SeekFromStart);
  } else if (randomAccess && total < size) {
    engine->SetSize(total);
  }
}

void SequentialStream::CopyToOutputStream(IOutputStream* output) {
  IStream* engine = m_stream;
  const uint64_t size = engine->GetSize();
  if (size == 0) return;
  uint64_t available = 0;
  uint8_t* memory = engine->GetBuffer(available, 0);
  if (memory && available == size && size < kDirectLimit) {
    WriteAll(output, memory, size);
    return;
  }
  const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(size, kChunk));
  auto buffer = CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Allocate(chunk));
  if (!buffer) throw std::bad_alloc();
  uint8_t* bytes = BytesOf(buffer.Get());
  uint64_t total = 0;
  while (total < size) {
    const uint32_t n = engine->Read(bytes, chunk);
    if (n == 0) break;
    WriteAll(output, bytes, n);
    total += n;
  }
}

}  // namespace TQ::UWP
