#pragma once
// The platform's random-access stream with its input, output and closable parts. Reads, writes
// and flushes are asynchronous operations; the other calls raise CRuntimeException on failure.

#include <cstdint>

#include "platform/async_operation.h"
#include "platform/com/native_buffer.h"
#include "platform/runtime_object.h"

namespace TQ::Platform {

using ReadOperation = CAsyncOperation<CRuntimePtr<IBuffer>>;
using WriteOperation = CAsyncOperation<uint32_t>;
using FlushOperation = CAsyncOperation<bool>;

class IClosable {
 public:
  virtual void Close() = 0;

 protected:
  ~IClosable() = default;
};

class IInputStream {
 public:
  // Reads up to `count` bytes into `buffer`; the operation's result is a buffer with the bytes
  // read. Returns the started operation with one reference for the caller.
  virtual ReadOperation* ReadAsync(IBuffer* buffer, uint32_t count, uint32_t options) = 0;

 protected:
  ~IInputStream() = default;
};

class IOutputStream {
 public:
  // Writes the buffer's content; the operation's result is the count written.
  virtual WriteOperation* WriteAsync(IBuffer* buffer) = 0;
  virtual FlushOperation* FlushAsync() = 0;

 protected:
  ~IOutputStream() = default;
};

// Offered by streams whose bytes are at hand (an engine stream handed over in place): a read
// that ends before it returns. Readers that may run on a dispatcher thread, where waiting for an
// asynchronous read is not allowed, read through it when the stream offers it.
class IImmediateRead {
 public:
  // Up to `count` bytes at `position` into `bytes`; how many in `read` (0 at the end).
  virtual HResult ReadAt(uint64_t position, uint8_t* bytes, uint32_t count, uint32_t* read) = 0;

 protected:
  ~IImmediateRead() = default;
};

class IRandomAccessStream : public IRuntimeObject,
                            public IInputStream,
                            public IOutputStream,
                            public IClosable {
 public:
  virtual uint64_t GetSize() = 0;
  virtual void SetSize(uint64_t size) = 0;
  virtual IInputStream* GetInputStreamAt(uint64_t position) = 0;
  virtual IOutputStream* GetOutputStreamAt(uint64_t position) = 0;
  virtual uint64_t GetPosition() = 0;
  virtual void Seek(uint64_t position) = 0;
  virtual IRandomAccessStream* CloneStream() = 0;
  virtual bool CanRead() = 0;
  virtual bool CanWrite() = 0;

 protected:
  ~IRandomAccessStream() = default;
};

}  // namespace TQ::Platform
