// The public annotation classes against the engine annotations they forward to: every common
// and markup property of every annotation of a 500-page file of 20,000 annotations read through
// Page.Annots and the kind classes, and the same reads on the engine annotations; and 10,000
// highlights with their quadrilaterals added through Annots.Add and saved.
// bench/runtime_annots_compare.sh times the routes as processes beside qpdf --json of the file
// and qpdf rewriting the saved file.
//
//   runtime_annots_bench --make FILE           writes the 500-page file of 20,000 annotations
//   runtime_annots_bench --blank FILE          writes the same 500 pages without annotations
//   runtime_annots_bench --read public|engine FILE
//   runtime_annots_bench --highlights FILE OUT adds 20 highlights a page to FILE, saves OUT
//   runtime_annots_bench [benchmark flags]     both, in process, on files of its own

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tests/common/make_pdf.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_markup_annot.h"
#include "tq/uwp/pdf/i_text_markup.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/popup.h"
#include "tq/uwp/tq_color.h"

namespace {

using namespace TQ;

// 500 * 40 gives the 20,000 annotations that --read checks for, and 500 * 20 the 10,000
// highlights.
constexpr int kPages = 500;
constexpr int kAnnotsPerPage = 40;
constexpr int kHighlightsPerPage = 20;

// One annotation of a repeating mix of kinds, each with the common and markup entries.
std::string Annotation(int page, int index) {
  // Eight columns 70 points apart and rows 140 apart. The last index, 39, is in column 7 and row
  // 4, so its rectangle is 510 600 570 630, still inside the 612 x 792 page.
  const double x = 20 + (index % 8) * 70, y = 40 + (index / 8) * 140;
  char rect[96];
  std::snprintf(rect, sizeof rect, "/Rect [%g %g %g %g]", x, y, x + 60, y + 30);
  // Page and index together make /NM unique in the file, such as a0-7 for index 7 of the first
  // page.
  const std::string common = std::string(rect) + " /Contents (Note " + std::to_string(index) + " on page " +
                             std::to_string(page + 1) + ") /NM (a" + std::to_string(page) + "-" +
                             std::to_string(index) + ") /F 4 /CA 0.8 /M (D:20261224123456Z)";
  // Joined to the first four kinds but not to the link, so 32 of the 40 annotations on a page
  // carry these entries.
  const std::string markup = " /T (Reviewer " + std::to_string(index % 5) +
                             ") /Subj (Check) /C [1 0 0] /CreationDate (D:20261201080000Z)";
  char quads[160];
  // The corners of the rectangle in the order upper left, upper right, lower left, lower right,
  // not around the outline.
  std::snprintf(quads, sizeof quads, " /QuadPoints [%g %g %g %g %g %g %g %g]", x, y + 30, x + 60, y + 30, x,
                y, x + 60, y);
  switch (index % 5) {
    case 0:
      return "<< /Type /Annot /Subtype /Text " + common + markup + " /Name /Comment >>";
    case 1:
      return "<< /Type /Annot /Subtype /Square " + common + markup + " /IC [0 0 1] >>";
    case 2:
      return "<< /Type /Annot /Subtype /Highlight " + common + markup + quads + " >>";
    case 3:
      return "<< /Type /Annot /Subtype /Line " + common + markup + " /L [" + std::to_string(x) + " " +
             std::to_string(y) + " " + std::to_string(x + 60) + " " + std::to_string(y + 30) + "] >>";
    default:
      return "<< /Type /Annot /Subtype /Link " + common + " /A << /S /URI /URI (https://example.org/" +
             std::to_string(index) + ") >> >>";
  }
}

// The 500 pages, each with a line of text, and `perPage` annotations on each.
std::string File(int perPage) {
  // An object's number is its index plus one: catalog 1, page tree 2, font 3. The page tree is an
  // empty placeholder until the loop has gathered the page numbers for /Kids.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int p = 0; p < kPages; ++p) {
    // With 40 annotations the first page is object 4, its content 5 and its annotations 6 to 45,
    // so the next page is 46.
    const int pageNumber = static_cast<int>(objects.size()) + 1;
    const std::string content = "BT /F1 12 Tf 72 760 Td (Page " + std::to_string(p + 1) + ") Tj ET";
    std::string annots;
    // These numbers are worked out before the annotations exist. They hold as long as the page,
    // its content and then its annotations are pushed in that order, with nothing between them.
    for (int a = 0; a < perPage; ++a) annots += std::to_string(pageNumber + 2 + a) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
        ">> /Contents " +
        std::to_string(pageNumber + 1) + " 0 R" + (perPage ? " /Annots [" + annots + "]" : "") + " >>");
    // /Length counts the content alone, without the newline before endstream.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
    for (int a = 0; a < perPage; ++a) objects.push_back(Annotation(p, a));
    kids += std::to_string(pageNumber) + " 0 R ";
  }
  // Fills the placeholder in place, which keeps the page tree at number 2, where the catalog and
  // each page's /Parent refer to it.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  return Testing::MakePdf(objects);
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// Wraps a new engine document in the public class and then opens the path through that class, so
// opening takes the public route too. The path is read as UTF-8.
Platform::CRuntimePtr<UWP::PDF::Document> OpenPublic(const std::string& file) {
  auto doc = UWP::PDF::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  doc->OpenFile(Platform::HString(PDF::Utf8ToWide(AString(file.c_str())).c_str()));
  return doc;
}

// What the reads gather, so that no read can be skipped.
struct CRead {
  // The result of both read routes, which --read compares with the expected total.
  uint64_t annots = 0;
  uint64_t markups = 0;
  // Lengths, flags and enumerators added together. The routes add different parts of the dates, so
  // their sums are not comparable with each other.
  uint64_t sum = 0;
  double geometry = 0;
};

// Opens the file and walks pages, annotations and properties through the public classes.
// ReadEngine makes the matching reads on the engine objects; a property added to one belongs in
// the other too, or the comparison no longer measures the same work.
uint64_t ReadPublic(const std::string& file) {
  Platform::CRuntimePtr<UWP::PDF::Document> doc = OpenPublic(file);
  CRead read;
  auto pages = doc->GetPages();
  const int32_t count = pages->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    auto annots = pages->GetPage(i)->GetAnnots();
    const int32_t annotCount = annots->GetCount();
    for (int32_t a = 0; a < annotCount; ++a) {
      Platform::CRuntimePtr<UWP::PDF::IAnnot> annot = annots->GetAt(a);
      // Adding 1 before the cast turns a structure parent of -1 into 0 instead of a huge unsigned
      // number.
      read.sum += static_cast<uint64_t>(annot->GetType()) + annot->GetContents().Length() +
                  annot->GetName().Length() + static_cast<uint64_t>(annot->GetFlags()) +
                  static_cast<uint64_t>(annot->GetStructParent() + 1) +
                  static_cast<uint64_t>(annot->GetModDate().UniversalTime & 0xFF);
      const UWP::Graphics::tq_rect rect = annot->GetRect();
      read.geometry += rect.x + rect.y + rect.width + rect.height + annot->GetOpacity();
      ++read.annots;
      // The cast gives null for an annotation without the markup interface, which then counts in
      // annots but not in markups.
      if (auto* markup = dynamic_cast<UWP::PDF::IMarkupAnnot*>(annot.Get())) {
        read.sum += markup->GetTitle().Length() + markup->GetSubject().Length() +
                    static_cast<uint64_t>(markup->GetColor()->GetKind()) +
                    static_cast<uint64_t>(markup->GetCreationDate().UniversalTime & 0xFF) +
                    (markup->GetPopup() ? 1u : 0u);
        ++read.markups;
      }
    }
  }
  // The function returns just the count, so the whole record is handed over here to keep the
  // compiler from dropping the other reads.
  benchmark::DoNotOptimize(read);
  return read.annots;
}

// Lets ReadEngine add up strings without a test at each call: a null string counts as 0.
size_t Length(const ISmartPtr<IStr>& text) { return text ? text->GetView().size() : 0; }

// Includes opening the document, as ReadPublic does, so both times cover the file's loading as
// well as the property reads.
uint64_t ReadEngine(const std::string& file) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->OpenFile(PDF::Utf8ToWide(AString(file.c_str())).c_str(), 0);
  CRead read;
  PDF::IPagesEx* pages = doc->GetPages();
  const uint32_t count = pages->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<PDF::IPageEx> page = pages->GetPage(i);
    // Adopt takes over the reference that GetAnnots returns instead of adding another.
    ISmartPtr<PDF::IAnnotsEx> annots = ISmartPtr<PDF::IAnnotsEx>::Adopt(page->GetAnnots());
    const uint32_t annotCount = annots->GetCount();
    for (uint32_t a = 0; a < annotCount; ++a) {
      ISmartPtr<PDF::IAnnot> annot = annots->GetAnnot(a);
      // Zeroed first, so that the seconds added below are defined even if the call fills nothing
      // in.
      DateRecord modified{};
      annot->GetModDate(modified);
      read.sum += annot->GetSubtype() + Length(annot->GetContents()) + Length(annot->GetName()) +
                  annot->GetFlags() + static_cast<uint64_t>(annot->GetStructParent() + 1) + modified.second;
      tq_rect rect;
      annot->GetRect(rect);
      read.geometry += rect.x + rect.y + rect.width + rect.height + annot->GetOpacity();
      ++read.annots;
      if (auto* markup = dynamic_cast<PDF::IMarkupAnnot*>(annot.Get())) {
        DateRecord created{};
        markup->GetCreationDate(created);
        // The colour is a pointer that can be null, in which case it adds 0.
        const ColorRecord* colour = markup->GetColor();
        read.sum += Length(markup->GetTitle()) + Length(markup->GetSubject()) + (colour ? colour->tag : 0) +
                    created.second + (markup->GetPopup() ? 1u : 0u);
        ++read.markups;
      }
    }
  }
  benchmark::DoNotOptimize(read);
  return read.annots;
}

// 20 highlights on each page of `file`, each over two lines of its own, then a full save to `out`.
uint64_t AddHighlights(const std::string& file, const std::string& out) {
  constexpr int32_t kHighlight = 0x100;
  Platform::CRuntimePtr<UWP::PDF::Document> doc = OpenPublic(file);
  auto pages = doc->GetPages();
  const int32_t count = pages->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    auto annots = pages->GetPage(i)->GetAnnots();
    for (int h = 0; h < kHighlightsPerPage; ++h) {
      Platform::CRuntimePtr<UWP::PDF::IAnnot> annot = annots->Add(kHighlight, nullptr);
      Platform::CRuntimePtr<UWP::Graphics::Region> areas = UWP::Graphics::Impl::SampleRegion();
      // Each highlight spans y + 14 down to y - 16, 30 points, and the step of 34 leaves a gap of
      // 4 between neighbours. The first has y = 740 and the last, h = 19, has y = 94 and ends at
      // 78, still on the page.
      const double y = 740 - h * 34;
      areas->AddQuad({{72, y + 14}, {540, y + 14}, {72, y}, {540, y}});
      areas->AddQuad({{72, y - 2}, {300, y - 2}, {72, y - 16}, {300, y - 16}});
      // Both quads are in the region before it is handed over. The cast result is used directly,
      // so the kind passed to Add must be one that implements ITextMarkup.
      dynamic_cast<UWP::PDF::ITextMarkup*>(annot.Get())->PutQuadPoints(areas.Get());
    }
  }
  // The document is saved to memory first and the bytes are then copied to the file, so the
  // measured time covers both.
  auto stream = UWP::SequentialStream::Create(ISmartPtr<IStream>(CSmartStream::Create().Get()));
  const uint64_t size = doc->Save(stream.Get());
  std::vector<uint8_t> bytes(static_cast<size_t>(stream->GetSize()));
  // Saving leaves the stream positioned after the data; without going back to the start, the read
  // below would not get the file's bytes.
  stream->Reset();
  if (!bytes.empty())
    stream->Read(Platform::FillArray<uint8_t>(bytes.data(), static_cast<uint32_t>(bytes.size())));
  // The temporary stream closes at the end of this statement, so the file is flushed before the
  // function returns.
  std::ofstream(out, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The size that Save reports, not the outcome of writing the file; --highlights takes anything
  // above 0 as success.
  return size;
}

// The process id keeps runs at the same time apart, and lets main build the same names again to
// delete the files.
std::string Scratch(const char* name) {
  return "/tmp/runtime_annots_" + std::to_string(getpid()) + "_" + name;
}

// The first call writes the file and later calls return the stored path, so both read benchmarks
// use one file.
const std::string& AnnotatedFile() {
  static const std::string path = [] {
    const std::string p = Scratch("annotated.pdf");
    Write(p, File(kAnnotsPerPage));
    return p;
  }();
  return path;
}

const std::string& BlankFile() {
  static const std::string path = [] {
    const std::string p = Scratch("blank.pdf");
    Write(p, File(0));
    return p;
  }();
  return path;
}

void BM_ReadPublic(benchmark::State& state) {
  uint64_t annots = 0;
  for (auto _ : state) annots = ReadPublic(AnnotatedFile());
  state.counters["annots"] = static_cast<double>(annots);
}

void BM_ReadEngine(benchmark::State& state) {
  uint64_t annots = 0;
  for (auto _ : state) annots = ReadEngine(AnnotatedFile());
  state.counters["annots"] = static_cast<double>(annots);
}

// Each iteration starts again from the blank file and overwrites the same output, so highlights do
// not pile up from one run to the next.
void BM_AddHighlightsAndSave(benchmark::State& state) {
  const std::string out = Scratch("highlights.pdf");
  uint64_t bytes = 0;
  for (auto _ : state) bytes = AddHighlights(BlankFile(), out);
  state.counters["bytes"] = static_cast<double>(bytes);
  std::remove(out.c_str());
}

// A fixed count of three iterations replaces the library's own choice, which depends on the time a
// run takes.
BENCHMARK(BM_ReadPublic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddHighlightsAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // The process modes are tested before the benchmark library sees the arguments. Each returns an
  // exit code, 0 for success, so a calling script can check it.
  if (argc == 3 && std::strcmp(argv[1], "--make") == 0) return Write(argv[2], File(kAnnotsPerPage)) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "--blank") == 0) return Write(argv[2], File(0)) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "--read") == 0) {
    // Any word other than "public" selects the engine route.
    const bool publicRoute = std::strcmp(argv[2], "public") == 0;
    const uint64_t annots = publicRoute ? ReadPublic(argv[3]) : ReadEngine(argv[3]);
    // Succeeds for exactly 20,000 annotations, so the file has to be one written by --make or hold
    // the same number.
    return annots == uint64_t{kPages} * kAnnotsPerPage ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "--highlights") == 0)
    return AddHighlights(argv[2], argv[3]) > 0 ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark filter can leave either file unwritten; removing a missing file just returns an
  // error, which is ignored.
  std::remove(Scratch("annotated.pdf").c_str());
  std::remove(Scratch("blank.pdf").c_str());
  return 0;
}
