#pragma once
// Printing one viewable document: which pages go on which sheets, where each page sits on its
// sheet, preview sheets, and the print job itself through the Direct2D print control.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

namespace TQ {

struct tq_matrix;
class IStr;
class IBaseDocument;

namespace OS {
class IPrintLibrary;
}
class IBaseDocEvents;
namespace Viewer {
class IViewableDocument;
}
namespace Graphics {
class IBitmapData;
class ID2DContext;
}  // namespace Graphics

namespace Print {

// A sheet size, 1/96 inch.
struct PaperSize {
  double width;
  double height;
};

enum PrintPageSelection : int32_t {
  PageSelectionAll = 0,
  PageSelectionOdd = 1,
  PageSelectionEven = 2,
  PageSelectionRange = 3,
  PageSelectionFronts = 4,
  PageSelectionBacks = 5
};

enum PrintScaling : int32_t {
  ScalingNone = 0,
  ScalingFitPrintable = 1,
  ScalingShrinkPrintable = 2,
  ScalingFitPaper = 3,
  ScalingShrinkPaper = 4
};

// Told before each sheet is printed; false cancels the job.
class IPrintCallback {
 public:
  virtual bool OnSheet(uint32_t pageIndex, uint32_t sheetIndex, uint32_t sheetCount) = 0;

 protected:
  ~IPrintCallback() = default;
};

class IPrintProvider : public IRefObject {
 public:
  virtual PrintPageSelection GetPageSelection() = 0;
  virtual void SetPageSelection(PrintPageSelection selection) = 0;
  // A new string with the text under PageSelectionRange, else null.
  virtual IStr* GetPageRangeText() = 0;
  virtual void SetPageRangeText(const char16_t* text) = 0;
  virtual bool GetReverseOrder() = 0;
  virtual void SetReverseOrder(bool reverse) = 0;
  virtual PrintScaling GetScaling() = 0;
  virtual void SetScaling(PrintScaling scaling) = 0;
  virtual bool GetAutoRotate() = 0;
  virtual void SetAutoRotate(bool autoRotate) = 0;
  virtual bool GetCenter() = 0;
  virtual void SetCenter(bool center) = 0;
  virtual int32_t GetPrintMode() = 0;
  virtual void SetPrintMode(int32_t mode) = 0;
  virtual uint32_t GetRenderFlags() = 0;
  virtual void SetRenderFlags(uint32_t flags) = 0;
  virtual uint32_t GetAnnotationKinds() = 0;
  virtual void SetAnnotationKinds(uint32_t kinds) = 0;
  virtual int32_t GetPerPagePaper() = 0;
  virtual void SetPerPagePaper(int32_t perPagePaper) = 0;
  virtual void Start(IPrintCallback* callback) = 0;
  virtual uint32_t GetSheetCount() = 0;
  // One reference for the caller, or null past the last sheet.
  virtual Graphics::IBitmapData* RenderPreviewBitmap(uint32_t sheet, double maxWidth, double maxHeight) = 0;
  virtual IDXGISurface* RenderPreviewSurface(uint32_t sheet, double maxWidth, double maxHeight) = 0;

 protected:
  ~IPrintProvider() = default;
};

class IPrintProviderEx : public IPrintProvider {
 public:
  virtual void PrepareStream(const char16_t* jobName, const char16_t* printerName, bool asStream) = 0;
  // Lengths in 1/96 inch; a null target keeps the current one and sets the geometry only.
  virtual void Prepare(IUnknown* target, const PaperSize& paperSize, const tq_rect& printableArea,
                       uint32_t dpi) = 0;

 protected:
  ~IPrintProviderEx() = default;
};

}  // namespace Print

class CPrintProvider final : public CRefCounter<Print::IPrintProviderEx> {
 public:
  // A provider over the viewable (one reference taken) and an event sink (not counted).
  CPrintProvider(Viewer::IViewableDocument* document, IBaseDocEvents* events);

  // A provider over the document's viewable (one reference for the caller); a document without
  // pages raises ErrorInvalidUse.
  static CPrintProvider* CreateFor(IBaseDocument* document, IBaseDocEvents* events);

  Print::PrintPageSelection GetPageSelection() override { return m_selection; }
  void SetPageSelection(Print::PrintPageSelection selection) override;
  IStr* GetPageRangeText() override;
  void SetPageRangeText(const char16_t* text) override;
  bool GetReverseOrder() override { return m_reverse; }
  void SetReverseOrder(bool reverse) override;
  Print::PrintScaling GetScaling() override { return m_scaling; }
  void SetScaling(Print::PrintScaling scaling) override { m_scaling = scaling; }
  bool GetAutoRotate() override { return m_autoRotate; }
  void SetAutoRotate(bool autoRotate) override { m_autoRotate = autoRotate; }
  bool GetCenter() override { return m_center; }
  void SetCenter(bool center) override { m_center = center; }
  int32_t GetPrintMode() override { return m_printMode; }
  void SetPrintMode(int32_t mode) override { m_printMode = mode; }
  uint32_t GetRenderFlags() override { return m_renderFlags; }
  void SetRenderFlags(uint32_t flags) override { m_renderFlags = flags; }
  uint32_t GetAnnotationKinds() override { return m_annotationKinds; }
  void SetAnnotationKinds(uint32_t kinds) override { m_annotationKinds = kinds & 0xEFFF7FFFu; }
  int32_t GetPerPagePaper() override { return m_perPagePaper; }
  void SetPerPagePaper(int32_t perPagePaper) override { m_perPagePaper = perPagePaper; }
  void Start(Print::IPrintCallback* callback) override;
  uint32_t GetSheetCount() override;
  Graphics::IBitmapData* RenderPreviewBitmap(uint32_t sheet, double maxWidth, double maxHeight) override;
  IDXGISurface* RenderPreviewSurface(uint32_t sheet, double maxWidth, double maxHeight) override;
  void PrepareStream(const char16_t* jobName, const char16_t* printerName, bool asStream) override;
  void Prepare(IUnknown* target, const Print::PaperSize& paperSize, const tq_rect& printableArea,
               uint32_t dpi) override;

  // The sheet list (built when empty): 0-based page indices, one a sheet.
  const tq_vector<uint32_t>& Sheets();
  // Where the page goes on the sheet: the placement matrix (page to sheet, 1/96 inch) and
  // rectangle; false when the page has no drawable size.
  bool PlacePage(uint32_t page, tq_matrix& matrix, tq_rect& placed);
  // The standard paper size for a page (1/96 inch); `landscape` tells whether it is turned.
  Print::PaperSize SnapToPaperSize(double width, double height, bool& landscape) const;
  // The largest print bitmap, in pixels.
  static uint64_t GetPrintPixelBudget();
  static void SetPrintPixelBudget(uint64_t pixels);

 protected:
  ~CPrintProvider() override;

 private:
  void EmptySheets() { m_sheets.clear(); }
  bool IsBlankSheet(uint32_t sheet);
  void RenderPreviewSheet(Graphics::ID2DContext* context, uint32_t sheet, double width, double height);
  void RenderPrintSheet(Graphics::ID2DContext* context, uint32_t sheet);
  void PrintAsBitmap(Graphics::ID2DContext* page, uint32_t sheet);
  // The preview's pixel size for the largest box; false when it has none.
  bool PreviewSize(double maxWidth, double maxHeight, uint32_t& width, uint32_t& height, double& scale) const;
  void ReleaseTarget();

  OS::IPrintLibrary* m_printLibrary;
  TComPtr<IUnknown> m_target;
  uint32_t m_dpi = 0;
  double m_paperWidth = 0;
  double m_paperHeight = 0;
  bool m_landscape = false;
  tq_rect m_printable{0, 0, 0, 0};
  uint32_t m_pageCount = 0;
  tq_vector<uint32_t> m_sheets;
  WString m_rangeText;
  Print::PrintPageSelection m_selection = Print::PageSelectionAll;
  int32_t m_printMode = 0;
  Print::PrintScaling m_scaling = Print::ScalingShrinkPrintable;
  bool m_reverse = false;
  bool m_autoRotate = true;
  bool m_center = true;
  uint32_t m_renderFlags = 0;
  uint32_t m_annotationKinds = 0x100000;
  int32_t m_perPagePaper = 0;
  ISmartPtr<Viewer::IViewableDocument> m_document;
  IBaseDocEvents* m_events;
};

}  // namespace TQ
