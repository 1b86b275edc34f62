// Password-protected Office files: the password check and decryption of the agile AES-256/SHA-512
// file (100,000 spins) and of a 20 MB standard one, a wrong password (one key derivation), and
// every stream of the 7 MB DIFAT file read. bench/office_compare.sh times msoffcrypto-tool and
// olefile beside it on the files tests/ooxml/make_office_fixtures.py --bench writes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/ooxml/cfb/compound_file.h"
#include "engine/ooxml/cfb/protected_file.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"

namespace {

using namespace TQ;

ISmartPtr<OS::IFile> Open(const char* name) {
  const char* dir = std::getenv("TQ_OFFICE_BENCH_DIR");
  const std::string path = std::string(dir && *dir ? dir : "build-rel/office-files") + "/" + name;
  return OS::CFileSystem::Instance().Open(OPC::OpcWide(path.c_str()).c_str(), OS::OpenExisting,
                                          OS::AccessRead);
}

void Decrypt(benchmark::State& state, const char* name, const char16_t* password) {
  for (auto _ : state) {
    ISmartPtr<OS::IFile> file = Open(name);
    if (!file) {
      state.SkipWithError("no fixture; run bench/office_compare.sh");
      return;
    }
    auto protectedFile = MakeRef<CFB::COOXMLProtectedFile>();
    protectedFile->Open(file.Get());
    ISmartPtr<CMemoryStream> plain = CMemoryStream::Create();
    if (!protectedFile->Decrypt(password, plain.Get())) state.SkipWithError("password refused");
    state.counters["MB"] = static_cast<double>(plain->GetSize()) / 1e6;
  }
}

void BM_AgileSha512CheckAndDecrypt(benchmark::State& state) {
  Decrypt(state, "agile-aes256-sha512.docx", u"Secret-512");
}
BENCHMARK(BM_AgileSha512CheckAndDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Standard20MBCheckAndDecrypt(benchmark::State& state) {
  Decrypt(state, "standard-20mb.docx", u"Secret-std");
}
BENCHMARK(BM_Standard20MBCheckAndDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime();

// A wrong password costs one derivation of the spun hash, not one per key.
void BM_AgileSha512WrongPassword(benchmark::State& state) {
  ISmartPtr<OS::IFile> file = Open("agile-aes256-sha512.docx");
  if (!file) {
    state.SkipWithError("no fixture; run bench/office_compare.sh");
    return;
  }
  auto protectedFile = MakeRef<CFB::COOXMLProtectedFile>();
  protectedFile->Open(file.Get());
  for (auto _ : state) benchmark::DoNotOptimize(protectedFile->CheckPassword(u"not the password"));
}
BENCHMARK(BM_AgileSha512WrongPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DifatReadEveryStream(benchmark::State& state) {
  for (auto _ : state) {
    ISmartPtr<OS::IFile> file = Open("agile-difat.docx");
    if (!file) {
      state.SkipWithError("no fixture; run bench/office_compare.sh");
      return;
    }
    CFB::CCompoundFile compound;
    compound.Open(file.Get());
    uint64_t bytes = 0;
    for (uint32_t i = 1; i < compound.GetEntryCount(); ++i)
      if (ISmartPtr<IStream> stream = compound.OpenStream(i)) bytes += stream->GetSize();
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  }
}
BENCHMARK(BM_DifatReadEveryStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
