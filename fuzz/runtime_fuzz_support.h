#pragma once
// What the fuzzers of the public classes share: the input as a stream the classes take, a call
// whose boundary failure ends only itself, and a budget that bounds a walk over trees of any
// width and depth.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::FuzzSupport {

inline Platform::CRuntimePtr<UWP::SequentialStream> StreamOf(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (size) memory->Write(data, static_cast<uint32_t>(size));
  memory->Rewind();
  return UWP::SequentialStream::Create(ISmartPtr<IStream>(memory.Get()));
}

inline Platform::CRuntimePtr<UWP::SequentialStream> EmptyStream() { return StreamOf(nullptr, 0); }

// Runs one member; a failure at the boundary ends only that member.
template <class Call>
void Try(Call call) {
  try {
    call();
  } catch (const Platform::CRuntimeException&) {
  }
}

// Visits left to a walk: wide and deep trees together stay cheap.
class CBudget {
 public:
  explicit CBudget(int visits) : m_left(visits) {}
  // Whether one more visit is allowed; each call spends one.
  bool Take() { return m_left-- > 0; }

 private:
  int m_left;
};

}  // namespace TQ::FuzzSupport
