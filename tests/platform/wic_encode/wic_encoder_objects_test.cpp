// The encoder objects the imaging factory hands out: frames, option bags, the formats a container
// takes, and files read back by the stand-in's own decoders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/com/com_stream_interface.h"
#include "platform/wic/wic_codec.h"
#include "platform/wic/wic_writers.h"

namespace TQ::Platform::Wic {
namespace {

// A growable memory stream for the encoders to write into and the decoders to read.
class CBytesStream final : public TComObject<::IStream> {
 public:
  // The length of the vector is the end of the stream; tests also inspect it directly as the
  // finished file.
  std::vector<uint8_t> bytes;
  // May lie past the end after a seek or a shrinking SetSize; Read and Write both allow for that.
  uint64_t pos = 0;

  // Delivers what is left and answers S_FALSE when that is short. With 10 bytes, position 8 and a
  // count of 4, it copies 2, moves to 10 and reports 2.
  HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override {
    const uint64_t n = pos >= bytes.size() ? 0 : std::min<uint64_t>(count, bytes.size() - pos);
    // With nothing to copy, the vector may be empty or the position beyond its end, so no pointer
    // is formed.
    if (n) std::memcpy(buffer, bytes.data() + pos, n);
    pos += n;
    if (read) *read = static_cast<uint32_t>(n);
    return n == count ? S_OK : S_FALSE;
  }
  // Overwrites in place and grows the vector only when the write passes the end: 4 bytes at
  // position 8 of 10 make it 12 long. A gap left by seeking past the end is filled with zeros by
  // resize.
  HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override {
    if (pos + count > bytes.size()) bytes.resize(pos + count);
    std::memcpy(bytes.data() + pos, buffer, count);
    pos += count;
    if (written) *written = count;
    return S_OK;
  }
  // Origin 1 counts from the current position, 2 from the end, and other values from the start.
  // With 10 bytes, a move of -4 from the end gives 6. A target below zero is refused before the
  // position changes; one past the end is accepted.
  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* at) override {
    const int64_t base = origin == 1   ? static_cast<int64_t>(pos)
                         : origin == 2 ? static_cast<int64_t>(bytes.size())
                                       : 0;
    if (base + move < 0) return E_INVALIDARG;
    pos = static_cast<uint64_t>(base + move);
    if (at) *at = pos;
    return S_OK;
  }
  HRESULT SetSize(uint64_t size) override {
    bytes.resize(size);
    return S_OK;
  }
  HRESULT CopyTo(::IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
  // Writes land in the vector at once, so there is nothing left to flush and success is the true
  // answer.
  HRESULT Commit(uint32_t) override { return S_OK; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
  // Only the size is filled in; the remaining fields are cleared.
  HRESULT Stat(STATSTG* s, uint32_t) override {
    *s = {};
    s->cbSize = bytes.size();
    return S_OK;
  }
  HRESULT Clone(::IStream**) override { return E_NOTIMPL; }
};

struct Factory {
  TComPtr<IWICImagingFactory> factory;
  Factory() {
    // An EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(S_OK, WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, factory.ReleaseAndGetAddressOf()));
  }

  // A memory bitmap of the codec formats holding `pixels`.
  static TComPtr<IWICBitmap> Bitmap(uint32_t w, uint32_t h, const WICPixelFormatGUID& format,
                                    const std::vector<uint8_t>& pixels, uint32_t stride) {
    TComPtr<IWICBitmap> bitmap;
    EXPECT_EQ(S_OK, CreateBitmap(w, h, format, bitmap.ReleaseAndGetAddressOf()));
    // The lock is local, so it is released on return, before the caller uses the bitmap.
    TComPtr<IWICBitmapLock> lock;
    EXPECT_EQ(S_OK, bitmap->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()));
    uint32_t lockStride = 0, size = 0;
    uint8_t* data = nullptr;
    lock->GetStride(&lockStride);
    lock->GetDataPointer(&size, &data);
    // Rows are copied one by one because the bitmap's own stride may be wider than the caller's.
    // The vector must hold stride * h bytes, and stride must not exceed the locked one.
    for (uint32_t y = 0; y < h; ++y) std::memcpy(data + y * lockStride, pixels.data() + y * stride, stride);
    return bitmap;
  }
};

// The bag entry points at the caller's text, which therefore has to outlive it; the tests pass
// literals.
PROPBAG2 Name(const char16_t* name) {
  PROPBAG2 bag;
  bag.pstrName = name;
  return bag;
}
// The tag and the member are set together, because a reader picks the member by vt. Byte below
// does the same for VT_UI1.
VARIANT Float(float f) {
  VARIANT v;
  v.vt = VT_R4, v.fltVal = f;
  return v;
}
VARIANT Byte(uint8_t b) {
  VARIANT v;
  v.vt = VT_UI1, v.bVal = b;
  return v;
}

// An 8-bit palette image written as PNG through the frame keeps its palette and indices: the
// decoder reads the same format, colours and pixels back.
TEST(WicEncoderObjects, PaletteFrameRoundTripsThroughTheDecoder) {
  Factory f;
  // A width that is not a multiple of 4 makes any mix-up between padded and tight rows show in the
  // pixels.
  const uint32_t w = 13, h = 5;
  std::vector<uint8_t> pixels(w * h);
  // Uses each of the seven palette entries. As 13 is not a multiple of 7, rows start at different
  // indices: 0, then 6, then 5.
  for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 7);
  TComPtr<IWICBitmap> bitmap = f.Bitmap(w, h, GUID_WICPixelFormat8bppIndexed, pixels, w);
  TComPtr<IWICPalette> palette;
  ASSERT_EQ(S_OK, f.factory->CreatePalette(palette.ReleaseAndGetAddressOf()));
  const WICColor colours[7] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                               0xFF123456, 0xFFABCDEF, 0xFFFFFFFF};
  ASSERT_EQ(S_OK, palette->InitializeCustomColors(colours, 7));

  TComPtr<CBytesStream> stream = TComPtr<CBytesStream>::Adopt(new CBytesStream());
  TComPtr<IWICBitmapEncoder> encoder;
  ASSERT_EQ(S_OK,
            f.factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
  TComPtr<IWICBitmapFrameEncode> frame;
  TComPtr<IPropertyBag2> bag;
  // The bag belongs to this frame; options would be written to it before it is handed to
  // Initialize.
  ASSERT_EQ(S_OK, encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), bag.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, frame->Initialize(bag.Get()));
  ASSERT_EQ(S_OK, frame->SetSize(w, h));
  ASSERT_EQ(S_OK, frame->SetResolution(300, 300));
  // SetPixelFormat takes the wanted format and writes back the one the frame will hold, so a local
  // copy is passed and then checked.
  WICPixelFormatGUID format = GUID_WICPixelFormat8bppIndexed;
  ASSERT_EQ(S_OK, frame->SetPixelFormat(&format));
  EXPECT_EQ(GUID_WICPixelFormat8bppIndexed, format);
  // The bitmap was given no palette, so the colours in the file come from this call.
  ASSERT_EQ(S_OK, frame->SetPalette(palette.Get()));
  ASSERT_EQ(S_OK, frame->WriteSource(bitmap.Get(), nullptr));
  // A single-image container takes one frame; the encoder waits for this one's commit.
  TComPtr<IWICBitmapFrameEncode> second;
  EXPECT_EQ(WINCODEC_ERR_WRONGSTATE, encoder->CreateNewFrame(second.ReleaseAndGetAddressOf(), nullptr));
  ASSERT_EQ(S_OK, frame->Commit());
  // With the frame committed, the error changes from wrong order to unsupported: PNG will not take
  // a second frame at any time.
  EXPECT_EQ(WINCODEC_ERR_UNSUPPORTEDOPERATION,
            encoder->CreateNewFrame(second.ReleaseAndGetAddressOf(), nullptr));
  ASSERT_EQ(S_OK, encoder->Commit());
  EXPECT_EQ(WINCODEC_ERR_WRONGSTATE, encoder->Commit());

  // Encoding moved the shared position, so it is set back for the decoder.
  stream->pos = 0;
  TComPtr<IWICBitmapDecoder> decoder;
  ASSERT_EQ(S_OK, CreateDecoderFromStream(stream.Get(), WICDecodeMetadataCacheOnLoad,
                                          decoder.ReleaseAndGetAddressOf()));
  TComPtr<IWICBitmapFrameDecode> decoded;
  ASSERT_EQ(S_OK, decoder->GetFrame(0, decoded.ReleaseAndGetAddressOf()));
  WICPixelFormatGUID got;
  ASSERT_EQ(S_OK, decoded->GetPixelFormat(&got));
  EXPECT_EQ(GUID_WICPixelFormat8bppIndexed, got);
  double dpiX = 0, dpiY = 0;
  decoded->GetResolution(&dpiX, &dpiY);
  // PNG stores whole pixels per metre: 300 dpi is 11811.02, kept as 11811, which reads back as
  // about 299.9994.
  EXPECT_NEAR(300, dpiX, 0.01);
  std::vector<uint8_t> back(w * h);
  ASSERT_EQ(S_OK, decoded->CopyPixels(nullptr, w, static_cast<uint32_t>(back.size()), back.data()));
  EXPECT_EQ(pixels, back);
  TComPtr<IWICPalette> read;
  ASSERT_EQ(S_OK, f.factory->CreatePalette(read.ReleaseAndGetAddressOf()));
  ASSERT_EQ(S_OK, decoded->CopyPalette(read.Get()));
  // Room for the largest 8-bit palette, so a table padded beyond the seven colours would show in
  // count.
  WICColor readColours[256];
  uint32_t count = 0;
  read->GetColors(256, readColours, &count);
  // Must stop the test on a mismatch, as the comparison below reads seven entries.
  ASSERT_EQ(7u, count);
  EXPECT_TRUE(std::equal(colours, colours + 7, readColours));
}

// The formats each container takes: CMYK stays CMYK in JPEG and TIFF and becomes RGB elsewhere.
TEST(WicEncoderObjects, FramesAnswerTheFormatTheirContainerHolds) {
  Factory f;
  struct Case {
    GUID container;
    WICPixelFormatGUID asked;
    WICPixelFormatGUID answered;
  };
  // Besides CMYK, the last rows show PNG answering premultiplied BGRA with plain RGBA, and 16-bit
  // grey with 8-bit.
  const Case kCases[] = {
      {GUID_ContainerFormatPng, GUID_WICPixelFormat32bppCMYK, GUID_WICPixelFormat24bppRGB},
      {GUID_ContainerFormatBmp, GUID_WICPixelFormat32bppCMYK, GUID_WICPixelFormat24bppRGB},
      {GUID_ContainerFormatGif, GUID_WICPixelFormat32bppCMYK, GUID_WICPixelFormat24bppRGB},
      {GUID_ContainerFormatJpeg, GUID_WICPixelFormat32bppCMYK, GUID_WICPixelFormat32bppCMYK},
      {GUID_ContainerFormatTiff, GUID_WICPixelFormat32bppCMYK, GUID_WICPixelFormat32bppCMYK},
      {GUID_ContainerFormatTiff, GUID_WICPixelFormatBlackWhite, GUID_WICPixelFormatBlackWhite},
      {GUID_ContainerFormatPng, GUID_WICPixelFormat32bppPBGRA, GUID_WICPixelFormat32bppRGBA},
      {GUID_ContainerFormatPng, GUID_WICPixelFormat16bppGray, GUID_WICPixelFormat8bppGray},
  };
  for (const Case& c : kCases) {
    TComPtr<IWICBitmapEncoder> encoder;
    ASSERT_EQ(S_OK, f.factory->CreateEncoder(c.container, nullptr, encoder.ReleaseAndGetAddressOf()));
    TComPtr<CBytesStream> stream = TComPtr<CBytesStream>::Adopt(new CBytesStream());
    ASSERT_EQ(S_OK, encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
    TComPtr<IWICBitmapFrameEncode> frame;
    ASSERT_EQ(S_OK, encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), nullptr));
    // A null bag is accepted, meaning no options. The format can then be settled without a size or
    // any pixels.
    ASSERT_EQ(S_OK, frame->Initialize(nullptr));
    // The answer overwrites the argument, so the const case is copied first.
    WICPixelFormatGUID format = c.asked;
    ASSERT_EQ(S_OK, frame->SetPixelFormat(&format));
    EXPECT_EQ(c.answered, format);
  }
  TComPtr<IWICBitmapEncoder> none;
  // ICO has no encoder here, and creating one fails rather than handing out an object that fails
  // later.
  EXPECT_EQ(WINCODEC_ERR_COMPONENTNOTFOUND,
            f.factory->CreateEncoder(GUID_ContainerFormatIco, nullptr, none.ReleaseAndGetAddressOf()));
}

// Option bags offer what their container reads, with the types it reads them in.
TEST(WicEncoderObjects, OptionBagsByContainer) {
  Factory f;
  struct Case {
    GUID container;
    const char16_t* name;
    VARIANT value;
    HRESULT expected;
  };
  // A value must have the right name, type and range. 1.5 is a float but above 1; Byte(1) is in
  // range but of the wrong type; and TIFF knows CompressionQuality where JPEG knows ImageQuality.
  const Case kCases[] = {
      {GUID_ContainerFormatJpeg, u"ImageQuality", Float(0.5f), S_OK},
      {GUID_ContainerFormatWmp, u"ImageQuality", Float(1), S_OK},
      {GUID_ContainerFormatJpeg, u"ImageQuality", Float(1.5f), E_INVALIDARG},
      {GUID_ContainerFormatJpeg, u"ImageQuality", Byte(1), E_INVALIDARG},
      {GUID_ContainerFormatTiff, u"TiffCompressionMethod", Byte(WICTiffCompressionCCITT4), S_OK},
      {GUID_ContainerFormatTiff, u"TiffCompressionMethod", Float(3), E_INVALIDARG},
      {GUID_ContainerFormatTiff, u"CompressionQuality", Float(0.25f), S_OK},
      {GUID_ContainerFormatTiff, u"ImageQuality", Float(0.5f), E_INVALIDARG},
      {GUID_ContainerFormatPng, u"ImageQuality", Float(0.5f), E_INVALIDARG},
  };
  for (const Case& c : kCases) {
    TComPtr<IWICBitmapEncoder> encoder;
    ASSERT_EQ(S_OK, f.factory->CreateEncoder(c.container, nullptr, encoder.ReleaseAndGetAddressOf()));
    TComPtr<CBytesStream> stream = TComPtr<CBytesStream>::Adopt(new CBytesStream());
    ASSERT_EQ(S_OK, encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
    TComPtr<IWICBitmapFrameEncode> frame;
    TComPtr<IPropertyBag2> bag;
    ASSERT_EQ(S_OK, encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), bag.ReleaseAndGetAddressOf()));
    const PROPBAG2 name = Name(c.name);
    // Refusal comes from the write itself, before the frame is initialized with the bag.
    EXPECT_EQ(c.expected, bag->Write(1, &name, &c.value));
    // A refused value was never stored, so there is nothing to read back.
    if (c.expected != S_OK) continue;
    VARIANT back;
    HRESULT result = E_FAIL;
    ASSERT_EQ(S_OK, bag->Read(1, &name, nullptr, &back, &result));
    // The type is compared first, since it decides which member below holds the value.
    EXPECT_EQ(c.value.vt, back.vt);
    if (back.vt == VT_R4) EXPECT_EQ(c.value.fltVal, back.fltVal);
    if (back.vt == VT_UI1) EXPECT_EQ(c.value.bVal, back.bVal);
  }
}

// TIFF takes a frame a page; a frame given fewer rows than its height cannot commit.
TEST(WicEncoderObjects, TiffPagesAndIncompleteFrames) {
  Factory f;
  TComPtr<IWICBitmapEncoder> encoder;
  ASSERT_EQ(S_OK,
            f.factory->CreateEncoder(GUID_ContainerFormatTiff, nullptr, encoder.ReleaseAndGetAddressOf()));
  TComPtr<CBytesStream> stream = TComPtr<CBytesStream>::Adopt(new CBytesStream());
  ASSERT_EQ(S_OK, encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
  EXPECT_EQ(WINCODEC_ERR_WRONGSTATE, encoder->Commit());  // no frame yet
  // Two rows of four 8-bit pixels, written one row at a time.
  const std::vector<uint8_t> grey = {0, 64, 128, 255, 1, 2, 3, 4};
  // Three frames are started, but the middle one is never committed, so the file ends up with two
  // pages.
  for (int page = 0; page < 3; ++page) {
    TComPtr<IWICBitmapFrameEncode> frame;
    ASSERT_EQ(S_OK, encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), nullptr));
    ASSERT_EQ(S_OK, frame->Initialize(nullptr));
    ASSERT_EQ(S_OK, frame->SetSize(4, 2));
    WICPixelFormatGUID format = GUID_WICPixelFormat8bppGray;
    ASSERT_EQ(S_OK, frame->SetPixelFormat(&format));
    // Each call appends below the rows already written: one row, a stride of 4, 4 bytes in all.
    ASSERT_EQ(S_OK, frame->WritePixels(1, 4, 4, grey.data()));
    if (page == 1) {
      EXPECT_EQ(WINCODEC_ERR_WRONGSTATE, frame->Commit());  // one row short; dropped
      // Letting go of the uncommitted frame frees the encoder to start another one in the next
      // round.
      continue;
    }
    // One row is in and the height is 2, so two more would make three. The whole call is refused
    // and takes no row, which leaves room for the single row that follows.
    EXPECT_EQ(E_INVALIDARG, frame->WritePixels(2, 4, 8, grey.data()));  // past the height
    ASSERT_EQ(S_OK, frame->WritePixels(1, 4, 4, grey.data() + 4));
    ASSERT_EQ(S_OK, frame->Commit());
  }
  ASSERT_EQ(S_OK, encoder->Commit());
  stream->pos = 0;
  // The decoder for TIFF may not be there yet; the directory count is in the file itself.
  TComPtr<IWICBitmapDecoder> decoder;
  if (SUCCEEDED(CreateDecoderFromStream(stream.Get(), WICDecodeMetadataCacheOnLoad,
                                        decoder.ReleaseAndGetAddressOf()))) {
    uint32_t count = 0;
    ASSERT_EQ(S_OK, decoder->GetFrameCount(&count));
    EXPECT_EQ(2u, count);
  }
  // Guards the memcmp below against a short file; a TIFF header alone takes 8 bytes.
  ASSERT_GT(stream->bytes.size(), 8u);
  // "II" marks little-endian order, and the next two bytes are the number 42 in that order: '*' is
  // 0x2A, followed by zero.
  EXPECT_EQ(0, std::memcmp(stream->bytes.data(), "II*\0", 4));
}

// A JPEG frame compresses its rows as they come, by WritePixels in bands or by WriteSource; the
// file equals the one the writer makes of the whole frame at once.
TEST(WicEncoderObjects, JpegRowsWrittenAsTheyComeMakeTheWholeFramesFile) {
  Factory f;
  struct Case {
    const char* name;
    WICPixelFormatGUID format;
    uint32_t bits;
  };
  const Case cases[] = {
      {"RGB", GUID_WICPixelFormat24bppRGB, 24},         {"BGR", GUID_WICPixelFormat24bppBGR, 24},
      {"BGRA", GUID_WICPixelFormat32bppBGRA, 32},       {"CMYK", GUID_WICPixelFormat32bppCMYK, 32},
      {"grey 4", GUID_WICPixelFormat4bppGray, 4},       {"grey 8", GUID_WICPixelFormat8bppGray, 8},
      {"indexed 8", GUID_WICPixelFormat8bppIndexed, 8},
  };
  // Neither side is a multiple of 8, so the right and bottom edges end in partial JPEG blocks.
  const uint32_t w = 37, h = 29;
  const WICColor colours[4] = {0xFF102030, 0xFFF0E0D0, 0xFF00FF00, 0xFF7F007F};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rounds a row up to whole bytes: 37 pixels at 4 bits are 148 bits, giving 19 bytes; at 24
    // bits they give 111.
    const uint32_t stride = (w * c.bits + 7) / 8;
    std::vector<uint8_t> pixels(size_t{stride} * h);
    uint32_t seed = 11;
    // A fixed seed gives the same noise on each run. The product wraps at 32 bits, which is well
    // defined for unsigned values, and the top byte is kept.
    for (uint8_t& p : pixels) p = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    // The palette has four colours, so indices are held to 0 to 3.
    if (c.format == GUID_WICPixelFormat8bppIndexed)
      for (uint8_t& p : pixels) p &= 3;
    // Holds a bare pointer to the pixels, so the vector must stay unchanged and alive through the
    // encoding. Resolution and quality must match those given to the frame below, or the files
    // would differ.
    EncodeFrame whole;
    whole.width = w, whole.height = h, whole.format = c.format, whole.stride = stride;
    whole.pixels = pixels.data();
    whole.dpiX = 150, whole.dpiY = 150, whole.imageQuality = 0.8f;
    if (c.format == GUID_WICPixelFormat8bppIndexed) whole.palette.assign(colours, colours + 4);
    std::vector<uint8_t> expected;
    ASSERT_EQ(S_OK, EncodeFrames(EncodeContainer::Jpeg, &whole, 1, expected));
    TComPtr<IWICPalette> palette;
    ASSERT_EQ(S_OK, f.factory->CreatePalette(palette.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, palette->InitializeCustomColors(colours, 4));
    // Both ways of feeding rows are held to the same expected bytes.
    for (bool bySource : {false, true}) {
      SCOPED_TRACE(bySource ? "WriteSource" : "WritePixels");
      TComPtr<CBytesStream> stream = TComPtr<CBytesStream>::Adopt(new CBytesStream());
      TComPtr<IWICBitmapEncoder> encoder;
      ASSERT_EQ(S_OK, f.factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr,
                                               encoder.ReleaseAndGetAddressOf()));
      ASSERT_EQ(S_OK, encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
      TComPtr<IWICBitmapFrameEncode> frame;
      TComPtr<IPropertyBag2> bag;
      ASSERT_EQ(S_OK, encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), bag.ReleaseAndGetAddressOf()));
      const PROPBAG2 quality = Name(u"ImageQuality");
      const VARIANT value = Float(0.8f);
      // The quality has to be in the bag before Initialize receives it.
      ASSERT_EQ(S_OK, bag->Write(1, &quality, &value));
      ASSERT_EQ(S_OK, frame->Initialize(bag.Get()));
      ASSERT_EQ(S_OK, frame->SetSize(w, h));
      ASSERT_EQ(S_OK, frame->SetResolution(150, 150));
      WICPixelFormatGUID format = c.format;
      ASSERT_EQ(S_OK, frame->SetPixelFormat(&format));
      // Stops here if the frame picked another format, since the raw rows below would then be read
      // in the wrong layout.
      ASSERT_EQ(format, c.format);
      if (c.format == GUID_WICPixelFormat8bppIndexed) ASSERT_EQ(S_OK, frame->SetPalette(palette.Get()));
      if (bySource) {
        TComPtr<IWICBitmap> bitmap = f.Bitmap(w, h, c.format, pixels, stride);
        // The source gets the same palette as the frame, so an index means the same colour on both
        // sides.
        if (c.format == GUID_WICPixelFormat8bppIndexed) ASSERT_EQ(S_OK, bitmap->SetPalette(palette.Get()));
        ASSERT_EQ(S_OK, frame->WriteSource(bitmap.Get(), nullptr));
      } else {
        // Bands of 6 do not line up with 8-row blocks, so the frame has to carry rows over between
        // calls.
        for (uint32_t y = 0; y < h; y += 6) {
          // 29 rows make four bands of 6 and a last one of 5.
          const uint32_t rows = std::min(6u, h - y);
          ASSERT_EQ(S_OK,
                    frame->WritePixels(rows, stride, stride * rows, pixels.data() + size_t{stride} * y));
        }
      }
      ASSERT_EQ(S_OK, frame->Commit());
      ASSERT_EQ(S_OK, encoder->Commit());
      // The stream started empty at position 0, so its bytes are exactly the file and can be
      // compared whole.
      EXPECT_TRUE(stream->bytes == expected);
    }
  }
}

}  // namespace
}  // namespace TQ::Platform::Wic
