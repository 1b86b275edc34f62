// The public acquisition classes over SANE's test backend (two devices, a flatbed and a 10-sheet
// feeder, modes Gray and Color, 1 to 1200 dpi): the device list and its lookups, the scanner's
// settings, the document's argument checks and page edits, and a feeder scan that lands where
// the application's edits left room for it. Cameras are the media library's picture generators
// and files registered as capture devices for a test's length: their place in the list, their
// settings, photos that become pages, and sources that break.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "engine/winrt/acquisition/acquisition_devices_impl.h"
#include "engine/winrt/acquisition/acquisition_document_impl.h"
#include "engine/winrt/acquisition/camera_device_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "platform/async_operation.h"
#include "platform/media/capture_devices.h"
#include "platform/media/media_capture.h"
#include "platform/rt/core_dispatcher.h"
#include "tests/common/heap_peak.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"
#include "tests/winrt/support/result_of.h"

// SANE's test backend leaks a buffer of its own in some modes: the leak check is not to report it
// as this program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace TQ::UWP {
namespace {

using Testing::Boundary;
using Testing::ResultOf;

// SANE reads its configuration once a process: the test backend with its colour pattern.
struct Sane {
  ::TQ::Testing::CTempFolder config{"winrt-sane"};
  ::TQ::Testing::CTempFolder temp{"winrt-scan-temp"};
  // Runs before SANE is first used. The private configuration names the test backend alone, and
  // the system's test.conf is copied line by line with its picture setting replaced by the grid.
  // If that file cannot be read, the copy is empty.
  Sane() {
    config.Write("dll.conf", "test\n");
    std::ifstream in("/etc/sane.d/test.conf");
    std::string conf, line;
    while (std::getline(in, line))
      conf += (line.rfind("test-picture", 0) == 0 ? "test-picture \"Grid\"" : line) + "\n";
    config.Write("test.conf", conf);
    // The last argument replaces a value already set outside, so the tests do not depend on the
    // caller's environment.
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    // Widens byte by byte, which is right for an ASCII path.
    const std::u16string folder(temp.Path().begin(), temp.Path().end());
    // Scanned files go to a folder of the tests' own, so a test can check that the folder is empty
    // again afterwards.
    OS::CSystemTools::Instance()->SetTemporaryFolder(WString(folder.c_str()));
  }
};
// Created on first use and never deleted, so the object stays valid for anything that still runs
// while the process ends.
const Sane& TheSane() {
  static const Sane* sane = new Sane();
  return *sane;
}

// The way each test here gets its document. The SANE set-up comes first, because the configuration
// must be in place before a document can lead to a device list.
Platform::CRuntimePtr<AcquisitionDocument> NewDocument() {
  TheSane();
  return WrapAcquisitionDocument(CApp::Instance()->GetFactory()->CreateAcquisitionDocument());
}

// Walks the list from its start, which a null argument asks for, until an id matches. The result
// is null both when no device has the id and when the device with it is not a scanner.
Platform::CRuntimePtr<ScannerDevice> Scanner(AcquisitionDevices* devices, const char16_t* id) {
  for (auto d = devices->GetNext(nullptr); d; d = devices->GetNext(d.Get()))
    if (d->GetId() == Platform::HString(id))
      return Platform::CRuntimePtr<ScannerDevice>(dynamic_cast<ScannerDevice*>(d.Get()));
  return nullptr;
}

// A new document and device list, and one scanner of the list.
struct Bench {
  // The initialisers depend on this order: the list comes from the document, and the constructor
  // then looks for the scanner in the list.
  Platform::CRuntimePtr<AcquisitionDocument> document = NewDocument();
  Platform::CRuntimePtr<AcquisitionDevices> devices = document->GetDevices();
  Platform::CRuntimePtr<ScannerDevice> scanner;
  explicit Bench(const char16_t* id) : scanner(Scanner(devices.Get(), id)) {}
};

// Waits for the whole acquisition and returns the number of pages added. The largest uint32_t
// stands for no operation, a timeout or an operation that failed, which keeps those apart from a
// completed acquisition that added 0 pages.
uint32_t Acquire(AcquisitionDocument* document, IAcquisitionDevice* device, uint32_t index) {
  auto operation = Platform::RtAs<Platform::CAsyncOperation<uint32_t>>(document->AcquireAsync(device, index));
  if (!operation || operation->Wait(std::chrono::minutes(2)) != Platform::AsyncStatus::Completed) return ~0u;
  return operation->GetResults();
}

TEST(AcquisitionDevicesTest, TheListAndItsLookups) {
  auto document = NewDocument();
  auto devices = document->GetDevices();
  auto first = devices->GetNext(nullptr);
  ASSERT_TRUE(first);
  auto second = devices->GetNext(first.Get());
  ASSERT_TRUE(second);
  EXPECT_EQ(std::u16string(first->GetId().Data()), u"test:0");
  EXPECT_EQ(std::u16string(second->GetId().Data()), u"test:1");
  // The list ends after two devices, so no camera registered by another test is left in it.
  EXPECT_FALSE(devices->GetNext(second.Get()));
  EXPECT_EQ(first->GetKind(), AcquisitionScanner);
  // Both devices share one name: the first is found. A device of another list is no device of
  // this one, though it has the same name.
  EXPECT_EQ(devices->FindByName(first->GetName()).Get(), first.Get());
  // Each call makes a list with device objects of its own, and membership goes by object, not by
  // id or name.
  auto other = document->GetDevices();
  EXPECT_FALSE(devices->GetNext(other->GetNext(nullptr).Get()));
  // An unknown name is an ordinary miss and gives null, whereas an empty one is refused as a bad
  // argument.
  EXPECT_FALSE(devices->FindByName(Platform::HString(u"no such scanner")));
  EXPECT_EQ(ResultOf([&] { devices->FindByName(Platform::HString(u"")); }), Boundary(ErrorInvalidParam));
}

TEST(AcquisitionDevicesTest, ScannerSettings) {
  Bench bench(u"test:0");
  auto& scanner = bench.scanner;
  ASSERT_TRUE(scanner);
  struct FormatCase {
    int32_t put;
    Platform::HResult error;
    int32_t read;
  };
  // The test backend has no line art.
  for (const FormatCase& c : {FormatCase{0x438, 0, 0x438}, FormatCase{0x118, 0, 0x118},
                              FormatCase{0x211, Boundary(ErrorSystem), 0x118},
                              FormatCase{0x448, Boundary(ErrorInvalidParam), 0x118}}) {
    SCOPED_TRACE(c.put);
    // A refused format leaves the last accepted one in place. The two refusals differ: one comes
    // back as a system error and the other as an invalid argument.
    EXPECT_EQ(ResultOf([&] { scanner->PutPixelFormat(c.put); }), c.error);
    EXPECT_EQ(scanner->GetPixelFormat(), c.read);
  }
  struct ResolutionCase {
    uint32_t put, read;
  };
  for (const ResolutionCase& c :
       {ResolutionCase{150, 150}, ResolutionCase{5000, 1200}, ResolutionCase{0, 1}}) {
    SCOPED_TRACE(c.put);
    // Resolutions are never refused but brought into the device's range: 5000 becomes 1200 and 0
    // becomes 1.
    scanner->PutResolution(c.put);
    EXPECT_EQ(scanner->GetResolution(), c.read);
  }
  Graphics::tq_rect region{72, 72, 144, 144};
  scanner->PutScanRegion(region);
  // The region was set once, before the source is chosen, and has to read back the same with the
  // feeder and with the flatbed.
  for (bool flatbed : {false, true}) {
    scanner->PutPreferFlatbed(flatbed);
    const Graphics::tq_rect back = scanner->GetScanRegion();
    // Within one device pixel at the device's finest resolution.
    EXPECT_NEAR(back.x, 72, 72.0 / 1200);
    // The tolerance is 72 / 1200 = 0.06 region units, since the device stores the region in steps
    // of its own.
    EXPECT_NEAR(back.width, 144, 72.0 / 1200);
  }
  // A negative width is refused with the platform's own code, not with a translated engine error,
  // and the region set before survives.
  EXPECT_EQ(ResultOf([&] { scanner->PutScanRegion({0, 0, -1, 10}); }), Platform::kInvalidArgument);
  EXPECT_NEAR(scanner->GetScanRegion().width, 144, 72.0 / 1200);
}

// The argument checks come first, while the document is empty, so that any index above 0 is out of
// range.
TEST(AcquisitionDocumentTest, ArgumentsAndPageEdits) {
  Bench bench(u"test:0");
  auto& document = bench.document;
  auto& scanner = bench.scanner;
  ASSERT_TRUE(scanner);
  EXPECT_EQ(ResultOf([&] { document->AcquireAsync(nullptr, 0); }), Boundary(ErrorInvalidParam));
  // Index 0 would be valid here, as it means the end of an empty document; 1 is already past it.
  EXPECT_EQ(ResultOf([&] { document->AcquireAsync(scanner.Get(), 1); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { document->InsertPage(nullptr, 0); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { document->RemovePage(0); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { document->MovePage(7, 7); }), 0) << "equal indices, even out of range";
  EXPECT_EQ(ResultOf([&] { document->MovePage(0, 1); }), Boundary(ErrorOutOfRange));
  // Two flatbed pages, one grey and one in colour, each at the scanner's resolution.
  scanner->PutPreferFlatbed(true);
  // A low resolution keeps the scans small and quick.
  scanner->PutResolution(30);
  scanner->PutPixelFormat(0x118);
  EXPECT_EQ(Acquire(document.Get(), scanner.Get(), 0), 1u);
  scanner->PutPixelFormat(0x438);
  // Again at index 0, so the new page goes in front of the first one: the colour page is now page
  // 0 and the grey one page 1.
  EXPECT_EQ(Acquire(document.Get(), scanner.Get(), 0), 1u);
  ASSERT_EQ(document->GetPageCount(), 2u);
  EXPECT_EQ(document->GetPage(0)->GetPixelFormat(), 0x438u);
  EXPECT_EQ(document->GetPage(1)->GetPixelFormat(), 0x118u);
  EXPECT_EQ(document->GetPage(0)->GetResolution(), 30u);
  // Pages therefore cannot be recognised by comparing wrapper pointers, which is why the checks
  // around this one tell them apart by pixel format.
  EXPECT_NE(document->GetPage(0).Get(), document->GetPage(0).Get()) << "a new wrapper each call";
  document->MovePage(1, 0);
  EXPECT_EQ(document->GetPage(0)->GetPixelFormat(), 0x118u);
  // A page already in the document can be inserted again. Index 2 equals the page count, so it
  // goes to the end and the count becomes 3.
  document->InsertPage(document->GetPage(1).Get(), 2);
  EXPECT_EQ(document->GetPageCount(), 3u);
  EXPECT_EQ(ResultOf([&] { document->GetPage(3); }), Boundary(ErrorOutOfRange));
}

TEST(AcquisitionDocumentTest, AFeederScanLandsWhereTheEditsLeftRoom) {
  Bench bench(u"test:1");
  auto& document = bench.document;
  auto& scanner = bench.scanner;
  ASSERT_TRUE(scanner);
  scanner->PutPreferFlatbed(false);
  scanner->PutResolution(25);
  scanner->PutPixelFormat(0x438);
  // One acquisition from the feeder brings in all ten sheets.
  ASSERT_EQ(Acquire(document.Get(), scanner.Get(), 0), 10u);
  ASSERT_EQ(document->GetPageCount(), 10u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(document->GetPage(i)->GetResolution(), 25u);
  EXPECT_TRUE(std::filesystem::is_empty(TheSane().temp.Path())) << "scanned files left behind";

  // Started at the end; the application removes pages before the insertion, which waits for
  // the document's lock: the pages come at the new end instead of being lost.
  Platform::CRuntimePtr<Platform::CAsyncOperation<uint32_t>> operation;
  ::TQ::IBaseDocument* engine = UnwrapDocument(document.Get());
  // The engine's document is needed for its lock, which the wrapper is not asked for.
  ASSERT_TRUE(engine);
  {
    // Holding this lock keeps the scan's insertion out until the removals are done. It is
    // recursive, so calls on this same thread that take it again do not block.
    DrawingLock lock = DrawingLockOf(engine);
    std::lock_guard<std::recursive_mutex> guard(*lock);
    operation =
        Platform::RtAs<Platform::CAsyncOperation<uint32_t>>(document->AcquireAsync(scanner.Get(), 10));
    // Takes away 6 of the 10 pages while the operation still holds index 10. With 4 pages left
    // that index is past the end, so the ten new pages go in at 4 and the total is 14. The block
    // then ends and frees the lock; waiting for the operation while holding it would keep the
    // insertion from ever finishing.
    for (int i = 0; i < 6; ++i) document->RemovePage(0);
  }
  ASSERT_TRUE(operation);
  ASSERT_EQ(operation->Wait(std::chrono::minutes(2)), Platform::AsyncStatus::Completed);
  EXPECT_EQ(operation->GetResults(), 10u);
  EXPECT_EQ(document->GetPageCount(), 14u);
  EXPECT_TRUE(std::filesystem::is_empty(TheSane().temp.Path()));
}

TEST(AcquisitionDocumentTest, StartedOnADispatcherThreadThePagesComeInOnIt) {
  Bench bench(u"test:0");
  auto& document = bench.document;
  auto& scanner = bench.scanner;
  ASSERT_TRUE(scanner);
  scanner->PutPreferFlatbed(true);
  scanner->PutResolution(25);
  // Start values that no correct run produces, so the checks at the end fail if the thread leaves
  // early. The thread just stores what it saw, and the checks are made after it has been joined.
  uint32_t before = ~0u, after = ~0u;
  Platform::AsyncStatus waiting = Platform::AsyncStatus::Error;
  std::thread ui([&] {
    // The dispatcher has to exist on this thread before the acquisition starts, because the
    // operation picks its thread for the insertion when it is started.
    auto dispatcher = Platform::CCoreDispatcher::CreateForCurrentThread();
    auto operation =
        Platform::RtAs<Platform::CAsyncOperation<uint32_t>>(document->AcquireAsync(scanner.Get(), 0));
    if (!operation) return;
    // The scan of one small page is long done by then; the insertion waits for this thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // Taken before the dispatcher has run anything: the operation is still going on and the
    // document still empty, although the scan had time to finish.
    waiting = operation->GetStatus();
    before = document->GetPageCount();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Runs the queued work by hand, since blocking in Wait on this thread would hold up the very
    // insertion it waits for. The deadline ends the loop if the operation never completes.
    while (operation->GetStatus() == Platform::AsyncStatus::Started &&
           std::chrono::steady_clock::now() < giveUp) {
      dispatcher->RunUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    after = operation->GetStatus() == Platform::AsyncStatus::Completed ? operation->GetResults() : ~0u;
  });
  ui.join();
  EXPECT_EQ(waiting, Platform::AsyncStatus::Started);
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(after, 1u);
  EXPECT_EQ(document->GetPageCount(), 1u);
}

TEST(AcquisitionDocumentTest, TheChainOutlivesTheApplicationsReferences) {
  Bench bench(u"test:0");
  auto& document = bench.document;
  auto& scanner = bench.scanner;
  ASSERT_TRUE(scanner);
  scanner->PutPreferFlatbed(true);
  scanner->PutResolution(25);
  auto operation =
      Platform::RtAs<Platform::CAsyncOperation<uint32_t>>(document->AcquireAsync(scanner.Get(), 0));
  // These names are references into the bench, so the assignments drop the application's own
  // references while the scan is under way. From here on the operation is the one object the test
  // still holds.
  document = nullptr;
  bench.devices = nullptr;
  scanner = nullptr;
  ASSERT_TRUE(operation);
  ASSERT_EQ(operation->Wait(std::chrono::minutes(2)), Platform::AsyncStatus::Completed);
  EXPECT_EQ(operation->GetResults(), 1u);
}

// Cameras.

// A capture source registered as a camera while the object lives.
struct RegisteredCamera {
  // Kept because the source is unregistered by its id; the constructor's parameter of the same
  // name covers it there.
  std::u16string id;
  RegisteredCamera(const char16_t* name, const char16_t* id, const std::string& format,
                   const std::string& url)
      : id(id) {
    // The description carries the name and id shown in the device list; the format and url say
    // what the media library opens as the camera's picture source.
    Platform::RegisterCaptureSource({name, id, true}, {format, url, true});
  }
  // Unregistering here keeps the camera out of later tests' lists, also when a fatal assertion
  // leaves the test early.
  ~RegisteredCamera() { Platform::UnregisterCaptureSource(id); }
};

// The camera's counterpart of the scanner lookup: null when the id is missing or belongs to
// another kind of device.
Platform::CRuntimePtr<CameraDevice> Camera(AcquisitionDevices* devices, const std::u16string& id) {
  for (auto d = devices->GetNext(nullptr); d; d = devices->GetNext(d.Get()))
    if (d->GetId() == Platform::HString(id.c_str()))
      return Platform::CRuntimePtr<CameraDevice>(dynamic_cast<CameraDevice*>(d.Get()));
  return nullptr;
}

// The photo operation's stream, or null when there was none.
Platform::CRuntimePtr<Platform::IRandomAccessStream> Photo(CameraDevice* camera) {
  using Stream = Platform::CRuntimePtr<Platform::IRandomAccessStream>;
  auto operation = Platform::RtAs<Platform::CAsyncOperation<Stream>>(camera->CapturePhotoAsync());
  // A null result has two causes: the operation did not complete within a minute, or it completed
  // without a picture.
  if (!operation || operation->Wait(std::chrono::minutes(1)) != Platform::AsyncStatus::Completed)
    return nullptr;
  return operation->GetResults();
}

// Uses the steady clock, so a change of the system time cannot distort a measured duration.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(CameraDeviceTest, CamerasFollowTheScannersAndKeepTheirSettings) {
  // Both cameras are registered before the device list is made, so that they are in it.
  RegisteredCamera a(u"Camera A", u"cam-a", "lavfi", "testsrc2=size=64x48");
  RegisteredCamera b(u"Camera B", u"cam-b", "lavfi", "testsrc2=size=64x48");
  auto document = NewDocument();
  auto devices = document->GetDevices();
  std::vector<std::u16string> ids;
  std::vector<int32_t> kinds;
  for (auto d = devices->GetNext(nullptr); d; d = devices->GetNext(d.Get())) {
    ids.emplace_back(d->GetId().View());
    kinds.push_back(d->GetKind());
  }
  // The scanners come first, then the cameras in the order they were registered.
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"test:0", u"test:1", u"cam-a", u"cam-b"}));
  EXPECT_EQ(kinds, (std::vector<int32_t>{AcquisitionScanner, AcquisitionScanner, AcquisitionCamera,
                                         AcquisitionCamera}));
  auto camera = Camera(devices.Get(), u"cam-b");
  ASSERT_TRUE(camera);
  // The list hands out its devices by their common interface, so the camera is converted to that
  // type before the pointers are compared.
  EXPECT_EQ(devices->FindByName(Platform::HString(u"Camera B")).Get(),
            static_cast<IAcquisitionDevice*>(camera.Get()));
  // What a camera starts with before anything is set.
  EXPECT_EQ(camera->GetResolution(), 300u);
  EXPECT_EQ(camera->GetPixelFormat(), 0x438);

  struct ResolutionCase {
    uint32_t put, read;
  };
  for (const ResolutionCase& c : {ResolutionCase{10, 72}, ResolutionCase{72, 72}, ResolutionCase{150, 150},
                                  ResolutionCase{4096, 4096}, ResolutionCase{5000, 4096}}) {
    SCOPED_TRACE(c.put);
    // Values outside 72 to 4096 are moved to the nearer end: 10 becomes 72 and 5000 becomes 4096.
    camera->PutResolution(c.put);
    EXPECT_EQ(camera->GetResolution(), c.read);
  }
  struct FormatCase {
    int32_t put;
    Platform::HResult error;
    int32_t read;
  };
  // Formats with alpha and CMYK are refused and change nothing; others are kept as they are.
  for (const FormatCase& c :
       {FormatCase{0x118, 0, 0x118}, FormatCase{0x848, Boundary(ErrorInvalidParam), 0x118},
        FormatCase{0x448, Boundary(ErrorInvalidParam), 0x118},
        FormatCase{0x8048, Boundary(ErrorInvalidParam), 0x118},
        FormatCase{0, Boundary(ErrorInvalidParam), 0x118}, FormatCase{0x211, 0, 0x211}}) {
    SCOPED_TRACE(c.put);
    // Each refusal is followed by a read that must still give 0x118. The last case is a format the
    // test scanner turned down but a camera accepts.
    EXPECT_EQ(ResultOf([&] { camera->PutPixelFormat(c.put); }), c.error);
    EXPECT_EQ(camera->GetPixelFormat(), c.read);
  }
}

TEST(CameraDocumentTest, APhotoBecomesAPageInTheCamerasFormatAtItsResolution) {
  RegisteredCamera registered(u"Camera", u"cam", "lavfi", "testsrc2=size=320x240");
  auto document = NewDocument();
  auto devices = document->GetDevices();
  auto camera = Camera(devices.Get(), u"cam");
  ASSERT_TRUE(camera);
  struct Case {
    int32_t format;
    uint32_t dpi;  // 0: the camera's own
    uint32_t pageDpi;
  };
  uint32_t pages = 0;
  // The first case leaves the resolution alone and so gets the camera's default of 300.
  for (const Case& c : {Case{0x438, 0, 300}, Case{0x118, 150, 150}}) {
    SCOPED_TRACE(c.format);
    camera->PutPixelFormat(c.format);
    if (c.dpi) camera->PutResolution(c.dpi);
    // The running count is also the index just past the last page, so each photo is appended.
    ASSERT_EQ(Acquire(document.Get(), camera.Get(), pages), 1u);
    auto page = document->GetPage(pages++);
    EXPECT_EQ(page->GetPixelFormat(), static_cast<uint32_t>(c.format));
    EXPECT_EQ(page->GetResolution(), c.pageDpi);
    // The size in pixels is the picture's own whatever the resolution: 150 or 300 dpi is recorded
    // with the page and does not scale it.
    EXPECT_EQ(page->GetWidth(), 320u);
    EXPECT_EQ(page->GetHeight(), 240u);
  }
  // The photo itself: a 24-bit BMP file of the generator's size, the stream at its start.
  auto photo = Photo(camera.Get());
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->GetPosition(), 0u);
  // The headers of a BMP file take 14 + 40 = 54 bytes. A row is 320 * 3 = 960 bytes, a multiple of
  // 4 that needs no padding, so 240 rows make 230400 and the file 230454. The format and
  // resolution set for pages above do not change the photo.
  EXPECT_EQ(photo->GetSize(), 54u + 320u * 3 * 240);
}

TEST(CameraDeviceTest, TheMediaCaptureIsMadeOnceAndKeptThoughItFailed) {
  RegisteredCamera good(u"Good", u"cam-good", "lavfi", "testsrc2=size=64x48");
  RegisteredCamera bad(u"Bad", u"cam-bad", "lavfi", "nosuchsource");
  auto document = NewDocument();
  auto devices = document->GetDevices();
  using Capture = Platform::CRuntimePtr<Platform::CMediaCapture>;
  // Hands back both the capture and the status, because a null capture alone would not tell a
  // failed operation from one that completed with nothing.
  const auto capture = [](CameraDevice* camera, Platform::AsyncStatus& status) -> Capture {
    auto operation = Platform::RtAs<Platform::CAsyncOperation<Capture>>(camera->GetMediaCaptureAsync());
    status = operation ? operation->Wait(std::chrono::minutes(1)) : Platform::AsyncStatus::Error;
    return status == Platform::AsyncStatus::Completed ? operation->GetResults() : nullptr;
  };
  Platform::AsyncStatus status;
  auto camera = Camera(devices.Get(), u"cam-good");
  ASSERT_TRUE(camera);
  Capture first = capture(camera.Get(), status);
  ASSERT_TRUE(first);
  // The second call gives the very same object, so the camera keeps its capture instead of opening
  // the source again.
  EXPECT_EQ(capture(camera.Get(), status).Get(), first.Get());
  EXPECT_TRUE(Photo(camera.Get()));

  // The first initialisation fails the operation; the capture is kept, later photos are null.
  auto broken = Camera(devices.Get(), u"cam-bad");
  ASSERT_TRUE(broken);
  EXPECT_FALSE(capture(broken.Get(), status));
  EXPECT_EQ(status, Platform::AsyncStatus::Error);
  // The second request completes although the first one failed: the capture made then is handed
  // out without being initialised again. Having it is no proof that the source works, as the photo
  // below shows.
  Capture kept = capture(broken.Get(), status);
  EXPECT_EQ(status, Platform::AsyncStatus::Completed);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(Photo(broken.Get()));
}

TEST(CameraDocumentTest, SourcesThatBreakGiveNoPageAndEndInTime) {
  ::TQ::Testing::CTempFolder folder("winrt-camera");
  // One whole JPEG picture, then bytes that are none; and bytes alone.
  const std::string picture = folder.File("one.mjpeg");
  ASSERT_TRUE(::TQ::Testing::MakeClip(
      {"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", "-f", "mjpeg", picture}));
  std::string bytes = ::TQ::Testing::ReadFile(picture);
  ASSERT_FALSE(bytes.empty());
  // 64 KiB of bytes computed from their index, so the file is the same in each run and a failure
  // can be repeated. Byte 1, for example, is the low byte of 2654435761 >> 13, which is 0xBB.
  std::string noise(1 << 16, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  folder.Write("broken.mjpeg", bytes + noise);
  folder.Write("noise.mjpeg", noise);

  struct Case {
    const char* what;
    std::string format, url;
    std::vector<uint32_t> pages;  // pages added by each acquisition in turn
  };
  // An expected 0 means that the operation completed and added nothing; one that ended in an error
  // would give the largest uint32_t instead. Repeating the acquisition shows that a source which
  // broke or ended stays harmless afterwards. The clip of 0.04 seconds holds a single frame at the
  // generator's default of 25 a second.
  for (const Case& c :
       {Case{"a source that does not open", "lavfi", "nosuchsource", {0}},
        Case{"a file that is no picture", "mjpeg", folder.File("noise.mjpeg"), {0, 0}},
        Case{"a picture, then the source breaks", "mjpeg", folder.File("broken.mjpeg"), {1, 0, 0}},
        Case{"a picture, then the source ends", "lavfi", "testsrc2=size=64x48:duration=0.04", {1, 0}}}) {
    SCOPED_TRACE(c.what);
    // Registered anew in each round and gone at its end, so that the cases can share one id.
    RegisteredCamera registered(u"Camera", u"cam-broken", c.format, c.url);
    auto document = NewDocument();
    auto devices = document->GetDevices();
    auto camera = Camera(devices.Get(), u"cam-broken");
    ASSERT_TRUE(camera);
    // Counts the pages expected so far, which is also the index at which the next photo is to be
    // appended.
    uint32_t total = 0;
    // The peak is taken over all acquisitions of the case together, so memory that piled up from
    // one attempt to the next would count too. The limit is 256 MiB.
    const int64_t peak = ::TQ::Testing::HeapPeak::Of([&] {
      for (uint32_t expected : c.pages) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Acquire(document.Get(), camera.Get(), total), expected);
        // A time limit for each attempt, far below the two minutes for which Acquire would wait,
        // so a source that hangs shows up here.
        EXPECT_LT(SecondsSince(start), 5.0);
        total += expected;
      }
    });
    EXPECT_LT(peak, int64_t{256} << 20);
    // The document holds the pages that were reported and no others: a failed photo leaves no
    // empty page behind.
    EXPECT_EQ(document->GetPageCount(), total);
  }
}

}  // namespace
}  // namespace TQ::UWP
