/*
 * Makes stream objects for applications and holds the process-wide application object. A stream
 * creator gets an engine stream from the engine factory, raises an error if it is null, and passes
 * it to SequentialStream::Create as an IStream. The application is made on first request under a
 * lock, and later requests read it without locking.
 */
#include "engine/winrt/app/application.h"

#include "engine/winrt/app/sdk.h"

#include <mutex>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/com_stream.h"
#include "engine/os/file.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/com_stream_over_random_access.h"

namespace TQ::UWP {

using namespace Platform;

namespace {

// Looked up on each use, so the factory objects carry no state of their own. Raises
// ErrorInvalidUse while there is no engine application.
IAppFactory* EngineFactory() {
  CApp* app = CApp::Instance();
  if (!app) ThrowEngineError(ErrorInvalidUse);
  return app->GetFactory();
}

}  // namespace

CRuntimePtr<SequentialStream> AppFactory::CreateMemoryStream() {
  return Guarded(this, [&] {
    ISmartPtr<ISmartStream> stream = EngineFactory()->CreateMemoryStream();
    if (!stream) ThrowEngineError(ErrorOutOfMemory);
    return SequentialStream::Create(ISmartPtr<IStream>(stream.Get()));
  });
}

CRuntimePtr<SequentialStream> AppFactory::CreateStreamFromPlatformStream(IRandomAccessStream* stream) {
  return Guarded(this, [&] {
    if (!stream) ThrowEngineError(ErrorInvalidParam);
    IComObjectStream* raw = nullptr;
    ThrowIfFailed(CreateComStreamOverRandomAccessStream(stream, &raw));
    ISmartPtr<IComStream> engine = EngineFactory()->CreateStreamOverComStream(raw);
    // The local reference is given up before the null check, so the failure path releases it too.
    // From here on the engine stream has to keep the COM stream alive by itself.
    raw->Release();
    if (!engine) ThrowEngineError(ErrorOutOfMemory);
    return SequentialStream::Create(ISmartPtr<IStream>(engine.Get()));
  });
}

CRuntimePtr<SequentialStream> AppFactory::CreateStreamFromPath(const HString& path, bool write) {
  return Guarded(this, [&] {
    if (path.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
    ISmartPtr<OS::IFile> file = write ? EngineFactory()->OpenFileForWrite(path.Data())
                                      : EngineFactory()->OpenFileForRead(path.Data());
    // A null file from either open, read or write, is reported as ErrorPathNotFound, whatever the
    // cause was.
    if (!file) ThrowEngineError(ErrorPathNotFound);
    return SequentialStream::Create(ISmartPtr<IStream>(file.Get()));
  });
}

CRuntimePtr<SequentialStream> AppFactory::CreateStreamFromBytes(PassArray<uint8_t> bytes) {
  return Guarded(this, [&] {
    // CreateMemoryStream raises when the engine gives no stream, so the write needs no check of
    // its own. Nothing rewinds afterwards: a caller who wants to read the bytes must seek first.
    CRuntimePtr<SequentialStream> stream = CreateMemoryStream();
    stream->Write(bytes);
    return stream;
  });
}

CRuntimePtr<AppFactory> Application::GetFactory() {
  return Guarded(this, [&] { return NewRtObject<AppFactory>(); });
}

CRuntimePtr<IRuntimeObject> Application::GetSettings() {
  // The return type is spelled out because the body only throws; it would otherwise be deduced as
  // void.
  return Guarded(this, []() -> CRuntimePtr<IRuntimeObject> { ThrowEngineError(ErrorNotImplemented); });
}

CRuntimePtr<IRuntimeObject> Application::GetLog() {
  return Guarded(this, []() -> CRuntimePtr<IRuntimeObject> { ThrowEngineError(ErrorNotImplemented); });
}

CRuntimePtr<Application> Impl::CPDFOrvaneSDK::GetApplication() {
  static std::atomic<Application*> s_application{nullptr};
  static std::mutex s_lock;
  Application* application = s_application.load(std::memory_order_acquire);
  if (!application) {
    std::lock_guard<std::mutex> lock(s_lock);
    // Second look, now under the lock: a thread that waited here finds the object the first one
    // made. The relaxed order is enough because the mutex already orders the two threads.
    application = s_application.load(std::memory_order_relaxed);
    if (!application) {
      // Kept until the process ends.
      application = NewRtObject<Application>().Detach();
      // Pairs with the acquire load above, so a thread that sees the pointer also sees the
      // finished object.
      s_application.store(application, std::memory_order_release);
    }
  }
  return CRuntimePtr<Application>(application);
}

HString MakeHString(const char16_t* text) { return HString(text); }

}  // namespace TQ::UWP
