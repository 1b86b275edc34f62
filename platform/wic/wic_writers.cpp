/*
 * Turns pixel frames held in memory into BMP, PNG, JPEG, TIFF, GIF or JPEG XR files, appended to a
 * byte vector. EncodeFrames is the way in: it checks the frames it will write, looks up a Layout
 * for each, and picks the writer for the container. The writers copy rows that already suit the
 * format and rebuild the others through ColourRow, Sample or a palette. JPEG also runs band by
 * band through CJpegStream, called as Start, then Write until the full height is in, then Finish.
 * When a writer fails, EncodeFrames cuts the vector back to its earlier length, so bytes that were
 * already there survive.
 */
#include "platform/wic/wic_writers.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace TQ::Platform::Wic {

// In wic_jxr_codec.cpp: 0 done, 1 failed, 2 out of memory.
int WriteJpegXR(uint32_t width, uint32_t height, uint32_t channels, std::vector<uint8_t>& rows, double dpiX,
                double dpiY, float quality, std::vector<uint8_t>& out);

namespace {

// What a frame's pixels are, independent of byte order.
enum class Kind : uint8_t { Gray, Indexed, Rgb, Rgba, Cmyk, Alpha };

// The writers branch on this instead of comparing GUIDs. `bgr` is true when blue is the first byte
// of a pixel, and ColourRow then swaps the outer two samples.
struct Layout {
  Kind kind;
  uint32_t bits;  // per pixel
  bool bgr;
};

// Linear search of the table. When no entry matches, `layout` is left as it was, so callers must
// test the result before reading it.
bool LayoutOf(const WICPixelFormatGUID& f, Layout& layout) {
  struct Entry {
    WICPixelFormatGUID guid;
    Layout layout;
  };
  static const Entry kTable[] = {
      {GUID_WICPixelFormatBlackWhite, {Kind::Gray, 1, false}},
      {GUID_WICPixelFormat2bppGray, {Kind::Gray, 2, false}},
      {GUID_WICPixelFormat4bppGray, {Kind::Gray, 4, false}},
      {GUID_WICPixelFormat8bppGray, {Kind::Gray, 8, false}},
      {GUID_WICPixelFormat1bppIndexed, {Kind::Indexed, 1, false}},
      {GUID_WICPixelFormat2bppIndexed, {Kind::Indexed, 2, false}},
      {GUID_WICPixelFormat4bppIndexed, {Kind::Indexed, 4, false}},
      {GUID_WICPixelFormat8bppIndexed, {Kind::Indexed, 8, false}},
      {GUID_WICPixelFormat24bppRGB, {Kind::Rgb, 24, false}},
      {GUID_WICPixelFormat24bppBGR, {Kind::Rgb, 24, true}},
      {GUID_WICPixelFormat32bppRGBA, {Kind::Rgba, 32, false}},
      {GUID_WICPixelFormat32bppBGRA, {Kind::Rgba, 32, true}},
      {GUID_WICPixelFormat32bppCMYK, {Kind::Cmyk, 32, false}},
      {GUID_WICPixelFormat8bppAlpha, {Kind::Alpha, 8, false}},
  };
  for (const Entry& e : kTable) {
    if (e.guid == f) {
      layout = e.layout;
      return true;
    }
  }
  return false;
}

// A file is not written past these: the containers' own limits and what a writer may buffer.
constexpr uint32_t kMaxEdge = 65535;
// The edge limit alone would let 65535 x 65535 through, about four times this. A frame of 32768 x
// 32768 is exactly at the limit and passes. At 4 bytes a pixel that is 4 GiB, which is why sizes
// here are computed in 64 bits.
constexpr uint64_t kMaxPixels = uint64_t{1} << 30;

// Bytes that hold the pixels of one row, rounded up to a whole byte and without alignment: 10
// pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The product is 64-bit so that it cannot wrap.
uint64_t RowBytes(uint32_t width, uint32_t bits) { return (uint64_t{width} * bits + 7) / 8; }

// The writers rely on these checks and do not repeat them: a known format, non-zero size, non-null
// pixels, a stride that covers a row, and a palette that 8-bit indices can address. The format
// comes first because the stride test needs its bit count.
HRESULT CheckFrame(const EncodeFrame& f, Layout& layout) {
  if (!LayoutOf(f.format, layout)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (f.width == 0 || f.height == 0 || !f.pixels) return E_INVALIDARG;
  if (f.width > kMaxEdge || f.height > kMaxEdge || uint64_t{f.width} * f.height > kMaxPixels)
    return E_OUTOFMEMORY;
  // A larger stride is fine: rows are addressed by stride, and the padding is not read.
  if (f.stride < RowBytes(f.width, layout.bits)) return E_INVALIDARG;
  if (f.palette.size() > 256) return E_INVALIDARG;
  return S_OK;
}

// The sample at `x` of a packed row of `bits`-bit samples, most significant first.
inline uint32_t Sample(const uint8_t* row, uint32_t x, uint32_t bits) {
  // Below 8 bits the widths in use are 1, 2 and 4, which divide a byte, so a sample never crosses
  // into the next one. For x = 5 at 2 bits, bit is 10, so the sample is in row[1], shifted right
  // by 8 - 2 - 2 = 4 and masked with 3.
  if (bits == 8) return row[x];
  const uint32_t bit = x * bits;
  return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

// The colour an indexed frame's index names (the last entry past the end; black without a palette).
inline uint32_t PaletteColour(const std::vector<uint32_t>& palette, uint32_t index) {
  if (palette.empty()) return 0xFF000000u;
  return palette[std::min<size_t>(index, palette.size() - 1)];
}

// A grey frame's palette: its own when given, else evenly spaced levels.
std::vector<uint32_t> GrayPalette(const EncodeFrame& f, uint32_t bits) {
  // A palette of any other length is ignored, not stretched. The default for 2 bits is 0, 85, 170,
  // 255, and for 8 bits it is the index itself.
  const uint32_t count = 1u << bits;
  if (f.palette.size() == count) return f.palette;
  std::vector<uint32_t> palette(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t g = i * 255 / (count - 1);
    palette[i] = 0xFF000000u | g << 16 | g << 8 | g;
  }
  return palette;
}

// Zero means no ink. Each colour is the paper left by its own ink times the paper left by black,
// rounded: C = 100 and K = 50 give (155 * 205 + 127) / 255 = 125.
inline void CmykToRgb(const uint8_t* in, uint8_t* out) {
  const uint32_t k = 255 - in[3];
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(((255 - in[i]) * k + 127) / 255);
}

// Row `y` of the frame as 8-bit R, G, B (and A with `alpha`) samples.
void ColourRow(const EncodeFrame& f, const Layout& layout, uint32_t y, bool alpha, uint8_t* out) {
  // `y` counts from f.pixels, which for CJpegStream is the start of the current band and not of
  // the image. The caller provides `out` with 3 or 4 bytes for each pixel of the width.
  const uint8_t* row = f.pixels + uint64_t{y} * f.stride;
  const uint32_t n = alpha ? 4 : 3;
  // Green is in the middle in both orders, so swapping the offsets of red and blue is enough to
  // read either.
  const uint32_t r = layout.bgr ? 2 : 0, b = layout.bgr ? 0 : 2;
  for (uint32_t x = 0; x < f.width; ++x, out += n) {
    // Kinds that carry no alpha of their own keep this and come out opaque.
    uint8_t a = 255;
    switch (layout.kind) {
      case Kind::Gray:
      case Kind::Alpha: {
        const uint32_t bits = layout.bits;
        const uint32_t g = Sample(row, x, bits) * 255 / ((1u << bits) - 1);
        out[0] = out[1] = out[2] = static_cast<uint8_t>(g);
        break;
      }
      case Kind::Indexed: {
        // Palette entries are 0xAARRGGBB, so the alpha of an indexed pixel is the top byte of its
        // colour.
        const uint32_t c = PaletteColour(f.palette, Sample(row, x, layout.bits));
        out[0] = static_cast<uint8_t>(c >> 16), out[1] = static_cast<uint8_t>(c >> 8),
        out[2] = static_cast<uint8_t>(c);
        a = static_cast<uint8_t>(c >> 24);
        break;
      }
      case Kind::Rgb:
        out[0] = row[3 * x + r], out[1] = row[3 * x + 1], out[2] = row[3 * x + b];
        break;
      case Kind::Rgba:
        out[0] = row[4 * x + r], out[1] = row[4 * x + 1], out[2] = row[4 * x + b];
        a = row[4 * x + 3];
        break;
      case Kind::Cmyk:
        CmykToRgb(row + 4 * x, out);
        break;
    }
    if (alpha) out[3] = a;
  }
}

// Low byte first, as BMP headers require, whatever the byte order of the machine.
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

uint32_t PixelsPerMetre(double dpi) {
  // Written as a negated comparison so that NaN takes the default along with zero and negative
  // values. 96 / 0.0254 is 3779.5, which rounds to the 3780 used here.
  if (!(dpi > 0) || dpi > 1e6) return 3780;  // 96 dpi
  return static_cast<uint32_t>(std::lround(dpi / 0.0254));
}

// ---- BMP ----

HRESULT EncodeBmp(const EncodeFrame& f, const Layout& layout, std::vector<uint8_t>& out) {
  // Indexed and grey frames stay indexed (2 bits widen to 4); colour frames are 24-bit, or 32-bit with
  // alpha masks in a v5 header.
  uint32_t bits = 24;
  std::vector<uint32_t> palette;
  if (layout.kind == Kind::Indexed || layout.kind == Kind::Gray || layout.kind == Kind::Alpha) {
    // BMP has no ordinary 2-bit form, so those rows are unpacked into 4-bit ones below. The grey
    // palette is still built from the source's bit count, since the sample values stay 0 to 3.
    bits = layout.bits == 2 ? 4 : layout.bits;
    palette = layout.kind == Kind::Indexed ? f.palette : GrayPalette(f, layout.bits);
    // Keeps between 1 and 2^bits entries. An empty palette becomes a single black entry, because
    // the header's colour count of 0 would mean a full table and readers would take pixel data for
    // colours.
    palette.resize(std::max<size_t>(1, std::min<size_t>(palette.size(), size_t{1} << bits)), 0xFF000000u);
  } else if (layout.kind == Kind::Rgba) {
    bits = 32;
  }
  const bool v5 = bits == 32;
  const uint32_t headerSize = v5 ? 124 : 40;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes and take 16.
  const uint64_t rowSize = (RowBytes(f.width, bits) + 3) & ~uint64_t{3};
  const uint64_t pixelOffset = 14 + headerSize + 4 * palette.size();
  const uint64_t fileSize = pixelOffset + rowSize * f.height;
  // The file size and the pixel offset are 32-bit fields, so a bigger file cannot be described.
  // The test comes before anything is appended.
  if (fileSize > std::numeric_limits<uint32_t>::max()) return E_OUTOFMEMORY;
  const size_t start = out.size();
  out.reserve(start + fileSize);
  out.push_back('B'), out.push_back('M');
  Put32(out, static_cast<uint32_t>(fileSize));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(pixelOffset));
  Put32(out, headerSize);
  Put32(out, f.width);
  Put32(out, f.height);  // bottom-up
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, v5 ? 3 : 0);  // BI_BITFIELDS for the alpha masks
  Put32(out, static_cast<uint32_t>(rowSize * f.height));
  Put32(out, PixelsPerMetre(f.dpiX));
  Put32(out, PixelsPerMetre(f.dpiY));
  Put32(out, static_cast<uint32_t>(palette.size()));
  Put32(out, 0);
  // These fields bring the header from 40 to the 124 bytes announced above: 16 of masks, 4 of
  // colour space, 48 of end points and gamma, 4 of intent and 12 of profile data and reserved
  // space.
  if (v5) {
    Put32(out, 0x00FF0000u), Put32(out, 0x0000FF00u), Put32(out, 0x000000FFu), Put32(out, 0xFF000000u);
    Put32(out, 0x73524742u);                     // 'sRGB'
    for (int i = 0; i < 12; ++i) Put32(out, 0);  // end points, gamma
    Put32(out, 4);                               // LCS_GM_IMAGES
    Put32(out, 0), Put32(out, 0), Put32(out, 0);
  }
  // The fourth byte of a BMP colour table entry is reserved and must be zero, so the palette's
  // alpha is dropped here.
  for (uint32_t c : palette) Put32(out, c & 0x00FFFFFFu);
  std::vector<uint8_t> colour(bits >= 24 ? size_t{f.width} * 4 : 0);
  for (uint32_t i = 0; i < f.height; ++i) {
    // The height was written as a positive number, so the last row of the frame goes out first.
    const uint32_t y = f.height - 1 - i;
    const size_t rowStart = out.size();
    // The zero fill does two jobs: it supplies the padding at the end of the row, and it clears
    // the bytes that the 2-bit branch builds up with |=.
    out.resize(rowStart + rowSize, 0);
    uint8_t* dst = out.data() + rowStart;
    const uint8_t* src = f.pixels + uint64_t{y} * f.stride;
    if (bits >= 24) {
      ColourRow(f, layout, y, bits == 32, colour.data());
      // ColourRow delivers R, G, B while BMP stores B, G, R, so the outer bytes are swapped. The
      // 32-bit masks above describe the same order, with alpha in the last byte.
      const uint32_t n = bits / 8;
      for (uint32_t x = 0; x < f.width; ++x) {
        dst[n * x] = colour[n * x + 2], dst[n * x + 1] = colour[n * x + 1], dst[n * x + 2] = colour[n * x];
        if (n == 4) dst[4 * x + 3] = colour[4 * x + 3];
      }
    } else if (bits == layout.bits) {
      std::memcpy(dst, src, RowBytes(f.width, bits));
    } else {  // 2 bits to 4
      // Two pixels share an output byte, the left one in the high half. The source byte 0x1B holds
      // 0, 1, 2, 3 and becomes 0x01, 0x23.
      for (uint32_t x = 0; x < f.width; ++x)
        dst[x / 2] |= static_cast<uint8_t>(Sample(src, x, 2) << ((x & 1) ? 0 : 4));
    }
  }
  (void)start;
  return S_OK;
}

// ---- PNG ----

struct PngWriter {
  std::vector<uint8_t>* out;
  const char* error = nullptr;
};

// Called by libpng with each piece of the file. A C++ exception must not travel through libpng's C
// frames, so it is caught here. png_error jumps away and is called after the handler has ended,
// because a jump out of a catch block would skip the end of the exception's lifetime.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    w->out->insert(w->out->end(), data, data + length);
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "out of memory");
}
void PngFlush(png_structp) {}
// libpng requires that an error handler does not return. This one goes back to the setjmp in
// EncodePng, and the message is dropped.
void PngErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarningFn(png_structp, png_const_charp) {}

HRESULT EncodePng(const EncodeFrame& f, const Layout& layout, std::vector<uint8_t>& out) {
  int colourType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  uint32_t components = 3;  // of the rows handed over when they are rebuilt
  bool direct = false;      // rows go over as they are
  switch (layout.kind) {
    case Kind::Gray:
      // PNG packs small samples with the leftmost pixel in the high bits, as the frame does, so 1,
      // 2 and 4-bit rows need no unpacking.
      colourType = PNG_COLOR_TYPE_GRAY, depth = static_cast<int>(layout.bits), direct = true;
      break;
    case Kind::Indexed:
      colourType = PNG_COLOR_TYPE_PALETTE, depth = static_cast<int>(layout.bits), direct = true;
      break;
    case Kind::Alpha:  // an opacity mask: black through its samples
      colourType = PNG_COLOR_TYPE_GRAY_ALPHA, components = 2;
      break;
    case Kind::Rgb:
      // PNG stores R, G, B, so only frames with blue first are rebuilt.
      direct = !layout.bgr;
      break;
    case Kind::Rgba:
      colourType = PNG_COLOR_TYPE_RGB_ALPHA, components = 4, direct = !layout.bgr;
      break;
    case Kind::Cmyk:
      break;
  }
  std::vector<uint8_t> buffer;
  std::vector<png_color> plte;
  std::vector<png_byte> trns;
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    // PNG allows at most 2^depth palette entries and needs at least one. With an empty palette
    // PaletteColour supplies opaque black for that one.
    const size_t count = std::max<size_t>(1, std::min<size_t>(f.palette.size(), size_t{1} << layout.bits));
    for (size_t i = 0; i < count; ++i) {
      const uint32_t c = PaletteColour(f.palette, static_cast<uint32_t>(i));
      plte.push_back(
          {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
      // tRNS may be shorter than the palette, and the entries it leaves out count as opaque.
      // Trailing 255s are therefore trimmed: alphas 0, 255, 128, 255 keep the first three, and a
      // fully opaque palette gets no chunk.
      trns.push_back(static_cast<png_byte>(c >> 24));
    }
    while (!trns.empty() && trns.back() == 255) trns.pop_back();
  }
  if (!direct) buffer.resize(size_t{f.width} * components);
  std::vector<uint8_t> colour(direct ? 0 : size_t{f.width} * 4);

  const size_t start = out.size();
  PngWriter writer{&out};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, PngErrorFn, PngWarningFn);
  if (!png) return E_OUTOFMEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return E_OUTOFMEMORY;
  }
  // Errors in the libpng calls below land here. The vectors were created before this point on
  // purpose: a jump over the construction of an object with a destructor is undefined.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.resize(start);
    return E_FAIL;
  }
  // The write function must be in place before png_write_info, which sends the first bytes. The
  // header fields, palette, transparency and resolution are set before that call too, as it writes
  // them ahead of the image data.
  png_set_write_fn(png, &writer, PngWrite, PngFlush);
  png_set_IHDR(png, info, f.width, f.height, depth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
  png_set_pHYs(png, info, PixelsPerMetre(f.dpiX), PixelsPerMetre(f.dpiY), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (uint32_t y = 0; y < f.height; ++y) {
    const uint8_t* src = f.pixels + uint64_t{y} * f.stride;
    if (direct) {
      png_write_row(png, src);
      continue;
    }
    if (layout.kind == Kind::Alpha) {
      // Pairs of grey and alpha: the grey is zero and the mask's sample becomes the opacity.
      for (uint32_t x = 0; x < f.width; ++x) buffer[2 * x] = 0, buffer[2 * x + 1] = src[x];
    } else {
      ColourRow(f, layout, y, components == 4, buffer.data());
    }
    png_write_row(png, buffer.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return S_OK;
}

// ---- JPEG ----

struct JpegError {
  // Must stay the first member: libjpeg hands back a pointer to `mgr`, and JpegErrorExit casts it
  // to the whole struct to reach `jump`.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg's own handler would end the process. This one returns to the latest setjmp on `jump`, so
// each method that calls into libjpeg sets its own before doing so. A jump into a method that has
// already returned would be undefined.
void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegOutputMessage(j_common_ptr) {}

}  // namespace

// The compressor of one file and what it needs between calls.
struct CJpegStream::State {
  jpeg_compress_struct cinfo;
  JpegError error;
  // Set once jpeg_create_compress has returned, so the destructor does not destroy a compressor
  // that was never set up.
  bool made = false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  EncodeFrame frame;  // the header; `pixels` and `stride` point at the rows being written
  Layout layout{};
  bool gray = false, cmyk = false;
  // One converted row, reused for each line. It stays untouched when the caller's row can be
  // passed straight on.
  std::vector<uint8_t> row;
  ~State() {
    if (made) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

CJpegStream::CJpegStream() = default;
CJpegStream::~CJpegStream() = default;

HRESULT CJpegStream::Start(const EncodeFrame& header) {
  // A stream handles one file at a time. Finish clears the state, as does a libjpeg error, and
  // after either Start may be called again.
  if (m_state) return E_FAIL;
  Layout layout;
  if (!LayoutOf(header.format, layout)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (header.width == 0 || header.height == 0) return E_INVALIDARG;
  if (header.width > kMaxEdge || header.height > kMaxEdge ||
      uint64_t{header.width} * header.height > kMaxPixels)
    return E_OUTOFMEMORY;
  if (header.palette.size() > 256) return E_INVALIDARG;
  try {
    m_state = std::make_unique<State>();
    State& st = *m_state;
    st.frame = header;
    // The caller's pixels are not kept: Write supplies rows with each call. The rest of the
    // header, palette included, is needed for later conversions.
    st.frame.pixels = nullptr;
    st.layout = layout;
    // Grey stays grey (widened to 8 bits), CMYK stays CMYK (written inverted with its Adobe marker,
    // as readers expect), everything else becomes R, G, B.
    st.gray = layout.kind == Kind::Gray || layout.kind == Kind::Alpha;
    st.cmyk = layout.kind == Kind::Cmyk;
    st.row.resize(size_t{header.width} * (st.gray ? 1 : st.cmyk ? 4 : 3));
  } catch (const std::bad_alloc&) {
    m_state.reset();
    return E_OUTOFMEMORY;
  }
  State& st = *m_state;
  // A negative quality means unset and gives 90. Otherwise 0 to 1 maps onto 1 to 100: 0.75 becomes
  // 75, and 0 becomes 1, the lowest that libjpeg accepts.
  int quality = 90;
  if (header.imageQuality >= 0)
    quality = std::clamp(static_cast<int>(std::lround(header.imageQuality * 100)), 1, 100);
  jpeg_compress_struct& cinfo = st.cinfo;
  // The error manager has to be attached before jpeg_create_compress, which can already fail and
  // report through it.
  cinfo.err = jpeg_std_error(&st.error.mgr);
  st.error.mgr.error_exit = JpegErrorExit;
  st.error.mgr.output_message = JpegOutputMessage;
  if (setjmp(st.error.jump)) {
    m_state.reset();
    return E_FAIL;
  }
  jpeg_create_compress(&cinfo);
  st.made = true;
  jpeg_mem_dest(&cinfo, &st.buffer, &st.size);
  cinfo.image_width = header.width;
  cinfo.image_height = header.height;
  cinfo.input_components = st.gray ? 1 : st.cmyk ? 4 : 3;
  cinfo.in_color_space = st.gray ? JCS_GRAYSCALE : st.cmyk ? JCS_CMYK : JCS_RGB;
  // Reads in_color_space and input_components to choose its defaults, so both are set before it.
  // The quality and density below are set after it, since it would overwrite them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // JFIF covers grey and YCbCr only, so a CMYK file gets no JFIF header and its resolution is not
  // recorded.
  if (!st.cmyk) {
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density =
        static_cast<UINT16>(std::clamp(std::lround(header.dpiX > 0 ? header.dpiX : 96), 1L, 65535L));
    cinfo.Y_density =
        static_cast<UINT16>(std::clamp(std::lround(header.dpiY > 0 ? header.dpiY : 96), 1L, 65535L));
  }
  jpeg_start_compress(&cinfo, TRUE);
  return S_OK;
}

HRESULT CJpegStream::Write(const uint8_t* rows, uint32_t stride, uint32_t count) {
  if (!m_state) return E_FAIL;
  State& st = *m_state;
  jpeg_compress_struct& cinfo = st.cinfo;
  // next_scanline never passes image_height, so the subtraction cannot wrap. A rejected call
  // leaves the stream usable, unlike a libjpeg error, which discards it.
  if (!rows || count > cinfo.image_height - cinfo.next_scanline ||
      stride < RowBytes(st.frame.width, st.layout.bits))
    return E_INVALIDARG;
  if (setjmp(st.error.jump)) {
    m_state.reset();
    return E_FAIL;
  }
  // ColourRow takes its pixels from the frame, so the stored header is pointed at this band. The
  // pointer matters only during this call.
  st.frame.pixels = rows;
  st.frame.stride = stride;
  for (uint32_t y = 0; y < count; ++y) {
    const uint8_t* src = rows + uint64_t{y} * stride;
    JSAMPROW line = st.row.data();
    if (st.gray) {
      if (st.layout.bits == 8) {
        // libjpeg's row type is not const, but the compressor only reads the samples, so the
        // caller's row can be used without a copy.
        line = const_cast<JSAMPROW>(src);
      } else {
        // Stretches the small range to 0 to 255: at 4 bits a sample of 9 gives 9 * 255 / 15 = 153.
        for (uint32_t x = 0; x < st.frame.width; ++x)
          st.row[x] =
              static_cast<uint8_t>(Sample(src, x, st.layout.bits) * 255 / ((1u << st.layout.bits) - 1));
      }
    } else if (st.cmyk) {
      for (uint32_t i = 0; i < 4 * st.frame.width; ++i) st.row[i] = static_cast<uint8_t>(255 - src[i]);
    } else if (st.layout.kind == Kind::Rgb && !st.layout.bgr) {
      line = const_cast<JSAMPROW>(src);
    } else {
      ColourRow(st.frame, st.layout, y, false, st.row.data());
    }
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  return S_OK;
}

HRESULT CJpegStream::Finish(std::vector<uint8_t>& out) {
  // libjpeg treats finishing before the last row as an error. Testing here instead keeps the
  // state, so the missing rows can still be written.
  if (!m_state || m_state->cinfo.next_scanline != m_state->cinfo.image_height) return E_FAIL;
  State& st = *m_state;
  if (setjmp(st.error.jump)) {
    m_state.reset();
    return E_FAIL;
  }
  // Flushes the last data and stores the final address and length in `buffer` and `size`, so the
  // copy must come after it. The state is released only once the copy is done.
  jpeg_finish_compress(&st.cinfo);
  HRESULT hr = S_OK;
  try {
    out.insert(out.end(), st.buffer, st.buffer + st.size);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  m_state.reset();
  return hr;
}

namespace {

// The whole frame through the same compressor as rows written one band at a time.
HRESULT EncodeJpeg(const EncodeFrame& f, std::vector<uint8_t>& out) {
  CJpegStream jpeg;
  HRESULT hr = jpeg.Start(f);
  if (SUCCEEDED(hr)) hr = jpeg.Write(f.pixels, f.stride, f.height);
  if (SUCCEEDED(hr)) hr = jpeg.Finish(out);
  return hr;
}

// ---- TIFF ----

struct TiffMemory {
  // The file being built lies at the tail of `out`, from `start` on. `pos` counts from `start`, so
  // the offsets libtiff stores inside the file are right even when the vector already held other
  // bytes.
  std::vector<uint8_t>* out;
  size_t start;
  uint64_t pos = 0;
};

// Returns fewer bytes than asked near the end, and 0 at or past it.
tsize_t TiffRead(thandle_t h, tdata_t data, tsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  const uint64_t size = m->out->size() - m->start;
  if (n <= 0 || m->pos >= size) return 0;
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(n), size - m->pos);
  std::memcpy(data, m->out->data() + m->start + m->pos, count);
  m->pos += count;
  return static_cast<tsize_t>(count);
}
tsize_t TiffWrite(thandle_t h, tdata_t data, tsize_t n) {
  auto* m = static_cast<TiffMemory*>(h);
  if (n < 0) return -1;
  // Writes may overwrite earlier bytes, as when libtiff goes back to link one directory to the
  // next. The vector grows only if the end moves, and a gap left by a seek is filled with zeros.
  const uint64_t end = m->pos + static_cast<uint64_t>(n);
  try {
    if (m->start + end > m->out->size()) m->out->resize(m->start + end);
  } catch (...) {
    return -1;
  }
  std::memcpy(m->out->data() + m->start + m->pos, data, static_cast<size_t>(n));
  m->pos = end;
  return n;
}
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<TiffMemory*>(h);
  const uint64_t size = m->out->size() - m->start;
  uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? size : 0;
  // The offset type is unsigned. A negative offset arrives as a huge number, and the sum wraps to
  // the intended position.
  const uint64_t to = base + offset;
  // Classic TIFF stores 32-bit offsets, so positions past 4 GiB are refused.
  if (to > (uint64_t{1} << 32)) return static_cast<toff_t>(-1);
  m->pos = to;
  return to;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) {
  auto* m = static_cast<TiffMemory*>(h);
  return m->out->size() - m->start;
}
// Zero tells libtiff that the file cannot be mapped, so it uses the read and seek functions.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// A non-zero result marks the message as handled, which keeps libtiff from passing it to its
// global handlers.
int TiffQuietError(TIFF*, void*, const char*, const char*, va_list) { return 1; }

HRESULT WriteTiffPage(TIFF* tif, const EncodeFrame& f, const Layout& layout, uint32_t page, uint32_t pages) {
  // Black and white pages use CCITT Group 4 unless ZIP was asked for. Everything else is deflated
  // whatever the frame's compression says, 1-bit indexed pages included.
  const bool g4 = layout.kind == Kind::Gray && layout.bits == 1 && f.tiffCompression != kTiffCompressionZIP;
  uint16_t samples = 1, bitsPerSample = static_cast<uint16_t>(layout.bits);
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  switch (layout.kind) {
    case Kind::Gray:
    case Kind::Alpha:
      photometric = g4 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
      break;
    case Kind::Indexed:
      photometric = PHOTOMETRIC_PALETTE;
      break;
    case Kind::Rgb:
      samples = 3, bitsPerSample = 8, photometric = PHOTOMETRIC_RGB;
      break;
    case Kind::Rgba:
      samples = 4, bitsPerSample = 8, photometric = PHOTOMETRIC_RGB;
      break;
    case Kind::Cmyk:
      samples = 4, bitsPerSample = 8, photometric = PHOTOMETRIC_SEPARATED;
      break;
  }
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (pages > 1) {
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page), static_cast<uint16_t>(pages));
  }
  if (layout.kind == Kind::Rgba) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (layout.kind == Kind::Cmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  std::vector<uint16_t> map;
  if (layout.kind == Kind::Indexed) {
    // TIFF wants a full table of 2^bits colours, laid out as all reds, then all greens, then all
    // blues. Places beyond the frame's palette become black.
    const uint32_t count = 1u << layout.bits;
    map.resize(3 * size_t{count});
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t c = i < f.palette.size() ? f.palette[i] : PaletteColour(f.palette, 0) & 0xFF000000u;
      // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 255 reaches 65535 exactly.
      map[i] = static_cast<uint16_t>(((c >> 16) & 0xFF) * 257);
      map[count + i] = static_cast<uint16_t>(((c >> 8) & 0xFF) * 257);
      map[2 * count + i] = static_cast<uint16_t>((c & 0xFF) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + count, map.data() + 2 * count);
  }
  if (g4) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.height);
  } else {
    // The compression has to be chosen before its quality, because the ZIP quality tag exists only
    // once the deflate codec is attached. A quality of 0.5 gives 4.5, rounded to level 5.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (f.compressionQuality >= 0)
      TIFFSetField(tif, TIFFTAG_ZIPQUALITY,
                   std::clamp(static_cast<int>(std::lround(f.compressionQuality * 9)), 1, 9));
    // The default is worked out from the row size, so the width, sample count and bit depth must
    // already be set.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  }
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(f.dpiX > 0 ? f.dpiX : 96));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(f.dpiY > 0 ? f.dpiY : 96));

  const size_t rowBytes =
      static_cast<size_t>(RowBytes(f.width, static_cast<uint32_t>(samples) * bitsPerSample));
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; y < f.height; ++y) {
    const uint8_t* src = f.pixels + uint64_t{y} * f.stride;
    if (g4) {
      // The frame has 1 for white, while this page is declared as 0 for white, the usual form for
      // fax data, so the bits are flipped: 0xF0 becomes 0x0F.
      for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~src[i]);
    } else if (layout.bgr) {
      // Of the two layouts with blue first, the one with alpha has 4 samples, so this test also
      // decides whether alpha is kept.
      ColourRow(f, layout, y, samples == 4, row.data());
    } else {
      std::memcpy(row.data(), src, rowBytes);
    }
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return E_FAIL;
  }
  // Closes the page and starts an empty directory, so the next page sets its tags afresh.
  return TIFFWriteDirectory(tif) ? S_OK : E_FAIL;
}

HRESULT EncodeTiff(const EncodeFrame* frames, const Layout* layouts, uint32_t count,
                   std::vector<uint8_t>& out) {
  TiffMemory memory{&out, out.size()};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return E_OUTOFMEMORY;
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuietError, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuietError, nullptr);
  TIFF* tif = TIFFClientOpenExt("memory", "w", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                TiffMap, TiffUnmap, options);
  // libtiff has taken over the handlers by now, so the options can go whether or not the open
  // succeeded.
  TIFFOpenOptionsFree(options);
  if (!tif) return E_FAIL;
  HRESULT hr = S_OK;
  for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i)
    hr = WriteTiffPage(tif, frames[i], layouts[i], i, count);
  // Closing may still write through the callbacks, so `memory` must be alive here, and the vector
  // is cut back only afterwards.
  TIFFClose(tif);
  if (FAILED(hr)) out.resize(memory.start);
  return hr;
}

// ---- GIF ----

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  // Returning fewer bytes than asked is how giflib learns of a failure, so an exception becomes 0.
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + length);
  } catch (...) {
    return 0;
  }
  return length;
}

HRESULT EncodeGif(const EncodeFrame* frames, const Layout* layouts, uint32_t count,
                  std::vector<uint8_t>& out) {
  const size_t start = out.size();
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (!gif) return E_FAIL;
  // GIF89a is needed for the control blocks below. The version goes out with the screen
  // descriptor, so it must be set first.
  EGifSetGifVersion(gif, true);
  uint32_t screenW = 0, screenH = 0;
  // The screen is as wide as the widest frame and as tall as the tallest, since every frame is
  // placed at 0, 0.
  for (uint32_t i = 0; i < count; ++i)
    screenW = std::max(screenW, frames[i].width), screenH = std::max(screenH, frames[i].height);
  bool ok =
      EGifPutScreenDesc(gif, static_cast<int>(screenW), static_cast<int>(screenH), 8, 0, nullptr) == GIF_OK;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indices;
  for (uint32_t i = 0; i < count && ok; ++i) {
    const EncodeFrame& f = frames[i];
    const Layout& layout = layouts[i];
    indices.resize(size_t{f.width} * f.height);
    if (layout.kind == Kind::Indexed || layout.kind == Kind::Gray || layout.kind == Kind::Alpha) {
      palette = layout.kind == Kind::Indexed ? f.palette : GrayPalette(f, layout.bits);
      if (palette.empty()) palette.push_back(0xFF000000u);
      // Indices past the palette take its last colour, as PaletteColour does: with 4 entries,
      // index 9 becomes 3.
      const uint32_t last = static_cast<uint32_t>(palette.size() - 1);
      for (uint32_t y = 0; y < f.height; ++y) {
        const uint8_t* src = f.pixels + uint64_t{y} * f.stride;
        uint8_t* dst = indices.data() + size_t{y} * f.width;
        for (uint32_t x = 0; x < f.width; ++x)
          dst[x] = static_cast<uint8_t>(std::min(Sample(src, x, layout.bits), last));
      }
    } else {
      std::vector<uint8_t> rgb(size_t{f.width} * f.height * 3);
      for (uint32_t y = 0; y < f.height; ++y)
        ColourRow(f, layout, y, false, rgb.data() + size_t{y} * f.width * 3);
      // Called without the alpha that ColourRow could give, and the palette it returns is opaque,
      // so true-colour frames have no transparent pixels in a GIF.
      ReduceToPalette(rgb.data(), f.width, f.height, f.width * 3, 3, false, palette, indices);
    }
    // GIF colour tables have a power of two entries, at least 2. The 252 colours from
    // ReduceToPalette round up to 256, and the unused places stay black.
    int mapSize = 2;
    while (mapSize < static_cast<int>(palette.size())) mapSize *= 2;
    ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
    if (!map) {
      ok = false;
      break;
    }
    int transparent = -1;
    for (size_t c = 0; c < palette.size(); ++c) {
      map->Colors[c] = {static_cast<GifByteType>(palette[c] >> 16), static_cast<GifByteType>(palette[c] >> 8),
                        static_cast<GifByteType>(palette[c])};
      // GIF can mark one index as transparent, so the first entry with zero alpha gets it. Partly
      // transparent entries are written as opaque.
      if (transparent < 0 && (palette[c] >> 24) == 0) transparent = static_cast<int>(c);
    }
    // The control block applies to the image that follows it, so it has to come before the image
    // descriptor.
    if (transparent >= 0 || count > 1) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
      gcb.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
      GifByteType extension[4];
      const size_t length = EGifGCBToExtension(&gcb, extension);
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, static_cast<int>(f.width), static_cast<int>(f.height), false,
                                map) == GIF_OK;
    // EGifPutImageDesc makes its own copy of the map, so this one is freed here whether or not the
    // call worked.
    GifFreeMapObject(map);
    for (uint32_t y = 0; y < f.height && ok; ++y)
      ok = EGifPutLine(gif, indices.data() + size_t{y} * f.width, static_cast<int>(f.width)) == GIF_OK;
  }
  // Closing writes the trailer and can fail as well, so it runs before the decision to keep or
  // drop the output.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) {
    out.resize(start);
    return E_FAIL;
  }
  return S_OK;
}

// ---- JPEG XR ----

HRESULT EncodeJxr(const EncodeFrame& f, const Layout& layout, std::vector<uint8_t>& out) {
  // Grey as 8-bit grey, frames with alpha (and palettes with it) as R, G, B, A, the rest as R, G, B.
  bool alpha = layout.kind == Kind::Rgba;
  // One entry that is not fully opaque is enough to choose 4 channels, even if no pixel uses it.
  // An empty palette gives 3.
  if (layout.kind == Kind::Indexed)
    alpha = std::any_of(f.palette.begin(), f.palette.end(), [](uint32_t c) { return (c >> 24) != 0xFF; });
  const bool grey = layout.kind == Kind::Gray || layout.kind == Kind::Alpha;
  const uint32_t channels = grey ? 1 : alpha ? 4 : 3;
  std::vector<uint8_t> rows(size_t{f.width} * f.height * channels);
  for (uint32_t y = 0; y < f.height; ++y) {
    uint8_t* dst = rows.data() + size_t{y} * f.width * channels;
    if (!grey) {
      ColourRow(f, layout, y, alpha, dst);
      continue;
    }
    const uint8_t* src = f.pixels + uint64_t{y} * f.stride;
    for (uint32_t x = 0; x < f.width; ++x)
      dst[x] = static_cast<uint8_t>(Sample(src, x, layout.bits) * 255 / ((1u << layout.bits) - 1));
  }
  const int result = WriteJpegXR(f.width, f.height, channels, rows, f.dpiX, f.dpiY, f.imageQuality, out);
  return result == 0 ? S_OK : result == 2 ? E_OUTOFMEMORY : E_FAIL;
}

}  // namespace

void ReduceToPalette(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                     uint32_t channels, bool bgr, std::vector<uint32_t>& palette,
                     std::vector<uint8_t>& indices) {
  // A fixed grid of 6 * 7 * 6 = 252 colours, which fits 8-bit indices. Green gets the extra level
  // because the eye is most sensitive to it. The palette does not depend on the image.
  constexpr int kLevels[3] = {6, 7, 6};
  palette.clear();
  for (int r = 0; r < kLevels[0]; ++r)
    for (int g = 0; g < kLevels[1]; ++g)
      for (int b = 0; b < kLevels[2]; ++b) {
        const uint32_t rv = r * 255 / (kLevels[0] - 1), gv = g * 255 / (kLevels[1] - 1),
                       bv = b * 255 / (kLevels[2] - 1);
        palette.push_back(0xFF000000u | rv << 16 | gv << 8 | bv);
      }
  indices.resize(size_t{width} * height);
  // Floyd–Steinberg error diffusion over two rows of errors.
  std::vector<int> errors(2 * (size_t{width} + 2) * 3, 0);
  // The two error rows swap roles with each line. Each has a spare pixel at both ends, and the
  // errors for pixel x lie at x + 1, so spreading to the left of the first pixel or to the right
  // of the last stays in bounds without a test.
  for (uint32_t y = 0; y < height; ++y) {
    int* cur = errors.data() + (y & 1) * (width + 2) * 3;
    int* next = errors.data() + ((y + 1) & 1) * (width + 2) * 3;
    // This row still holds the errors that the line before has already used up, so it is cleared
    // before new ones are added.
    std::fill(next, next + (width + 2) * 3, 0);
    const uint8_t* row = pixels + uint64_t{y} * stride;
    for (uint32_t x = 0; x < width; ++x) {
      int level[3];
      int err[3];
      for (int c = 0; c < 3; ++c) {
        const int channel = bgr ? 2 - c : c;
        // Errors are stored in sixteenths and divided on reading, which loses less than dividing
        // each share. The clamp keeps the level below within its range.
        const int v = std::clamp(row[channels * x + channel] + cur[(x + 1) * 3 + c] / 16, 0, 255);
        const int n = kLevels[c] - 1;
        // Picks the nearest level, then measures the error against the same rounded value the
        // palette holds. For v = 100 in red, (500 + 127) / 255 = 2, which stands for 102, so the
        // error is -2. In green it is level 2, worth 85, with an error of 15.
        level[c] = (v * n + 127) / 255;
        err[c] = v - level[c] * 255 / n;
      }
      // Must match the nesting of the palette loops, blue fastest. A grey of 100 with no carried
      // error has levels 2, 2, 2 and index (2 * 7 + 2) * 6 + 2 = 98; the highest index is 251.
      indices[size_t{y} * width + x] =
          static_cast<uint8_t>((level[0] * kLevels[1] + level[1]) * kLevels[2] + level[2]);
      // The shares 7, 3, 5 and 1 add up to 16: right, below left, below, below right.
      for (int c = 0; c < 3; ++c) {
        cur[(x + 2) * 3 + c] += err[c] * 7;
        next[x * 3 + c] += err[c] * 3;
        next[(x + 1) * 3 + c] += err[c] * 5;
        next[(x + 2) * 3 + c] += err[c];
      }
    }
  }
}

HRESULT EncodeFrames(EncodeContainer container, const EncodeFrame* frames, uint32_t count,
                     std::vector<uint8_t>& out) {
  if (!frames || count == 0) return E_INVALIDARG;
  // The other containers hold one image here, so further frames are ignored without being checked.
  if (container != EncodeContainer::Tiff && container != EncodeContainer::Gif) count = 1;
  std::vector<Layout> layouts(count);
  for (uint32_t i = 0; i < count; ++i) {
    // All frames to be written are checked before the first byte is, so a bad later page fails the
    // call early.
    const HRESULT hr = CheckFrame(frames[i], layouts[i]);
    if (FAILED(hr)) return hr;
  }
  const size_t start = out.size();
  // Remains the result if `container` is none of the cases below.
  HRESULT hr = E_NOTIMPL;
  try {
    switch (container) {
      case EncodeContainer::Bmp:
        hr = EncodeBmp(frames[0], layouts[0], out);
        break;
      case EncodeContainer::Png:
        hr = EncodePng(frames[0], layouts[0], out);
        break;
      case EncodeContainer::Jpeg:
        hr = EncodeJpeg(frames[0], out);
        break;
      case EncodeContainer::Tiff:
        hr = EncodeTiff(frames, layouts.data(), count, out);
        break;
      case EncodeContainer::Gif:
        hr = EncodeGif(frames, layouts.data(), count, out);
        break;
      case EncodeContainer::JpegXR:
        hr = EncodeJxr(frames[0], layouts[0], out);
        break;
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // Covers writers that stop halfway, an exception included. Shrinking a vector of bytes does not
  // allocate, so this cannot fail in turn.
  if (FAILED(hr)) out.resize(start);
  return hr;
}

}  // namespace TQ::Platform::Wic
