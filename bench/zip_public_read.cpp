// Lists and reads every entry of a ZIP archive through the public ZIP classes, as an application
// would: the archive opened from its file, the tree walked, each entry's data read whole. Prints
// the number of entries and bytes read (bench/zip_public_compare.sh times it beside unzip -p).
// usage: zip_public_read FILE

#include <cstdint>
#include <cstdio>

#include "engine/foundation/streams/stream.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/zip/folder.h"
#include "tq/uwp/zip/package.h"
#include "tq/uwp/zip/stream.h"

namespace {

using TQ::Platform::CRuntimePtr;
using TQ::UWP::ZIP::Folder;
using TQ::UWP::ZIP::Stream;

void Read(Folder* folder, uint64_t& entries, uint64_t& bytes) {
  static char buffer[1 << 16];
  for (CRuntimePtr<Stream> s = folder->GetNextStream(nullptr); s; s = folder->GetNextStream(s.Get())) {
    s->GetName();
    CRuntimePtr<TQ::UWP::SequentialStream> data = s->GetData();
    TQ::IStream* stream = data->GetEngineStream();
    for (uint32_t got; (got = stream->Read(buffer, sizeof buffer)) > 0;) bytes += got;
    ++entries;
  }
  for (CRuntimePtr<Folder> f = folder->GetNextFolder(nullptr); f; f = folder->GetNextFolder(f.Get()))
    Read(f.Get(), entries, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zip_public_read FILE\n");
    return 2;
  }
  try {
    CRuntimePtr<TQ::UWP::AppFactory> factory = TQ::UWP::Impl::CAppFactory::MakeForSweep();
    auto source = factory->GetImplementation()->CreateStreamFromPath(TQ::Platform::HString::FromUtf8(argv[1]), false);
    CRuntimePtr<TQ::UWP::ZIP::Package> package = factory->CreateZIPPackage();
    package->Open(source.Get());
    uint64_t entries = 0, bytes = 0;
    Read(package->GetRoot().Get(), entries, bytes);
    std::printf("%llu entries, %llu bytes\n", static_cast<unsigned long long>(entries),
                static_cast<unsigned long long>(bytes));
    return 0;
  } catch (const TQ::Platform::CRuntimeException& e) {
    std::fprintf(stderr, "failed with 0x%08X\n", static_cast<uint32_t>(e.GetResult()));
    return 1;
  }
}
