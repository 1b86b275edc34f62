/*
 * Lists a ZIP archive or extracts one entry from it. Both modes open the file as a stream, open a
 * package on it and send the root folder through the same recursive walk. They differ in the
 * callback: listing prints an entry and keeps going, extraction stops the walk at the first name
 * that matches. Runtime exceptions raised on the way end in one handler that turns them into exit
 * code 1.
 */
#include "samples/zip_command.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "engine/foundation/streams/stream.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/zip/zip_impl.h"
#include "platform/rt/boundary_guard.h"
#include "samples/json_text.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/zip/folder.h"
#include "tq/uwp/zip/package.h"
#include "tq/uwp/zip/stream.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

using Platform::CRuntimePtr;
using UWP::ZIP::Folder;
using UWP::ZIP::Stream;

// Every entry of the folder, then of each subfolder in turn; false from `visit` stops.
bool Visit(Folder* folder, const std::function<bool(Stream*)>& visit) {
  // The entry just visited is the cursor for the next request; null asks for the first, and a null
  // answer ends the loop.
  for (CRuntimePtr<Stream> s = folder->GetNextStream(nullptr); s; s = folder->GetNextStream(s.Get()))
    if (!visit(s.Get())) return false;
  // A stop inside a subfolder has to be passed up, or the walk would carry on with the next
  // sibling folder.
  for (CRuntimePtr<Folder> f = folder->GetNextFolder(nullptr); f; f = folder->GetNextFolder(f.Get()))
    if (!Visit(f.Get(), visit)) return false;
  return true;
}

bool WriteData(UWP::SequentialStream* data, const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  IStream* stream = data->GetEngineStream();
  stream->Rewind();
  char buffer[65536];
  bool ok = true;
  for (uint32_t got; ok && (got = stream->Read(buffer, sizeof buffer)) > 0;)
    ok = std::fwrite(buffer, 1, got, out) == got;
  // fclose comes first so that the file is closed even after a failed write; it also flushes, so
  // an error that shows up just then counts too.
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int RunZip(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  const char* extract = nullptr;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--extract") == 0 && i + 1 < argc && !extract) {
      extract = argv[++i];
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  // True when exactly one of the two was given: with -o alone this compares true with false and
  // ends as a usage error.
  if (!extract != !output) return kUsageError;
  try {
    CRuntimePtr<UWP::AppFactory> factory = UWP::Impl::CAppFactory::MakeForSweep();
    CRuntimePtr<UWP::SequentialStream> source =
        factory->GetImplementation()->CreateStreamFromPath(Platform::HString::FromUtf8(argv[2]), false);
    CRuntimePtr<UWP::ZIP::Package> package = factory->CreateZIPPackage();
    package->Open(source.Get());
    CRuntimePtr<Folder> root = package->GetRoot();
    if (extract) {
      bool found = false;
      Visit(root.Get(), [&](Stream* s) {
        if (s->GetName().ToUtf8() != extract) return true;
        found = true;
        CRuntimePtr<UWP::SequentialStream> data = s->GetData();
        if (!WriteData(data.Get(), output)) {
          std::fprintf(stderr, "orvane: cannot write %s\n", output);
          // The flag also stands for a completed write: clearing it here makes the check after the
          // walk return 1.
          found = false;
        }
        return false;
      });
      if (!found) {
        std::fprintf(stderr, "orvane: no entry %s written\n", extract);
        return 1;
      }
      return 0;
    }
    Visit(root.Get(), [](Stream* s) {
      const UWP::ZIP::Impl::CStream* entry = s->GetImplementation();
      std::printf("{\"name\": %s, \"size\": %llu, \"compressed\": %llu}\n", JsonString(s->GetName().ToUtf8()).c_str(),
                  static_cast<unsigned long long>(entry->GetSize()),
                  static_cast<unsigned long long>(entry->GetStoredSize()));
      return true;
    });
    return 0;
  } catch (const Platform::CRuntimeException& e) {
    std::fprintf(stderr, "orvane: failed with 0x%08X\n", static_cast<uint32_t>(e.GetResult()));
    return 1;
  }
}

}  // namespace Sample
}  // namespace TQ
