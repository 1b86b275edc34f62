/*
 * Copies a file through the engine's sequential stream: picks a backing memory stream by input
 * size, loads it from a file or a forward-only stream, then saves it. Each asynchronous step is
 * waited for before the next starts, and failures reach one handler as exceptions.
 */
#include "samples/stream_copy_command.h"

#include <sys/stat.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/platform_streams.h"

namespace TQ {
namespace Sample {

namespace {

using namespace Platform;

// Below this a plain memory stream holds the content in one block, so both copies go through
// the platform in one call.
constexpr uint64_t kOneBlock = uint64_t{1} << 31;

// Blocks until the action ends and turns any status but Completed into an exception: Error carries
// the action's own code, everything else kCanceled.
void Finish(const CRuntimePtr<CAsyncAction>& action) {
  const AsyncStatus status = action->Wait(std::chrono::hours(24));
  if (status != AsyncStatus::Completed) {
    ThrowRuntimeError(status == AsyncStatus::Error ? action->GetErrorCode() : kCanceled);
  }
}

}  // namespace

int RunStreamCopy(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  const bool chunked = argc == 5;
  if (chunked && std::strcmp(argv[4], "--chunked") != 0) return 2;
  const char* in = argv[2];
  const char* out = argv[3];
  // Names the step in progress for the catch block, so it must change only once loading has
  // finished.
  const char* stage = "loading";
  try {
    struct stat info = {};
    ISmartPtr<IStream> engine;
    // A file of exactly 2 GiB already takes the factory's stream. So does a path that stat can't
    // read.
    if (stat(in, &info) == 0 && static_cast<uint64_t>(info.st_size) < kOneBlock) {
      engine = ISmartPtr<IStream>(CMemoryStream::Create().Get());
    } else {
      engine = ISmartPtr<IStream>(CApp::Instance()->GetFactory()->CreateMemoryStream().Get());
    }
    CRuntimePtr<UWP::SequentialStream> stream = UWP::SequentialStream::Create(engine);
    if (chunked) {
      CRuntimePtr<CByteStream> file = CByteStream::OpenFile(in, false);
      auto input = NewRtObject<CInputStreamOnly>(file.Get());
      Finish(stream->LoadFromStreamAsync(input.Get()));
    } else {
      Finish(stream->LoadFromFileAsync(CStorageFile::FromPath(HString::FromUtf8(in)).Get()));
    }
    // The size is read after the load completes and printed only once the save has succeeded, so a
    // failed copy prints no JSON.
    const uint64_t bytes = stream->GetSize();
    stage = "saving";
    Finish(stream->SaveToFileAsync(CStorageFile::FromPath(HString::FromUtf8(out)).Get()));
    std::printf("{\"bytes\": %" PRIu64 "}\n", bytes);
    return 0;
  } catch (...) {
    std::fprintf(stderr, "orvane: stream-copy: %s failed (0x%08" PRIX32 ")\n", stage,
                 static_cast<uint32_t>(CurrentExceptionResult()));
  }
  return 1;
}

}  // namespace Sample
}  // namespace TQ
