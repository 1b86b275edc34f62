/*
 * Adds pages from a scanner or camera to a document and edits its page list. AcquireAsync collects
 * bitmaps on a pool thread, then inserts them together on the calling thread's dispatcher, or on
 * the pool thread when that thread has no dispatcher or the dispatcher throws. Both steps share
 * one CAcquisition, and the operation ends with the number of pages added. The page list is read
 * and changed with m_lock held, which keeps an insertion apart from edits made meanwhile on other
 * threads.
 */
#include "engine/winrt/acquisition/acquisition_document_impl.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/com_stream.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "engine/winrt/acquisition/acquisition_devices_impl.h"
#include "engine/winrt/acquisition/camera_device_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "platform/async_operation.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/com_stream_over_random_access.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/thread_pool.h"

namespace TQ::UWP {

// A null document gives a null result, so no public object stands over nothing.
Platform::CRuntimePtr<AcquisitionDocument> WrapAcquisitionDocument(
    ISmartPtr<TQ::IAcquisitionDocument> document) {
  if (!document) return nullptr;
  return AcquisitionDocument::FromImpl(std::make_unique<Impl::CAcquisitionDocument>(std::move(document)));
}

namespace Impl {

namespace {

using Operation = Platform::CAsyncOperation<uint32_t>;

constexpr uint32_t kFormatGrey = 0x118;
constexpr uint32_t kFormatIndexed8 = 0x218;

// Takes the indices over as grey levels without looking at the palette, so it suits only a palette
// whose entry n is grey n. The rows are packed to exactly width bytes each. The product is formed
// in size_t because 70000 by 70000 pixels would overflow 32 bits.
ISmartPtr<TQ::Graphics::IBitmapDataEx> GreyOfRamp(TQ::Graphics::IBitmapDataEx* indexed) {
  const uint32_t width = indexed->GetWidth(), height = indexed->GetHeight();
  std::vector<uint8_t> pixels(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = indexed->GetRow(static_cast<int32_t>(y));
    if (!row) {
      // Both ways out make this call once row access has begun; a new exit needs it too.
      indexed->GetRow(-1);
      return nullptr;
    }
    std::copy(row, row + width, pixels.begin() + static_cast<ptrdiff_t>(size_t{y} * width));
  }
  indexed->GetRow(-1);
  return CApp::Instance()->GetFactory()->CreateBitmap(width, height, kFormatGrey, pixels.data());
}

void LogAcquire(size_t files) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(4)) return;
  const std::string count = std::to_string(files);
  LogLine line(log);
  line << "TQ: "
       << "UWP# "
       << "SCAN. Aquire. Returned " << count.c_str() << " "
       << " files\n";
}

// One acquisition: what its steps share. It holds the public document and device, so the chain
// keeps them alive however early the application lets go of them.
struct CAcquisition {
  Platform::CRuntimePtr<AcquisitionDocument> document;
  Platform::CRuntimePtr<IAcquisitionDevice> device;
  // The position asked for; it is limited again at insertion.
  uint32_t index = 0;
  // Null when the calling thread has no dispatcher.
  Platform::CRuntimePtr<Platform::CCoreDispatcher> dispatcher;
  // Filled on the pool thread and read only by the insertion that follows, so it needs no lock.
  std::vector<ISmartPtr<TQ::Graphics::IBitmapDataEx>> bitmaps;
};

// The scanner's pages as bitmaps; every scanned file is deleted, loaded or not.
void CollectScans(CAcquisition& state, CScannerDevice& scanner) {
  std::vector<std::string> files;
  if (!scanner.ScanFiles(false, ScanFolder(), files)) return;
  LogAcquire(files.size());
  // The resolution and format are read once and applied to all pages of this scan.
  const double dpi = scanner.GetResolution();
  const bool grey = scanner.GetPixelFormat() == static_cast<int32_t>(kFormatGrey);
  for (const std::string& file : files) {
    // The try block is inside the loop so that one unreadable page does not cost the others.
    try {
      const WString path = OS::CSystemTools::Instance()->MultiByteToWide(file.c_str(), -1, OS::CodePageUtf8);
      ISmartPtr<IStream> stream(
          OS::CFileSystem::Instance().Open(path.c_str(), OS::OpenExisting, OS::AccessRead).Get());
      ISmartPtr<TQ::Graphics::IBitmapDataEx> bitmap =
          stream ? CApp::Instance()->GetFactory()->LoadImage(stream.Get()) : nullptr;
      // A conversion may give null, so each later step tests the bitmap again.
      if (bitmap && (bitmap->GetFormat() == TQ::Graphics::BitmapRGBA || bitmap->GetFormat() == 0x848))
        bitmap = bitmap->ConvertTo(TQ::Graphics::BitmapRGB);
      // A grey scan comes as a file with a grey ramp for its palette: its indices are its greys.
      if (bitmap && grey && bitmap->GetFormat() == kFormatIndexed8) bitmap = GreyOfRamp(bitmap.Get());
      if (bitmap) {
        bitmap->SetResolution(dpi);
        state.bitmaps.push_back(std::move(bitmap));
      }
    } catch (...) {
      // The page is lost; its file goes all the same.
    }
    // The stream's scope has ended with the try block, so the file is deleted after this function
    // has let go of it.
    unlink(file.c_str());
  }
}

// The camera's photo as a bitmap in the camera's pixel format at its resolution; nothing when
// the photo, its decoding or the conversion fails.
void CollectPhoto(CAcquisition& state, const CCameraDevice& camera) {
  Platform::CRuntimePtr<Platform::IRandomAccessStream> photo = camera.CapturePhoto();
  if (!photo) return;
  Platform::IComObjectStream* raw = nullptr;
  if (Platform::Failed(Platform::CreateComStreamOverRandomAccessStream(photo.Get(), &raw)) || !raw) return;
  auto* factory = CApp::Instance()->GetFactory();
  ISmartPtr<IComStream> stream = factory->CreateStreamOverComStream(raw);
  // The reference handed out with raw is given back here exactly once, whether or not the factory
  // made a stream.
  raw->Release();
  ISmartPtr<TQ::Graphics::IBitmapDataEx> bitmap = stream ? factory->LoadImage(stream.Get()) : nullptr;
  if (bitmap) bitmap = bitmap->ConvertTo(static_cast<uint32_t>(camera.GetPixelFormat()));
  if (!bitmap) return;
  bitmap->SetResolution(camera.GetResolution());
  state.bitmaps.push_back(std::move(bitmap));
}

}  // namespace

// The parameter has been moved into the base by the time the lock is looked up, so the lookup has
// to use m_document.
CAcquisitionDocument::CAcquisitionDocument(ISmartPtr<TQ::IAcquisitionDocument> document)
    : TDocumentImpl(std::move(document)), m_lock(DrawingLockOf(m_document.Get())) {}

CAcquisitionDocument::~CAcquisitionDocument() = default;

// Each call enumerates afresh and may block for the camera time-out. The devices are new objects,
// so one from an earlier list is unknown to GetNext of a later one.
Platform::CRuntimePtr<AcquisitionDevices> CAcquisitionDocument::GetDevices() const {
  return AcquisitionDevices::FromImpl(std::make_unique<CAcquisitionDevices>());
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CAcquisitionDocument::AcquireAsync(IAcquisitionDevice* device,
                                                                                   uint32_t index) {
  if (!device) ThrowEngineError(ErrorInvalidParam);
  // An index equal to the page count is allowed and appends: with 3 pages, 0 to 3 are valid.
  if (index > GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  // The acquisition needs a counted pointer to the public object, which m_self provides, to keep
  // the document alive.
  if (!m_self) ThrowEngineError(ErrorInvalidUse);
  auto state = std::make_shared<CAcquisition>();
  state->document = Platform::CRuntimePtr<AcquisitionDocument>(m_self);
  state->device = Platform::CRuntimePtr<IAcquisitionDevice>(device);
  state->index = index;
  // This has to be asked here: on the pool thread it would answer for that thread instead.
  state->dispatcher = Platform::CCoreDispatcher::GetForCurrentThread();
  auto operation = Platform::CRuntimePtr<Operation>::Adopt(Operation::CreatePending());
  if (!operation) throw std::bad_alloc();

  // Inserts what was collected and ends the operation with the pages added.
  auto insert = [](const std::shared_ptr<CAcquisition>& state, Operation* operation) {
    CAcquisitionDocument& self = *state->document->GetImplementation();
    uint32_t added = 0;
    try {
      std::lock_guard<std::recursive_mutex> guard(*self.m_lock);
      // The document may have lost pages while the device worked: an index of 5 with 3 images left
      // becomes 3.
      const uint32_t at = std::min(state->index, self.m_document->GetImageCount());
      for (const auto& bitmap : state->bitmaps) {
        // Adding the running count keeps the scan order: three pages inserted at 2 land at 2, 3
        // and 4.
        self.m_document->AddImage(bitmap.Get(), at + added);
        ++added;
      }
    } catch (...) {
      // Pages inserted before the failure stay in the document, and their number is reported with
      // the error. The lock is already released here, as it is for the successful end below.
      operation->Settle(Platform::AsyncStatus::Error, added, Platform::CurrentExceptionResult());
      return;
    }
    operation->Settle(Platform::AsyncStatus::Completed, added);
  };

  Platform::CRuntimePtr<Operation> pending = operation;
  const bool started = Platform::SubmitThreadPoolWork([state, pending, insert] {
    try {
      // A device that is neither kind collects nothing, and the operation completes with 0.
      if (CScannerDevice* scanner = ScannerOf(state->device.Get())) {
        CollectScans(*state, *scanner);
      } else if (CCameraDevice* camera = CameraOf(state->device.Get())) {
        CollectPhoto(*state, *camera);
      }
    } catch (...) {
      // An exception while collecting drops what was gathered, and the operation still completes,
      // with 0 pages, not with an error.
      state->bitmaps.clear();
    }
    if (state->dispatcher) {
      try {
        state->dispatcher->RunAsync(Platform::CoreDispatcherPriority::Normal,
                                    [state, pending, insert] { insert(state, pending.Get()); });
        // The insertion is now queued and will settle the operation; falling through would insert
        // the pages twice.
        return;
      } catch (...) {
        // A dispatcher that has gone takes no work: the document's lock keeps the edits apart.
      }
    }
    insert(state, pending.Get());
  });
  // Nothing will settle the pending operation in this case, so the caller gets an exception and
  // never sees it.
  if (!started) ThrowEngineError(ErrorSystem);
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(
      static_cast<Platform::IRuntimeObject*>(operation.Get()));
}

uint32_t CAcquisitionDocument::GetPageCount() const {
  std::lock_guard<std::recursive_mutex> guard(*m_lock);
  return m_document->GetImageCount();
}

Platform::CRuntimePtr<Graphics::BitmapData> CAcquisitionDocument::GetPage(uint32_t index) const {
  std::lock_guard<std::recursive_mutex> guard(*m_lock);
  // The range test is made under the same lock as the access, so the count cannot change between
  // them.
  if (index >= m_document->GetImageCount()) ThrowEngineError(ErrorOutOfRange);
  return Graphics::WrapBitmap(m_document->GetImageAt(index));
}

void CAcquisitionDocument::MovePage(uint32_t from, uint32_t to) {
  // Equal indices return before the range test, so even a pair past the end does nothing and
  // raises nothing.
  if (from == to) return;
  std::lock_guard<std::recursive_mutex> guard(*m_lock);
  const uint32_t count = m_document->GetImageCount();
  if (from >= count || to >= count) ThrowEngineError(ErrorOutOfRange);
  m_document->MoveImage(from, to);
}

void CAcquisitionDocument::RemovePage(uint32_t index) {
  std::lock_guard<std::recursive_mutex> guard(*m_lock);
  if (index >= m_document->GetImageCount()) ThrowEngineError(ErrorOutOfRange);
  m_document->RemoveImage(index);
}

void CAcquisitionDocument::InsertPage(Graphics::BitmapData* bitmap, uint32_t index) {
  TQ::Graphics::IBitmapDataEx* engine = bitmap ? Graphics::EngineBitmapOf(bitmap) : nullptr;
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  std::lock_guard<std::recursive_mutex> guard(*m_lock);
  // Unlike GetPage and RemovePage, this accepts the page count itself, which appends.
  if (index > m_document->GetImageCount()) ThrowEngineError(ErrorOutOfRange);
  m_document->AddImage(engine, index);
}

Platform::CRuntimePtr<AcquisitionDocument> SampleAcquisitionDocument() {
  return WrapAcquisitionDocument(CApp::Instance()->GetFactory()->CreateAcquisitionDocument());
}

}  // namespace Impl
}  // namespace TQ::UWP
