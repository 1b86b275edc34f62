// Extracting 1,000 attachments of 100 KB each (Flate-compressed in the file) into files of a
// folder, as `pdfdetach -saveall` does; bench/attachments_compare.sh times both on the same file
// (target: at most 1.0x). The file is made here through the engine, or read from
// TQ_ATTACHMENTS_FILE.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/make_pdf.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

// One PDF held in memory feeds the whole benchmark: AttachmentsFile makes or reads its bytes once,
// OpenBytes loads a new document from them in each iteration, and ExtractAll times that loading
// together with the writing of the attachments to disk. Nothing but those bytes is carried from
// one iteration to the next, since the output folder is emptied first.
constexpr int kFiles = 1000;
constexpr size_t kFileSize = 100 * 1024;

std::unique_ptr<CDom> OpenBytes(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<IStream> input(stream.Get());
  auto dom = std::make_unique<CDom>();
  dom->Load(input);
  return dom;
}

// The static is filled on the first call and shared afterwards, so the benchmark library can call
// ExtractAll again to settle its iteration count without the attachments being made anew.
const std::string& AttachmentsFile() {
  static const std::string file = [] {
    // A variable that is set but empty counts as unset.
    if (const char* path = std::getenv("TQ_ATTACHMENTS_FILE"); path && *path) {
      std::ifstream in(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    auto dom = OpenBytes(
        Testing::MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"}));
    CEmbeddedFiles* files = dom->GetDocProps()->GetEmbeddedFiles();
    // The fixed seed gives the same bytes in every run; the generator runs on from file to file,
    // so their random halves differ.
    std::mt19937 random(11);
    std::string data(kFileSize, '\0');
    for (int i = 0; i < kFiles; ++i) {
      // Half random, half text: data that compresses as real attachments do.
      for (size_t k = 0; k < kFileSize; ++k) data[k] = k % 2 ? static_cast<char>(random()) : 'a' + k % 26;
      const std::string name = "file" + std::to_string(i) + ".bin";
      ISmartPtr<CFileRef> file = files->AddFile(WString(name.begin(), name.end()).c_str());
      ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
      source->Write(data.data(), static_cast<uint32_t>(data.size()));
      source->Rewind();
      file->SetData(source.Get(), true);
    }
    ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
    ISmartPtr<IStream> output(saved.Get());
    dom->Save(output, false);
    std::string bytes(saved->GetSize(), '\0');
    saved->Rewind();
    saved->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
  }();
  return file;
}

void ExtractAll(benchmark::State& state) {
  const std::string& bytes = AttachmentsFile();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tq-attachments-bench";
  for (auto _ : state) {
    // O_EXCL below makes open fail on a file that exists, so the files of the iteration before
    // have to go first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    auto dom = OpenBytes(bytes);
    CEmbeddedFiles* files = dom->GetDocProps()->GetEmbeddedFiles();
    const uint32_t count = files->GetCount();
    for (uint32_t i = 0; i < count; ++i) {
      ISmartPtr<IStr> key = files->GetKey(i);
      ISmartPtr<CFileRef> file = files->GetFile(key->GetText());
      ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
      file->GetData(data.Get());
      // Files are named by index, so attachments with equal names, or names that do not suit a
      // path, still get a file each.
      const std::string path = (folder / ("f" + std::to_string(i))).string();
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      uint64_t size = 0;
      // An empty attachment leaves memory null and size 0: its file is created with nothing
      // written to it.
      const uint8_t* memory = data->GetSize() ? data->GetBuffer(size, 0) : nullptr;
      if (fd >= 0) {
        if (memory && write(fd, memory, static_cast<size_t>(size)) < 0) state.SkipWithError("write failed");
        close(fd);
      }
    }
    // Only the file made here is known to hold 1,000 attachments; one named by the environment may
    // hold another number.
    if (count != kFiles && !std::getenv("TQ_ATTACHMENTS_FILE")) state.SkipWithError("attachments missing");
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(ExtractAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
