/*
 * Lets the media library read, write and seek a platform stream through an AVIOContext.
 * OpenStreamIo attaches a StreamIo to the context, and the library hands it back to the callbacks
 * as `opaque`. ReadPacket and WritePacket work at the position kept there and advance it by the
 * bytes moved, while SeekStream just changes it. Platform exceptions become error codes, because
 * they must not unwind through the library's C code. CloseStreamIo flushes and releases all of it,
 * and WriteToStream reuses WritePacket without a context.
 */
#include "platform/media/stream_io.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>

#include "platform/com/native_buffer.h"
#include "platform/com/random_access_stream.h"
#include "platform/media/media_api.h"

namespace TQ::Platform {
namespace {

constexpr int kBufferSize = 64 * 1024;
// The stream's operations run on the pool; a day stands for "no time limit".
constexpr std::chrono::milliseconds kNoLimit = std::chrono::hours(24);

// Each context reads and writes at a position of its own, so that several contexts (the
// streams of one clip decoded side by side) may share one stream.
struct StreamIo {
  // OpenStreamIo takes a reference for this pointer; WriteToStream borrows the caller's for the
  // length of its call.
  IRandomAccessStream* stream;
  uint64_t position;
};

template <class TResult>
bool WaitFor(CAsyncOperation<TResult>* operation, TResult& result) {
  if (!operation) return false;
  // Takes over the operation's reference, so every return below releases it.
  const auto adopted = CRuntimePtr<CAsyncOperation<TResult>>::Adopt(operation);
  if (operation->Wait(kNoLimit) != AsyncStatus::Completed) return false;
  try {
    result = operation->GetResults();
  } catch (const CRuntimeException&) {
    return false;
  }
  return true;
}

int ReadPacket(void* opaque, uint8_t* bytes, int count) {
  auto* io = static_cast<StreamIo*>(opaque);
  IRandomAccessStream* stream = io->stream;
  // An immediate read names its position, so the stream's own position is not touched and nothing
  // is waited for.
  if (auto* immediate = dynamic_cast<IImmediateRead*>(stream)) {
    uint32_t read = 0;
    if (Failed(immediate->ReadAt(io->position, bytes, static_cast<uint32_t>(count), &read)))
      return AVERROR(EIO);
    io->position += read;
    // The library expects the end of the data as AVERROR_EOF, not as a count of 0.
    return read == 0 ? AVERROR_EOF : static_cast<int>(read);
  }
  const auto buffer =
      CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Attach(bytes, static_cast<uint32_t>(count)));
  if (!buffer) return AVERROR(ENOMEM);
  CRuntimePtr<IBuffer> read;
  try {
    // Another context may have moved the shared stream since the last call, so its position is set
    // before each operation.
    stream->Seek(io->position);
    if (!WaitFor(stream->ReadAsync(buffer.Get(), static_cast<uint32_t>(count), 0), read)) return AVERROR(EIO);
  } catch (const CRuntimeException&) {
    return AVERROR(EIO);
  }
  uint32_t length = 0;
  if (!read || Failed(read->GetLength(&length))) return AVERROR(EIO);
  io->position += length;
  return length == 0 ? AVERROR_EOF : static_cast<int>(length);
}

int WritePacket(void* opaque, uint8_t* bytes, int count) {
  auto* io = static_cast<StreamIo*>(opaque);
  IRandomAccessStream* stream = io->stream;
  const auto buffer =
      CRuntimePtr<NativeBuffer>::Adopt(NativeBuffer::Attach(bytes, static_cast<uint32_t>(count)));
  if (!buffer) return AVERROR(ENOMEM);
  uint32_t written = 0;
  try {
    stream->Seek(io->position);
    if (!WaitFor(stream->WriteAsync(buffer.Get()), written)) return AVERROR(EIO);
  } catch (const CRuntimeException&) {
    return AVERROR(EIO);
  }
  io->position += written;
  // A short write counts as a failure, though the position has already moved past the bytes that
  // were written.
  return written == static_cast<uint32_t>(count) ? count : AVERROR(EIO);
}

int64_t SeekStream(void* opaque, int64_t offset, int whence) {
  auto* io = static_cast<StreamIo*>(opaque);
  IRandomAccessStream* stream = io->stream;
  try {
    const int64_t size = static_cast<int64_t>(stream->GetSize());
    // A pure size query: the position stays as it is.
    if (whence & AVSEEK_SIZE) return size;
    int64_t target = offset;
    // AVSEEK_FORCE is a hint that may be combined with the origin, so it is masked out first.
    // SEEK_END with offset -128 in a stream of 1000 bytes gives 872.
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        target += static_cast<int64_t>(io->position);
        break;
      case SEEK_END:
        target += size;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (target < 0) return AVERROR(EINVAL);
    io->position = static_cast<uint64_t>(target);
    return target;
  } catch (const CRuntimeException&) {
    return AVERROR(EIO);
  }
}

}  // namespace

AVIOContext* OpenStreamIo(IRandomAccessStream* stream, bool write) {
  if (!stream || !Media()) return nullptr;
  auto* state = new (std::nothrow) StreamIo{stream, 0};
  if (!state) return nullptr;
  try {
    // Media is read from its start; a recording is written on from where the stream stands.
    state->position = write ? stream->GetPosition() : 0;
  } catch (const CRuntimeException&) {
    delete state;
    return nullptr;
  }
  auto* buffer = static_cast<unsigned char*>(Media()->av_malloc(kBufferSize));
  if (!buffer) {
    delete state;
    return nullptr;
  }
  AVIOContext* io =
      Media()->avio_alloc_context(buffer, kBufferSize, write ? 1 : 0, state, write ? nullptr : ReadPacket,
                                  write ? WritePacket : nullptr, SeekStream);
  // The context did not come about, so the buffer and the state still belong to this function.
  if (!io) {
    Media()->av_free(buffer);
    delete state;
    return nullptr;
  }
  // Taken last, so that the failure paths above have no reference to give back.
  stream->AddRef();
  return io;
}

void CloseStreamIo(AVIOContext*& io) {
  if (!io) return;
  // Flushing calls WritePacket, which needs the state and the stream, so it comes before both are
  // let go.
  if (io->write_flag) Media()->avio_flush(io);
  auto* state = static_cast<StreamIo*>(io->opaque);
  state->stream->Release();
  delete state;
  // Freed through the context because the library may have replaced the buffer it was given;
  // avio_context_free does not free it.
  Media()->av_freep(&io->buffer);
  Media()->avio_context_free(&io);
}

bool WriteToStream(IRandomAccessStream* stream, const uint8_t* bytes, size_t count) {
  if (!stream) return false;
  StreamIo io{stream, 0};
  try {
    io.position = stream->GetPosition();
  } catch (const CRuntimeException&) {
    return false;
  }
  while (count > 0) {
    // WritePacket takes an int count, so large data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes three.
    const int chunk = static_cast<int>(std::min<size_t>(count, size_t{1} << 30));
    if (WritePacket(&io, const_cast<uint8_t*>(bytes), chunk) != chunk) return false;
    bytes += chunk;
    count -= static_cast<size_t>(chunk);
  }
  try {
    // WritePacket seeks before it writes, not after, so the stream is placed behind the last byte
    // here.
    stream->Seek(io.position);
  } catch (const CRuntimeException&) {
    return false;
  }
  return true;
}

}  // namespace TQ::Platform
