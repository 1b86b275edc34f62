// Bytes → what a host does to a viewer over a three-page PDF: pointer and key words, view sizes,
// settings, zooms, turns, scrolls, page jumps, history steps, draws and clock advances, in any
// order and with any numbers. Nothing may crash, hang or leak; an engine error is an answer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/os/dispatcher.h"
#include "engine/os/virtual_clock.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/viewer.h"
#include "tests/common/make_pdf.h"

namespace {

using namespace TQ;

// Hands out the input as numbers for Step. Reading past the end gives zeros instead of failing, so
// an action that starts on the last byte still gets all its arguments. The bytes are borrowed and
// must outlive the reader.
class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_pos >= m_size; }
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // The first byte read becomes the highest, so 00 00 01 02 gives 258. If the input ends midway,
  // the low bytes are zero: a lone final 80 gives 0x80000000.
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
  }
  // The same four bytes read as signed, so FF FF FF FF is -1 and negative positions turn up as
  // often as positive ones.
  int32_t Coordinate() { return static_cast<int32_t>(Word()); }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// Objects are numbered from 1 in list order, which is why the pages name 6 for the content and 7
// for the font; inserting one earlier means changing those references. The pages differ on
// purpose: one upright, one wide and turned by 90, one cropped to 200 by 200.
std::string ThreePages() {
  const std::string content = "0.2 0.6 0.9 rg 10 10 100 100 re f BT /F 12 Tf 20 150 Td (Page) Tj ET";
  const std::string page = "/Contents 6 0 R /Resources << /Font << /F 7 0 R >> >>";
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] " + page + " >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 200] /Rotate 90 " + page + " >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /CropBox [50 50 250 250] " + page + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// Performs one action, chosen by the first byte modulo 16; 15 falls to the default. Engine errors
// pass through to the caller's loop.
void Step(CReader& in, Viewer::CViewer* viewer, OS::CVirtualClock& clock) {
  Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
  Viewer::IViewerConfig* settings = viewer->GetConfig();
  switch (in.Byte() % 16) {
    case 0:
      viewer->OnPointer(in.Coordinate(), in.Coordinate(), in.Word());
      break;
    case 1:
      viewer->OnKey(in.Word(), in.Word());
      break;
    // Each side is 0 to 1020 in steps of 4, so an empty view is tried too.
    case 2:
      // Views stay small enough to draw quickly.
      viewer->SetViewSize(in.Byte() * 4u, in.Byte() * 4u);
      break;
    case 3:
      settings->SetViewMode(in.Byte() % 6);
      settings->NotifyChanged();
      break;
    case 4:
      canvas->SetColumns(in.Byte() % 10);
      canvas->SetCoverPage(in.Byte() & 1);
      canvas->SetVertical(in.Byte() & 1);
      break;
    case 5: {
      // The bits are copied, not converted, so the zoom can be negative, infinite or not a number:
      // 0x7FC00000 arrives as NaN.
      const uint32_t bits = in.Word();
      float zoom;
      static_assert(sizeof zoom == sizeof bits);
      __builtin_memcpy(&zoom, &bits, sizeof zoom);
      canvas->SetZoom(zoom);
      break;
    }
    case 6:
      // Sixteenths from 0 to 15.9375; a byte of 16 gives 1.0.
      canvas->ZoomAt(in.Byte() / 16.0, in.Coordinate(), in.Coordinate());
      break;
    case 7:
      canvas->SetRotation(in.Coordinate());
      break;
    case 8:
      canvas->SetScrollPos(in.Word(), in.Word());
      break;
    case 9:
      canvas->SetFitMode(in.Byte() % 4);
      break;
    case 10:
      // Four possible indexes for three pages, so one of them names no page.
      canvas->ScrollToPagePoint(in.Byte() % 4, tq_point(in.Coordinate(), in.Coordinate()));
      break;
    case 11:
      canvas->HistoryStep(in.Byte() & 1, true);
      break;
    case 12:
      settings->SetCacheSize(in.Byte());
      settings->SetCacheDelay(in.Byte() * 10u);
      settings->SetRenderOptionA(in.Byte() & 1 ? 16 : 0);
      settings->NotifyChanged();
      break;
    case 13:
      // Only the first call passes true; the rest go on while Draw asks for more, up to 64 calls.
      for (int i = 0; i < 64 && viewer->Draw(nullptr, i == 0, nullptr); ++i) {
      }
      break;
    case 14:
      clock.Advance(in.Byte() * 10u);
      break;
    default:
      viewer->ShowPage(static_cast<int32_t>(in.Word()), in.Byte() & 1);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = ThreePages();
  static ISmartPtr<OS::CDispatcher> dispatcher = OS::CDispatcher::GetForCurrentThread()
                                                     ? OS::CDispatcher::GetForCurrentThread()
                                                     : OS::CDispatcher::Create();
  // Declared before the viewer, so it is destroyed after it.
  OS::CVirtualClock clock;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(file.data(), static_cast<uint32_t>(file.size()));
  stream->Rewind();
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  doc->Open(stream.Get());
  ISmartPtr<Viewer::IViewableDocument> viewable =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  ISmartPtr<Viewer::CViewer> viewer = ISmartPtr<Viewer::CViewer>::Adopt(new Viewer::CViewer());
  viewer->SetViewSize(320, 240);
  viewer->AttachDocument(viewable.Get());
  CReader in(data, size);
  // A step uses up at least one byte, so the loop ends even without the limit of 200. The try is
  // inside the loop so that a refused action does not stop the ones after it.
  for (int steps = 0; !in.Done() && steps < 200; ++steps) {
    try {
      Step(in, viewer.Get(), clock);
    } catch (const IException&) {
    }
  }
  // Detaches while the document, its stream and the clock are all still alive.
  viewer->AttachDocument(nullptr);
  return 0;
}
