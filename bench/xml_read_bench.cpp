// Reading a large XML document. The document is the file named by TQ_BENCH_XML (as
// xml_read_compare.sh does, timing xmllint --stream --noout on the same file), else a 50 MB
// document made here. Each benchmark reads the document once: the script runs a fresh process
// for each measurement, so that its peak memory belongs to that reading alone.
//
// BM_XmlLoad      the document, held in memory as the engine holds XMP or form data, loaded
//                 into the tree;
// BM_XmlStreamRead the platform's streaming reader alone, pulling the file in pieces and
//                 visiting every node's names, value and attributes: its memory does not depend
//                 on the document's size.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "platform/xml_text_reader.h"

using namespace TQ;

namespace {

std::string MakeDocument(size_t bytes) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog xmlns:x=\"urn:x\">\n";
  for (size_t i = 0; text.size() < bytes; ++i)
    text += "  <item id=\"" + std::to_string(i) + "\" x:kind=\"book &amp; more\"><title>Title number " +
            std::to_string(i) + "</title><!-- note --><price>12.50</price></item>\n";
  return text + "</catalog>\n";
}

// The file named by TQ_BENCH_XML, or a document made here and written to a temporary file that
// goes with the process.
std::string DocumentPath() {
  if (const char* path = std::getenv("TQ_BENCH_XML")) return path;
  static const std::string made = [] {
    char path[] = "/tmp/tq_xml_read_bench_XXXXXX";
    const int handle = mkstemp(path);
    if (handle < 0) return std::string();
    const std::string text = MakeDocument(50u << 20);
    if (FILE* f = fdopen(handle, "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    static std::string removeAtExit = path;
    std::atexit([] { std::remove(removeAtExit.c_str()); });
    return std::string(path);
  }();
  return made;
}

ISmartPtr<CMemoryStream> ReadIntoMemory(const std::string& path) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    stream->SetSize(static_cast<uint64_t>(std::ftell(f)));
    stream->Rewind();
    std::fseek(f, 0, SEEK_SET);
    std::vector<char> piece(1u << 16);
    while (size_t got = std::fread(piece.data(), 1, piece.size(), f))
      stream->Write(piece.data(), static_cast<uint32_t>(got));
    std::fclose(f);
  }
  return stream;
}

// Processor seconds of this process so far, in user mode and in the system (which clears the
// fresh pages the tree is written to).
void CpuSeconds(double& user, double& system) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
  system = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
}

void BM_XmlLoad(benchmark::State& state) {
  ISmartPtr<CMemoryStream> stream = ReadIntoMemory(DocumentPath());
  double user0, system0, user1, system1;
  CpuSeconds(user0, system0);
  for (auto _ : state) {
    XML::Document doc;
    doc.Load(stream.Get(), false);
    benchmark::DoNotOptimize(doc.GetRoot());
  }
  CpuSeconds(user1, system1);
  state.counters["user_s"] = user1 - user0;
  state.counters["system_s"] = system1 - system0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream->GetSize()));
}
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

class CFileSource final : public Platform::IXmlByteSource {
 public:
  explicit CFileSource(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {}
  ~CFileSource() {
    if (m_file) std::fclose(m_file);
  }
  int32_t ReadBytes(uint8_t* buffer, int32_t count) noexcept override {
    if (!m_file || count < 0) return -1;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), m_file);
    m_total += got;
    return std::ferror(m_file) ? -1 : static_cast<int32_t>(got);
  }
  uint64_t GetTotal() const { return m_total; }

 private:
  FILE* m_file;
  uint64_t m_total = 0;
};

void BM_XmlStreamRead(benchmark::State& state) {
  const std::string path = DocumentPath();
  uint64_t bytes = 0;
  for (auto _ : state) {
    CFileSource source(path);
    Platform::CXmlTextReader reader;
    if (!reader.Open(&source, false, nullptr)) {
      state.SkipWithError("the reader does not open");
      return;
    }
    size_t nodes = 0, chars = 0;
    while (reader.Read() == 1) {
      ++nodes;
      const Platform::XmlReaderNode type = reader.GetNodeType();
      if (const char* name = reader.GetLocalName()) chars += std::strlen(name);
      if (const char* value = reader.GetValue()) chars += std::strlen(value);
      if (type == Platform::XmlReaderNode::Element)
        for (bool more = reader.MoveToFirstAttribute(); more; more = reader.MoveToNextAttribute())
          chars += std::strlen(reader.GetLocalName()) + std::strlen(reader.GetValue());
    }
    if (reader.GetLastError()) state.SkipWithError("the document is malformed");
    benchmark::DoNotOptimize(chars);
    state.counters["nodes"] = static_cast<double>(nodes);
    bytes += source.GetTotal();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_XmlStreamRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
