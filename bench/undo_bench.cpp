// The viewer's undo stack over a real form: 1,000 field edits, each recorded through its own PDF
// transaction, then undone one by one, and redone. Target of the issue: undoing the 1,000 steps
// under 50 ms in all. The figures are printed, not judged.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer.h"
#include "tests/common/make_pdf.h"

using namespace TQ;

namespace {

// Times undoing and redoing a long run of edits to one text field. A Session opens a small form,
// attaches it to a viewer and fills the undo stack; each benchmark then moves the stack from one
// end to the other in timed code and back again with the timer paused. This number is the stack's
// limit, the number of edits and the length of the timed loops, and these must stay equal for a
// pass to cover the whole history.
constexpr int kSteps = 1000;

std::string Form() {
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (0 g /Helv 12 Tf) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (start) /Rect [72 700 300 724] /P 3 0 R >>",
  });
}

// Members are destroyed in reverse order, so the field and viewer go before the viewable and the
// document they work on.
struct Session {
  Session() {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    const std::string bytes = Form();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->Rewind();
    doc = PDF::CDoc::CreateNew();
    doc->Open(stream.Get());
    viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
    viewer = ISmartPtr<Viewer::CViewer>::Adopt(new Viewer::CViewer());
    viewer->AttachDocument(viewable.Get());
    stack = viewer->GetCanvas()->GetUndoStack();
    // Set before the edits, so that the stack has room for all of them. With a smaller limit the
    // oldest steps could be lost and the undos would not get back to "start".
    stack->SetLimit(kSteps);
    PDF::CFormFields* fields = doc->GetFormFields();
    ISmartPtr<PDF::IFormField> found = fields->GetField(static_cast<uint32_t>(fields->FindFieldIndex(u"name")));
    field = ISmartPtr<PDF::IFieldText>(dynamic_cast<PDF::IFieldText*>(found.Get()));
    for (int i = 0; i < kSteps; ++i) {
      // The scope closes at the end of each pass, which makes every edit a step of its own instead
      // of one large step.
      Viewer::CPDFUndoScope scope(stack);
      const std::string text = "value " + std::to_string(i);
      field->SetValue(std::u16string(text.begin(), text.end()).c_str());
    }
  }
  ~Session() { viewer->AttachDocument(nullptr); }

  ISmartPtr<PDF::CDoc> doc;
  ISmartPtr<Viewer::IViewableDocument> viewable;
  ISmartPtr<Viewer::CViewer> viewer;
  // Not owned: it comes from the viewer's canvas and is used only while the session holds the
  // viewer.
  Viewer::IUndoStackEx* stack = nullptr;
  ISmartPtr<PDF::IFieldText> field;
};

// The field's value as text, to check that the steps undo what they recorded.
std::u16string Value(PDF::IFieldText* field) {
  // A missing value reads as empty text, so it fails the comparison with "start" instead of being
  // dereferenced.
  ISmartPtr<IStr> value = field->GetValue();
  return value ? std::u16string(value->GetText()) : std::u16string();
}

void BM_UndoThousandFieldEdits(benchmark::State& state) {
  Session session;
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) session.stack->Undo();
    // Shows that the undos really took effect. The check is timed too, but it is one read against
    // 1,000 undos.
    if (Value(session.field.Get()) != u"start") {
      state.SkipWithError("the undos did not restore the first value");
      break;
    }
    state.PauseTiming();
    // Redoes until nothing is left, so the next iteration again finds 1,000 steps to undo.
    while (session.stack->Redo()) {
    }
    state.ResumeTiming();
  }
  // Read after the last redo pass, so a full run reports 1,000.
  state.counters["steps"] = session.stack->GetUndoCount();
}
BENCHMARK(BM_UndoThousandFieldEdits)->Unit(benchmark::kMillisecond);

void BM_RedoThousandFieldEdits(benchmark::State& state) {
  Session session;
  for (auto _ : state) {
    state.PauseTiming();
    // Empties the undo side untimed. In the first iteration this takes back the session's own
    // edits, and later the steps just redone.
    while (session.stack->Undo()) {
    }
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) session.stack->Redo();
  }
}
BENCHMARK(BM_RedoThousandFieldEdits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
