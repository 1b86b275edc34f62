/*
 * Pins down the bitmap class that reads its pixels from a stream, with a few bytes of pixels per
 * test and the expected bytes worked out by hand. The tests build a bitmap with MakeBitmap, call
 * one reader or conversion, and compare the outcome as strings through BGRA or Pixels. BGRA shows
 * what a reader gets after palette, colour key and alpha; Pixels shows the packed rows as they lie
 * in memory, padding bits included. Failing calls run inside ErrorOf, which turns them into a code
 * to compare. Settings such as palette, key and inversion have to be made before the read or
 * conversion they should affect.
 */
#include "engine/graphics/bitmaps/stream_bitmap.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace Graphics {
namespace {

using Testing::ErrorOf;

// The byte count of `pixels` isn't checked against the size and format, so a test can build a
// bitmap with too little data. The local stream pointer goes away on return; the bitmap has to
// hold its own reference for its rows to stay readable.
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
  // Bits per row round up to whole bytes: nine 1-bit pixels need 2 bytes, five 2-bit pixels are 10
  // bits and also need 2. The widest RGB row comes to 12884901885 bytes, so the result has to be
  // 64-bit.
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
  // Two rows of 3 pixels at 3 bytes each, 18 bytes in all: lower case is row 0, upper case is row
  // 1.
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(3, 2, BitmapRGB, "abcdefghiABCDEFGHI");
  EXPECT_EQ(bitmap->GetType(), 6);
  EXPECT_EQ(bitmap->GetWidth(), 3u);
  EXPECT_EQ(bitmap->GetHeight(), 2u);
  EXPECT_EQ(bitmap->GetFormat(), uint32_t{BitmapRGB});
  EXPECT_EQ(bitmap->GetBitsPerComponent(), 8u);
  // An ASSERT, because the lines below read through this pointer.
  ASSERT_NE(bitmap->GetBuffer(), nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bitmap->GetRow(1)), 9), "ABCDEFGHI");
  // Rows are reached directly: nothing to write back.
  bitmap->GetRow(0)[0] = 'z';
  EXPECT_EQ(bitmap->PutRow(0), 0);
  // The byte written through GetRow shows up in GetBuffer, so both point at the same memory.
  EXPECT_EQ(bitmap->GetBuffer()[0], 'z');
  // Row -1 is a special value that gives null without an error; -2 and the first row past the end
  // are errors.
  EXPECT_EQ(bitmap->GetRow(-1), nullptr);
  EXPECT_EQ(ErrorOf([&] { bitmap->GetRow(2); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { bitmap->GetRow(-2); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { bitmap->PutRow(2); }), ErrorInvalidParam);

  // Pixels that end before the last row are never handed out as rows.
  ISmartPtr<CStreamBitmap> shortBitmap = MakeBitmap(3, 2, BitmapRGB, "abcdefghiAB");
  // Only 11 of the 18 bytes are there, so the whole buffer is withheld. Row 1 is a valid index
  // here, hence ErrorInvalidUse for the missing data and not ErrorInvalidParam.
  EXPECT_EQ(shortBitmap->GetBuffer(), nullptr);
  EXPECT_EQ(ErrorOf([&] { shortBitmap->GetRow(1); }), ErrorInvalidUse);
  // A width of 0 leaves no row to hand out, even though index 0 is below the height of 2.
  EXPECT_EQ(ErrorOf([&] { MakeBitmap(0, 2, BitmapRGB, "abc")->GetRow(0); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { MakeRef<CStreamBitmap>(nullptr, 1, 1, BitmapRGB); }), ErrorInvalidParam);
}

TEST(StreamBitmapTest, ResolutionAndFlagsAreKept) {
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(1, 1, BitmapGray8, "x");
  EXPECT_EQ(bitmap->GetResolution(), 72);
  EXPECT_EQ(bitmap->GetTransformOption(), 2);
  bitmap->SetResolution(20);
  // A value of 20 is ignored and the earlier 72 stays, while 20.5 is taken. SetResolutionExact has
  // no such lower limit and accepts 10.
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
  // A bitmap whose palette was never set still returns a palette object, with no entries, so
  // callers can fill it without a null check.
  EXPECT_EQ(bitmap->GetPalette()->GetCount(), 0u);
}

// Takes an explicit length because pixel data may hold zero bytes, which would end a plain C
// string early.
std::string Bytes(const uint8_t* data, size_t n) {
  return std::string(reinterpret_cast<const char*>(data), n);
}

// Reads the whole bitmap as four bytes per pixel with no padding between rows. The string gets its
// full size first, since ReadBGRA writes straight into it.
std::string BGRA(IBitmapDataEx* bitmap, IBitmapDataEx* mask = nullptr) {
  std::string out(4 * bitmap->GetWidth() * bitmap->GetHeight(), '\0');
  bitmap->ReadBGRA(0, 0, bitmap->GetWidth(), bitmap->GetHeight(), reinterpret_cast<uint8_t*>(out.data()),
                   mask);
  return out;
}

// Joins the packed rows without decoding them. For formats below 8 bits the unused low bits of a
// row's last byte are part of the result, so comparisons also check that they are clear.
std::string Pixels(IBitmapDataEx* bitmap) {
  std::string out;
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    out += Bytes(bitmap->GetRow(static_cast<int32_t>(y)),
                 CStreamBitmap::RowSize(bitmap->GetFormat(), bitmap->GetWidth()));
  }
  return out;
}

TEST(StreamBitmapTest, FramesChainThroughCountedLinksWithoutCycles) {
  ISmartPtr<CStreamBitmap> first = MakeBitmap(1, 1, BitmapGray8, "a");
  ISmartPtr<CStreamBitmap> second = MakeBitmap(1, 1, BitmapGray8, "b");
  ISmartPtr<CStreamBitmap> third = MakeBitmap(1, 1, BitmapGray8, "c");
  EXPECT_EQ(first->GetNextFrame(), nullptr);
  first->SetNextFrame(second.Get());
  second->SetNextFrame(third.Get());
  EXPECT_EQ(first->GetNextFrame().Get(), second.Get());
  EXPECT_EQ(first->GetNextFrame()->GetNextFrame().Get(), third.Get());
  // Links back into the chain would keep every frame alive for ever.
  EXPECT_EQ(ErrorOf([&] { third->SetNextFrame(first.Get()); }), ErrorInvalidParam);
  // A frame linked to itself is the shortest cycle and is refused as well.
  EXPECT_EQ(ErrorOf([&] { second->SetNextFrame(second.Get()); }), ErrorInvalidParam);
  // The refused link left the third frame as it was, still the end of the chain.
  EXPECT_EQ(third->GetNextFrame(), nullptr);
  // A frame replaced or unlinked is let go; one still held elsewhere lives on.
  first->SetNextFrame(third.Get());
  EXPECT_EQ(first->GetNextFrame().Get(), third.Get());
  first->SetNextFrame(nullptr);
  EXPECT_EQ(first->GetNextFrame(), nullptr);
  // `second` was dropped from the first frame's chain, but the local pointer still holds it, and
  // its own link to `third` is untouched.
  EXPECT_EQ(second->GetNextFrame().Get(), third.Get());
  // Conversions make one frame, not the chain.
  EXPECT_EQ(second->ConvertTo(BitmapRGB)->GetNextFrame(), nullptr);
}

TEST(StreamBitmapTest, ALongChainOfFramesIsReleasedWithoutDeepRecursion) {
  // Deep enough that a destructor releasing its successor in turn would exhaust the stack.
  ISmartPtr<CStreamBitmap> head = MakeBitmap(1, 1, BitmapGray8, "x");
  ISmartPtr<CStreamBitmap> held;
  // A plain pointer is enough here: once `next` goes out of scope, the counted link from the frame
  // before keeps the new frame alive.
  CStreamBitmap* last = head.Get();
  for (int i = 0; i < 100000; ++i) {
    ISmartPtr<CStreamBitmap> next = MakeBitmap(1, 1, BitmapGray8, "x");
    last->SetNextFrame(next.Get());
    last = next.Get();
    // Takes a second reference in the middle of the chain, on the frame made when i is 50000.
    if (i == 50000) held = next;
  }
  // Drops the last outside reference to the front of the chain. The release runs through the head
  // and the 50000 frames after it, then has to stop at the one `held` still owns.
  head = nullptr;
  // The frames after one that someone else still holds stay linked to it.
  uint32_t rest = 0;
  // Counts the frames made for i from 50000 to 99999, the held one included, which is 50000. The
  // counted pointer takes the next frame before it lets go of the current one.
  for (ISmartPtr<IBitmapDataEx> frame(held.Get()); frame; frame = frame->GetNextFrame()) ++rest;
  EXPECT_EQ(rest, 100000u - 50000u);
}

TEST(StreamBitmapTest, PalettesTakeTheirKindsAndDefaultRamps) {
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(4, 1, BitmapGray2, "\x1B");
  IPaletteData* palette = bitmap->GetPalette();
  palette->SetPalette(280, 4, nullptr);
  EXPECT_EQ(palette->GetKind(), 280u);
  EXPECT_EQ(palette->GetCount(), 4u);
  // Without bytes, a 280 palette gets an even ramp from 0 to 255: four entries are 255 / 3 = 85
  // apart, giving 0, 85, 170, 255.
  EXPECT_EQ(Bytes(palette->GetData(), 4), std::string("\x00\x55\xAA\xFF", 4));
  palette->SetPalette(280, 16, nullptr);
  // Sixteen entries are 255 / 15 = 17 apart.
  EXPECT_EQ(palette->GetData()[1], 17);
  const uint8_t bgra[] = {1, 2, 3, 255, 4, 5, 6, 255};
  // A 2120 palette takes four bytes per entry, in blue, green, red, alpha order, so these eight
  // bytes make two entries.
  palette->SetPalette(2120, 2, bgra);
  EXPECT_EQ(palette->GetCount(), 2u);
  struct Bad {
    uint32_t kind, count;
    const uint8_t* bytes;
  };
  // Ramps of 1, 3 and 257 entries are refused, although 4 and 16 were taken above. Kind 2120 has
  // no default ramp and needs bytes, and kind 1080 is refused even with them.
  for (const Bad& bad : {Bad{280, 1, nullptr}, Bad{280, 257, nullptr}, Bad{280, 3, nullptr},
                         Bad{2120, 2, nullptr}, Bad{1080, 2, bgra}}) {
    SCOPED_TRACE(testing::Message() << bad.kind << " / " << bad.count);
    EXPECT_EQ(ErrorOf([&] { palette->SetPalette(bad.kind, bad.count, bad.bytes); }), ErrorInvalidParam);
  }
}

// Indices past the palette's end read its last entry, in every reader.
TEST(StreamBitmapTest, IndicesPastThePaletteReadTheLastEntry) {
  // 4-bit indices 0, 1, 9, 15.
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(4, 1, BitmapIndexed4, "\x01\x9F");
  const uint8_t entries[] = {10, 20, 30, 255, 40, 50, 60, 255};
  bitmap->GetPalette()->SetPalette(2120, 2, entries);
  const std::string last("\x28\x32\x3C\xFF", 4);
  // Each byte holds two indices, high half first. Indices 0 and 1 have entries of their own; 9 and
  // 15 lie past the end and both read entry 1, the bytes 40, 50, 60, 255.
  EXPECT_EQ(BGRA(bitmap.Get()), Bytes(entries, 8) + last + last);
  EXPECT_EQ(Pixels(bitmap->ConvertTo(BitmapRGB).Get()),
            std::string("\x1E\x14\x0A\x3C\x32\x28\x3C\x32\x28\x3C\x32\x28", 12));

  ISmartPtr<CStreamBitmap> grey = MakeBitmap(2, 1, BitmapGray8, std::string("\x00\xFF", 2));
  const uint8_t levels[] = {7, 9};
  grey->GetPalette()->SetPalette(280, 2, levels);
  uint8_t out[2];
  // Sample 255 is far past the two levels and reads the last one, 9, so ReadGray limits indices
  // the same way as the colour readers.
  grey->ReadGray(0, 0, 2, 1, out, 1);
  EXPECT_EQ(Bytes(out, 2), "\x07\x09");
  // Without a palette, indices have nothing to name: opaque black.
  ISmartPtr<CStreamBitmap> bare = MakeBitmap(1, 1, BitmapIndexed8, "\x05");
  EXPECT_EQ(BGRA(bare.Get()), std::string("\0\0\0\xFF", 4));
}

TEST(StreamBitmapTest, ReadBGRAGivesEveryFormatAsPremultipliedBlueGreenRedAlpha) {
  struct Case {
    uint32_t format, width;
    std::string pixels, bgra;
  };
  // Strings with a zero byte need their length spelled out, or they would be cut there. 0xA0 is 1,
  // 0, 1 in its top bits: white, black, white. For RGBA with alpha 128, green becomes 128 * 128 /
  // 255 = 64 and red 255 * 128 / 255 = 128. BGRA passes through unchanged, as it is read as
  // already multiplied.
  const Case cases[] = {
      {BitmapGray1, 3, "\xA0", std::string("\xFF\xFF\xFF\xFF\0\0\0\xFF\xFF\xFF\xFF\xFF", 12)},
      {BitmapGray4, 2, "\x1F", std::string("\x11\x11\x11\xFF\xFF\xFF\xFF\xFF", 8)},
      {BitmapRGB, 1, "\x01\x02\x03", "\x03\x02\x01\xFF"},
      {BitmapBGR, 1, "\x01\x02\x03", "\x01\x02\x03\xFF"},
      // Colour times alpha over 255, rounded.
      {BitmapRGBA, 1, std::string("\xFF\x80\x00\x80", 4), std::string("\x00\x40\x80\x80", 4)},
      {BitmapRGBA, 1, std::string("\xFF\xFF\xFF\xFF", 4), std::string("\xFF\xFF\xFF\xFF", 4)},
      {BitmapBGRA, 1, "\x05\x06\x07\x08", "\x05\x06\x07\x08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(c.width, 1, c.format, c.pixels);
    EXPECT_EQ(BGRA(bitmap.Get()), c.bgra);
  }
  // The rectangle stays inside the bitmap, columns as well as rows.
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(2, 1, BitmapRGB, "abcdef");
  uint8_t out[16];
  // Column 1 plus a width of 2 ends at 3, past the bitmap's 2 columns.
  EXPECT_EQ(ErrorOf([&] { bitmap->ReadBGRA(1, 0, 2, 1, out, nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { bitmap->ReadBGRA(0, 1, 1, 1, out, nullptr); }), ErrorInvalidParam);
  // In 32 bits, 0xFFFFFFFF + 2 wraps to 1, which would look like a rectangle inside the bitmap;
  // the check must not add that way.
  EXPECT_EQ(ErrorOf([&] { bitmap->ReadBGRA(0xFFFFFFFFu, 0, 2, 1, out, nullptr); }), ErrorInvalidParam);
  // The rectangle is fine, but colour pixels can't be read as grey.
  EXPECT_EQ(ErrorOf([&] { bitmap->ReadGray(0, 0, 1, 1, out, 1); }), ErrorInvalidUse);
}

TEST(StreamBitmapTest, ColourKeysAndKeyRangesMakePixelsTransparent) {
  // A transparent pixel is all zeros, colour too, because the output is multiplied by alpha.
  const std::string clear(4, '\0');
  // RGB keys are 0xFFRRGGBB; a key wins over ranges.
  ISmartPtr<CStreamBitmap> rgb = MakeBitmap(2, 1, BitmapRGB, "\x01\x02\x03\x04\x05\x06");
  rgb->SetColorKey(0xFF010203u);
  uint32_t key = 0;
  EXPECT_TRUE(rgb->GetColorKey(key));
  EXPECT_EQ(key, 0xFF010203u);
  EXPECT_EQ(BGRA(rgb.Get()), clear + "\x06\x05\x04\xFF");

  // Ranges hold R, G, B in the colour's order, whatever the byte order; both ends count.
  ISmartPtr<CStreamBitmap> bgr = MakeBitmap(2, 1, BitmapBGR, "\x03\x02\x01\x06\x05\x04");
  tq_array<uint8_t> ranges;
  // The pairs are low and high limits: red 1 to 1, green 0 to 2, blue 3 to 9. The first pixel is
  // red 1, green 2, blue 3, on a limit in each channel, and is cleared; the second has red 4 and
  // stays.
  for (uint8_t v : {1, 1, 0, 2, 3, 9}) ranges.Append(v);
  bgr->SetColorKeyRanges(ranges);
  EXPECT_EQ(bgr->GetColorKeyRanges()->Count(), 6u);
  EXPECT_EQ(BGRA(bgr.Get()), clear + "\x06\x05\x04\xFF");
  tq_array<uint8_t> wrongLength;
  wrongLength.Append(1);
  // One value can't form three pairs, so the call is ignored without an error and the six earlier
  // values remain.
  bgr->SetColorKeyRanges(wrongLength);
  EXPECT_EQ(bgr->GetColorKeyRanges()->Count(), 6u);

  // Grey and palette keys are sample values.
  ISmartPtr<CStreamBitmap> grey = MakeBitmap(8, 1, BitmapGray1, "\x0F");
  grey->SetColorKey(1);
  // 0x0F is four samples of 0 and then four of 1. The eight bytes from offset 12 are pixels 3 and
  // 4, where opaque black turns into the keyed, transparent sample.
  EXPECT_EQ(BGRA(grey.Get()).substr(12, 8), std::string("\0\0\0\xFF", 4) + clear);
}

TEST(StreamBitmapTest, ConversionsToRGBFollowPalettesAndFlattenOntoWhite) {
  struct Case {
    uint32_t format, width;
    std::string pixels, rgb;
  };
  // Here BGRA colours count as not yet multiplied, unlike in ReadBGRA. With alpha 128, red 30
  // becomes (30 * 128 + 255 * 127) / 255 = 142, or 0x8E. An alpha of 0xFB counts as opaque: the
  // colour comes out unmixed, where mixing would give about 33 for red.
  const Case cases[] = {
      {BitmapGray8, 1, "\x42", "\x42\x42\x42"},
      {BitmapGray2, 3, "\x1B", std::string("\x00\x00\x00\x55\x55\x55\xAA\xAA\xAA", 9)},
      {BitmapBGRA, 1, std::string("\x0A\x14\x1E\x80", 4), "\x8E\x89\x84"},
      {BitmapBGRA, 1, std::string("\x0A\x14\x1E\xFB", 4), "\x1E\x14\x0A"},
      {BitmapRGBA, 1, std::string("\x1E\x14\x0A\x80", 4), "\x8E\x89\x84"},
      {BitmapBGR, 1, "\x01\x02\x03", "\x03\x02\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(c.width, 1, c.format, c.pixels);
    ISmartPtr<IBitmapDataEx> rgb = bitmap->ConvertTo(BitmapRGB);
    EXPECT_EQ(rgb->GetFormat(), uint32_t{BitmapRGB});
    EXPECT_EQ(Pixels(rgb.Get()), c.rgb);
    EXPECT_EQ(Pixels(bitmap.Get()), c.pixels);  // the source never changes
  }
  // A grey palette key becomes the key colour of its level.
  ISmartPtr<CStreamBitmap> grey = MakeBitmap(2, 1, BitmapGray1, "\x40");
  // The palette turns black and white round: sample 0 is white and sample 1, the key set below, is
  // black.
  const uint8_t levels[] = {255, 0};
  grey->GetPalette()->SetPalette(280, 2, levels);
  grey->SetColorKey(1);
  ISmartPtr<IBitmapDataEx> rgb = grey->ConvertTo(BitmapRGB);
  EXPECT_EQ(Pixels(rgb.Get()), std::string("\xFF\xFF\xFF\0\0\0", 6));
  uint32_t key = 0;
  EXPECT_TRUE(rgb->GetColorKey(key));
  // Sample 1 has level 0, so the key becomes opaque black. Without this step the RGB copy would
  // hold a key of 1, which matches no pixel.
  EXPECT_EQ(key, 0xFF000000u);
}

TEST(StreamBitmapTest, ConversionsBetweenTheOtherFormats) {
  ISmartPtr<CStreamBitmap> rgb = MakeBitmap(2, 1, BitmapRGB, std::string("\x10\x20\x30\xFF\x00\x80", 6));
  struct Case {
    uint32_t format;
    std::string pixels;
  };
  // The second pixel's grey shows the truncation: 0.299 * 255 + 0.114 * 128 is 90.8 and gives 90,
  // or 0x5A, not 91. The last case converts a format to itself.
  const Case cases[] = {
      {BitmapBGR, std::string("\x30\x20\x10\x80\x00\xFF", 6)},
      {BitmapRGBA, std::string("\x10\x20\x30\xFF\xFF\x00\x80\xFF", 8)},
      {BitmapBGRA, std::string("\x30\x20\x10\xFF\x80\x00\xFF\xFF", 8)},
      // 0.299 R + 0.587 G + 0.114 B, truncated.
      {BitmapGray8, std::string("\x1D\x5A", 2)},
      {BitmapRGB, std::string("\x10\x20\x30\xFF\x00\x80", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ISmartPtr<IBitmapDataEx> converted = rgb->ConvertTo(c.format);
    EXPECT_EQ(converted->GetFormat(), c.format);
    EXPECT_EQ(Pixels(converted.Get()), c.pixels);
  }
  EXPECT_EQ(rgb->ConvertTo(BitmapGray8)->GetPalette()->GetCount(), 256u);
  // Going through RGBA gives the same bytes as the direct conversion in the table above.
  EXPECT_EQ(Pixels(rgb->ConvertTo(BitmapRGBA)->ConvertTo(BitmapBGRA).Get()),
            std::string("\x30\x20\x10\xFF\x80\x00\xFF\xFF", 8));

  // Grey and palette sources go into as many or more bits as they are.
  ISmartPtr<CStreamBitmap> grey = MakeBitmap(3, 1, BitmapGray2, "\x1B");
  // Gray4 keeps the sample values 0, 1, 2 and just packs them wider, while Gray8 turns them into
  // the levels 0, 85, 170.
  EXPECT_EQ(Pixels(grey->ConvertTo(BitmapGray4).Get()), std::string("\x01\x20", 2));
  EXPECT_EQ(Pixels(grey->ConvertTo(BitmapGray8).Get()), std::string("\x00\x55\xAA", 3));
  ISmartPtr<CStreamBitmap> indexed = MakeBitmap(2, 1, BitmapIndexed1, "\x40");
  const uint8_t entries[] = {0, 0, 255, 255, 255, 0, 0, 255};  // red, blue
  indexed->GetPalette()->SetPalette(2120, 2, entries);
  // The indices are 0 and 1. Red gives 0.299 * 255 = 76 and blue 0.114 * 255 = 29, both truncated.
  EXPECT_EQ(Pixels(indexed->ConvertTo(BitmapGray8).Get()), std::string("\x4C\x1D", 2));
  EXPECT_EQ(Pixels(indexed->ConvertTo(BitmapIndexed8).Get()), std::string("\x00\x01", 2));
  EXPECT_EQ(ErrorOf([&] { rgb->ConvertTo(0x999); }), ErrorNotImplemented);
}

TEST(StreamBitmapTest, CropCopiesPackedPixelsAndSettings) {
  // 1-bit, 9 x 2: crop columns 3..7 of row 1.
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(9, 2, BitmapGray1, std::string("\x00\x00\x1E\x80", 4));
  bitmap->SetInverted(true);
  bitmap->SetColorKey(1);
  bitmap->SetResolution(300);
  ISmartPtr<IBitmapDataEx> crop = bitmap->Crop(3, 1, 5, 1);
  EXPECT_EQ(crop->GetWidth(), 5u);
  // Row 1 is 0001 1110 1 in bits, so columns 3 to 7 are 1, 1, 1, 1, 0. They start in the middle of
  // a byte and have to be shifted to the front of the new row, which gives 0xF0.
  EXPECT_EQ(Pixels(crop.Get()), "\xF0");
  EXPECT_TRUE(crop->IsInverted());
  EXPECT_EQ(crop->GetResolution(), 300);
  uint32_t key = 0;
  EXPECT_TRUE(crop->GetColorKey(key));
  // Column 5 plus 5 ends at 10, one past the 9 columns.
  EXPECT_EQ(ErrorOf([&] { bitmap->Crop(5, 0, 5, 1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { bitmap->Crop(0, 1, 1, 2); }), ErrorInvalidParam);
}

TEST(StreamBitmapTest, SoftMasksOfTheSameSizeGiveTheAlpha) {
  ISmartPtr<CStreamBitmap> rgb = MakeBitmap(2, 1, BitmapRGB, std::string("\xFF\x80\x00\x10\x20\x30", 6));
  rgb->SetColorKey(0xFF102030u);  // a mask replaces the key
  ISmartPtr<CStreamBitmap> mask = MakeBitmap(2, 1, BitmapGray8, std::string("\x80\xFF", 2));
  ISmartPtr<IBitmapDataEx> rgba = rgb->ApplySoftMask(mask.Get());
  EXPECT_EQ(rgba->GetFormat(), uint32_t{BitmapRGBA});
  // ApplySoftMask keeps the colours as they are and puts the mask in the alpha byte.
  EXPECT_EQ(Pixels(rgba.Get()), std::string("\xFF\x80\x00\x80\x10\x20\x30\xFF", 8));
  ISmartPtr<IBitmapDataEx> bgra = rgb->CombineWithMask(mask.Get(), 4);
  // CombineWithMask multiplies the colours as well: green 128 * 128 / 255 = 64. The second pixel
  // equals the colour key but stays opaque, since its mask sample is 255.
  EXPECT_EQ(Pixels(bgra.Get()), std::string("\x00\x40\x80\x80\x30\x20\x10\xFF", 8));

  // An inverted 1-bit mask (a stencil) turns its samples round.
  ISmartPtr<CStreamBitmap> stencil = MakeBitmap(2, 1, BitmapGray1, "\x80");
  stencil->SetInverted(true);
  // The samples 1, 0 turn into alpha 0, 255. The first pixel's colour is kept even though it is
  // now fully transparent.
  EXPECT_EQ(Pixels(rgb->ApplySoftMask(stencil.Get()).Get()),
            std::string("\xFF\x80\x00\x00\x10\x20\x30\xFF", 8));
  // A one-pixel mask covers the whole image.
  ISmartPtr<CStreamBitmap> dot = MakeBitmap(1, 1, BitmapGray8, "\x80");
  EXPECT_EQ(Pixels(rgb->CombineWithMask(dot.Get(), 4).Get()),
            std::string("\x00\x40\x80\x80\x18\x10\x08\x80", 8));

  // No whole factor brings 3 to 2: the mask is resampled to 2 × 1 all the same.
  ISmartPtr<CStreamBitmap> wide = MakeBitmap(3, 1, BitmapGray8, "abc");
  uint8_t alpha[2];
  // The expected alpha comes from the resize engine itself, so this checks which filter and sizes
  // are used, not the filter's own numbers.
  CResizeEngine(4).Resize(false, reinterpret_cast<const uint8_t*>("abc"), 3, 1, alpha, 2, 1, 8);
  EXPECT_EQ(Pixels(rgb->ApplySoftMask(wide.Get()).Get()), std::string("\xFF\x80\x00", 3) +
                                                              static_cast<char>(alpha[0]) + "\x10\x20\x30" +
                                                              static_cast<char>(alpha[1]));
  // A mask of one level stays at that level when resampled.
  ISmartPtr<CStreamBitmap> flat = MakeBitmap(3, 1, BitmapGray8, std::string("\xFF\xFF\xFF", 3));
  // Full samples must not dip below 255 through rounding in the filter, or an opaque image would
  // turn slightly see-through.
  EXPECT_EQ(Pixels(rgb->ApplySoftMask(flat.Get()).Get()), std::string("\xFF\x80\x00\xFF\x10\x20\x30\xFF", 8));
  // The image has to be a colour one; a grey image can't take a soft mask.
  EXPECT_EQ(ErrorOf([&] { mask->ApplySoftMask(mask.Get()); }), ErrorInvalidUse);
}

}  // namespace
}  // namespace Graphics
}  // namespace TQ
