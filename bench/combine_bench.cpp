// Combining 20 documents of 50 pages each (text, a shared font, an outline item per page, a
// link) into a new document and saving it, and one document of a page tree 10^5 wide, in process;
// bench/combine_compare.sh times `orvane combine` on the same files beside `qpdf --empty --pages ... --
// out.pdf` (target: at most 1.0x).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "tests/common/make_pdf.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

constexpr int kFiles = 20;
constexpr int kPages = 50;

std::string Source(int file) {
  // 1 catalog, 2 pages, 3 font, 4 outlines, then per page: page, content, outline item.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "", "", ""};
  std::string kids;
  for (int p = 0; p < kPages; ++p) {
    const int page = 5 + 3 * p;
    kids += std::to_string(page) + " 0 R ";
    const std::string text =
        "BT /F1 18 Tf 40 700 Td (File " + std::to_string(file) + " page " + std::to_string(p + 1) + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> /Annots [<< /Type /Annot /Subtype /Link"
                      " /Rect [0 0 50 50] /Dest [" +
                      std::to_string(5) + " 0 R /Fit] >>] >>");
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    std::string item = "<< /Title (Page " + std::to_string(p + 1) + ") /Parent 4 0 R /Dest [" +
                       std::to_string(page) + " 0 R /Fit]";
    if (p > 0) item += " /Prev " + std::to_string(page - 1) + " 0 R";
    if (p + 1 < kPages) item += " /Next " + std::to_string(page + 5) + " 0 R";
    objects.push_back(item + " >>");
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " /MediaBox [0 0 612 792] >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  objects[3] = "<< /Type /Outlines /First 7 0 R /Last " + std::to_string(5 + 3 * (kPages - 1) + 2) +
               " 0 R /Count " + std::to_string(kPages) + " >>";
  return Testing::MakePdf(objects);
}

ISmartPtr<CDoc> Open(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

void BM_Combine20Files(benchmark::State& state) {
  std::vector<std::string> sources;
  for (int i = 0; i < kFiles; ++i) sources.push_back(Source(i));
  for (auto _ : state) {
    ISmartPtr<CDoc> target = CDoc::CreateNew();
    target->GetPages();
    for (const std::string& bytes : sources) {
      ISmartPtr<CDoc> source = Open(bytes);
      target->BeginCombine(source.Get(), 0x3F);
      target->CombineAllPages(target->GetPages()->GetCount(), 0x1FFFFFFF, nullptr);
      target->EndCombine();
    }
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    target->Save(out.Get());
    benchmark::DoNotOptimize(out->GetSize());
  }
}
BENCHMARK(BM_Combine20Files)->Unit(benchmark::kMillisecond);

// One document whose page tree is a single node of N pages, combined into a new one: the cost
// grows with the pages, not with their square (goal: 10^5 pages within 2 s).
void BM_CombineWideTree(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    kids += std::to_string(3 + p) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R >>");
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " /MediaBox [0 0 9 9] >>";
  const std::string bytes = Testing::MakePdf(objects);
  for (auto _ : state) {
    ISmartPtr<CDoc> source = Open(bytes);
    ISmartPtr<CDoc> target = CDoc::CreateNew();
    target->GetPages();
    target->BeginCombine(source.Get(), 0x3F);
    target->CombineAllPages(0, 0x1FFFFFFF, nullptr);
    target->EndCombine();
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    target->Save(out.Get());
    benchmark::DoNotOptimize(out->GetSize());
  }
  state.SetComplexityN(pages);
}
BENCHMARK(BM_CombineWideTree)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
