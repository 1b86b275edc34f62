#pragma once
// A media source's stream in the form the XAML media element takes.

#include "platform/rt/rt_object.h"
#include "platform/xaml/media_element.h"

namespace TQ::OS {

class MediaSourceConverter final
    : public Platform::TRtObject<Platform::IRuntimeObject, Platform::Xaml::IMediaStreamSource> {
 public:
  // Holds a reference to the stream (none answers kNotImplemented).
  explicit MediaSourceConverter(Platform::IRandomAccessStream* stream) : m_stream(stream) {}

  const char16_t* GetClassName() const noexcept override { return u"TQ.OS.MediaSourceConverter"; }
  Platform::HResult GetMediaStream(Platform::IRandomAccessStream** stream) override;

 private:
  Platform::CRuntimePtr<Platform::IRandomAccessStream> m_stream;
};

}  // namespace TQ::OS
