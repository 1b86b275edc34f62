#pragma once
// The one stream interface of the engine. Positions and sizes are 64-bit; single transfers
// are counted in 32 bits. Every seek result is clamped into 0..size.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

enum SeekMode : int32_t {
  SeekFromStart = 1,
  SeekForward = 2,
  SeekBackward = 3,
  SeekFromEnd = 4,
};

// The position a seek gives from the current position and size: every mode stops inside
// 0..size; an unknown mode raises ErrorInvalidParam.
inline uint64_t SeekTargetPosition(uint64_t position, uint64_t size, uint64_t offset, int32_t mode) {
  switch (mode) {
    case SeekFromStart:
      return offset < size ? offset : size;
    case SeekForward:
      if (position >= size) return size;
      return position + (offset < size - position ? offset : size - position);
    case SeekBackward:
      return position - (offset < position ? offset : position);
    case SeekFromEnd:
      return offset < size ? size - offset : 0;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

class ISequentialStream : public IRefObject {
public:
protected:
  ~ISequentialStream() = default;
};

class IStream : public ISequentialStream {
public:
  virtual uint64_t GetSize() = 0;
  virtual void Rewind() = 0;
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  virtual uint64_t GetPosition() = 0;
  virtual void Seek(const uint64_t& offset, int32_t mode) = 0;
  virtual void SetSize(const uint64_t& size) = 0;
  virtual uint64_t CopyTo(IStream* target, uint64_t count) = 0;
  // A pointer into the stream's own memory at `position` and the bytes available from there,
  // or null (count 0) when the stream keeps no memory of its own or position is at the end.
  virtual uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) = 0;

protected:
  ~IStream() = default;
};

class ISmartStream : public IStream {
public:
  virtual uint32_t GetOption() = 0;
  virtual void SetOption(uint32_t memoryLimit) = 0;
  virtual void Detach() = 0;
  virtual void SeekRelative(int32_t distance) = 0;

protected:
  ~ISmartStream() = default;
};

}  // namespace TQ
