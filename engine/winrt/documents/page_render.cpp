#include "engine/winrt/documents/page_render.h"

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "engine/documents/viewable_render.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/winrt/documents/drawing_lock.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/media.h"

namespace TQ::UWP {

namespace {

ColorRecord RecordOf(Platform::Color color) {
  return ::TQ::PDF::ColorFromARGB(uint32_t{color.A} << 24 | uint32_t{color.R} << 16 | uint32_t{color.G} << 8 |
                                  color.B);
}

// The side of the image: ceil, refused (0) outside 1 .. 2^31.
uint32_t ImageSide(double side) {
  if (!(side > 0) || side > 2147483647.0) return 0;
  return static_cast<uint32_t>(std::ceil(side));
}

// The work both routes of RenderPage run: the viewable form, the page, the image.
class CPageDrawing {
 public:
  CPageDrawing(TQ::IBaseDocument* document, uint32_t page, uint32_t width, uint32_t height,
               const TQ::tq_matrix& matrix, uint32_t flags, const ColorRecord& background)
      : m_document(document),
        m_page(page),
        m_width(width),
        m_height(height),
        m_matrix(matrix),
        m_flags(flags),
        m_background(background) {}

  void Draw() {
    // Never beside the print thread's drawing of the same document.
    DrawingLock drawingLock = DrawingLockOf(m_document.Get());
    std::lock_guard<std::recursive_mutex> drawing(*drawingLock);
    auto view = ISmartPtr<TQ::Viewer::IViewableDocument>::Adopt(m_document->CreateViewable());
    if (!view) ThrowEngineError(ErrorInvalidUse);
    m_bitmap = RenderViewablePage(view.Get(), m_page, m_width, m_height, m_matrix, m_flags, m_background);
  }
  ::TQ::Graphics::IBitmapDataEx* GetBitmap() const { return m_bitmap.Get(); }

 private:
  ISmartPtr<TQ::IBaseDocument> m_document;
  uint32_t m_page;
  uint32_t m_width;
  uint32_t m_height;
  TQ::tq_matrix m_matrix;
  uint32_t m_flags;
  ColorRecord m_background;
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> m_bitmap;
};

}  // namespace

Platform::CRuntimePtr<Graphics::BitmapData> RenderDocumentPages(TQ::IBaseDocument* document,
                                                                Platform::Color background, uint32_t dpi,
                                                                uint32_t firstPage, uint32_t lastPage) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  DrawingLock drawingLock = DrawingLockOf(document);
  std::lock_guard<std::recursive_mutex> drawing(*drawingLock);
  auto view = ISmartPtr<TQ::Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  if (!view) ThrowEngineError(ErrorInvalidUse);
  return Graphics::WrapBitmap(
      RenderViewablePages(view.Get(), RecordOf(background), dpi, firstPage, lastPage));
}

Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> RenderDocumentPage(
    TQ::IBaseDocument* document, uint32_t pageIndex, double width, double height, Graphics::tq_matrix matrix,
    int32_t flags, Platform::Color background, Platform::CCoreDispatcher* dispatcher) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  const uint32_t pixelsWide = ImageSide(width);
  const uint32_t pixelsHigh = ImageSide(height);
  if (!pixelsWide || !pixelsHigh) return nullptr;
  // The page's drawing context takes the application's drawing modes A and B and its drawing
  // colour when it is made; the colour paints text only where flag 0x1000 asks for it.
  auto drawing =
      std::make_shared<CPageDrawing>(document, pageIndex, pixelsWide, pixelsHigh, Graphics::ToEngine(matrix),
                                     static_cast<uint32_t>(flags), RecordOf(background));
  // On its own thread a dispatcher would wait for itself for ever: the page is drawn here.
  if (!dispatcher || dispatcher->HasThreadAccess()) {
    drawing->Draw();
  } else {
    struct CDone {
      std::mutex lock;
      std::condition_variable signal;
      bool done = false;
    };
    auto done = std::make_shared<CDone>();
    dispatcher->RunAsync(Platform::CoreDispatcherPriority::Normal, [drawing, done] {
      try {
        drawing->Draw();
      } catch (...) {
        // The image keeps what was drawn; failures on the dispatcher are not reported.
      }
      std::lock_guard<std::mutex> lock(done->lock);
      done->done = true;
      done->signal.notify_all();
    });
    std::unique_lock<std::mutex> lock(done->lock);
    done->signal.wait(lock, [&] { return done->done; });
  }
  return Graphics::ImageFromBitmap(drawing->GetBitmap());
}

}  // namespace TQ::UWP
