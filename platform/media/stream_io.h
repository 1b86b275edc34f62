#pragma once
// The media library's byte I/O over a platform random-access stream: the only way media bytes
// come in or go out. Each read or write is one asynchronous operation of the stream, waited for
// on the calling thread, which therefore must not be one of the platform's pool threads that
// the stream's operations need, nor a dispatcher thread; a stream that offers immediate reads is
// read through them instead, on any thread.

#include <cstddef>
#include <cstdint>

struct AVIOContext;

namespace TQ::Platform {

class IRandomAccessStream;

// A new I/O context over the stream, for reading (from the stream's start) or for writing (from
// where the stream stands), seekable; it holds one reference to the stream and keeps a position
// of its own, so contexts over one stream do not disturb each other (one thread at a time). None when it cannot be made. Free it with CloseStreamIo.
AVIOContext* OpenStreamIo(IRandomAccessStream* stream, bool write);
// Flushes a writing context, releases the stream and frees the context; none does nothing.
void CloseStreamIo(AVIOContext*& io);
// Writes the bytes where the stream stands and leaves it after them, as a writing context
// would; false when a write failed.
bool WriteToStream(IRandomAccessStream* stream, const uint8_t* bytes, size_t count);

}  // namespace TQ::Platform
