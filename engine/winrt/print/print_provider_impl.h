#pragma once
// TQ.UWP.PrintProvider: the page selection and print options of one document's printing, and
// the print document source the print system drives from its own thread. The source holds the
// public object (never the engine provider directly): the engine provider's count, settings and
// drawing are reached only under the provider's lock, and pagination and drawing also take the
// document's drawing lock, so the print thread and other drawing of the document never overlap.

#include <cstdint>
#include <mutex>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/drawing_lock.h"
#include "platform/devices/print/print_document_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/print_provider.h"

namespace TQ {
class CPrintProvider;
class IBaseDocument;
}  // namespace TQ

namespace TQ::UWP {

// A new public provider over the engine provider (taken over) of `document`; null gives null.
Platform::CRuntimePtr<PrintProvider> WrapPrintProvider(ISmartPtr<::TQ::CPrintProvider> provider,
                                                       const ::TQ::IBaseDocument* document);

namespace Impl {

class CPrintDocument;

class CPrintProvider {
 public:
  CPrintProvider(ISmartPtr<::TQ::CPrintProvider> provider, DrawingLock drawingLock);
  ~CPrintProvider();
  void Attach(PrintProvider* self) noexcept { m_self = self; }

  // 0 all, 1 odd, 2 even, 3 the range text, 4 fronts, 5 backs; others print all pages.
  int32_t GetPageSelection() const;
  void PutPageSelection(int32_t value);
  // Null unless the selection is 3; put is ignored then.
  Platform::HString GetPageRanges() const;
  void PutPageRanges(const Platform::HString& value);
  bool GetReverseOrder() const;
  void PutReverseOrder(bool value);
  int32_t GetPageScaling() const;
  void PutPageScaling(int32_t value);
  bool GetAutoRotate() const;
  void PutAutoRotate(bool value);
  bool GetCenterPage() const;
  void PutCenterPage(bool value);
  int32_t GetPrintMode() const;
  void PutPrintMode(int32_t value);
  int32_t GetRenderFlags() const;
  void PutRenderFlags(int32_t value);
  // Stored without bits 0x10000000 and 0x8000.
  int32_t GetPrintFlags() const;
  void PutPrintFlags(int32_t value);
  int32_t GetPaperPerPage() const;
  void PutPaperPerPage(int32_t value);
  // The same source while anyone holds it.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetDocumentSource() const;
  void InvalidatePreview();

  // For the source.
  std::recursive_mutex& GetLock() const noexcept { return m_lock; }
  const DrawingLock& GetDrawingLock() const noexcept { return m_drawingLock; }
  ::TQ::CPrintProvider* GetEngine() const noexcept { return m_provider.Get(); }

 private:
  ISmartPtr<::TQ::CPrintProvider> m_provider;
  DrawingLock m_drawingLock;
  mutable std::recursive_mutex m_lock;
  // The source holds this object counted; this one holds the source weakly, so neither keeps
  // the other alive for ever.
  mutable Platform::CWeakRef<CPrintDocument> m_source;
  PrintProvider* m_self = nullptr;
};

// The platform print document source over one public provider.
class CPrintDocument final
    : public Platform::TRtObject<Platform::IRuntimeObject, Platform::Print::IPrintDocumentSource,
                                 Platform::Print::IPrintDocumentPageSource,
                                 Platform::Print::IPrintPreviewPageCollection> {
 public:
  explicit CPrintDocument(Platform::CRuntimePtr<PrintProvider> owner);
  ~CPrintDocument() override;
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.Graphics.Printing.IPrintDocumentSource";
  }

  Platform::HResult GetPreviewPageCollection(
      IUnknown* docPackageTarget, Platform::Print::IPrintPreviewPageCollection** collection) override;
  Platform::HResult MakeDocument(IUnknown* printTaskOptions, IUnknown* docPackageTarget) override;
  Platform::HResult Paginate(uint32_t currentJobPage, IUnknown* printTaskOptions) override;
  Platform::HResult MakePage(uint32_t desiredJobPage, float width, float height) override;

  // Under the provider's lock.
  void InvalidatePreview();

 private:
  CPrintProvider& Owner() const;

  Platform::CRuntimePtr<PrintProvider> m_owner;
  TComPtr<Platform::Print::IPrintPreviewDxgiPackageTarget> m_previewTarget;
  bool m_paginated = false;
};

// For the boundary sweep: a provider over a one-page document.
Platform::CRuntimePtr<PrintProvider> SamplePrintProvider();

}  // namespace Impl
}  // namespace TQ::UWP
