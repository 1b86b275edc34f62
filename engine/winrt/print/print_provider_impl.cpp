#include "engine/winrt/print/print_provider_impl.h"

#include <cmath>
#include <utility>

#include "engine/documents/image_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

using Platform::HResult;
using namespace Platform::Print;

Platform::CRuntimePtr<PrintProvider> WrapPrintProvider(ISmartPtr<::TQ::CPrintProvider> provider,
                                                       const ::TQ::IBaseDocument* document) {
  if (!provider) return nullptr;
  return PrintProvider::FromImpl(
      std::make_unique<Impl::CPrintProvider>(std::move(provider), DrawingLockOf(document)));
}

namespace Impl {

namespace {

constexpr uint32_t kPrintFlagsKept = 0xEFFF7FFFu;

HResult EngineFailure() noexcept { return Platform::CurrentExceptionResult(); }

}  // namespace

// Public provider.

CPrintProvider::CPrintProvider(ISmartPtr<::TQ::CPrintProvider> provider, DrawingLock drawingLock)
    : m_provider(std::move(provider)), m_drawingLock(std::move(drawingLock)) {
  if (!m_provider) ThrowEngineError(ErrorInvalidParam);
}

CPrintProvider::~CPrintProvider() {
  // The last holder may be the print thread's source: the engine count drops under the lock.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider.Reset();
}

int32_t CPrintProvider::GetPageSelection() const {
  return static_cast<int32_t>(m_provider->GetPageSelection());
}

void CPrintProvider::PutPageSelection(int32_t value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider->SetPageSelection(static_cast<Print::PrintPageSelection>(value));
}

Platform::HString CPrintProvider::GetPageRanges() const {
  ISmartPtr<IStr> text = ISmartPtr<IStr>::Adopt(m_provider->GetPageRangeText());
  return text ? Platform::HString(text->GetText()) : Platform::HString();
}

void CPrintProvider::PutPageRanges(const Platform::HString& value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_provider->GetPageSelection() != Print::PageSelectionRange) return;
  m_provider->SetPageRangeText(value.Data());
}

bool CPrintProvider::GetReverseOrder() const { return m_provider->GetReverseOrder(); }

void CPrintProvider::PutReverseOrder(bool value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider->SetReverseOrder(value);
}

int32_t CPrintProvider::GetPageScaling() const { return static_cast<int32_t>(m_provider->GetScaling()); }

void CPrintProvider::PutPageScaling(int32_t value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider->SetScaling(static_cast<Print::PrintScaling>(value));
}

bool CPrintProvider::GetAutoRotate() const { return m_provider->GetAutoRotate(); }

void CPrintProvider::PutAutoRotate(bool value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider->SetAutoRotate(value);
}

bool CPrintProvider::GetCenterPage() const { return m_provider->GetCenter(); }

void CPrintProvider::PutCenterPage(bool value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider->SetCenter(value);
}

int32_t CPrintProvider::GetPrintMode() const { return m_provider->GetPrintMode(); }

void CPrintProvider::PutPrintMode(int32_t value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider->SetPrintMode(value);
}

int32_t CPrintProvider::GetRenderFlags() const { return static_cast<int32_t>(m_provider->GetRenderFlags()); }

void CPrintProvider::PutRenderFlags(int32_t value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider->SetRenderFlags(static_cast<uint32_t>(value));
}

int32_t CPrintProvider::GetPrintFlags() const {
  return static_cast<int32_t>(m_provider->GetAnnotationKinds());
}

void CPrintProvider::PutPrintFlags(int32_t value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider->SetAnnotationKinds(static_cast<uint32_t>(value) & kPrintFlagsKept);
}

int32_t CPrintProvider::GetPaperPerPage() const { return m_provider->GetPerPagePaper(); }

void CPrintProvider::PutPaperPerPage(int32_t value) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_provider->SetPerPagePaper(value);
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CPrintProvider::GetDocumentSource() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  Platform::CRuntimePtr<CPrintDocument> source = m_source.Resolve();
  if (!source) {
    if (!m_self) ThrowEngineError(ErrorInvalidUse);
    source = Platform::NewRtObject<CPrintDocument>(Platform::CRuntimePtr<PrintProvider>(m_self));
    m_source = Platform::CWeakRef<CPrintDocument>(source.Get());
  }
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(
      static_cast<Platform::IRuntimeObject*>(source.Get()));
}

void CPrintProvider::InvalidatePreview() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (Platform::CRuntimePtr<CPrintDocument> source = m_source.Resolve()) source->InvalidatePreview();
}

// Print document source.

CPrintDocument::CPrintDocument(Platform::CRuntimePtr<PrintProvider> owner) : m_owner(std::move(owner)) {}

CPrintDocument::~CPrintDocument() {
  std::lock_guard<std::recursive_mutex> lock(Owner().GetLock());
  m_previewTarget.Reset();
}

CPrintProvider& CPrintDocument::Owner() const { return *m_owner->GetImplementation(); }

HResult CPrintDocument::GetPreviewPageCollection(IUnknown* docPackageTarget,
                                                 IPrintPreviewPageCollection** collection) {
  if (!collection) return E_POINTER;
  *collection = nullptr;
  if (!docPackageTarget) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(Owner().GetLock());
  m_previewTarget.Reset();
  m_paginated = false;
  TComPtr<IPrintPreviewDxgiPackageTarget> target;
  const HRESULT found = docPackageTarget->QueryInterface(target.ReleaseAndGetAddressOf());
  if (FAILED(found)) return found;
  m_previewTarget = std::move(target);
  *collection = this;
  return S_OK;
}

HResult CPrintDocument::Paginate(uint32_t currentJobPage, IUnknown* printTaskOptions) {
  if (!printTaskOptions) return E_INVALIDARG;
  CPrintProvider& owner = Owner();
  std::lock_guard<std::recursive_mutex> lock(owner.GetLock());
  std::unique_lock<std::recursive_mutex> drawing;
  if (owner.GetDrawingLock()) drawing = std::unique_lock<std::recursive_mutex>(*owner.GetDrawingLock());
  try {
    TComPtr<IPrintTaskOptionsCore> options;
    const HRESULT found = printTaskOptions->QueryInterface(options.ReleaseAndGetAddressOf());
    if (FAILED(found)) return found;
    ::TQ::CPrintProvider* engine = owner.GetEngine();
    const uint32_t count = engine->GetSheetCount();
    if (m_previewTarget) m_previewTarget->SetJobPageCount(PageCountType::Final, count);
    PrintPageDescription page{};
    const HRESULT described = options->GetPageDescription(currentJobPage == 0 ? 1 : currentJobPage, &page);
    if (FAILED(described)) return described;
    const tq_rect printable(page.imageableRect.left, page.imageableRect.top,
                            page.imageableRect.right - page.imageableRect.left,
                            page.imageableRect.bottom - page.imageableRect.top);
    engine->Prepare(nullptr, {page.pageSize.width, page.pageSize.height}, printable, 96);
    m_paginated = true;
    return S_OK;
  } catch (...) {
    return EngineFailure();
  }
}

HResult CPrintDocument::MakePage(uint32_t desiredJobPage, float width, float height) {
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return E_INVALIDARG;
  CPrintProvider& owner = Owner();
  std::lock_guard<std::recursive_mutex> lock(owner.GetLock());
  if (!m_paginated || !m_previewTarget) return E_INVALIDARG;
  std::unique_lock<std::recursive_mutex> drawing;
  if (owner.GetDrawingLock()) drawing = std::unique_lock<std::recursive_mutex>(*owner.GetDrawingLock());
  try {
    const uint32_t jobPage = desiredJobPage == kJobPageAppDefined ? 1 : desiredJobPage;
    if (jobPage == 0) return E_INVALIDARG;
    const float dpi = Helpers::GetLogicalDpi();
    const double pixelsWide = std::round(dpi / 96.0 * width), pixelsHigh = std::round(dpi / 96.0 * height);
    TComPtr<IDXGISurface> surface = TComPtr<IDXGISurface>::Adopt(
        owner.GetEngine()->RenderPreviewSurface(jobPage - 1, pixelsWide, pixelsHigh));
    if (!surface) return E_INVALIDARG;
    return m_previewTarget->DrawPage(jobPage, surface.Get(), dpi, dpi);
  } catch (...) {
    return EngineFailure();
  }
}

HResult CPrintDocument::MakeDocument(IUnknown* printTaskOptions, IUnknown* docPackageTarget) {
  CPrintProvider& owner = Owner();
  std::lock_guard<std::recursive_mutex> lock(owner.GetLock());
  try {
    if (!owner.GetEngine()) ThrowEngineError(ErrorInvalidUse);
    if (!printTaskOptions || !docPackageTarget) return E_INVALIDARG;
    TComPtr<IPrintTaskOptionsCore> options;
    const HRESULT found = printTaskOptions->QueryInterface(options.ReleaseAndGetAddressOf());
    if (FAILED(found)) return found;
    PrintPageDescription page{};
    const HRESULT described = options->GetPageDescription(1, &page);
    if (FAILED(described)) return described;
    const float dpi = std::min(page.dpiX, page.dpiY);
    if (!(dpi >= 1) || !std::isfinite(dpi)) return E_INVALIDARG;
    const tq_rect printable(page.imageableRect.left, page.imageableRect.top,
                            page.imageableRect.right - page.imageableRect.left,
                            page.imageableRect.bottom - page.imageableRect.top);
    std::unique_lock<std::recursive_mutex> drawing;
    if (owner.GetDrawingLock()) drawing = std::unique_lock<std::recursive_mutex>(*owner.GetDrawingLock());
    owner.GetEngine()->Prepare(docPackageTarget, {page.pageSize.width, page.pageSize.height}, printable,
                               static_cast<uint32_t>(dpi));
    owner.GetEngine()->Start(nullptr);
    return S_OK;
  } catch (...) {
    return EngineFailure();
  }
}

void CPrintDocument::InvalidatePreview() {
  std::lock_guard<std::recursive_mutex> lock(Owner().GetLock());
  if (m_previewTarget) m_previewTarget->InvalidatePreview();
}

Platform::CRuntimePtr<PrintProvider> SamplePrintProvider() {
  const uint8_t pixels[4 * 4 * 3] = {};
  ISmartPtr<::TQ::CImageDocument> document = MakeRef<::TQ::CImageDocument>();
  document->SetImage(
      CApp::Instance()->GetFactory()->CreateBitmap(4, 4, ::TQ::Graphics::BitmapRGB, pixels).Get(), 72);
  return WrapPrintProvider(ISmartPtr<::TQ::CPrintProvider>::Adopt(document->CreatePrintProvider()),
                           document.Get());
}

}  // namespace Impl
}  // namespace TQ::UWP
