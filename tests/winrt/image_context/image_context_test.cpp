// The on-screen surface: the sizes it accepts, its opening and closing around the device's lock,
// the failures that make an opening give nothing, a drawn picture reaching the image source at
// the update rectangle's offset, the teardown and the suspension's trim.

#include "engine/winrt/image_context/image_context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/graphics/d2d/d3d_library.h"
#include "engine/os/system_tools.h"
#include "platform/d2d/d2d1.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/application.h"
#include "platform/xaml/surface_image_source.h"

namespace TQ::UWP::Graphics {
namespace {

TComPtr<ID3D11Device> NewDevice() { return OS::CSystemTools::Instance()->GetD3DLibrary()->GetDevice(true); }

// True when another thread can take the device's lock, so that this thread does not hold it (a
// lock left held would keep the other thread, and the test, waiting).
bool LockIsFree(ID3D11Device* device) {
  TComPtr<ID3D10Multithread> lock;
  TComPtr<ID3D11Device>(device).As(&lock);
  bool taken = false;
  std::thread other([&] {
    lock->Enter();
    taken = true;
    lock->Leave();
  });
  other.join();
  return taken;
}

Platform::Xaml::CSurfaceImageSourceNative* Native(CImageContext* surface) {
  return surface->GetImageSource()->Native();
}

TEST(ImageContextTest, AcceptsSidesFromOneTo16384Only) {
  {
    TComPtr<ID3D11Device> device = NewDevice();
    struct Case {
      int32_t width, height;
      bool made;
    };
    for (const Case c : {Case{1, 1, true}, Case{16384, 2, true}, Case{2, 16384, true}, Case{0, 10, false},
                         Case{10, 0, false}, Case{16385, 10, false}, Case{-3, 10, false},
                         Case{INT32_MIN, INT32_MAX, false}}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
      EXPECT_EQ(static_cast<bool>(CImageContext::Create(c.width, c.height, device.Get())), c.made);
    }
    EXPECT_FALSE(CImageContext::Create(10, 10, nullptr));
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ImageContextTest, DrawnPixelsReachTheImageSourceAtTheUpdateOffset) {
  {
    TComPtr<ID3D11Device> device = NewDevice();
    Platform::CRuntimePtr<CImageContext> surface = CImageContext::Create(40, 30, device.Get());
    ASSERT_TRUE(surface);
    surface->SetUpdateSize(20, 10);
    Native(surface.Get())->SetUpdateOffsetForTesting(5, 7);
    ID2D1DeviceContext* context = surface->BeginDraw();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(surface->IsOpen());
    TComPtr<ID2D1SolidColorBrush> red;
    ASSERT_EQ(context->CreateSolidColorBrush(D2D1::ColorF(1, 0, 0), nullptr, red.ReleaseAndGetAddressOf()),
              S_OK);
    context->BeginDraw();
    context->FillRectangle(D2D1_RECT_F{0, 0, 4, 3}, red.Get());
    ASSERT_EQ(context->EndDraw(), S_OK);
    surface->EndDraw(false);
    EXPECT_FALSE(surface->IsOpen());
    EXPECT_TRUE(LockIsFree(device.Get()));
    const Platform::Xaml::CSurfaceSnapshot picture = Native(surface.Get())->Snapshot();
    // Drawing at (0, 0) lands at the update rectangle's origin, wherever the source put that
    // rectangle in the surface it handed out.
    EXPECT_EQ(picture.PixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.PixelAt(3, 2), 0xFFFF0000u);
    EXPECT_EQ(picture.PixelAt(4, 2), 0u);
    EXPECT_EQ(picture.PixelAt(0, 3), 0u);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ImageContextTest, FailedOpeningsGiveNullAndLeaveTheLock) {
  {
    TComPtr<ID3D11Device> device = NewDevice();
    Platform::CRuntimePtr<CImageContext> surface = CImageContext::Create(16, 16, device.Get());
    // Opening twice without closing: the second fails at the source.
    ASSERT_NE(surface->BeginDraw(), nullptr);
    EXPECT_EQ(surface->BeginDraw(), nullptr);
    surface->EndDraw(false);
    EXPECT_TRUE(LockIsFree(device.Get()));
    // A lost device.
    Native(surface.Get())->FailNextBeginDraw(static_cast<HRESULT>(0x887A0005u));
    EXPECT_EQ(surface->BeginDraw(), nullptr);
    EXPECT_FALSE(surface->IsOpen());
    EXPECT_TRUE(LockIsFree(device.Get()));
    // A failing close still leaves the lock and keeps the surface usable.
    ASSERT_NE(surface->BeginDraw(), nullptr);
    Native(surface.Get())->FailNextEndDraw(static_cast<HRESULT>(0x887A0005u));
    surface->EndDraw(false);
    EXPECT_TRUE(LockIsFree(device.Get()));
    // Closing with release drops the device context: openings give null from then on.
    ASSERT_NE(surface->BeginDraw(), nullptr);
    surface->EndDraw(true);
    EXPECT_EQ(surface->BeginDraw(), nullptr);
    EXPECT_TRUE(LockIsFree(device.Get()));
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ImageContextTest, WithoutDeviceResourcesEveryOpeningGivesNull) {
  {
    TComPtr<ID3D11Device> device = NewDevice();
    Platform::InjectStandInFault(Platform::StandInCall::CreateD2DDevice, E_FAIL, 1);
    Platform::CRuntimePtr<CImageContext> surface = CImageContext::Create(16, 16, device.Get());
    Platform::ClearStandInFaults();
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->BeginDraw(), nullptr);
    EXPECT_EQ(surface->BeginDraw(), nullptr);
    EXPECT_TRUE(LockIsFree(device.Get()));
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ImageContextTest, CloseTearsDownOnceAndAnOpenSurfaceIsClosedFirst) {
  {
    TComPtr<ID3D11Device> device = NewDevice();
    Platform::CRuntimePtr<CImageContext> surface = CImageContext::Create(8, 8, device.Get());
    ASSERT_NE(surface->BeginDraw(), nullptr);
    surface->Close();
    surface->Close();
    EXPECT_FALSE(surface->IsOpen());
    EXPECT_EQ(surface->BeginDraw(), nullptr);
    EXPECT_TRUE(LockIsFree(device.Get()));
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ImageContextTest, SuspensionTrimsOnAPoolThreadAndCompletesTheDeferral) {
  {
    Platform::CRuntimePtr<Platform::Xaml::CApplication> application = Platform::Xaml::CApplication::Create();
    TComPtr<ID3D11Device> device = NewDevice();
    Platform::CRuntimePtr<CImageContext> surface = CImageContext::Create(8, 8, device.Get());
    Platform::CRuntimePtr<Platform::Xaml::CSuspendingOperation> suspension = application->Suspend();
    EXPECT_TRUE(suspension->WaitForDeferrals(std::chrono::seconds(30)));
    // A surface that has gone is not kept by its registration and is not asked.
    surface.Reset();
    suspension = application->Suspend();
    EXPECT_TRUE(suspension->IsComplete());
    EXPECT_EQ(application->Suspending().GetHandlerCount(), 0u);
    application->Close();
  }
  // The pool thread lets go of the deferral once it has completed it.
  for (int i = 0; i < 5000 && Platform::GetLiveObjectCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

}  // namespace
}  // namespace TQ::UWP::Graphics
