#pragma once
// Printing pages through Direct2D: each page is drawn into a drawing context whose target is a
// fresh command list, which the print control adds to the job as one page of the current size.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace Graphics {
class ID2DContext;
}

namespace Print {

class IPrintControl : public IRefObject {
 public:
  // The size (1/96 inch) of the following pages; the orientation is carried by the size, and
  // without a printer service the printer name and device settings change nothing.
  virtual void SetPageSize(float width, float height, bool landscape, const char16_t* printerName,
                           IRefObject* deviceSettings) = 0;
  // A drawing context for the next page (one reference for the caller), or null.
  virtual Graphics::ID2DContext* StartPage() = 0;
  // Adds the page drawn since StartPage; without one raises ErrorInvalidUse.
  virtual void EndPage() = 0;

 protected:
  ~IPrintControl() = default;
};

class CD2DPrintControl final : public CRefCounter<IPrintControl> {
 public:
  CD2DPrintControl() = default;

  void SetPageSize(float width, float height, bool landscape, const char16_t* printerName,
                   IRefObject* deviceSettings) override;
  Graphics::ID2DContext* StartPage() override;
  void EndPage() override;

  // Makes the platform's print control for the target at `dpi`; false (logged) when there is none.
  bool CreatePrintControl(IUnknown* target, float dpi);
  // Finishes the job: the print control's answer (a failed write among them). Later calls and
  // the destructor do nothing more.
  HRESULT Close();

  float GetPageWidth() const { return m_pageWidth; }
  float GetPageHeight() const { return m_pageHeight; }
  float GetDpi() const { return m_dpi; }

 protected:
  ~CD2DPrintControl() override;

 private:
  TComPtr<ID2D1PrintControl> m_printControl;
  TComPtr<ID2D1CommandList> m_commandList;
  TComPtr<ID2D1Device> m_device;
  TComPtr<IUnknown> m_pageTicket;  // stays null: no printer service makes tickets
  float m_pageWidth = 0;
  float m_pageHeight = 0;
  float m_dpi = 72;
  bool m_closed = false;
};

}  // namespace Print
}  // namespace TQ
