// A 50 MB word-processing package opened as an OPC package and every part read whole (what
// `unzip -p FILE > /dev/null` does), and the same file opened as an OOXML package object (its
// kind from the main part). bench/opc_compare.sh times unzip beside it on the file
// bench/make_opc_files.py writes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"

namespace {

using namespace TQ;

std::string File() {
  const char* dir = std::getenv("TQ_OPC_BENCH_DIR");
  return std::string(dir && *dir ? dir : "build-rel/opc-files") + "/large.docx";
}

ISmartPtr<OS::IFile> Open() {
  ISmartPtr<OS::IFile> file = OS::CFileSystem::Instance().Open(OPC::OpcWide(File().c_str()).c_str(),
                                                               OS::OpenExisting, OS::AccessRead);
  return file;
}

class CNames final : public OPC::IEnumParts {
 public:
  bool OnPart(const char* name) override {
    names.emplace_back(name);
    return true;
  }
  std::vector<AString> names;
};

void BM_ReadEveryPart(benchmark::State& state) {
  std::vector<uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    ISmartPtr<OS::IFile> file = Open();
    if (!file) {
      state.SkipWithError("no large.docx");
      return;
    }
    OPC::Package package;
    package.Load(file.Get());
    CNames parts;
    package.EnumParts(&parts);
    uint64_t bytes = 0;
    for (const AString& name : parts.names) {
      ISmartPtr<OPC::Part> part = package.OpenPart(name.c_str());
      ISmartPtr<IStream> data;
      part->GetStream(data, false);
      if (!data) continue;
      // Every byte passes through memory once, as unzip writes it out.
      while (const uint32_t got = data->Read(buffer.data(), static_cast<uint32_t>(buffer.size())))
        bytes += got;
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["parts"] = static_cast<double>(parts.names.size());
  }
}
BENCHMARK(BM_ReadEveryPart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenOfficePackage(benchmark::State& state) {
  for (auto _ : state) {
    ISmartPtr<OS::IFile> file = Open();
    auto package = MakeRef<OOXML::CPackage>();
    package->Open(file.Get());
    if (package->GetKind() != OOXML::PackageWordProcessing) state.SkipWithError("not word processing");
  }
}
BENCHMARK(BM_OpenOfficePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
