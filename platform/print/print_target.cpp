#include "platform/print/print_target.h"

#include <cairo-pdf.h>

#include <cmath>
#include <memory>

#include "platform/d2d/surface_target.h"

namespace TQ::Platform::Print {
namespace {

class CPdfPrintTarget final : public TComObject<IPrintDocumentPackageTarget> {
 public:
  explicit CPdfPrintTarget(PrintWriter writer) : m_writer(std::move(writer)) {
    // The first page sets its own size; A4 until then.
    m_surface = cairo_pdf_surface_create_for_stream(&CPdfPrintTarget::Write, this, 595.28, 841.89);
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "PDF Orvane");
    HRESULT made = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, m_factory.ReleaseAndGetAddressOf());
    if (FAILED(made)) m_factory.Reset();
  }

  HRESULT AddPage(ID2D1CommandList* list, D2D1_SIZE_F size) override {
    if (m_closed) return D2DERR_WRONG_STATE;
    if (!list || !std::isfinite(size.width) || !std::isfinite(size.height) || !(size.width > 0) ||
        !(size.height > 0) || size.width > kMaxPrintPageEdge || size.height > kMaxPrintPageEdge)
      return E_INVALIDARG;
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) return Failure();
    // Points: 72 an inch.
    const double width = size.width * 0.75, height = size.height * 0.75;
    cairo_pdf_surface_set_size(m_surface, width, height);
    const HRESULT drawn = D2D::DrawCommandListOnSurface(m_factory.Get(), list, m_surface,
                                                        static_cast<uint32_t>(std::ceil(width)),
                                                        static_cast<uint32_t>(std::ceil(height)), &m_fonts);
    cairo_surface_show_page(m_surface);
    ++m_pages;
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) return Failure();
    return drawn;
  }

  HRESULT Close() override {
    if (m_closed) return D2DERR_WRONG_STATE;
    m_closed = true;
    cairo_surface_finish(m_surface);
    return Failure();
  }

  uint32_t GetPageCount() override { return m_pages; }

 protected:
  ~CPdfPrintTarget() override {
    // A target dropped without Close leaves an unfinished file: nothing more is written.
    m_writeFailed = true;
    cairo_surface_destroy(m_surface);
  }

 private:
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<CPdfPrintTarget*>(closure);
    if (self->m_writeFailed) return CAIRO_STATUS_WRITE_ERROR;
    bool written = false;
    try {
      written = self->m_writer && self->m_writer(data, length);
    } catch (...) {
      // No exception crosses back into Cairo.
      written = false;
    }
    if (!written) self->m_writeFailed = true;
    return written ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }
  HRESULT Failure() const {
    if (m_writeFailed || cairo_surface_status(m_surface) == CAIRO_STATUS_WRITE_ERROR) return STG_E_WRITEFAULT;
    if (cairo_surface_status(m_surface) == CAIRO_STATUS_NO_MEMORY) return E_OUTOFMEMORY;
    return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS ? S_OK : E_FAIL;
  }

  PrintWriter m_writer;
  TComPtr<ID2D1Factory> m_factory;
  D2D::CVectorFonts m_fonts;  // before the surface goes, the surface's fonts are released
  cairo_surface_t* m_surface = nullptr;
  uint32_t m_pages = 0;
  bool m_closed = false;
  bool m_writeFailed = false;
};

}  // namespace

HRESULT CreatePdfPrintTarget(PrintWriter writer, IPrintDocumentPackageTarget** target) {
  if (!target) return E_POINTER;
  *target = nullptr;
  if (!writer) return E_INVALIDARG;
  *target = new CPdfPrintTarget(std::move(writer));
  return S_OK;
}

}  // namespace TQ::Platform::Print
