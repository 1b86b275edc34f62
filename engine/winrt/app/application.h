#pragma once
// The root runtime objects of the library: the process-wide application and its factory, of
// which the factory's stream creators stand now; the rest of the application's surface raises
// ErrorNotImplemented (as 0x80074006) until it is built.

#include <cstdint>

#include "platform/com/random_access_stream.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"

namespace TQ::UWP {

class SequentialStream;
namespace Impl {
class CPDFOrvaneSDK;
}

class AppFactory final : public Platform::CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.AppFactory"; }

  // A new empty stream in memory (moving into a temporary file when it grows large).
  Platform::CRuntimePtr<SequentialStream> CreateMemoryStream();
  // A stream over the platform stream, read and written in place through it (calls from a
  // dispatcher thread, which must not block on the platform stream, fail).
  Platform::CRuntimePtr<SequentialStream> CreateStreamFromPlatformStream(
      Platform::IRandomAccessStream* stream);
  // A stream over the file at `path`: read, or made (emptied when it exists) for writing.
  Platform::CRuntimePtr<SequentialStream> CreateStreamFromPath(const Platform::HString& path, bool write);
  // A new memory stream holding `bytes`, positioned after them.
  Platform::CRuntimePtr<SequentialStream> CreateStreamFromBytes(Platform::PassArray<uint8_t> bytes);
};

class Application final : public Platform::CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Application"; }
  // A new factory object over the engine's factory.
  Platform::CRuntimePtr<AppFactory> GetFactory();
  // Not built yet: raise ErrorNotImplemented.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetSettings();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetLog();

 private:
  template <class T, class... Args>
  friend T* Platform::NewRuntimeObject(Args&&... args) noexcept;
  friend class Impl::CPDFOrvaneSDK;
  Application() { LeaveLiveCount(); }
};

// A new platform string with the zero-terminated text; null gives the empty (null) string.
Platform::HString MakeHString(const char16_t* text);

}  // namespace TQ::UWP
