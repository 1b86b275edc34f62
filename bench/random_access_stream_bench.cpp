// Reading an engine file stream whole through the platform adapter, as the media code hands it to
// the platform: one read operation after another into one 1 MiB buffer, each waited for, until
// the end. random_access_stream_compare.sh times `cat` of the same file on tmpfs beside it.
//   random_access_stream_bench FILE [benchmark options]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/foundation/streams/stream.h"
#include "engine/os/file_system.h"
#include "engine/os/random_access_stream_over_engine_stream.h"
#include "engine/os/system_tools.h"
#include "platform/com/native_buffer.h"

namespace {

using namespace TQ;
using namespace std::chrono_literals;

constexpr uint32_t kChunk = 1u << 20;

WString Wide(const std::string& text) {
  return OS::CSystemTools::Instance()->MultiByteToWide(text.data(), static_cast<int32_t>(text.size()),
                                                       OS::CodePageUtf8);
}

void ReadWhole(benchmark::State& state, const std::string& path) {
  const WString wide = Wide(path);
  auto buffer = Platform::CRuntimePtr<Platform::IBuffer>::Adopt(Platform::NativeBuffer::Allocate(kChunk));
  uint64_t total = 0;
  for (auto _ : state) {
    ISmartPtr<IStream> file(OS::CFileSystem::Instance().Open(wide.c_str(), OS::OpenExisting, OS::AccessRead));
    if (!file) {
      state.SkipWithError("the file does not open");
      return;
    }
    const uint64_t size = file->GetSize();
    auto adapter = Platform::CRuntimePtr<RandomAccessStreamOverEngineStream>::Adopt(
        RandomAccessStreamOverEngineStream::Create(file.Get()));
    uint64_t read = 0;
    for (;;) {
      auto operation =
          Platform::CRuntimePtr<Platform::ReadOperation>::Adopt(adapter->ReadAsync(buffer.Get(), kChunk, 0));
      if (operation->Wait(60s) != Platform::AsyncStatus::Completed) {
        state.SkipWithError("a read failed");
        return;
      }
      uint32_t length = 0;
      operation->GetResults()->GetLength(&length);
      if (length == 0) break;
      read += length;
    }
    if (read != size) {
      state.SkipWithError("the file reads short");
      return;
    }
    total += read;
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: random_access_stream_bench FILE [benchmark options]\n");
    return 2;
  }
  benchmark::RegisterBenchmark("engine_stream_read_through_adapter", ReadWhole, std::string(argv[1]))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
