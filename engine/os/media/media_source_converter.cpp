/*
 * Hands out the held platform stream through an out parameter and reports failure by result code.
 */
#include "engine/os/media/media_source_converter.h"

#include "platform/com/random_access_stream.h"

namespace TQ::OS {

Platform::HResult MediaSourceConverter::GetMediaStream(Platform::IRandomAccessStream** stream) {
  if (!stream) return Platform::kInvalidPointer;
  *stream = nullptr;
  if (!m_stream) return Platform::kNotImplemented;
  // The caller receives a reference of its own to release.
  m_stream->AddRef();
  *stream = m_stream.Get();
  return Platform::kOk;
}

}  // namespace TQ::OS
