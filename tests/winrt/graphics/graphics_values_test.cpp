// The public graphics values over engine bitmaps, regions, points, colours and matrices: row
// sizes by pixel format, resolutions, the bitmap operations' refusals, PNG images read back,
// palettes, region and point-list indexes, the colour tool's conversions and the matrix tool.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/geometry/points_array.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/app/color_values.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/color_tool_impl.h"
#include "engine/winrt/graphics/matrix_tool_impl.h"
#include "engine/winrt/graphics/points_array_impl.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/xaml/media.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::Graphics {
namespace {

using Testing::Boundary;
using Testing::ResultOf;

// Checks the public graphics values against the engine objects they wrap: bitmaps and palettes,
// regions, point lists, colours and matrices. Each test gets its engine object or service from the
// application's factory, wraps it in the public class and calls it through that class. Refusals
// are compared as boundary result codes, while operations that merely have no result give null. A
// few tests reach through GetImplementation to change the engine object directly and then read the
// change back through the wrapper.
Platform::CRuntimePtr<BitmapData> NewBitmap(uint32_t width, uint32_t height, uint32_t format) {
  // The low four bits of the format are the bits per channel and the next four the number of
  // channels. Format 1080 is 0x438, 8 bits and 3 channels, so 5 pixels take (8 * 5 + 7) / 8 * 3 =
  // 15 bytes.
  const uint64_t row = ((format & 0xF) * uint64_t{width} + 7) / 8 * ((format >> 4) & 0xF);
  std::vector<uint8_t> pixels(row * height);
  // Neighbouring bytes differ by 7, so a shifted row or swapped channels show up in a comparison.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 3);
  return WrapBitmap(CApp::Instance()->GetFactory()->CreateBitmap(width, height, format, pixels.data()));
}

TEST(BitmapData, RowsArePackedByPixelFormat) {
  struct Case {
    uint32_t format, width, bytes;
  };
  // The narrow formats use widths that do not fill their last byte: 9 pixels of 1 bit need 2
  // bytes, and so do 5 pixels of 2 bits or 3 of 4 bits.
  const Case cases[] = {{280, 7, 7},   {273, 9, 2},   {274, 5, 2},  {276, 3, 2},   {1080, 5, 15},
                        {1096, 3, 12}, {2104, 4, 12}, {2120, 2, 8}, {32840, 3, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(PixelFormatRowSize(c.format, c.width), c.bytes);
    auto bitmap = NewBitmap(c.width, 4, c.format);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetPixelFormat(), c.format);
    // Row 3 is the last of four; row 4, equal to the height, is refused below.
    auto row = bitmap->GetRow(3);
    ASSERT_EQ(row.Size(), c.bytes);
    // A copy: changing it leaves the bitmap as it was.
    const uint8_t first = row.Data()[0];
    row.Data()[0] = static_cast<uint8_t>(first + 1);
    EXPECT_EQ(bitmap->GetRow(3).Data()[0], first);
    EXPECT_EQ(ResultOf([&] { bitmap->GetRow(4); }), Boundary(ErrorInvalidParam));
  }
}

TEST(BitmapData, ResolutionKeepsOnlyValuesAbove20AndReadsBackTruncated) {
  auto bitmap = NewBitmap(4, 4, 1080);
  bitmap->PutResolution(150);
  EXPECT_EQ(bitmap->GetResolution(), 150u);
  // The limit itself is refused as well: 20 leaves the 150 in place, and no error is raised.
  for (uint32_t small : {20u, 5u, 0u}) {
    bitmap->PutResolution(small);
    EXPECT_EQ(bitmap->GetResolution(), 150u);
  }
  // Set on the engine bitmap because the public setter takes whole numbers. Reading drops the
  // fraction, where rounding would give 97.
  bitmap->GetImplementation()->GetEngineBitmap()->SetResolution(96.7);
  EXPECT_EQ(bitmap->GetResolution(), 96u);
}

TEST(BitmapData, RotateScaleAndCropGiveNewBitmapsOrRefuse) {
  auto bitmap = NewBitmap(50, 20, 1080);
  // 45 degrees raises an error, whereas a scale that cannot be done, further down, returns null.
  EXPECT_EQ(ResultOf([&] { bitmap->Rotate(45); }), Boundary(ErrorInvalidParam));
  auto half = bitmap->Rotate(180);
  EXPECT_EQ(half->GetWidth(), 50u);
  EXPECT_EQ(half->GetHeight(), 20u);
  auto quarter = bitmap->Rotate(90);
  EXPECT_EQ(quarter->GetWidth(), 20u);
  EXPECT_EQ(quarter->GetHeight(), 50u);
  auto wide = NewBitmap(500, 3, 280);
  // 500 * 0.001 is half a pixel, too little for a bitmap; the factor of a million below fails at
  // the other end.
  EXPECT_FALSE(wide->Scale(0.001, false));
  auto twice = wide->Scale(2, false);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->GetWidth(), 1000u);
  EXPECT_FALSE(wide->Scale(1e6, false));
  // The width of 5.9 gives 5 pixels: the fraction is dropped, not rounded up.
  auto part = bitmap->Crop(tq_rect{10.7, 2, 5.9, 3});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->GetWidth(), 5u);
  EXPECT_EQ(part->GetHeight(), 3u);
  EXPECT_FALSE(bitmap->GetMask());
}

TEST(BitmapData, SaveRefusesBusyStreamsAndBadTypesAndToImageSourceReadsBackEqual) {
  auto bitmap = NewBitmap(13, 7, 1080);
  auto factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  auto stream = factory->CreateStream();
  // A missing stream counts as invalid use, while a bad type or a quality above 100 counts as an
  // invalid parameter.
  EXPECT_EQ(ResultOf([&] { bitmap->Save(nullptr, 3, 0); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { bitmap->Save(stream.Get(), 7, 0); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { bitmap->Save(stream.Get(), 3, 101); }), Boundary(ErrorInvalidParam));
  auto image = bitmap->ToImageSource();
  ASSERT_TRUE(image && image->GetSource());
  auto copy = factory->CreateStream();
  EXPECT_EQ(copy->LoadFromStreamAsync(image->GetSource())->Wait(std::chrono::seconds(60)),
            Platform::AsyncStatus::Completed);
  // Loading has written the stream, so it goes back to its start for the image to be read from the
  // first byte.
  copy->GetEngineStream()->Rewind();
  auto back = CApp::Instance()->GetFactory()->LoadImage(copy->GetEngineStream());
  ASSERT_TRUE(back);
  ASSERT_EQ(back->GetWidth(), 13u);
  // The loaded image may have another pixel format, so it is brought to the original's before rows
  // are compared. 13 pixels of 3 bytes make the 39 bytes checked for each row.
  auto rgb = back->ConvertTo(1080);
  for (uint32_t y = 0; y < 7; ++y)
    EXPECT_EQ(std::memcmp(rgb->GetRow(static_cast<int32_t>(y)), bitmap->GetRow(y).Data(), 39), 0) << y;
}

TEST(PaletteData, EntriesOfABitmapsPalette) {
  // Bitmaps of 8 bits or fewer come with the grey ramp.
  auto bitmap = NewBitmap(8, 2, 280);
  auto ramp = bitmap->GetPalette();
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->GetCount(), 256u);
  EXPECT_EQ(ramp->GetPixelFormat(), 280u);
  auto grey = ramp->GetData();
  ASSERT_EQ(grey.Size(), 256u);
  // The ramp holds one byte per entry, each equal to its own index.
  EXPECT_EQ(grey.Data()[200], 200);
  const uint8_t bgra[] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 128};
  // Replaces the palette on the engine bitmap; the wrapper fetched after this sees 3 entries of 4
  // bytes, 12 in all.
  bitmap->GetImplementation()->GetEngineBitmap()->GetPalette()->SetPalette(2120, 3, bgra);
  auto palette = bitmap->GetPalette();
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->GetCount(), 3u);
  EXPECT_EQ(palette->GetPixelFormat(), 2120u);
  auto data = palette->GetData();
  ASSERT_EQ(data.Size(), 12u);
  EXPECT_EQ(std::memcmp(data.Data(), bgra, 12), 0);
  // The palette keeps its bitmap: it outlives the bitmap's wrapper.
  bitmap = nullptr;
  EXPECT_EQ(palette->GetCount(), 3u);
}

// Corners run top left, top right, bottom left, bottom right. Quads are compared corner by corner,
// so expected values have to be built in the same order.
tq_quad Box(double x, double y, double w, double h) {
  return {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
}

TEST(Region, IndexesBoundsHitsAndTransformedCopies) {
  auto region = WrapRegion(CApp::Instance()->GetFactory()->CreateRegion());
  EXPECT_EQ(region->GetCount(), 0);
  // An empty region answers -1 and an empty rectangle; only reading a quad by index raises an
  // error.
  EXPECT_EQ(region->FindQuad({1, 1}), -1);
  EXPECT_EQ(region->GetBounds(), tq_rect{});
  EXPECT_EQ(ResultOf([&] { region->GetQuad(0); }), Boundary(ErrorOutOfRange));
  region->AddQuad(Box(0, 0, 10, 10));
  region->AddQuad(Box(20, 5, 10, 10));
  // A quad of no size still counts and still stretches the bounds: without it the right edge would
  // be 30, with it 40.
  region->AddQuad(Box(40, 5, 0, 0));
  EXPECT_EQ(region->GetQuad(1), Box(20, 5, 10, 10));
  EXPECT_EQ(ResultOf([&] { region->GetQuad(3); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(region->GetBounds(), (tq_rect{0, 0, 40, 15}));
  EXPECT_EQ(region->FindQuad({25, 10}), 1);
  // Hits allow a small tolerance at the edge: 0.00005 outside the first quad is still inside, 0.01
  // is not.
  EXPECT_TRUE(region->Contains({10.00005, 10}));
  EXPECT_FALSE(region->Contains({10.01, 10}));
  // This point lies within the bounds but in the gap between the first two quads, which shows that
  // the quads themselves are tested.
  EXPECT_FALSE(region->Contains({15, 5}));
  auto moved = region->Transform(tq_matrix{2, 0, 0, 3, 1, 1}, false);
  EXPECT_EQ(moved->GetCount(), 3);
  // Each point becomes (2x + 1, 3y + 1), so the corner (10, 10) goes to (21, 31). The source
  // region is checked next because Transform must leave it unchanged.
  EXPECT_EQ(moved->GetQuad(0), Box(1, 1, 20, 30));
  EXPECT_EQ(region->GetQuad(0), Box(0, 0, 10, 10));
  // The identity matrix moves nothing, so any drop in the count comes from the second argument,
  // which asks for cleaning.
  auto cleaned = region->Transform(tq_matrix{}, true);
  EXPECT_LT(cleaned->GetCount(), 3);
}

// A list of points as the engine's annotation and measure objects keep them.
class CPointList final : public ::TQ::Graphics::IPointsArray {
 public:
  uint32_t GetCount() override { return static_cast<uint32_t>(points.size()); }
  void GetPoint(uint32_t i, ::TQ::tq_point& p) override { p = points.at(i); }
  void SetPoint(uint32_t i, const ::TQ::tq_point& p) override { points.at(i) = p; }
  // The iterator is formed from the index without a check, so the index must not exceed the count;
  // the wrapper tested below refuses larger ones before they get here.
  void InsertPoint(uint32_t i, const ::TQ::tq_point& p) override { points.insert(points.begin() + i, p); }
  void RemovePoint(uint32_t i) override { points.erase(points.begin() + i); }
  std::vector<::TQ::tq_point> points;
};

TEST(PointsArray, IndexesAtAndPastTheCount) {
  // Declared before the wrapper, which is given its address, so that it is destroyed after it.
  CPointList list;
  auto points = PointsArray::FromImpl(std::make_unique<Impl::CPointsArray>(&list, nullptr));
  points->InsertPoint(0, {1, 2});
  // An index equal to the count appends. Past that, inserting is refused, and the other three
  // members already refuse the count itself.
  points->InsertPoint(1, {3, 4});
  EXPECT_EQ(points->GetCount(), 2u);
  EXPECT_EQ(ResultOf([&] { points->InsertPoint(3, {0, 0}); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { points->GetPoint(2); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { points->SetPoint(2, {0, 0}); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { points->RemovePoint(2); }), Boundary(ErrorOutOfRange));
  points->SetPoint(0, {5, 6});
  points->RemovePoint(1);
  EXPECT_EQ(points->GetPoint(0), (tq_point{5, 6}));
  EXPECT_EQ(points->GetCount(), 1u);
}

TEST(Color, EachColourClassRoundTripsThroughTheEngineRecord) {
  const std::vector<Platform::CRuntimePtr<tq_color>> colours = {
      tq_color_n::Create(), tq_color_i_g::Create(128), tq_color_i_rgb::Create(10, 200, 30),
      tq_color_i_rgba::Create(1, 2, 3, 4), tq_color_i_cmyk::Create(5, 6, 7, 8)};
  for (const auto& colour : colours) {
    SCOPED_TRACE(colour->GetKind());
    ColorBytes compact = Helpers::ColorFromWinRT8(colour.Get());
    ColorRecord record{};
    // The compact form is copied only as far as its kind uses it: one leading byte plus one per
    // component, so grey takes 2 bytes and RGB 4. The rest of the record stays zero.
    std::memcpy(&record, compact.get(),
                colour->GetKind() == 1   ? 2
                : colour->GetKind() == 2 ? 4
                : colour->GetKind()      ? 5
                                         : 1);
    auto back = Helpers::ColorToWinRT(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKind(), colour->GetKind());
    auto tool =
        Color::FromImpl(std::make_unique<Impl::CColor>(CApp::Instance()->GetFactory()->GetColorService()));
    // Compares the component values by way of the platform colour, since the kind alone would
    // match even if they were lost.
    EXPECT_EQ(tool->ToWindowsColor(back.Get()), tool->ToWindowsColor(colour.Get()));
  }
}

TEST(Color, ToolConvertsBetweenKindsAndThePlatformColour) {
  auto tool =
      Color::FromImpl(std::make_unique<Impl::CColor>(CApp::Instance()->GetFactory()->GetColorService()));
  auto grey = tq_color_i_g::Create(128);
  // The platform colour lists alpha first, then red, green and blue. Grey comes out opaque, while
  // no colour at all gives zero alpha.
  EXPECT_EQ(tool->ToWindowsColor(grey.Get()), (Platform::Color{255, 128, 128, 128}));
  auto none = tq_color_n::Create();
  EXPECT_EQ(tool->ToWindowsColor(none.Get()), (Platform::Color{0, 0, 0, 0}));
  auto cmyk = tq_color_i_cmyk::Create(0, 0, 0, 0);
  EXPECT_EQ(tool->ToWindowsColor(cmyk.Get()), (Platform::Color{255, 255, 255, 255}));
  // Grey into RGB, RGB into grey and into CMYK; a no-colour target stays as it is.
  auto rgb = tq_color_i_rgb::Create(0, 0, 0);
  tool->Convert(grey.Get(), rgb.Get());
  EXPECT_EQ(rgb->GetR(), 128);
  EXPECT_EQ(rgb->GetB(), 128);
  // Pure red needs no cyan but much magenta and yellow. The exact amounts are left open, and the
  // alpha of 9 has no place in this kind.
  tool->FromWindowsColor(Platform::Color{9, 255, 0, 0}, cmyk.Get());
  EXPECT_EQ(cmyk->GetC(), 0);
  EXPECT_GT(cmyk->GetM(), 200);
  EXPECT_GT(cmyk->GetY(), 200);
  auto rgba = tq_color_i_rgba::Create(0, 0, 0, 0);
  tool->FromWindowsColor(Platform::Color{9, 1, 2, 3}, rgba.Get());
  EXPECT_EQ(rgba->GetA(), 9);
  EXPECT_EQ(rgba->GetB(), 3);
  tool->FromWindowsColor(Platform::Color{255, 255, 255, 255}, grey.Get());
  EXPECT_EQ(grey->GetGray(), 255);
  // Passes as long as nothing is raised; there is no component to read back.
  tool->Convert(rgb.Get(), none.Get());
  EXPECT_EQ(ResultOf([&] { tool->Convert(nullptr, rgb.Get()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { tool->FromWindowsColor({}, nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { tool->ToWindowsColor(nullptr); }), Boundary(ErrorInvalidParam));
}

TEST(Matrix, ToolCombinesInTheOrderItsFlagSays) {
  auto tool =
      Matrix::FromImpl(std::make_unique<Impl::CMatrix>(CApp::Instance()->GetFactory()->GetMatrixService()));
  struct Case {
    const char* name;
    tq_matrix got, expected;
  };
  const tq_matrix identity = tool->Identity();
  const tq_matrix twice{2, 0, 0, 2, 0, 0};
  // The results are computed while the table is built. With the flag true the new step acts after
  // the matrix, with false before it: moving by 10 around a doubling gives an offset of 10 or of
  // 10 * 2 = 20.
  const Case cases[] = {
      {"translate identity, append", tool->Translate(identity, 10, 20, true), {1, 0, 0, 1, 10, 20}},
      {"translate identity, prepend", tool->Translate(identity, 10, 20, false), {1, 0, 0, 1, 10, 20}},
      {"translate after scale", tool->Translate(twice, 10, 0, true), {2, 0, 0, 2, 10, 0}},
      {"translate before scale", tool->Translate(twice, 10, 0, false), {2, 0, 0, 2, 20, 0}},
      {"singular stays", tool->Invert({0, 0, 0, 0, 5, 5}), {0, 0, 0, 0, 5, 5}},
      {"inverse", tool->Invert({2, 0, 0, 4, 2, 4}), {0.5, 0, 0, 0.25, -1, -1}},
      {"scale before translate", tool->Scale({1, 0, 0, 1, 3, 0}, 2, 5, false), {2, 0, 0, 5, 3, 0}},
      {"multiply append", tool->Multiply({1, 0, 0, 1, 3, 0}, twice, true), {2, 0, 0, 2, 6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
  // A quarter turn takes (1, 0) to (0, 1), and so swaps the width and height of the rectangle
  // below. Sine and cosine are not exact, hence the tolerance.
  const tq_matrix turn = tool->Rotate(identity, 90, true);
  const tq_point p = tool->TransformPoint(turn, {1, 0});
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  // A deviation of a millionth still counts as identity, one of a ten-thousandth does not.
  EXPECT_TRUE(tool->IsIdentity({1.000001, 0, 0, 1, 0, 0.000001}));
  EXPECT_FALSE(tool->IsIdentity({1.0001, 0, 0, 1, 0, 0}));
  EXPECT_NEAR(tool->TransformRect(turn, {0, 0, 2, 1}).width, 1, 1e-12);
  EXPECT_NEAR(tool->TransformRect(turn, {0, 0, 2, 1}).height, 2, 1e-12);
  EXPECT_EQ(tool->TransformQuad({1, 0, 0, 1, 5, 5}, Box(0, 0, 1, 1)), Box(5, 5, 1, 1));
  auto region = WrapRegion(CApp::Instance()->GetFactory()->CreateRegion());
  region->AddQuad(Box(0, 0, 1, 1));
  // Changes the region it is given, unlike Region's own Transform, which returns a new one.
  tool->TransformRegion({1, 0, 0, 1, 5, 5}, region.Get());
  EXPECT_EQ(region->GetQuad(0), Box(5, 5, 1, 1));
  EXPECT_EQ(ResultOf([&] { tool->TransformRegion({}, nullptr); }), Boundary(ErrorInvalidParam));
}

}  // namespace
}  // namespace TQ::UWP::Graphics
