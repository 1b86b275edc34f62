// The print control of the drawing stand-in: pages go to the print stand-in's target.

#include <cmath>

#include "platform/d2d/command_list.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/print/print_target.h"

namespace TQ::Platform::D2D {
namespace {

// Hands closed command lists on to the print target as pages until Close ends the job. The factory
// function below checks its arguments before it builds one, so the methods use m_target without a
// null test.
class CPrintControl final : public TComObject<ID2D1PrintControl> {
 public:
  // The stand-in draws every page as vectors and bitmaps as they come: nothing is rasterised at
  // the raster DPI.
  explicit CPrintControl(Print::IPrintDocumentPackageTarget* target) : m_target(target) {}

  HRESULT AddPage(ID2D1CommandList* commandList, D2D1_SIZE_F size, void*, D2D1_TAG* tag1,
                  D2D1_TAG* tag2) override {
    // Both tags are cleared before any check, so a caller reads 0 on the failure paths too.
    if (tag1) *tag1 = 0;
    if (tag2) *tag2 = 0;
    if (m_closed) return D2DERR_WRONG_STATE;
    // The cast gives null for a null list and for one of another implementation; both end in
    // E_INVALIDARG.
    auto* list = dynamic_cast<CCommandList*>(commandList);
    if (!list || !list->Closed() || !std::isfinite(size.width) || !std::isfinite(size.height) ||
        !(size.width > 0) || !(size.height > 0))
      return E_INVALIDARG;
    return m_target->AddPage(list, size);
  }
  HRESULT Close() override {
    if (m_closed) return D2DERR_WRONG_STATE;
    // Set before the target is closed, so even if that fails, a second Close returns
    // D2DERR_WRONG_STATE and never reaches the target again.
    m_closed = true;
    return m_target->Close();
  }

 protected:
  ~CPrintControl() override = default;

 private:
  TComPtr<Print::IPrintDocumentPackageTarget> m_target;
  bool m_closed = false;
};

}  // namespace

HRESULT CreatePrintControlObject(void* documentTarget, const void* properties, ID2D1PrintControl** control) {
  if (!control) return E_POINTER;
  *control = nullptr;
  TComPtr<Print::IPrintDocumentPackageTarget> target;
  // The void pointer must have been made from an IUnknown pointer, since this cast adjusts
  // nothing.
  auto* unknown = static_cast<IUnknown*>(documentTarget);
  if (!unknown ||
      FAILED(unknown->QueryInterface(Print::IPrintDocumentPackageTarget::kIID,
                                     reinterpret_cast<void**>(target.ReleaseAndGetAddressOf()))) ||
      !target)
    return E_INVALIDARG;
  // Null properties keep these defaults, whose 150 passes the check below; p is only validated,
  // not handed to the control.
  D2D1_PRINT_CONTROL_PROPERTIES p = {D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, 150, D2D1_COLOR_SPACE_SRGB};
  if (properties) p = *static_cast<const D2D1_PRINT_CONTROL_PROPERTIES*>(properties);
  if (!std::isfinite(p.rasterDPI) || !(p.rasterDPI > 0)) return E_INVALIDARG;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreatePrintControl); FAILED(fault)) return fault;
  *control = new CPrintControl(target.Get());
  return S_OK;
}

}  // namespace TQ::Platform::D2D
