#pragma once
// TQ.UWP.AcquisitionDocument: pages that came from a scanner or a camera, and the chain that
// brings them: the scan or photo on the thread pool, each scanned file made a bitmap at the
// scanner's resolution and deleted (a photo a bitmap in the camera's pixel format at its
// resolution), then the bitmaps inserted where the application asked. The insertion runs on the
// dispatcher of the thread that started the acquisition when it has one, else under the
// document's lock, which the page edits of this class take too; the index is lowered to the page
// count at that moment, so pages the application removed meanwhile cost no scanned page.

#include <cstdint>

#include "engine/documents/acquisition_document.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/documents/drawing_lock.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/acquisition_devices.h"
#include "tq/uwp/acquisition_document.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/i_acquisition_device.h"

namespace TQ::UWP {

// A new public document over the engine document, taken over; null gives null.
Platform::CRuntimePtr<AcquisitionDocument> WrapAcquisitionDocument(
    ISmartPtr<TQ::IAcquisitionDocument> document);

namespace Impl {

class CAcquisitionDocument final : public TDocumentImpl<TQ::IAcquisitionDocument> {
 public:
  explicit CAcquisitionDocument(ISmartPtr<TQ::IAcquisitionDocument> document);
  ~CAcquisitionDocument();
  void Attach(AcquisitionDocument* self) noexcept { m_self = self; }

  // A new snapshot of the machine's devices (blocks for the enumeration).
  Platform::CRuntimePtr<AcquisitionDevices> GetDevices() const;
  // An operation of uint32: the pages added. A null device raises ErrorInvalidParam, an index
  // past the page count ErrorOutOfRange, both before any device work.
  Platform::CRuntimePtr<Platform::IRuntimeObject> AcquireAsync(IAcquisitionDevice* device, uint32_t index);
  uint32_t GetPageCount() const;
  Platform::CRuntimePtr<Graphics::BitmapData> GetPage(uint32_t index) const;
  void MovePage(uint32_t from, uint32_t to);
  void RemovePage(uint32_t index);
  void InsertPage(Graphics::BitmapData* bitmap, uint32_t index);

 private:
  AcquisitionDocument* m_self = nullptr;
  DrawingLock m_lock;
};

// For the boundary sweep: an empty document.
Platform::CRuntimePtr<AcquisitionDocument> SampleAcquisitionDocument();

}  // namespace Impl
}  // namespace TQ::UWP
