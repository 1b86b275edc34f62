// The drawing and 3D loaders over the stand-in: the shared device and fresh ones, the driver
// types tried in turn, contexts with and without targets, textures, surfaces and CPU copies, and
// the application's settings in every bitmap context.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/log.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/d3d_library.h"
#include "engine/os/system_tools.h"
#include "platform/d2d/stand_in_hooks.h"
#include "tests/common/engine_error.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;

// Runs the Direct3D device loader and the Direct2D library through fixed sequences of calls, and
// makes chosen platform calls fail to see what reaches the caller. The device tests build their
// own CD3DLibrary, while the others use the one library that the system tools hold. Results are
// judged by returned pointers, by codes taken from thrown errors and by log text that Logged
// collects from stderr. The logger, the application settings and the injected faults lie outside
// the loaders and outlive a single call, so the order of setting, calling and restoring matters.
OS::ID2DLibrary* Library() { return OS::CSystemTools::Instance()->GetD2DLibrary(); }

// What the logger writes at `level` while `f` runs.
template <class F>
std::string Logged(int32_t level, F&& f) {
  auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
  // The logger is shared by the whole process, so its level is saved here and put back once the
  // captured text has been fetched.
  const int32_t saved = log->GetLevel();
  log->SetLevel(level);
  log->CreateLineLock();
  // The capture is opened after the level is set and closed right after f, so the text holds just
  // what f wrote. GoogleTest allows one stderr capture at a time, so calls to Logged must not be
  // nested.
  testing::internal::CaptureStderr();
  f();
  const std::string text = testing::internal::GetCapturedStderr();
  log->SetLevel(saved);
  return text;
}

// The argument chooses between the kept device (false) and a new one (true). The test holds a
// reference to each device it compares, so no address can be reused and unequal pointers really
// mean different devices.
TEST(LoadersTest, TheSharedDeviceStaysAndFreshOnesAreNotKept) {
  CD3DLibrary loader;
  TComPtr<ID3D11Device> shared = loader.GetDevice(false);
  ASSERT_TRUE(shared);
  EXPECT_EQ(loader.GetDevice(false), shared);
  TComPtr<ID3D11Device> fresh = loader.GetDevice(true);
  TComPtr<ID3D11Device> another = loader.GetDevice(true);
  ASSERT_TRUE(fresh && another);
  EXPECT_FALSE(fresh == shared);
  EXPECT_FALSE(fresh == another);
  // Making fresh devices must not overwrite the kept pointer, so this repeats the first request
  // after both of them.
  EXPECT_EQ(loader.GetDevice(false), shared);
  // Devices come with multithread protection on.
  TComPtr<ID3D10Multithread> multithread;
  ASSERT_EQ(fresh.As(&multithread), S_OK);
  EXPECT_TRUE(multithread->GetMultithreadProtected());
  // A shared device that stopped working is made again.
  Platform::RemoveD3DDevice(shared.Get());
  // The caller passes the same argument as before; the loader itself has to notice that its kept
  // device was removed. The second request below shows that the replacement is kept in turn.
  TComPtr<ID3D11Device> replaced = loader.GetDevice(false);
  ASSERT_TRUE(replaced);
  EXPECT_FALSE(replaced == shared);
  EXPECT_EQ(loader.GetDevice(false), replaced);
}

// Device numbers in the log count the driver types from 0. With only the hardware type failing, #0
// is logged with E_FAIL (0x80004005) and the next type succeeds, so #1 must not appear.
TEST(LoadersTest, DriverTypesAreTriedInTurnAndEachFailureLogged) {
  CD3DLibrary loader;
  TComPtr<ID3D11Device> device;
  Platform::InjectStandInFault(Platform::StandInCall::CreateD3DHardware, E_FAIL);
  std::string log = Logged(1, [&] { device = loader.GetDevice(true); });
  EXPECT_TRUE(device);
  EXPECT_NE(log.find("D3D device #0, error: 0x80004005"), std::string::npos) << log;
  EXPECT_EQ(log.find("D3D device #1"), std::string::npos) << log;

  Platform::InjectStandInFault(Platform::StandInCall::CreateD3DHardware, E_FAIL);
  Platform::InjectStandInFault(Platform::StandInCall::CreateD3DWarp, E_FAIL);
  Platform::InjectStandInFault(Platform::StandInCall::CreateD3DSoftware, E_FAIL);
  log = Logged(1, [&] { device = loader.GetDevice(true); });
  EXPECT_FALSE(device);
  // Number 2 is the third and last type set to fail, so finding it shows that the loader went on
  // past the first two before it returned null.
  EXPECT_NE(log.find("D3D device #2, error: "), std::string::npos) << log;
  Platform::ClearStandInFaults();

  // Built with a null pointer, this loader has no function to create devices with, so it logs that
  // and returns null instead of throwing.
  CD3DLibrary noEntry(nullptr);
  log = Logged(1, [&] { device = noEntry.GetDevice(false); });
  EXPECT_FALSE(device);
  EXPECT_NE(log.find("D3D entry point not found"), std::string::npos) << log;
}

TEST(LoadersTest, BitmapContextsTakeTheApplicationsSettings) {
  IAppSettings* settings = CApp::Instance()->GetSettings();
  const int32_t fontMode = settings->GetRenderOption1(), filterKind = settings->GetRenderOption2();
  // The four bytes are copied out because GetRenderColor returns a pointer, and what it points to
  // may change with the SetRenderColor call below.
  const uint8_t saved[4] = {settings->GetRenderColor()[0], settings->GetRenderColor()[1],
                            settings->GetRenderColor()[2], settings->GetRenderColor()[3]};
  settings->SetRenderOption1(3);
  settings->SetRenderOption2(7);
  const uint8_t colour[4] = {2, 10, 20, 30};
  settings->SetRenderColor(colour);
  ISmartPtr<CD2DBitmapContext> context = Library()->CreateBitmapContext(10, 10, 96, 96, false);
  // The settings go back before the first assertion. A failed ASSERT_TRUE then cannot leak them
  // into other tests, and the checks below prove that the context took its own copy when it was
  // created.
  settings->SetRenderOption1(fontMode);
  settings->SetRenderOption2(filterKind);
  settings->SetRenderColor(saved);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->GetType(), 9);
  EXPECT_EQ(context->GetBackendKind(), 1);
  EXPECT_EQ(context->GetFontMode(), 3);
  EXPECT_EQ(context->GetFilterKind(), 7);
  EXPECT_EQ(context->GetTextAntialias(), 2);
  EXPECT_EQ(context->GetQualityLevel(), 0);
  // The record's data begins at the second byte that was set: from 2, 10, 20, 30, data[1] is 20
  // and data[2] is 30.
  EXPECT_EQ(context->GetTextColor()->data[1], 20);
  EXPECT_EQ(context->GetRenderSettings().referenceResolution, 96.0);
  // A compatible context copies them, with the target's DPI.
  context->SetResolution(144.0);
  ISmartPtr<ID2DContext> compatible = context->CreateCompatibleContext(4, 4, nullptr);
  // static_cast checks nothing at run time, so this relies on a bitmap context making another
  // bitmap context.
  auto* copy = static_cast<CD2DBitmapContext*>(compatible.Get());
  EXPECT_EQ(copy->GetFontMode(), 3);
  EXPECT_EQ(copy->GetTextColor()->data[2], 30);
  // The two resolutions are separate: the reference resolution follows the 144 set on the source,
  // while the new context's own DPI is still 96.
  EXPECT_EQ(copy->GetRenderSettings().referenceResolution, 144.0);
  EXPECT_EQ(copy->GetDpi(), 96.0);
}

TEST(LoadersTest, ContextsWithoutATargetRefuseToDraw) {
  struct Case {
    const char* name;
    uint32_t width, height;
  };
  // No memory bitmap can be made of these sizes.
  const Case sizes[] = {{"beyond the edge limit", 40000, 2}, {"too many pixels", 32000, 32000}};
  // The first size has only 80,000 pixels and fails by its edge alone. The second has
  // 1,024,000,000, about 4.1 billion bytes at four bytes a pixel.
  for (const Case& c : sizes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { Library()->CreateBitmapContext(c.width, c.height, 96, 96, false); }),
              ErrorInvalidParam);
  }
  Platform::InjectStandInFault(Platform::StandInCall::CreateFactory, E_FAIL);
  // The size is fine here, so a failing factory reaches the caller under the same code as a bad
  // size.
  EXPECT_EQ(ErrorOf([&] { Library()->CreateBitmapContext(10, 10, 96, 96, false); }), ErrorInvalidParam);

  ISmartPtr<OS::CD2DContext> bare = Library()->CreateContext();
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->GetD2DTarget());
  EXPECT_FALSE(bare->RenderStep(false));
  EXPECT_EQ(ErrorOf([&] { bare->BeginDraw(); }), ErrorAccessDenied);
  EXPECT_EQ(ErrorOf([&] { bare->CreatePDFRenderer(nullptr, nullptr, nullptr, nullptr, 0, nullptr); }),
            ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { bare->CreateRichContentRenderer(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { bare->CreateXFARenderer(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { bare->CreateCompatibleContext(4, 4, nullptr); }), ErrorInvalidUse);
  // Drawing without a target is the platform's pointer error; clearing never fails.
  bool pointerError = false;
  try {
    // This error is a CPlatformError and not an engine code, hence the try block. If nothing is
    // thrown, the flag stays false and the test fails.
    bare->DrawLine({0, 0}, {1, 1}, ColorRecord{}, 1, 1, 1);
  } catch (const CPlatformError& e) {
    pointerError = e.GetCode() == E_POINTER;
  }
  EXPECT_TRUE(pointerError);
  bare->Clear(ColorRecord{}, false, 1.0);
  bare->EndDraw();

  // The rest comes with printing.
  EXPECT_EQ(ErrorOf([&] { Library()->NewPrintControl(nullptr, 300); }), ErrorInvalidParam);
  EXPECT_EQ(Library()->Reserved(), 0);
}

TEST(LoadersTest, ATargetIsGivenAndTakenAway) {
  ISmartPtr<OS::CD2DContext> context = Library()->CreateContext();
  ASSERT_TRUE(context && context->GetFactory());
  TComPtr<ID2D1DeviceContext> texture = Library()->CreateTextureContext(8, 8, nullptr, false);
  ASSERT_TRUE(texture);
  context->SetD2DTarget(texture.Get());
  EXPECT_EQ(context->GetD2DTarget(), texture.Get());
  // The context draws with the target's own factory from now on.
  TComPtr<ID2D1Factory> factory;
  texture->GetFactory(factory.ReleaseAndGetAddressOf());
  EXPECT_EQ(context->GetFactory(), factory.Get());
  EXPECT_TRUE(context->BeginDraw());
  context->DrawEllipse({4, 4}, ColorRecord{}, false, 3, 1, 0, 1.0, 1);
  context->EndDraw();
  EXPECT_EQ(context->GetStatus(), 0u);
  context->SetD2DTarget(nullptr);
  EXPECT_FALSE(context->GetD2DTarget());
  // The context had a factory before it got a target, but removing the target leaves it with none;
  // it does not go back to the first one.
  EXPECT_FALSE(context->GetFactory());
  // Taking away what is not there is the platform's pointer error.
  HRESULT code = S_OK;
  try {
    context->SetD2DTarget(nullptr);
  } catch (const CPlatformError& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, E_POINTER);
}

TEST(LoadersTest, DevicesTexturesSurfacesAndCPUCopies) {
  TComPtr<ID2D1Device> device = Library()->CreateD2DDevice();
  ASSERT_TRUE(device);
  ISmartPtr<OS::CD2DContext> onDevice = Library()->CreateContextOnDevice(device.Get());
  ASSERT_TRUE(onDevice);
  EXPECT_TRUE(onDevice->GetD2DTarget());
  // A null device still yields a context object, unlike the null source passed to CopyToCPUBitmap
  // below, which yields null.
  EXPECT_TRUE(Library()->CreateContextOnDevice(nullptr));

  TComPtr<ID2D1DeviceContext> texture = Library()->CreateTextureContext(12, 7, nullptr, false);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetPixelSize().width, 12u);
  EXPECT_EQ(texture->GetPixelSize().height, 7u);
  float dpiX = 0, dpiY = 0;
  texture->GetDpi(&dpiX, &dpiY);
  EXPECT_EQ(dpiX, 96.0f);
  texture->BeginDraw();
  texture->Clear({0, 1, 0, 1});
  EXPECT_EQ(texture->EndDraw(), S_OK);
  TComPtr<ID2D1Bitmap1> copy = Library()->CopyToCPUBitmap(texture.Get());
  ASSERT_TRUE(copy);
  D2D1_MAPPED_RECT mapped{};
  ASSERT_EQ(copy->Map(D2D1_MAP_OPTIONS_READ, &mapped), S_OK);
  // This is the green byte of the last pixel, row 6 and column 11 of the 12 by 7 picture. Rows are
  // stepped by pitch, since a mapped row may be wider than 12 * 4 bytes.
  EXPECT_EQ(mapped.bits[6 * mapped.pitch + 11 * 4 + 1], 255);
  copy->Unmap();
  EXPECT_FALSE(Library()->CopyToCPUBitmap(nullptr));

  // The viewer's surface, drawn at its DPI through a context on the device.
  TComPtr<ID2D1Device> surfaceDevice;
  TComPtr<IDXGISurface> surface = Library()->CreateTextureSurface(20, 10, 96, surfaceDevice, nullptr, true);
  ASSERT_TRUE(surface && surfaceDevice);
  ISmartPtr<OS::CD2DContext> surfaceContext =
      Library()->CreateSurfaceContext(surface.Get(), surfaceDevice.Get(), 192);
  ASSERT_TRUE(surfaceContext);
  EXPECT_EQ(surfaceContext->GetDpi(), 192.0);
  // Size is in device-independent units: 20 pixels at 192 DPI are 20 * 96 / 192 = 10.
  EXPECT_EQ(surfaceContext->GetD2DTarget()->GetSize().width, 10.0f);

  Platform::InjectStandInFault(Platform::StandInCall::CreateTexture, E_OUTOFMEMORY);
  const std::string log =
      Logged(3, [&] { EXPECT_FALSE(Library()->CreateTextureContext(12, 7, nullptr, false)); });
  // One failed texture leaves two messages, the texture's with E_OUTOFMEMORY (0x8007000E) and the
  // surface's, and both must be in the log.
  EXPECT_NE(log.find("D2D texture is null: 0x8007000E"), std::string::npos) << log;
  EXPECT_NE(log.find("DXGI surface is null"), std::string::npos) << log;
  Platform::ClearStandInFaults();
}

}  // namespace
}  // namespace TQ::Graphics
