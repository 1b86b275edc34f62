// The public acquisition classes over SANE's test backend (two devices, a flatbed and a 10-sheet
// feeder, modes Gray and Color, 1 to 1200 dpi): the device list and its lookups, the scanner's
// settings, the document's argument checks and page edits, and a feeder scan that lands where
// the application's edits left room for it.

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
#include "engine/winrt/documents/document_map.h"
#include "platform/async_operation.h"
#include "platform/rt/core_dispatcher.h"
#include "tests/common/temp_folder.h"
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
  Sane() {
    config.Write("dll.conf", "test\n");
    std::ifstream in("/etc/sane.d/test.conf");
    std::string conf, line;
    while (std::getline(in, line))
      conf += (line.rfind("test-picture", 0) == 0 ? "test-picture \"Grid\"" : line) + "\n";
    config.Write("test.conf", conf);
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    const std::u16string folder(temp.Path().begin(), temp.Path().end());
    OS::CSystemTools::Instance()->SetTemporaryFolder(WString(folder.c_str()));
  }
};
const Sane& TheSane() {
  static const Sane* sane = new Sane();
  return *sane;
}

Platform::CRuntimePtr<AcquisitionDocument> NewDocument() {
  TheSane();
  return WrapAcquisitionDocument(CApp::Instance()->GetFactory()->CreateAcquisitionDocument());
}

Platform::CRuntimePtr<ScannerDevice> Scanner(AcquisitionDevices* devices, const char16_t* id) {
  for (auto d = devices->GetNext(nullptr); d; d = devices->GetNext(d.Get()))
    if (d->GetId() == Platform::HString(id))
      return Platform::CRuntimePtr<ScannerDevice>(dynamic_cast<ScannerDevice*>(d.Get()));
  return nullptr;
}

// A new document and device list, and one scanner of the list.
struct Bench {
  Platform::CRuntimePtr<AcquisitionDocument> document = NewDocument();
  Platform::CRuntimePtr<AcquisitionDevices> devices = document->GetDevices();
  Platform::CRuntimePtr<ScannerDevice> scanner;
  explicit Bench(const char16_t* id) : scanner(Scanner(devices.Get(), id)) {}
};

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
  EXPECT_FALSE(devices->GetNext(second.Get()));
  EXPECT_EQ(first->GetKind(), AcquisitionScanner);
  // Both devices share one name: the first is found. A device of another list is no device of
  // this one, though it has the same name.
  EXPECT_EQ(devices->FindByName(first->GetName()).Get(), first.Get());
  auto other = document->GetDevices();
  EXPECT_FALSE(devices->GetNext(other->GetNext(nullptr).Get()));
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
    EXPECT_EQ(ResultOf([&] { scanner->PutPixelFormat(c.put); }), c.error);
    EXPECT_EQ(scanner->GetPixelFormat(), c.read);
  }
  struct ResolutionCase {
    uint32_t put, read;
  };
  for (const ResolutionCase& c :
       {ResolutionCase{150, 150}, ResolutionCase{5000, 1200}, ResolutionCase{0, 1}}) {
    SCOPED_TRACE(c.put);
    scanner->PutResolution(c.put);
    EXPECT_EQ(scanner->GetResolution(), c.read);
  }
  Graphics::tq_rect region{72, 72, 144, 144};
  scanner->PutScanRegion(region);
  for (bool flatbed : {false, true}) {
    scanner->PutPreferFlatbed(flatbed);
    const Graphics::tq_rect back = scanner->GetScanRegion();
    // Within one device pixel at the device's finest resolution.
    EXPECT_NEAR(back.x, 72, 72.0 / 1200);
    EXPECT_NEAR(back.width, 144, 72.0 / 1200);
  }
  EXPECT_EQ(ResultOf([&] { scanner->PutScanRegion({0, 0, -1, 10}); }), Platform::kInvalidArgument);
  EXPECT_NEAR(scanner->GetScanRegion().width, 144, 72.0 / 1200);
}

TEST(AcquisitionDocumentTest, ArgumentsAndPageEdits) {
  Bench bench(u"test:0");
  auto& document = bench.document;
  auto& scanner = bench.scanner;
  ASSERT_TRUE(scanner);
  EXPECT_EQ(ResultOf([&] { document->AcquireAsync(nullptr, 0); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { document->AcquireAsync(scanner.Get(), 1); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { document->InsertPage(nullptr, 0); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { document->RemovePage(0); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { document->MovePage(7, 7); }), 0) << "equal indices, even out of range";
  EXPECT_EQ(ResultOf([&] { document->MovePage(0, 1); }), Boundary(ErrorOutOfRange));
  // Two flatbed pages, one grey and one in colour, each at the scanner's resolution.
  scanner->PutPreferFlatbed(true);
  scanner->PutResolution(30);
  scanner->PutPixelFormat(0x118);
  EXPECT_EQ(Acquire(document.Get(), scanner.Get(), 0), 1u);
  scanner->PutPixelFormat(0x438);
  EXPECT_EQ(Acquire(document.Get(), scanner.Get(), 0), 1u);
  ASSERT_EQ(document->GetPageCount(), 2u);
  EXPECT_EQ(document->GetPage(0)->GetPixelFormat(), 0x438u);
  EXPECT_EQ(document->GetPage(1)->GetPixelFormat(), 0x118u);
  EXPECT_EQ(document->GetPage(0)->GetResolution(), 30u);
  EXPECT_NE(document->GetPage(0).Get(), document->GetPage(0).Get()) << "a new wrapper each call";
  document->MovePage(1, 0);
  EXPECT_EQ(document->GetPage(0)->GetPixelFormat(), 0x118u);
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
  ASSERT_EQ(Acquire(document.Get(), scanner.Get(), 0), 10u);
  ASSERT_EQ(document->GetPageCount(), 10u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(document->GetPage(i)->GetResolution(), 25u);
  EXPECT_TRUE(std::filesystem::is_empty(TheSane().temp.Path())) << "scanned files left behind";

  // Started at the end; the application removes pages before the insertion, which waits for
  // the document's lock: the pages come at the new end instead of being lost.
  Platform::CRuntimePtr<Platform::CAsyncOperation<uint32_t>> operation;
  ::TQ::IBaseDocument* engine = UnwrapDocument(document.Get());
  ASSERT_TRUE(engine);
  {
    DrawingLock lock = DrawingLockOf(engine);
    std::lock_guard<std::recursive_mutex> guard(*lock);
    operation =
        Platform::RtAs<Platform::CAsyncOperation<uint32_t>>(document->AcquireAsync(scanner.Get(), 10));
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
  uint32_t before = ~0u, after = ~0u;
  Platform::AsyncStatus waiting = Platform::AsyncStatus::Error;
  std::thread ui([&] {
    auto dispatcher = Platform::CCoreDispatcher::CreateForCurrentThread();
    auto operation =
        Platform::RtAs<Platform::CAsyncOperation<uint32_t>>(document->AcquireAsync(scanner.Get(), 0));
    if (!operation) return;
    // The scan of one small page is long done by then; the insertion waits for this thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    waiting = operation->GetStatus();
    before = document->GetPageCount();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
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
  document = nullptr;
  bench.devices = nullptr;
  scanner = nullptr;
  ASSERT_TRUE(operation);
  ASSERT_EQ(operation->Wait(std::chrono::minutes(2)), Platform::AsyncStatus::Completed);
  EXPECT_EQ(operation->GetResults(), 1u);
}

}  // namespace
}  // namespace TQ::UWP
