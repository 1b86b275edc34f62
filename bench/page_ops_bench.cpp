// A page of another file made into a form and placed over every page of a 1,000-page document,
// and the content of every page turned a quarter, each followed by a full save, in process;
// bench/page_ops_compare.sh times `orvane edit --place` and `--rotate-content` on the same file
// beside `qpdf --overlay` and `qpdf --rotate=+90` (target: at most 1.0x each).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/make_pdf.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

// Two whole-document edits are timed from opening to saving, on a document generated once per
// benchmark call and kept as bytes. Every iteration opens those bytes afresh, because the edits
// change the document and would otherwise pile up from one round to the next. Saving goes to a
// memory stream, so no disk time is included.
constexpr int kPages = 1000;

// 1 catalog, 2 pages, 3 font, then per page: page, content.
std::string Document() {
  // An object's number is its place in this list plus one. The second entry stays empty until the
  // loop has collected the page references, but must hold its place so that the font remains
  // object 3.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int p = 0; p < kPages; ++p) {
    // Each page adds two objects, itself and then its content, so p = 0 gives 4 and 5 and p = 999
    // gives 2002 and 2003. The two push_back calls must keep that order.
    const int page = 4 + 2 * p;
    kids += std::to_string(page) + " 0 R ";
    const std::string text = "BT /F1 18 Tf 40 700 Td (Page " + std::to_string(p + 1) +
                             ") Tj ET 0 0 1 rg 40 40 200 100 re f 1 0 0 RG 3 w 40 300 m 500 600 l S";
    objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                      " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    // The length leaves out the line break before endstream, which is not part of the data.
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
  }
  // The MediaBox is set once here and inherited by all the pages, which have none of their own.
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " /MediaBox [0 0 612 792] >>";
  return Testing::MakePdf(objects);
}

std::string Stamp() {
  const std::string text = "q 0.8 0.8 0.8 rg 100 300 412 200 re f Q BT /F1 48 Tf 150 380 Td (DRAFT) Tj ET";
  return Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
       "/Resources << /Font << /F1 5 0 R >> >> >>",
       "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

ISmartPtr<CDoc> Open(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

void Save(CDoc& doc) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  doc.Save(out.Get());
  benchmark::DoNotOptimize(out->GetSize());
}

void BM_OverlayFormOn1000Pages(benchmark::State& state) {
  const std::string bytes = Document();
  const std::string stamp = Stamp();
  for (auto _ : state) {
    ISmartPtr<CDoc> doc = Open(bytes);
    ISmartPtr<CDoc> source = Open(stamp);
    CPages* pages = doc->GetDom().GetDocProps()->GetPageTree();
    // The form is made once, for the target document, and the same object is placed on every page.
    // Adopt takes over the reference that ToFormXObject returns. The source document stays in
    // scope until after the save.
    ISmartPtr<IXOFormEx> form = ISmartPtr<IXOFormEx>::Adopt(
        source->GetDom().GetDocProps()->GetPageTree()->GetPage(0)->ToFormXObject(doc.Get()));
    for (uint32_t i = 0; i < pages->GetCount(); ++i)
      pages->GetPage(i)->PlaceXObject(form.Get(), tq_matrix(1, 0, 0, 1, 0, 0), false);
    Save(*doc);
  }
}
BENCHMARK(BM_OverlayFormOn1000Pages)->Unit(benchmark::kMillisecond);

void BM_RotateContentOf1000Pages(benchmark::State& state) {
  const std::string bytes = Document();
  for (auto _ : state) {
    ISmartPtr<CDoc> doc = Open(bytes);
    CPages* pages = doc->GetDom().GetDocProps()->GetPageTree();
    // The loop turns the content of each page before the single save, so one iteration covers
    // 1,000 rotations and one full write.
    for (uint32_t i = 0; i < pages->GetCount(); ++i) pages->GetPage(i)->RotateContent(90, true);
    Save(*doc);
  }
}
BENCHMARK(BM_RotateContentOf1000Pages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
