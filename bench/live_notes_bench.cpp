// The live-note overlay: one frame of 1,000 notes (rectangles, ellipses, lines, open polylines
// and highlights, spread over a letter page) drawn into an 816 × 1056 target at 96 dpi. Target of
// the issue: a frame under 16 ms. The figures are printed, not judged.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/viewer.h"
#include "tests/common/make_pdf.h"

using namespace TQ;

namespace {

ColorRecord Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return ColorRecord{ColorTagRGBA8, {r, g, b, a}, 0};
}

void BM_FrameOfLiveNotes(benchmark::State& state) {
  // The smallest document that serves: a catalog, a page tree and one empty letter page, so there
  // is no page content beside the notes.
  const std::string file =
      Testing::MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(file.data(), static_cast<uint32_t>(file.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  auto viewer = ISmartPtr<Viewer::CViewer>::Adopt(new Viewer::CViewer());
  // 612 × 792 points at 96 dpi are 816 × 1056 pixels, the size of the target below as well.
  viewer->SetViewSize(816, 1056);
  viewer->AttachDocument(viewable.Get());
  auto target = OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(816, 1056, 96, 96, false);
  auto* notes = static_cast<Viewer::CCanvas*>(viewer->GetCanvas())->GetLiveNotes(true);
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  for (uint32_t i = 0; i < count; ++i) {
    // The factors scatter the notes over the page in the same way in each run. i = 100 gives x =
    // 3700 % 560 = 340, y = 5300 % 740 = 120, w = 32 and h = 20. The right edge reaches at most
    // 559 + 51 = 610 and the lower one 739 + 39 = 778, so the notes stay inside 612 × 792.
    const double x = (i * 37) % 560, y = (i * 53) % 740, w = 12 + i % 40, h = 10 + i % 30;
    // The kinds take turns, so 1,000 notes hold 200 of each.
    const uint32_t kinds[] = {Viewer::DynNoteRectangle, Viewer::DynNoteCircle, Viewer::DynNoteLine,
                              Viewer::DynNotePolyline, Viewer::DynNoteHighlight};
    ISmartPtr<Viewer::IDynNote> note = notes->CreateNote(0, kinds[i % 5]);
    // What a note can be given depends on the interface it answers to, so each kind is found by a
    // cast and then gets its own geometry; a note that matched none of them would stay as it was
    // created.
    if (auto* square = dynamic_cast<Viewer::IDynSquare*>(note.Get())) {
      square->SetRect({x, y, w, h});
      square->SetFillColor(Rgba(0, 0, 255, 80));
    } else if (auto* circle = dynamic_cast<Viewer::IDynCircle*>(note.Get())) {
      circle->SetRect({x, y, w, h});
      circle->SetLineStyle(3);
    } else if (auto* line = dynamic_cast<Viewer::IDynLine*>(note.Get())) {
      line->SetStart({x, y});
      line->SetEnd({x + w, y + h});
    } else if (auto* poly = dynamic_cast<Viewer::IDynPolyline*>(note.Get())) {
      // Inserting at the current count appends. The four corners go round the rectangle without a
      // return to the first, which leaves the line open on its left side.
      for (const tq_point& p :
           {tq_point(x, y), tq_point(x + w, y), tq_point(x + w, y + h), tq_point(x, y + h)})
        poly->InsertPoint(poly->GetCount(), p);
      poly->SetFillColor(Rgba(0, 255, 0, 60));
    } else if (auto* markup = dynamic_cast<Viewer::IDynTextMarkup*>(note.Get())) {
      markup->SetColor(ColorRecord{ColorTagRGB8, {255, 255, 0}, 0});
      markup->SetRegion(RectToQuadList({x, y, w, h}, nullptr).Get());
    }
  }
  // Cast once before the loop, to keep the lookup out of the frame time.
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(target.Get());
  for (auto _ : state) {
    // Each frame is a full BeginDraw and EndDraw pair. The target is not cleared in between, so a
    // frame is drawn over the one before and the time holds no clearing.
    target->BeginDraw();
    notes->DrawOverlay(drawing, Viewer::OverlayPassAll);
    target->EndDraw();
  }
  state.counters["notes"] = count;
}
// The argument is the number of notes; the positions, sizes and kinds above follow from the index
// and work for other counts too.
BENCHMARK(BM_FrameOfLiveNotes)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
