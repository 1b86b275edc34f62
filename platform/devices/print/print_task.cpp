/*
 * Runs an application's print source for preview and for real printing. For preview, the task
 * hands the source a preview target, keeps the page collection it returns, and drives it with
 * Paginate and MakePage; the target stores a private image of each page drawn. StartPreview must
 * succeed before those two calls. Print needs no preview: it has the source write a PDF into
 * memory and submits the finished bytes to a spooler. Both paths give the source the same options
 * object.
 */
#include "platform/devices/print/print_task.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/d3d/d3d11_device.h"
#include "platform/devices/print/spooler.h"
#include "platform/print/print_target.h"

namespace TQ::Platform::Print {

// Preview target.

TComPtr<CPreviewTarget> CPreviewTarget::Create() {
  return TComPtr<CPreviewTarget>::Adopt(new CPreviewTarget());
}

CPreviewTarget::~CPreviewTarget() {
  for (Page& page : m_pages)
    if (page.image) cairo_surface_destroy(page.image);
}

// Pages that remain keep their images, and added ones start without one. Going from 5 pages to 3
// destroys the images at indexes 3 and 4.
HRESULT CPreviewTarget::SetJobPageCount(PageCountType type, uint32_t count) {
  std::lock_guard<std::mutex> lock(m_lock);
  // A job of a million sheets still previews; past that the count is not believed.
  if (count > (1u << 20)) return E_INVALIDARG;
  // This has to run before the resize, which would drop the raw image pointers without releasing
  // them.
  for (size_t i = count; i < m_pages.size(); ++i)
    if (m_pages[i].image) cairo_surface_destroy(m_pages[i].image);
  m_pages.resize(count);
  m_final = type == PageCountType::Final;
  return S_OK;
}

// Copies the surface into a new cairo image first and takes the lock only to store it, so readers
// of other pages don't wait for the pixel copy. Each exit before the image is stored destroys it.
// Only the horizontal resolution is kept.
HRESULT CPreviewTarget::DrawPage(uint32_t jobPageNumber, IDXGISurface* pageImage, float dpiX, float) {
  if (!pageImage) return E_INVALIDARG;
  DXGI_SURFACE_DESC desc{};
  if (FAILED(pageImage->GetDesc(&desc)) || desc.Width == 0 || desc.Height == 0 || desc.Width > 16384 ||
      desc.Height > 16384)
    return E_INVALIDARG;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(desc.Width),
                                                      static_cast<int>(desc.Height));
  // Cairo reports failure through the surface's status and never returns null, so the error
  // surface is destroyed like a real one.
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return E_OUTOFMEMORY;
  }
  DXGI_MAPPED_RECT mapped{};
  const HRESULT mappedResult = pageImage->Map(&mapped, DXGI_MAP_READ);
  // The pitch must cover a full row: a page 100 pixels wide needs at least 400 bytes. The unmap
  // below runs only if the mapping succeeded.
  if (FAILED(mappedResult) || !mapped.pBits || mapped.Pitch < static_cast<int32_t>(desc.Width * 4)) {
    if (SUCCEEDED(mappedResult)) pageImage->Unmap();
    cairo_surface_destroy(image);
    return FAILED(mappedResult) ? mappedResult : E_FAIL;
  }
  // Both hold premultiplied blue, green, red, alpha bytes a pixel.
  cairo_surface_flush(image);
  uint8_t* to = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // Copied row by row because the mapped pitch and cairo's stride may differ.
  for (uint32_t y = 0; y < desc.Height; ++y)
    std::memcpy(to + size_t{y} * stride, mapped.pBits + size_t{y} * mapped.Pitch, size_t{desc.Width} * 4);
  pageImage->Unmap();
  // Cairo has to be told that its pixels were changed directly, outside its own drawing calls.
  cairo_surface_mark_dirty(image);
  std::lock_guard<std::mutex> lock(m_lock);
  // The page number is checked under the same lock that stores the image, so the count can't
  // change in between. Pages count from 1: page 3 is at index 2.
  if (jobPageNumber == 0 || jobPageNumber > m_pages.size()) {
    cairo_surface_destroy(image);
    return E_INVALIDARG;
  }
  Page& page = m_pages[jobPageNumber - 1];
  // This drops only the target's own reference; a caller that got the old image from GetPageImage
  // can go on using it.
  if (page.image) cairo_surface_destroy(page.image);
  page.image = image;
  page.dpi = dpiX;
  return S_OK;
}

HRESULT CPreviewTarget::InvalidatePreview() {
  std::lock_guard<std::mutex> lock(m_lock);
  // Nothing is redrawn or discarded here; the request is only counted.
  ++m_invalidations;
  return S_OK;
}

uint32_t CPreviewTarget::GetJobPageCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<uint32_t>(m_pages.size());
}

bool CPreviewTarget::IsCountFinal() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_final;
}

uint32_t CPreviewTarget::GetInvalidations() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_invalidations;
}

cairo_surface_t* CPreviewTarget::GetPageImage(uint32_t jobPageNumber) const {
  std::lock_guard<std::mutex> lock(m_lock);
  if (jobPageNumber == 0 || jobPageNumber > m_pages.size() || !m_pages[jobPageNumber - 1].image)
    return nullptr;
  // The caller gets its own reference and must destroy it. The image stays valid even if the page
  // is redrawn or removed.
  return cairo_surface_reference(m_pages[jobPageNumber - 1].image);
}

// Works on a referenced image, so the lock isn't held during the conversion. The output has three
// bytes a pixel and no row padding. Without an image for the page it returns false and leaves the
// outputs untouched.
bool CPreviewTarget::CopyPageRgb(uint32_t jobPageNumber, std::vector<uint8_t>& rgb, uint32_t& width,
                                 uint32_t& height) const {
  cairo_surface_t* image = GetPageImage(jobPageNumber);
  if (!image) return false;
  cairo_surface_flush(image);
  width = static_cast<uint32_t>(cairo_image_surface_get_width(image));
  height = static_cast<uint32_t>(cairo_image_surface_get_height(image));
  const int stride = cairo_image_surface_get_stride(image);
  const uint8_t* data = cairo_image_surface_get_data(image);
  rgb.resize(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* from = data + size_t{y} * stride;
    uint8_t* to = rgb.data() + size_t{y} * width * 3;
    for (uint32_t x = 0; x < width; ++x, from += 4, to += 3) {
      // Swaps blue and red and drops alpha: the bytes 10, 20, 30, 255 become 30, 20, 10. The
      // colours stay premultiplied.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  cairo_surface_destroy(image);
  return true;
}

float CPreviewTarget::GetPageDpi(uint32_t jobPageNumber) const {
  std::lock_guard<std::mutex> lock(m_lock);
  if (jobPageNumber == 0 || jobPageNumber > m_pages.size()) return 0;
  return m_pages[jobPageNumber - 1].dpi;
}

// Task.

// The options as the source reads them: every job page has the task's paper.
class CPrintTask::COptions final : public TComObject<IPrintTaskOptionsCore> {
 public:
  explicit COptions(const PrintTaskOptions& options) : m_options(options) {}
  // Changes the values in place, so a source that kept this object from an earlier call reads the
  // new options.
  void Set(const PrintTaskOptions& options) { m_options = options; }

  HRESULT GetPageDescription(uint32_t jobPageNumber, PrintPageDescription* description) override {
    // Page 0 is refused because job pages start at 1. Any other number gets the same answer, with
    // no check against the page count.
    if (!description || jobPageNumber == 0) return E_INVALIDARG;
    description->pageSize = m_options.paperSize;
    description->imageableRect = m_options.imageableRect;
    description->dpiX = m_options.dpiX;
    description->dpiY = m_options.dpiY;
    return S_OK;
  }

 private:
  PrintTaskOptions m_options;
};

CPrintTask::CPrintTask(CRuntimePtr<IRuntimeObject> source, PrintTaskOptions options)
    : m_source(std::move(source)),
      m_options(std::move(options)),
      m_core(TComPtr<COptions>::Adopt(new COptions(m_options))) {
  m_pageSource = RtCast<IPrintDocumentPageSource>(m_source.Get());
  // A source must offer both interfaces. If either is missing, m_pageSource is null, and
  // StartPreview and Print answer E_NOINTERFACE.
  if (!RtCast<IPrintDocumentSource>(m_source.Get())) m_pageSource = nullptr;
}

CPrintTask::~CPrintTask() = default;

void CPrintTask::SetOptions(const PrintTaskOptions& options) {
  m_options = options;
  // The options object holds a separate copy, so both must be updated together or the source would
  // see old paper while the task uses the new job name and copies.
  m_core->Set(options);
}

HRESULT CPrintTask::StartPreview() {
  if (!m_pageSource) return E_NOINTERFACE;
  // The old collection is dropped first. If the source then fails, Paginate and MakePage answer
  // kIllegalMethodCall instead of reaching a collection from the previous preview.
  m_collection = nullptr;
  m_preview = CPreviewTarget::Create();
  IPrintPreviewPageCollection* collection = nullptr;
  const HRESULT result = m_pageSource->GetPreviewPageCollection(m_preview.Get(), &collection);
  if (SUCCEEDED(result)) m_collection = collection;
  return result;
}

HRESULT CPrintTask::Paginate(uint32_t currentJobPage) {
  if (!m_collection) return kIllegalMethodCall;
  return m_collection->Paginate(currentJobPage, m_core.Get());
}

HRESULT CPrintTask::MakePage(uint32_t desiredJobPage) {
  return MakePage(desiredJobPage, m_options.previewSize.width, m_options.previewSize.height);
}

HRESULT CPrintTask::MakePage(uint32_t desiredJobPage, float width, float height) {
  if (!m_collection) return kIllegalMethodCall;
  return m_collection->MakePage(desiredJobPage, width, height);
}

HRESULT CPrintTask::Print(ISpooler& spooler) {
  if (!m_pageSource) return E_NOINTERFACE;
  // Declared before the target because the target's writer appends to it by reference; locals are
  // destroyed in reverse order, so the buffer outlives the target.
  std::vector<uint8_t> pdf;
  TComPtr<IPrintDocumentPackageTarget> target;
  HRESULT result = CreatePdfPrintTarget(
      [&pdf](const uint8_t* data, size_t size) {
        pdf.insert(pdf.end(), data, data + size);
        return true;
      },
      target.ReleaseAndGetAddressOf());
  if (FAILED(result)) return result;
  result = m_pageSource->MakeDocument(m_core.Get(), target.Get());
  if (FAILED(result)) return result;
  // The source's print control closes the package; an empty job has nothing to spool.
  if (target->GetPageCount() == 0 || pdf.empty()) return E_FAIL;
  // The copy count goes to the spooler as a number; the PDF holds the job once.
  return spooler.Submit(pdf.data(), pdf.size(), m_options.jobName, m_options.copies) ? S_OK : E_FAIL;
}

}  // namespace TQ::Platform::Print
