// Typing into a multiline text field one character at a time, each keystroke laid out again as
// the viewer does, and committing the typed value and saving the document.
//
//   text_editor_bench [benchmark flags] [--write-fixture FILE]
//
// BM_TypeOneCharacter: one iteration is one keystroke (insertion and relayout) into a field that
// is refilled every 2,000 characters; each must stay under 2 ms (the median of the repetitions).
// BM_CommitAndSave: 2,000 typed characters committed into the field and the document saved in
// full; text_editor_compare.sh times `qpdf` rewriting the same file (--write-fixture writes it).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/viewer/controls/control_text.h"
#include "engine/viewer/viewer_config.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace {

using namespace TQ;

constexpr int kCharacters = 2000;

std::string FieldFile() {
  return Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] >>",
       "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
       "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>",
       "<< /Type /Annot /Subtype /Widget /P 3 0 R /T (notes) /FT /Tx /Ff 4096 /Rect [36 36 576 756] "
       "/DA (/Helv 10 Tf 0 g) >>"});
}

// The character typed at step i: words of five letters and a blank, a line break now and then.
const char16_t* Typed(int i) {
  static const char16_t* kLetters[] = {u"a", u"b", u"c", u"d", u"e", u" "};
  if (i % 97 == 96) return u"\n";
  return kLetters[i % 6];
}

struct CEditing {
  CEditing()
      : doc(FieldFile()),
        context(OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(800, 1000, 96, 96, false)),
        renderer(ISmartPtr<Graphics::CD2DControlRenderer>::Adopt(
            new Graphics::CD2DControlRenderer(context->GetD2DTarget(), nullptr, &config, nullptr, nullptr))) {
    auto* field = PDF::CreateFieldObject(static_cast<PDF::IDictionary*>(doc.Object(5)));
    control = ISmartPtr<Controls::CControlText>::Adopt(new Controls::CControlText(PDF::WidgetOf(field)));
    control->SetActive(true, nullptr);
    control->SetView(tq_matrix(1, 0, 0, -1, 0, 792), tq_rect{0, 0, 800, 1000}, 96, renderer.Get());
  }
  PDF::Test::CAnnotDoc doc;
  Viewer::CViewerConfig config;
  ISmartPtr<Graphics::CD2DBitmapContext> context;
  ISmartPtr<Graphics::CD2DControlRenderer> renderer;
  ISmartPtr<Controls::CControlText> control;
};

void BM_TypeOneCharacter(benchmark::State& state) {
  CEditing editing;
  int typed = 0;
  for (auto _ : state) {
    if (typed == kCharacters) {
      state.PauseTiming();
      editing.control->SetText(WString(), false);
      typed = 0;
      state.ResumeTiming();
    }
    editing.control->InsertText(Typed(typed++));
  }
  state.counters["length"] = editing.control->GetLength();
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CommitAndSave(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CEditing editing;
    for (int i = 0; i < kCharacters; ++i) editing.control->InsertText(Typed(i));
    state.ResumeTiming();
    editing.control->Commit(false);
    bytes = editing.doc.Saved().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CommitAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--write-fixture") != 0) continue;
    // The committed document, for the peer to rewrite.
    CEditing editing;
    for (int n = 0; n < kCharacters; ++n) editing.control->InsertText(Typed(n));
    editing.control->Commit(false);
    std::ofstream(argv[i + 1], std::ios::binary) << editing.doc.Saved();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
