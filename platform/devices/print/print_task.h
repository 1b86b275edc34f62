#pragma once
// The print manager's task: drives an application's print document source the way the print
// system does (preview collection, pagination, preview pages, the final document) with options
// an application or a test chooses, keeps the preview as images, and hands the finished PDF to
// a spooler.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d2d/d2d1.h"
#include "platform/devices/print/print_document_source.h"
#include "platform/rt/rt_object.h"

// Cairo's image type, declared as cairo.h does.
typedef struct _cairo_surface cairo_surface_t;

namespace TQ::Platform::Print {

class ISpooler;

// Lengths in DIPs (1/96 inch).
struct PrintTaskOptions {
  D2D1_SIZE_F paperSize{793.7008f, 1122.5197f};  // A4
  D2D1_RECT_F imageableRect{0, 0, 793.7008f, 1122.5197f};
  float dpiX = 300;
  float dpiY = 300;
  // The preview box handed to MakePage.
  D2D1_SIZE_F previewSize{397, 562};
  std::u16string jobName = u"Print job";
  uint32_t copies = 1;
};

// A preview target keeping one Cairo image (ARGB32) a job page.
class CPreviewTarget final : public TComObject<IPrintPreviewDxgiPackageTarget> {
 public:
  static TComPtr<CPreviewTarget> Create();

  HRESULT SetJobPageCount(PageCountType type, uint32_t count) override;
  HRESULT DrawPage(uint32_t jobPageNumber, IDXGISurface* pageImage, float dpiX, float dpiY) override;
  HRESULT InvalidatePreview() override;

  uint32_t GetJobPageCount() const;
  bool IsCountFinal() const;
  uint32_t GetInvalidations() const;
  // A new reference to the page's image (1-based), or null when none was drawn.
  cairo_surface_t* GetPageImage(uint32_t jobPageNumber) const;
  // The page's pixels as RGB rows (the preview is opaque); false when none was drawn.
  bool CopyPageRgb(uint32_t jobPageNumber, std::vector<uint8_t>& rgb, uint32_t& width,
                   uint32_t& height) const;
  // The resolution the page's image was drawn with.
  float GetPageDpi(uint32_t jobPageNumber) const;

 private:
  CPreviewTarget() = default;
  ~CPreviewTarget() override;

  struct Page {
    cairo_surface_t* image = nullptr;
    float dpi = 0;
  };
  mutable std::mutex m_lock;
  std::vector<Page> m_pages;
  bool m_final = false;
  uint32_t m_invalidations = 0;
};

class CPrintTask {
 public:
  // `source` implements the three source interfaces; otherwise every step answers E_NOINTERFACE.
  CPrintTask(CRuntimePtr<IRuntimeObject> source, PrintTaskOptions options);
  ~CPrintTask();

  const PrintTaskOptions& GetOptions() const { return m_options; }
  void SetOptions(const PrintTaskOptions& options);

  // Asks the source for its preview collection over a new preview target.
  HRESULT StartPreview();
  HRESULT Paginate(uint32_t currentJobPage = 1);
  // The preview box of the options, in DIPs.
  HRESULT MakePage(uint32_t desiredJobPage);
  HRESULT MakePage(uint32_t desiredJobPage, float width, float height);
  CPreviewTarget* GetPreviewTarget() const { return m_preview.Get(); }

  // Makes the final document as a PDF and hands it to the spooler; the source's failure, or the
  // spooler's (E_FAIL, with its log line), is the answer.
  HRESULT Print(ISpooler& spooler);

 private:
  class COptions;

  CRuntimePtr<IRuntimeObject> m_source;
  IPrintDocumentPageSource* m_pageSource = nullptr;
  PrintTaskOptions m_options;
  TComPtr<COptions> m_core;
  TComPtr<CPreviewTarget> m_preview;
  IPrintPreviewPageCollection* m_collection = nullptr;
};

}  // namespace TQ::Platform::Print
