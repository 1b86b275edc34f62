#pragma once
// The platform's COM stream as the engine sees it: a counted byte stream whose calls report
// success or failure as result codes, and a growable in-memory implementation of it.

#include <cstdint>

namespace TQ::Platform {

using HResult = int32_t;

constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kInvalidPointer = static_cast<HResult>(0x80004003u);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kInvalidFunction = static_cast<HResult>(0x80030001u);
constexpr HResult kMediumFull = static_cast<HResult>(0x80030070u);

inline bool Failed(HResult result) { return result < 0; }

enum ComSeekOrigin : uint32_t { ComSeekSet = 0, ComSeekCurrent = 1, ComSeekEnd = 2 };

class IComObjectStream {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  // Reads up to `count` bytes; `read` (optional) receives the bytes read. kFalse when fewer came.
  virtual HResult Read(void* buffer, uint32_t count, uint32_t* read) = 0;
  // Writes at the position, extending the stream (a gap before it reads as zeros).
  virtual HResult Write(const void* buffer, uint32_t count, uint32_t* written) = 0;
  // The position may be set beyond the end; it may not become negative.
  virtual HResult Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
  virtual HResult SetSize(uint64_t size) = 0;
  // The stream's statistics; only the size is kept here.
  virtual HResult Stat(uint64_t* size) = 0;

 protected:
  ~IComObjectStream() = default;
};

// A new stream over a growable block of memory that is freed with the stream's last reference.
// The stream holds at most 2 GiB. Returns kOutOfMemory (and null) when it cannot be made.
HResult CreateMemoryComStream(IComObjectStream** stream);

}  // namespace TQ::Platform
