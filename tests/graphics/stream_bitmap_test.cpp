#include "engine/graphics/stream_bitmap.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/memory_stream.h"
#include "engine/foundation/tq_rect.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace Graphics {
namespace {

using Testing::ErrorOf;

ISmartPtr<CStreamBitmap> MakeBitmap(uint32_t width, uint32_t height, uint32_t format,
                                    const std::string& pixels) {
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  if (!pixels.empty()) rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  return MakeRef<CStreamBitmap>(rows.Get(), width, height, format);
}

TEST(StreamBitmapTest, RowsAreWholeBytesOfPackedPixels) {
  struct Case {
    uint32_t format, width;
    uint64_t rowSize;
  };
  const Case cases[] = {
      {BitmapGray1, 3, 1}, {BitmapGray1, 9, 2},
      {BitmapGray2, 5, 2}, {BitmapGray4, 3, 2},
      {BitmapRGB, 3, 9},   {BitmapCMYK, 2, 8},
      {BitmapBGRA, 1, 4},  {BitmapRGB, 0xFFFFFFFFu, 3ull * 0xFFFFFFFFu},  // no 32-bit wrap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " x " << c.width);
    EXPECT_EQ(CStreamBitmap::RowSize(c.format, c.width), c.rowSize);
  }
}

TEST(StreamBitmapTest, RowsPointIntoTheStreamAndStayInsideTheBitmap) {
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(3, 2, BitmapRGB, "abcdefghiABCDEFGHI");
  EXPECT_EQ(bitmap->GetType(), 6);
  EXPECT_EQ(bitmap->GetWidth(), 3u);
  EXPECT_EQ(bitmap->GetHeight(), 2u);
  EXPECT_EQ(bitmap->GetFormat(), uint32_t{BitmapRGB});
  EXPECT_EQ(bitmap->GetBitsPerComponent(), 8u);
  ASSERT_NE(bitmap->GetBuffer(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bitmap->GetRow(1)), 9), "ABCDEFGHI");
  // Rows are reached directly: nothing to write back.
  bitmap->GetRow(0)[0] = 'z';
  EXPECT_EQ(bitmap->PutRow(0), 0);
  EXPECT_EQ(bitmap->GetBuffer()[0], 'z');
  EXPECT_EQ(bitmap->GetRow(-1), nullptr);
  EXPECT_EQ(ErrorOf([&] { bitmap->GetRow(2); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { bitmap->GetRow(-2); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { bitmap->PutRow(2); }), ErrorInvalidParam);

  // Pixels that end before the last row are never handed out as rows.
  ISmartPtr<CStreamBitmap> shortBitmap = MakeBitmap(3, 2, BitmapRGB, "abcdefghiAB");
  EXPECT_EQ(shortBitmap->GetBuffer(), nullptr);
  EXPECT_EQ(ErrorOf([&] { shortBitmap->GetRow(1); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { MakeBitmap(0, 2, BitmapRGB, "abc")->GetRow(0); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { MakeRef<CStreamBitmap>(nullptr, 1, 1, BitmapRGB); }), ErrorInvalidParam);
}

TEST(StreamBitmapTest, ResolutionAndFlagsAreKept) {
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(1, 1, BitmapGray8, "x");
  EXPECT_EQ(bitmap->GetResolution(), 72);
  EXPECT_EQ(bitmap->GetTransformOption(), 2);
  bitmap->SetResolution(20);
  EXPECT_EQ(bitmap->GetResolution(), 72);
  bitmap->SetResolution(20.5);
  EXPECT_EQ(bitmap->GetResolution(), 20.5);
  bitmap->SetResolutionExact(10);
  EXPECT_EQ(bitmap->GetResolution(), 10);
  bitmap->SetInverted(true);
  EXPECT_TRUE(bitmap->IsInverted());
  ISmartPtr<CStreamBitmap> other = MakeBitmap(1, 1, BitmapGray8, "y");
  bitmap->SetAttachment(other.Get());
  EXPECT_EQ(bitmap->GetAttachment().Get(), static_cast<IRefObject*>(other.Get()));
  EXPECT_EQ(bitmap->GetPalette()->GetCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { bitmap->GetPalette()->SetPalette(280, 2, nullptr); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { bitmap->SetColorKey(0); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { bitmap->ConvertTo(BitmapRGB); }), ErrorNotImplemented);
}

}  // namespace
}  // namespace Graphics
}  // namespace TQ
