// Reading a package entry: the package file opened as a storage, one ~20 MB entry opened and
// read whole (decrypted and inflated), as the application's resource lookups do. The package is
// written by the engine's storage first, encrypted like the resource packages.
//
//   storage_read_bench [benchmark flags] [PACKAGE]
//       writes PACKAGE (default: a file in the temporary folder) and measures reading it
//   storage_read_bench --write-package PACKAGE
//       only writes PACKAGE and prints the object number of the entry (for
//       bench/storage_read_compare.sh, which times qpdf on the same entry)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/storage/storage.h"
#include "engine/security/handlers/security_handlers.h"

namespace {

using namespace TQ;

// The password of the benchmark's own package (storage_read_compare.sh uses the same).
constexpr char16_t kPassword[] = u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
constexpr char16_t kEntry[] = u"fonts/big.bin";
constexpr size_t kEntrySize = 20u << 20;

// Text-like data with numbers in it, compressing about as well as fonts and character maps.
std::string EntryBytes() {
  static const char* const kWords[] = {"begincidrange", "endcidrange", "usecmap",  "def",
                                       "dup",           "put",         "readonly", "currentdict",
                                       "end",           "/Ordering",   "(Japan1)", "/Registry",
                                       "(Adobe)",       "/Supplement", "<8140>",   "<817e>"};
  std::string bytes;
  bytes.reserve(kEntrySize + 64);
  uint32_t seed = 20261217;
  while (bytes.size() < kEntrySize) {
    seed = seed * 1103515245u + 12345u;
    bytes += kWords[(seed >> 16) % std::size(kWords)];
    bytes += ' ';
    bytes += std::to_string((seed >> 8) & 0xFFFF);
    bytes += (seed & 7) == 0 ? '\n' : ' ';
  }
  bytes.resize(kEntrySize);
  return bytes;
}

WString Wide(const std::string& text) {
  return OS::CSystemTools::Instance()->MultiByteToWide(text.data(), static_cast<int32_t>(text.size()),
                                                       OS::CodePageUtf8);
}

ISmartPtr<PDF::IStorage> OpenPackage(const std::string& path) {
  const WString wide = Wide(path);
  ISmartPtr<IStream> file(OS::CFileSystem::Instance().Open(wide.c_str(), OS::OpenExisting, OS::AccessRead));
  return PDF::CStorage::Create(file, kPassword);
}

// Writes the package and returns the object number of its entry.
uint32_t WritePackage(const std::string& path) {
  PDF::InstallSecurityHandlers();
  {
    const std::string bytes = EntryBytes();
    ISmartPtr<PDF::IStorage> storage = PDF::CStorage::Create(nullptr, kPassword);
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    data->Rewind();
    storage->WriteStream(kEntry, data.Get());
    ISmartPtr<CMemoryStream> file = CMemoryStream::Create();
    storage->Save(file.Get());
    uint64_t size = file->GetSize();
    const uint8_t* saved = file->GetBuffer(size, 0);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(saved), static_cast<std::streamsize>(size));
  }
  ISmartPtr<PDF::IStorage> storage = OpenPackage(path);
  if (!storage) return 0;
  PDF::CDom& dom = static_cast<PDF::CStorage&>(*storage).GetDocument();
  PDF::IDictionary* fonts =
      dom.GetTrailer()->GetDictionary("Root")->GetDictionary("Storage")->GetDictionary("fonts");
  PDF::IStreamObject* entry = fonts ? fonts->GetStream("big.bin") : nullptr;
  return entry ? entry->GetObjNum() : 0;
}

void OpenAndInflate(benchmark::State& state, const std::string& path) {
  std::vector<char> buffer(1u << 16);
  uint64_t total = 0;
  for (auto _ : state) {
    ISmartPtr<PDF::IStorage> storage = OpenPackage(path);
    ISmartPtr<IStream> data = storage ? storage->OpenStream(kEntry) : nullptr;
    if (!data) {
      state.SkipWithError("the entry does not open");
      return;
    }
    uint64_t read = 0;
    while (uint32_t n = data->Read(buffer.data(), static_cast<uint32_t>(buffer.size()))) read += n;
    if (read != kEntrySize) {
      state.SkipWithError("the entry reads short");
      return;
    }
    total += read;
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-package") == 0) {
    const uint32_t number = WritePackage(argv[2]);
    if (!number) return 1;
    std::printf("%u\n", number);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  std::string path =
      argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "orvane-storage-bench.pds").string();
  if (!WritePackage(path)) {
    std::fprintf(stderr, "storage_read_bench: cannot write %s\n", path.c_str());
    return 1;
  }
  benchmark::RegisterBenchmark("storage_entry_open_inflate/20MB", OpenAndInflate, path)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
