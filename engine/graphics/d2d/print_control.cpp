/*
 * Turns a series of drawn pages into one print job. CreatePrintControl comes first, since it makes
 * the device and the platform control that the other calls use. After that each page is a
 * StartPage, drawing into the returned context, and an EndPage. The page travels in m_commandList,
 * which StartPage fills and EndPage empties, and Close finishes the job.
 */
#include "engine/graphics/d2d/print_control.h"

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/d2d/d2d_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/os/system_tools.h"

namespace TQ::Print {

namespace {

// A result written as the logger writes addresses.
void LogResult(const char* text, HRESULT hr) {
  // The cast through uint32_t stops sign extension on 64-bit builds: 0x80004005 is logged as that
  // and not as 0xFFFFFFFF80004005.
  Graphics::LogD2DAddress(2, text,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<uint32_t>(hr))));
}

}  // namespace

CD2DPrintControl::~CD2DPrintControl() {
  // A control dropped without Close still completes its job.
  Close();
}

HRESULT CD2DPrintControl::Close() {
  if (m_closed) return S_OK;
  // Set before the control is closed, so its result is given once; a second call gets S_OK even if
  // the first one failed.
  m_closed = true;
  // A page started but not ended is dropped here and does not reach the job.
  m_commandList.Reset();
  return m_printControl ? m_printControl->Close() : S_OK;
}

bool CD2DPrintControl::CreatePrintControl(IUnknown* target, float dpi) {
  OS::ISystemTools* tools = OS::CSystemTools::Instance();
  TComPtr<IWICImagingFactory> wic = tools->GetWICLibrary()->CreateImagingFactory();
  if (!wic) {
    Graphics::LogD2D(2, "CreatePrintControl - IWICImagingFactory is not available");
    return false;
  }
  // Kept as a member because StartPage must make its contexts on this same device; Direct2D does
  // not mix command lists and a print control from different devices.
  m_device = tools->GetD2DLibrary()->CreateD2DDevice();
  if (!m_device) {
    Graphics::LogD2D(2, "CreatePrintControl - can't create device");
    return false;
  }
  m_printControl.Reset();
  const D2D1_PRINT_CONTROL_PROPERTIES properties = {D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, dpi,
                                                    D2D1_COLOR_SPACE_SRGB};
  const HRESULT hr =
      m_device->CreatePrintControl(wic.Get(), target, &properties, m_printControl.ReleaseAndGetAddressOf());
  m_dpi = dpi;
  if (FAILED(hr) || !m_printControl) {
    LogResult("CreatePrintControl failed, ", FAILED(hr) ? hr : E_FAIL);
    m_printControl.Reset();
    return false;
  }
  return true;
}

// Set the size before StartPage: it becomes the extent of the command list there and is read again
// by EndPage for AddPage.
void CD2DPrintControl::SetPageSize(float width, float height, bool, const char16_t*, IRefObject*) {
  m_pageWidth = width;
  m_pageHeight = height;
  // A ticket would come from a printer service with the device settings; there is none here.
  m_pageTicket.Reset();
}

Graphics::ID2DContext* CD2DPrintControl::StartPage() {
  ISmartPtr<OS::CD2DContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateContextOnDevice(m_device.Get());
  if (!context) {
    Graphics::LogD2D(2, "StartPage: invalid DC");
    return nullptr;
  }
  TComPtr<ID2D1DeviceContext> deviceContext;
  if (ID2D1RenderTarget* target = context->GetD2DTarget())
    target->QueryInterface(ID2D1DeviceContext::kIID,
                           reinterpret_cast<void**>(deviceContext.ReleaseAndGetAddressOf()));
  if (!deviceContext) {
    Graphics::LogD2D(2, "StartPage: can't get target");
    return nullptr;
  }
  // A page started again before it ended is dropped.
  m_commandList.Reset();
  const HRESULT hr = deviceContext->CreateCommandList(m_commandList.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !m_commandList) {
    LogResult("StartPage: can't create CL, ", FAILED(hr) ? hr : E_FAIL);
    m_commandList.Reset();
  }
  // Drawing that bounds itself by the target's size sees the page.
  if (m_commandList) m_commandList->SetExtent(D2D1_SIZE_F{m_pageWidth, m_pageHeight});
  // If no list could be made the target is null and the context is still returned; EndPage then
  // raises ErrorInvalidUse.
  deviceContext->SetTarget(m_commandList.Get());
  deviceContext->SetDpi(m_dpi, m_dpi);
  return context.Detach();
}

void CD2DPrintControl::EndPage() {
  if (!m_commandList) ThrowEngineError(ErrorInvalidUse);
  if (!m_printControl) Graphics::ThrowPlatformError(E_POINTER);
  // Moving the list out leaves the member empty whatever follows, so a second EndPage raises
  // instead of adding the page twice.
  TComPtr<ID2D1CommandList> list = std::move(m_commandList);
  // Direct2D accepts a command list as a page only after it has been closed.
  list->Close();
  const HRESULT hr =
      m_printControl->AddPage(list.Get(), D2D1_SIZE_F{m_pageWidth, m_pageHeight}, m_pageTicket.Get());
  if (FAILED(hr)) LogResult("EndPage: can't add page, ", hr);
}

}  // namespace TQ::Print
