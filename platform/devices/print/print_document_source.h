#pragma once
// What the print system asks of an application's print document source, and the preview target
// it hands the source. The source is a runtime object implementing the three source interfaces;
// the print task (print_task.h) reaches them by casting the object it was given.

#include <cstdint>

#include "platform/d2d/d2d1.h"
#include "platform/runtime_object.h"

struct IDXGISurface;

namespace TQ::Platform::Print {

// One job page as the task's options describe it: lengths in DIPs (1/96 inch), resolution in
// dots per inch.
struct PrintPageDescription {
  D2D1_SIZE_F pageSize;
  D2D1_RECT_F imageableRect;
  float dpiX;
  float dpiY;
};

// The options of a print task as the source sees them.
struct IPrintTaskOptionsCore : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x810);
  // E_INVALIDARG for a null description or a job page of 0.
  virtual HRESULT GetPageDescription(uint32_t jobPageNumber, PrintPageDescription* description) = 0;

 protected:
  ~IPrintTaskOptionsCore() = default;
};

enum class PageCountType : int32_t { Final = 0, Intermediate = 1 };

// Where preview pages go: one image a job page (1-based).
struct IPrintPreviewDxgiPackageTarget : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x811);
  virtual HRESULT SetJobPageCount(PageCountType type, uint32_t count) = 0;
  // The surface's pixels are copied; E_INVALIDARG for a null surface or a page past the count.
  virtual HRESULT DrawPage(uint32_t jobPageNumber, IDXGISurface* pageImage, float dpiX, float dpiY) = 0;
  virtual HRESULT InvalidatePreview() = 0;

 protected:
  ~IPrintPreviewDxgiPackageTarget() = default;
};

// The source's runtime interfaces. The collection handed out belongs to the source and is valid
// while the caller holds the source.
class IPrintPreviewPageCollection;

class IPrintDocumentSource {
 protected:
  ~IPrintDocumentSource() = default;
};

class IPrintDocumentPageSource {
 public:
  // `docPackageTarget` answers IPrintPreviewDxgiPackageTarget.
  virtual HResult GetPreviewPageCollection(IUnknown* docPackageTarget,
                                           IPrintPreviewPageCollection** collection) = 0;
  // `printTaskOptions` answers IPrintTaskOptionsCore; the pages go to `docPackageTarget`, a
  // package target of platform/print/print_target.h.
  virtual HResult MakeDocument(IUnknown* printTaskOptions, IUnknown* docPackageTarget) = 0;

 protected:
  ~IPrintDocumentPageSource() = default;
};

// The job page meaning "the application chooses".
constexpr uint32_t kJobPageAppDefined = 0xFFFFFFFFu;

class IPrintPreviewPageCollection {
 public:
  virtual HResult Paginate(uint32_t currentJobPage, IUnknown* printTaskOptions) = 0;
  // Width and height in DIPs.
  virtual HResult MakePage(uint32_t desiredJobPage, float width, float height) = 0;

 protected:
  ~IPrintPreviewPageCollection() = default;
};

}  // namespace TQ::Platform::Print
