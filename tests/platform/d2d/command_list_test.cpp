// Command lists: drawing recorded into a list and drawn again onto a target gives the pixels the
// same calls give drawn straight, under the transform the list is drawn with; the list keeps
// brushes as they were at each call; misuse is reported. And the print target: pages replayed
// onto a PDF surface, size checks and a failed write reported by Close.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/d2d/stand_in_hooks.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/print/print_target.h"
#include "tests/platform/d2d/canvas.h"

namespace TQ::Platform::Test {
namespace {

using Scene = std::function<void(ID2D1DeviceContext* target, ID2D1Factory1* factory)>;

// A device context recording into a new list.
struct Recorder {
  // Recording uses a context of its own, so the canvas under test keeps its bitmap as target while
  // a list is being filled. This member has to stay ahead of context, which is initialised from
  // it.
  Canvas own{1, 1};
  TComPtr<ID2D1DeviceContext> context = own.context;
  TComPtr<ID2D1CommandList> list;

  explicit Recorder(Canvas&) {
    EXPECT_EQ(S_OK, context->CreateCommandList(list.ReleaseAndGetAddressOf()));
    // From here on drawing lands in the list instead of the 1x1 bitmap. The list is left open: a
    // test must end its pass and close the list before drawing or printing it.
    context->SetTarget(list.Get());
  }
};

// Direct2D devices are made from a DXGI device, which the Direct3D 11 device hands out through As.
// BGRA support has to be asked for at creation, as Direct2D needs it to share the device.
TComPtr<ID2D1Device> NewDevice(Canvas& canvas) {
  TComPtr<ID3D11Device> d3d;
  D3D_FEATURE_LEVEL level;
  EXPECT_EQ(S_OK,
            D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                              nullptr, 0, D3D11_SDK_VERSION, d3d.ReleaseAndGetAddressOf(), &level, nullptr));
  TComPtr<IDXGIDevice> dxgi;
  EXPECT_EQ(S_OK, d3d.As(&dxgi));
  TComPtr<ID2D1Device> device;
  EXPECT_EQ(S_OK, canvas.factory->CreateDevice(dxgi.Get(), device.ReleaseAndGetAddressOf()));
  return device;
}

// Takes any render target, so a scene can make brushes from the context it is given, recording or
// not. Scenes use the result as a temporary that is released when the drawing statement ends, so a
// list cannot rely on the caller to keep the brush alive.
TComPtr<ID2D1SolidColorBrush> Solid(ID2D1RenderTarget* target, float r, float g, float b, float a = 1) {
  TComPtr<ID2D1SolidColorBrush> brush;
  EXPECT_EQ(S_OK,
            target->CreateSolidColorBrush(D2D1::ColorF(r, g, b, a), nullptr, brush.ReleaseAndGetAddressOf()));
  return brush;
}

// The sink must be closed before the path can be filled, stroked or used as a mask. The corners
// lie within the 64x48 canvases that the replay test draws on.
TComPtr<ID2D1PathGeometry> Triangle(ID2D1Factory* factory) {
  TComPtr<ID2D1PathGeometry> path;
  TComPtr<ID2D1GeometrySink> sink;
  EXPECT_EQ(S_OK, factory->CreatePathGeometry(path.ReleaseAndGetAddressOf()));
  EXPECT_EQ(S_OK, path->Open(sink.ReleaseAndGetAddressOf()));
  sink->BeginFigure({5, 40}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine({35, 3});
  sink->AddLine({58, 44});
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  EXPECT_EQ(S_OK, sink->Close());
  return path;
}

// The print tests pick scenes by index: 0 to 2 must stay free of bitmaps, and the page size checks
// need at least four entries. Add new scenes at the end.
const std::vector<std::pair<const char*, Scene>>& Scenes() {
  static const std::vector<std::pair<const char*, Scene>> scenes = {
      {"shapes and a stroke",
       [](ID2D1DeviceContext* t, ID2D1Factory1* f) {
         t->FillRectangle({3, 4, 40.5f, 30}, Solid(t, 0.9f, 0.1f, 0.2f).Get());
         t->DrawGeometry(Triangle(f).Get(), Solid(t, 0, 0, 1, 0.7f).Get(), 3.5f, nullptr);
         t->FillEllipse({{44, 20}, 12, 7}, Solid(t, 0, 0.6f, 0).Get());
       }},
      {"a transform changed between calls",
       [](ID2D1DeviceContext* t, ID2D1Factory1* f) {
         // Set on top of whatever the target had, as renderers do.
         D2D1_MATRIX_3X2_F outer{};
         // Drawn straight, this reads the placement the test has set; while recording it reads the
         // transform of the fresh context. The same scene therefore works in both cases.
         t->GetTransform(&outer);
         // Multiply applies its left matrix first, so the scene's own transform acts before the
         // outer one.
         t->SetTransform(D2D1::Multiply(D2D1::Matrix3x2F(0.8f, 0.3f, -0.2f, 1.1f, 6, 2), outer));
         t->FillGeometry(Triangle(f).Get(), Solid(t, 0.2f, 0.3f, 0.9f).Get(), nullptr);
         // SetTransform replaces the previous matrix, so this starts from outer again and not from
         // the skewed one. Under the second placement the rectangle's corner (0, 0) goes to (10,
         // 5), then to (10 * 0.7 + 4.5, 5 * 0.9 + 3) = (11.5, 7.5).
         t->SetTransform(D2D1::Multiply(D2D1::Matrix3x2F(1, 0, 0, 1, 10, 5), outer));
         t->FillRectangle({0, 0, 12, 9}, Solid(t, 1, 0.5f, 0).Get());
       }},
      {"clip and group layer",
       [](ID2D1DeviceContext* t, ID2D1Factory1* f) {
         t->PushAxisAlignedClip({8, 6, 50, 40}, D2D1_ANTIALIAS_MODE_ALIASED);
         // The layer's bounds are infinite, so only the triangle mask and the clip around it limit
         // the fill. Both pushes are undone in reverse order below, as an unbalanced pass fails in
         // EndDraw.
         t->PushLayer(D2D1::LayerParameters(D2D1::InfiniteRect(), Triangle(f).Get(),
                                            D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, D2D1::IdentityMatrix(), 0.6f),
                      nullptr);
         t->FillRectangle({0, 0, 64, 48}, Solid(t, 0.1f, 0.7f, 0.9f).Get());
         t->PopLayer();
         t->PopAxisAlignedClip();
       }},
      {"a gradient and a bitmap",
       [](ID2D1DeviceContext* t, ID2D1Factory1*) {
         const D2D1_GRADIENT_STOP stops[] = {{0, D2D1::ColorF(1, 0, 0)}, {1, D2D1::ColorF(0, 0, 1, 0.5f)}};
         TComPtr<ID2D1GradientStopCollection> collection;
         EXPECT_EQ(S_OK, t->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                         collection.ReleaseAndGetAddressOf()));
         TComPtr<ID2D1LinearGradientBrush> gradient;
         EXPECT_EQ(S_OK, t->CreateLinearGradientBrush({{0, 0}, {64, 20}}, nullptr, collection.Get(),
                                                      gradient.ReleaseAndGetAddressOf()));
         t->FillRectangle({0, 0, 64, 24}, gradient.Get());
         std::vector<uint32_t> pixels(8 * 6);
         // Blue is i, green 3i and red 5i. The last pixel, i = 47, gives 47, 141 and 235, so no
         // channel carries into the next and alpha stays 255, which also keeps the colours valid
         // as premultiplied.
         for (size_t i = 0; i < pixels.size(); ++i)
           pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x050301);
         TComPtr<ID2D1Bitmap> bitmap;
         // The pitch of 32 is 8 pixels of 4 bytes.
         EXPECT_EQ(S_OK, t->CreateBitmap({8, 6}, pixels.data(), 32,
                                         D2D1::BitmapProperties(D2D1::PixelFormat(
                                             DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
                                         bitmap.ReleaseAndGetAddressOf()));
         // 32x24 for an 8x6 bitmap makes each source pixel a 4x4 block before any outer transform.
         // The top two rows overlap the gradient, so the 0.8 opacity blends with something there.
         const D2D1_RECT_F destination = {20, 22, 52, 46};
         t->DrawBitmap(bitmap.Get(), &destination, 0.8f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                       nullptr);
       }},
  };
  return scenes;
}

TEST(CommandListTest, ReplayGivesThePixelsOfDrawingStraight) {
  // Drawn with a transform of the target's own, the list's calls go through it too.
  const D2D1_MATRIX_3X2_F placements[] = {D2D1::IdentityMatrix(),
                                          D2D1::Matrix3x2F(0.7f, 0, 0, 0.9f, 4.5f, 3)};
  for (const auto& [name, scene] : Scenes()) {
    for (const D2D1_MATRIX_3X2_F& placement : placements) {
      SCOPED_TRACE(name);
      Canvas straight(64, 48);
      straight.target->BeginDraw();
      // The placement is set before the scene runs, so the scene composes its own transforms with
      // it.
      straight.target->SetTransform(placement);
      scene(straight.context.Get(), straight.factory.Get());
      ASSERT_EQ(S_OK, straight.target->EndDraw());

      Canvas replayed(64, 48);
      Recorder recorder(replayed);
      recorder.context->BeginDraw();
      // No placement is set while recording. It is applied only when the list is drawn, which is
      // what the comparison puts to the test.
      scene(recorder.context.Get(), replayed.factory.Get());
      ASSERT_EQ(S_OK, recorder.context->EndDraw());
      // The order matters: the pass must end before the list can close, and the list must be
      // closed before DrawImage.
      ASSERT_EQ(S_OK, recorder.list->Close());
      replayed.target->BeginDraw();
      replayed.target->SetTransform(placement);
      replayed.context->DrawImage(recorder.list.Get());
      // The second scene changes the transform and leaves it changed, so its replay would leak
      // into the target if the old one were not put back.
      D2D1_MATRIX_3X2_F after{};
      replayed.target->GetTransform(&after);
      EXPECT_EQ(0, std::memcmp(&after, &placement, sizeof after)) << "the target's transform is restored";
      ASSERT_EQ(S_OK, replayed.target->EndDraw());
      // Compared byte for byte with no tolerance, so even a rounding difference between the two
      // paths fails.
      EXPECT_EQ(straight.Pixels(), replayed.Pixels());
    }
  }
}

TEST(CommandListTest, BrushesAreKeptAsTheyWereAtEachCall) {
  Canvas canvas(16, 8);
  Recorder recorder(canvas);
  TComPtr<ID2D1SolidColorBrush> brush = Solid(recorder.context.Get(), 1, 0, 0);
  recorder.context->BeginDraw();
  recorder.context->FillRectangle({0, 0, 8, 8}, brush.Get());
  brush->SetColor(D2D1::ColorF(0, 0, 1));
  recorder.context->FillRectangle({8, 0, 16, 8}, brush.Get());
  // Green is set after the last fill and must appear nowhere. It would show if the list held the
  // live brush and read its colour at Close or on replay.
  brush->SetColor(D2D1::ColorF(0, 1, 0));
  ASSERT_EQ(S_OK, recorder.context->EndDraw());
  ASSERT_EQ(S_OK, recorder.list->Close());
  canvas.target->BeginDraw();
  canvas.context->DrawImage(recorder.list.Get());
  ASSERT_EQ(S_OK, canvas.target->EndDraw());
  const std::vector<uint8_t> pixels = canvas.Pixels();
  // The last argument is the channel in BGRA order: 2 is red, 0 is blue, 1 is green.
  EXPECT_EQ(255, canvas.At(pixels, 2, 2, 2));   // red
  EXPECT_EQ(255, canvas.At(pixels, 12, 2, 0));  // blue
  EXPECT_EQ(0, canvas.At(pixels, 12, 2, 1));
}

TEST(CommandListTest, MisuseIsReported) {
  Canvas canvas(8, 8);
  {
    Recorder recorder(canvas);
    recorder.context->BeginDraw();
    EXPECT_EQ(D2DERR_WRONG_STATE, recorder.list->Close()) << "a pass still records into it";
    EXPECT_EQ(S_OK, recorder.context->EndDraw());
    EXPECT_EQ(S_OK, recorder.list->Close());
    EXPECT_EQ(D2DERR_WRONG_STATE, recorder.list->Close()) << "closed twice";
    // BeginDraw returns nothing, so the error can only be seen in the result of EndDraw.
    recorder.context->BeginDraw();
    EXPECT_EQ(D2DERR_WRONG_STATE, recorder.context->EndDraw()) << "a closed list takes no drawing";
  }
  {
    Recorder recorder(canvas);
    // There is no BeginDraw before this fill. The fill has no result of its own either, so EndDraw
    // is where the mistake comes out.
    recorder.context->FillRectangle({0, 0, 1, 1}, Solid(recorder.context.Get(), 1, 1, 1).Get());
    EXPECT_EQ(D2DERR_WRONG_STATE, recorder.context->EndDraw()) << "drawing outside a pass";
  }
  {
    // Pushes left open fail the pass and are closed in the list, which then draws balanced.
    Recorder recorder(canvas);
    recorder.context->BeginDraw();
    recorder.context->PushAxisAlignedClip({0, 0, 4, 4}, D2D1_ANTIALIAS_MODE_ALIASED);
    // Default layer parameters have infinite bounds and full opacity, so the clip alone decides
    // which pixels the fill reaches.
    recorder.context->PushLayer(D2D1::LayerParameters(), nullptr);
    recorder.context->FillRectangle({0, 0, 8, 8}, Solid(recorder.context.Get(), 1, 1, 1).Get());
    EXPECT_EQ(D2DERR_PUSH_POP_UNBALANCED, recorder.context->EndDraw());
    // The failed pass does not spoil the list: it can still be closed and drawn.
    ASSERT_EQ(S_OK, recorder.list->Close());
    canvas.target->BeginDraw();
    canvas.context->DrawImage(recorder.list.Get());
    EXPECT_EQ(S_OK, canvas.target->EndDraw());
    const std::vector<uint8_t> pixels = canvas.Pixels();
    // At reads alpha by default. (1, 1) lies inside the 4x4 clip and (6, 6) outside it, so the
    // pair shows that the clip was recorded along with the fill.
    EXPECT_EQ(255, canvas.At(pixels, 1, 1));
    EXPECT_EQ(0, canvas.At(pixels, 6, 6));
  }
  {
    // A pop that matches no push is refused and not recorded.
    Recorder recorder(canvas);
    recorder.context->BeginDraw();
    recorder.context->PopLayer();
    EXPECT_EQ(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH, recorder.context->EndDraw());
  }
  {
    // An open list cannot be drawn.
    Recorder recorder(canvas);
    canvas.target->BeginDraw();
    canvas.context->DrawImage(recorder.list.Get());
    // The error belongs to the canvas drawn onto, so its EndDraw reports it and not the
    // recorder's.
    EXPECT_EQ(D2DERR_WRONG_STATE, canvas.target->EndDraw());
  }
}

// The print target's file, kept in memory.
struct PrintFile {
  std::string bytes;
  // Looked at on every write, so a test can let pages through and make later writes fail.
  bool refuse = false;
  TComPtr<Print::IPrintDocumentPackageTarget> target;
  PrintFile() {
    // The callback holds this, so a PrintFile must stay where it was built: a copy's target would
    // still write into the first object. As the last member, target is released before the bytes
    // the callback appends to.
    EXPECT_EQ(S_OK, Print::CreatePdfPrintTarget(
                        [this](const uint8_t* data, size_t size) {
                          if (refuse) return false;
                          bytes.append(reinterpret_cast<const char*>(data), size);
                          return true;
                        },
                        target.ReleaseAndGetAddressOf()));
  }
};

// The recorder goes away on return, and the returned reference keeps the closed list alive.
// Callers pass it on as a temporary that lasts until the AddPage statement ends.
TComPtr<ID2D1CommandList> RecordedScene(Canvas& canvas, size_t scene) {
  Recorder recorder(canvas);
  recorder.context->BeginDraw();
  Scenes()[scene].second(recorder.context.Get(), canvas.factory.Get());
  EXPECT_EQ(S_OK, recorder.context->EndDraw());
  EXPECT_EQ(S_OK, recorder.list->Close());
  return recorder.list;
}

TEST(PrintTargetTest, PagesGoToTheFileAtTheirSizes) {
  Canvas canvas(8, 8);
  PrintFile file;
  // Each page gets its own width, 96, 192, 288 and 384 DIPs, so a size written to the wrong page
  // or shared by all would show.
  for (size_t i = 0; i < Scenes().size(); ++i)
    EXPECT_EQ(S_OK, file.target->AddPage(RecordedScene(canvas, i).Get(), {96.0f * (i + 1), 192}));
  EXPECT_EQ(Scenes().size(), file.target->GetPageCount());
  EXPECT_EQ(S_OK, file.target->Close());
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // file begins with the PDF header.
  EXPECT_EQ(0u, file.bytes.rfind("%PDF-", 0));
  // 96 DIPs are 72 points.
  EXPECT_NE(std::string::npos, file.bytes.find("/MediaBox [ 0 0 72 144 ]"));
  // The fourth page: 384 * 72 / 96 = 288 points wide and 192 * 72 / 96 = 144 high.
  EXPECT_NE(std::string::npos, file.bytes.find("/MediaBox [ 0 0 288 144 ]"));
  // Close ends the document for good: a second Close and any later page get the wrong-state error.
  EXPECT_EQ(D2DERR_WRONG_STATE, file.target->Close());
  EXPECT_EQ(D2DERR_WRONG_STATE, file.target->AddPage(RecordedScene(canvas, 0).Get(), {96, 96}));
}

TEST(PrintTargetTest, ShapesClipsAndMaskedGroupsStayVectors) {
  Canvas canvas(8, 8);
  PrintFile file;
  // The fourth scene is left out because it draws a bitmap, which may rightly end up as an image
  // in the file.
  for (size_t scene : {0, 1, 2})
    EXPECT_EQ(S_OK, file.target->AddPage(RecordedScene(canvas, scene).Get(), {64, 48}));
  EXPECT_EQ(S_OK, file.target->Close());
  EXPECT_EQ(std::string::npos, file.bytes.find("/Subtype /Image")) << "nothing was turned into pixels";
}

TEST(PrintTargetTest, RefusedPagesAndAFailedWrite) {
  Canvas canvas(8, 8);
  PrintFile file;
  // Zero, negative, not a number, infinite and too large, spread over both edges. NaN needs a case
  // of its own because every ordered comparison with it is false, so a plain test for "too small"
  // or "too large" lets it through.
  const D2D1_SIZE_F refused[] = {
      {0, 96}, {96, -1}, {NAN, 96}, {96, INFINITY}, {Print::kMaxPrintPageEdge * 2, 96}};
  for (const D2D1_SIZE_F& size : refused)
    EXPECT_EQ(E_INVALIDARG, file.target->AddPage(RecordedScene(canvas, 0).Get(), size));
  EXPECT_EQ(E_INVALIDARG, file.target->AddPage(nullptr, {96, 96}));
  // A refused page must leave no trace in the count.
  EXPECT_EQ(0u, file.target->GetPageCount());
  EXPECT_EQ(S_OK, file.target->AddPage(RecordedScene(canvas, 1).Get(), {96, 96}));
  // Switched on only after a page was accepted, so the failure has to come from what Close itself
  // still writes.
  file.refuse = true;
  EXPECT_EQ(Print::STG_E_WRITEFAULT, file.target->Close()) << "the end of the file could not be written";
}

TEST(PrintControlTest, PagesAreClosedListsAndCloseFinishesTheJob) {
  Canvas canvas(8, 8);
  PrintFile file;
  TComPtr<ID2D1Device> device = NewDevice(canvas);
  ASSERT_TRUE(device);
  TComPtr<ID2D1PrintControl> control;
  const D2D1_PRINT_CONTROL_PROPERTIES properties = {D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, 300,
                                                    D2D1_COLOR_SPACE_SRGB};
  ASSERT_EQ(S_OK, device->CreatePrintControl(nullptr, file.target.Get(), &properties,
                                             control.ReleaseAndGetAddressOf()));
  // The same properties but for a resolution that is not a number, so the refusal can be put down
  // to that value.
  const D2D1_PRINT_CONTROL_PROPERTIES noDpi = {D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, NAN,
                                               D2D1_COLOR_SPACE_SRGB};
  TComPtr<ID2D1PrintControl> refused;
  EXPECT_EQ(E_INVALIDARG,
            device->CreatePrintControl(nullptr, file.target.Get(), &noDpi, refused.ReleaseAndGetAddressOf()));
  // The factory is a valid COM object of the wrong kind, so the target's interface has to be
  // checked and not just the pointer.
  EXPECT_EQ(E_INVALIDARG, device->CreatePrintControl(nullptr, canvas.factory.Get(), nullptr,
                                                     refused.ReleaseAndGetAddressOf()))
      << "not a print target";
  // This recorder's list is never closed, unlike those from RecordedScene, which is the one thing
  // wrong with the page below.
  Recorder open(canvas);
  EXPECT_EQ(E_INVALIDARG, control->AddPage(open.list.Get(), {96, 96}, nullptr)) << "an open list";
  EXPECT_EQ(S_OK, control->AddPage(RecordedScene(canvas, 2).Get(), {96, 96}, nullptr));
  EXPECT_EQ(S_OK, control->Close());
  // Counted on the target behind the control: the accepted page reached it and the open list did
  // not.
  EXPECT_EQ(1u, file.target->GetPageCount());
  // After Close the control answers as the print target does: closing again or adding a page is a
  // wrong state, even though the page itself is valid.
  EXPECT_EQ(D2DERR_WRONG_STATE, control->Close());
  EXPECT_EQ(D2DERR_WRONG_STATE, control->AddPage(RecordedScene(canvas, 2).Get(), {96, 96}, nullptr));
}

}  // namespace
}  // namespace TQ::Platform::Test
