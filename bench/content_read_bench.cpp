// Reading and writing decoded content, counted in content bytes. Each read builds its operators in a
// new arena, so the time includes getting and first touching the arena's memory. The content is that of every
// page of the PDF files listed in TQ_BENCH_CONTENT (colon-separated), else of a made-up page mixing text,
// paths, colours and marked content the way producers write them.
//
// BM_PageRoundTrip opens each listed file and, for every page, parses its content into a page
// arena, writes it and deflates what was written (bench/content_compare.sh sets it side by side
// with a peer that rewrites every page's content). Its counters: content_bytes (decoded content of
// all pages), arena_bytes (clusters of all page arenas) and arena_ratio, their quotient.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/filters/flate/flate_filter.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"

using namespace TQ;
using TQ::PDF::CDom;
using TQ::PDF::IDictionary;

namespace {

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  s->Rewind();
  return ISmartPtr<IStream>(s.Get());
}

std::string Bytes(IStream* s) {
  std::string bytes(s->GetSize(), '\0');
  s->Rewind();
  s->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

std::string MadeUpPage() {
  std::mt19937 random(7);
  std::ostringstream out;
  for (int block = 0; block < 400; ++block) {
    out << "q 1 0 0 1 " << random() % 600 << "." << random() % 100 << " " << random() % 800 << " cm\n";
    out << "BT /F" << random() % 4 << " 9.96 Tf 0 0 0 rg " << random() % 500 << " " << random() % 700
        << " Td [(Content)-333(streams)-250(hold)-333.3(text)] TJ 0 -11.95 Td (and paths) Tj ET\n";
    out << "/Span <</MCID " << block << ">> BDC 0.5 w " << random() % 100 << " 20 m 30.25 40.5 l 50 60 70 80 "
        << "90.125 100 c h S EMC\n";
    out << "0.2 0.4 0.6 RG 10 20 " << random() % 300 << " 40 re f* Q\n";
  }
  return out.str();
}

std::vector<std::string> ListedFiles() {
  std::vector<std::string> files;
  const char* list = std::getenv("TQ_BENCH_CONTENT");
  std::stringstream paths(list ? list : "");
  std::string path;
  while (std::getline(paths, path, ':')) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream file;
    file << in.rdbuf();
    files.push_back(file.str());
  }
  return files;
}

const std::string& PageContent() {
  static const std::string content = [] {
    std::string all;
    for (const std::string& file : ListedFiles()) {
      ISmartPtr<IStream> source = StreamOf(file);
      CDom dom;
      dom.Load(source);
      for (IDictionary* page : dom.GetDocProps()->GetPageTree()->GetPageDictionaries()) {
        ISmartPtr<IStream> data = PDF::Content::OpenContentsData(page->GetResolved("Contents"));
        if (data) all += Bytes(data.Get()) + "\n";
      }
    }
    return all.empty() ? MadeUpPage() : all;
  }();
  return content;
}

void BM_ReadContent(benchmark::State& state) {
  ISmartPtr<IStream> data = StreamOf(PageContent());
  for (auto _ : state) {
    ISmartPtr<PDF::Content::CContentStream> content = MakeRef<PDF::Content::CContentStream>(4u);
    data->Rewind();
    content->ParseData(data.Get(), nullptr);
    benchmark::DoNotOptimize(content->GetOperators()->Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(PageContent().size()));
}
BENCHMARK(BM_ReadContent);

void BM_WriteContent(benchmark::State& state) {
  ISmartPtr<IStream> data = StreamOf(PageContent());
  ISmartPtr<PDF::Content::CContentStream> content = MakeRef<PDF::Content::CContentStream>(4u);
  content->ParseData(data.Get(), nullptr);
  for (auto _ : state) {
    ISmartPtr<IStream> out;
    content->Write(out);
    benchmark::DoNotOptimize(out->GetSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(PageContent().size()));
}
BENCHMARK(BM_WriteContent);

void BM_PageRoundTrip(benchmark::State& state) {
  static const std::vector<std::string> files = ListedFiles();
  if (files.empty()) {
    state.SkipWithError("no files in TQ_BENCH_CONTENT");
    return;
  }
  uint64_t contentBytes = 0;
  uint64_t arenaBytes = 0;
  uint64_t outputBytes = 0;
  for (auto _ : state) {
    contentBytes = arenaBytes = outputBytes = 0;
    for (const std::string& file : files) {
      ISmartPtr<IStream> source = StreamOf(file);
      CDom dom;
      dom.Load(source);
      for (IDictionary* page : dom.GetDocProps()->GetPageTree()->GetPageDictionaries()) {
        ISmartPtr<IStream> data = PDF::Content::OpenContentsData(page->GetResolved("Contents"));
        if (!data) continue;
        contentBytes += data->GetSize();
        ISmartPtr<PDF::Content::CContentStream> content = MakeRef<PDF::Content::CContentStream>(4u);
        data->Rewind();
        content->ParseData(data.Get(), page->GetDictionary("Resources"));
        arenaBytes += static_cast<OS::CClusterHeap*>(content->GetArena())->GetReservedBytes();
        ISmartPtr<IStream> written;
        content->Write(written);
        written->Rewind();
        ISmartPtr<CMemoryStream> deflated = CMemoryStream::Create();
        Filters::CFlateFilter* flate = new Filters::CFlateFilter();
        flate->Encode(written.Get(), deflated.Get());
        flate->Destroy();
        outputBytes += deflated->GetSize();
      }
    }
  }
  state.counters["content_bytes"] = static_cast<double>(contentBytes);
  state.counters["arena_bytes"] = static_cast<double>(arenaBytes);
  state.counters["arena_ratio"] = contentBytes ? static_cast<double>(arenaBytes) / contentBytes : 0.0;
  state.counters["deflated_bytes"] = static_cast<double>(outputBytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(contentBytes));
}
BENCHMARK(BM_PageRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
