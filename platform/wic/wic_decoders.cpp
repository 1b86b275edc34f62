// The imaging stand-in's decoders: the file is read whole, its first bytes choose the codec, each
// frame's header is read when the frame is fetched and its pixels on the first copy. Every size a
// header claims is checked against the pixel budget before anything is allocated.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

// The codec headers need the standard declarations above.
#include <jpeglib.h>
#include <png.h>

#include "platform/com/com_stream_interface.h"
#include "platform/wic/wic_codec.h"

namespace TQ::Platform::Wic {

namespace {

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// What a frame's header says; `decode` fills a bitmap of that size and format.
struct FrameHeader {
  uint32_t width = 0, height = 0;
  WICPixelFormatGUID format = GUID_WICPixelFormatDontCare;
  double dpiX = 96, dpiY = 96;
  std::vector<WICColor> palette;
  std::vector<uint8_t> profile;
  std::function<HRESULT(uint8_t* data, uint32_t stride)> decode;
};

class CFrame final : public TComObject<IWICBitmapFrameDecode> {
 public:
  explicit CFrame(FrameHeader header) : m_h(std::move(header)) {}

  HRESULT GetSize(uint32_t* w, uint32_t* h) override {
    if (!w || !h) return E_INVALIDARG;
    *w = m_h.width, *h = m_h.height;
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* f) override {
    if (!f) return E_INVALIDARG;
    *f = m_h.format;
    return S_OK;
  }
  HRESULT GetResolution(double* x, double* y) override {
    if (!x || !y) return E_INVALIDARG;
    *x = m_h.dpiX, *y = m_h.dpiY;
    return S_OK;
  }
  HRESULT CopyPalette(IWICPalette* palette) override {
    if (!palette) return E_INVALIDARG;
    if (m_h.palette.empty()) return WINCODEC_ERR_PALETTEUNAVAILABLE;
    return palette->InitializeCustomColors(m_h.palette.data(), static_cast<uint32_t>(m_h.palette.size()));
  }
  HRESULT CopyPixels(const WICRect* rect, uint32_t stride, uint32_t size, uint8_t* buffer) override {
    if (!m_pixels) {
      if (FAILED(m_failed)) return m_failed;
      TComPtr<IWICBitmap> made;
      HRESULT hr = Wic::CreateBitmap(m_h.width, m_h.height, m_h.format, made.ReleaseAndGetAddressOf());
      if (SUCCEEDED(hr) && m_h.width && m_h.height) {
        TComPtr<IWICBitmapLock> lock;
        hr = made->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf());
        uint32_t lockStride = 0, lockSize = 0;
        uint8_t* data = nullptr;
        if (SUCCEEDED(hr)) hr = lock->GetStride(&lockStride);
        if (SUCCEEDED(hr)) hr = lock->GetDataPointer(&lockSize, &data);
        if (SUCCEEDED(hr)) hr = m_h.decode(data, lockStride);
      }
      if (FAILED(hr)) {
        m_failed = hr;
        return hr;
      }
      m_pixels = made;
    }
    return m_pixels->CopyPixels(rect, stride, size, buffer);
  }
  HRESULT GetColorContexts(uint32_t count, IWICColorContext** contexts, uint32_t* actual) override {
    if (!actual) return E_INVALIDARG;
    *actual = m_h.profile.empty() ? 0 : 1;
    if (count == 0 || m_h.profile.empty()) return S_OK;
    if (!contexts || !contexts[0]) return E_INVALIDARG;
    return contexts[0]->InitializeFromMemory(m_h.profile.data(), static_cast<uint32_t>(m_h.profile.size()));
  }

 private:
  FrameHeader m_h;
  TComPtr<IWICBitmap> m_pixels;
  HRESULT m_failed = S_OK;
};

// A decoder over the file's bytes; `frames` reads the headers of every frame (at most kMaxFrames).
class CDecoder final : public TComObject<IWICBitmapDecoder> {
 public:
  CDecoder(const GUID& container, std::vector<FrameHeader> frames)
      : m_container(container), m_frames(std::move(frames)) {}
  HRESULT GetContainerFormat(GUID* f) override {
    if (!f) return E_INVALIDARG;
    *f = m_container;
    return S_OK;
  }
  HRESULT CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
  HRESULT GetFrameCount(uint32_t* count) override {
    if (!count) return E_INVALIDARG;
    *count = static_cast<uint32_t>(m_frames.size());
    return S_OK;
  }
  HRESULT GetFrame(uint32_t index, IWICBitmapFrameDecode** frame) override {
    if (!frame) return E_INVALIDARG;
    *frame = nullptr;
    if (index >= m_frames.size()) return WINCODEC_ERR_FRAMEMISSING;
    return HandOut(new CFrame(m_frames[index]), frame);
  }

 private:
  GUID m_container;
  std::vector<FrameHeader> m_frames;
};

// ---- PNG ----

struct PngReader {
  Bytes bytes;
  size_t pos = 0;
};

void PngRead(png_structp png, png_bytep out, size_t count) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  if (count > r->bytes->size() - r->pos) png_error(png, "read past the end");
  std::memcpy(out, r->bytes->data() + r->pos, count);
  r->pos += count;
}
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngHandles() { png_destroy_read_struct(&png, &info, nullptr); }
};

constexpr uint32_t kCodecEdge = 1u << 20;

// Sets up a reader with its limits and reads the header; false on any error.
bool PngOpen(PngHandles& h, PngReader& reader) {
  h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!h.png) return false;
  h.info = png_create_info_struct(h.png);
  if (!h.info) return false;
  png_set_user_limits(h.png, kCodecEdge, kCodecEdge);
  png_set_chunk_cache_max(h.png, 1000);
  png_set_chunk_malloc_max(h.png, 16u << 20);
  png_set_read_fn(h.png, &reader, PngRead);
  if (setjmp(png_jmpbuf(h.png))) return false;
  png_read_info(h.png, h.info);
  return true;
}

// The format a PNG is handed out in, after the transformations PngTransform sets.
WICPixelFormatGUID PngFormat(int colorType, int depth, bool trns) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
      if (trns) return depth == 16 ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppRGBA;
      switch (depth) {
        case 1:
          return GUID_WICPixelFormatBlackWhite;
        case 2:
          return GUID_WICPixelFormat2bppGray;
        case 4:
          return GUID_WICPixelFormat4bppGray;
        case 8:
          return GUID_WICPixelFormat8bppGray;
        default:
          return GUID_WICPixelFormat16bppGray;
      }
    case PNG_COLOR_TYPE_PALETTE:
      switch (depth) {
        case 1:
          return GUID_WICPixelFormat1bppIndexed;
        case 2:
          return GUID_WICPixelFormat2bppIndexed;
        case 4:
          return GUID_WICPixelFormat4bppIndexed;
        default:
          return GUID_WICPixelFormat8bppIndexed;
      }
    case PNG_COLOR_TYPE_RGB:
      if (trns) return depth == 16 ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppRGBA;
      return depth == 16 ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat24bppRGB;
    default:  // grey with alpha, RGBA
      return depth == 16 ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppRGBA;
  }
}

HRESULT PngDecode(const Bytes& bytes, uint8_t* data, uint32_t stride) {
  PngReader reader{bytes, 0};
  PngHandles h;
  if (!PngOpen(h, reader)) return WINCODEC_ERR_BADIMAGE;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(h.png))) return WINCODEC_ERR_BADIMAGE;
  const int colorType = png_get_color_type(h.png, h.info);
  const int depth = png_get_bit_depth(h.png, h.info);
  const bool trns = colorType != PNG_COLOR_TYPE_PALETTE && png_get_valid(h.png, h.info, PNG_INFO_tRNS);
  if (depth == 16) png_set_swap(h.png);
  if (trns) png_set_tRNS_to_alpha(h.png);
  if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || (colorType == PNG_COLOR_TYPE_GRAY && trns))
    png_set_gray_to_rgb(h.png);
  png_set_interlace_handling(h.png);
  png_read_update_info(h.png, h.info);
  const uint32_t height = png_get_image_height(h.png, h.info);
  try {
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (uint32_t y = 0; y < height; ++y) rows[y] = data + size_t{stride} * y;
  png_read_image(h.png, rows.data());
  return S_OK;
}

HRESULT PngFrames(const Bytes& bytes, std::vector<FrameHeader>* frames) {
  PngReader reader{bytes, 0};
  PngHandles h;
  if (!PngOpen(h, reader)) return WINCODEC_ERR_BADIMAGE;
  if (setjmp(png_jmpbuf(h.png))) return WINCODEC_ERR_BADIMAGE;
  FrameHeader f;
  f.width = png_get_image_width(h.png, h.info);
  f.height = png_get_image_height(h.png, h.info);
  const int colorType = png_get_color_type(h.png, h.info);
  const int depth = png_get_bit_depth(h.png, h.info);
  const bool trns = png_get_valid(h.png, h.info, PNG_INFO_tRNS) != 0;
  f.format = PngFormat(colorType, depth, trns && colorType != PNG_COLOR_TYPE_PALETTE);
  if (!SizeAllowed(f.width, f.height, BitsPerPixel(f.format))) return WINCODEC_ERR_IMAGETOOLARGE;
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(h.png, h.info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX && resY) {
    f.dpiX = resX * 0.0254;
    f.dpiY = resY * 0.0254;
  }
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colors = nullptr;
    int count = 0;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_color_16p unused = nullptr;
    png_get_PLTE(h.png, h.info, &colors, &count);
    if (trns) png_get_tRNS(h.png, h.info, &alpha, &alphaCount, &unused);
    for (int i = 0; i < count && i < 256; ++i) {
      uint32_t a = i < alphaCount && alpha ? alpha[i] : 255;
      f.palette.push_back(a << 24 | uint32_t{colors[i].red} << 16 | uint32_t{colors[i].green} << 8 |
                          colors[i].blue);
    }
  }
  png_charp name = nullptr;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  int compression = 0;
  if (png_get_iCCP(h.png, h.info, &name, &compression, &profile, &profileSize) && profile)
    f.profile.assign(profile, profile + profileSize);
  f.decode = [bytes](uint8_t* data, uint32_t stride) { return PngDecode(bytes, data, stride); };
  frames->push_back(std::move(f));
  return S_OK;
}

// ---- JPEG ----

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegMessage(j_common_ptr) {}

// A progressive file of very many scans costs a full pass over the coefficients each.
constexpr int kMaxJpegScans = 1000;
void JpegProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->is_decompressor && d->input_scan_number > kMaxJpegScans)
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

struct JpegHandles {
  jpeg_decompress_struct info{};
  JpegError error{};
  jpeg_progress_mgr progress{};
  bool made = false;
  ~JpegHandles() {
    if (made) jpeg_destroy_decompress(&info);
  }
};

// Reads the header into `h` (set up with limits); the caller has called setjmp on h.error.jump.
void JpegStart(JpegHandles& h, const Bytes& bytes) {
  h.info.err = jpeg_std_error(&h.error.mgr);
  h.error.mgr.error_exit = JpegFail;
  h.error.mgr.output_message = JpegMessage;
  jpeg_create_decompress(&h.info);
  h.made = true;
  h.info.mem->max_memory_to_use = 256l << 20;
  h.progress.progress_monitor = JpegProgress;
  h.info.progress = &h.progress;
  jpeg_mem_src(&h.info, bytes->data(), static_cast<unsigned long>(bytes->size()));
  jpeg_save_markers(&h.info, JPEG_APP0 + 2, 0xffff);
  jpeg_read_header(&h.info, TRUE);
}

HRESULT JpegDecode(const Bytes& bytes, uint8_t* data, uint32_t stride) {
  JpegHandles h;
  if (setjmp(h.error.jump)) return WINCODEC_ERR_BADIMAGE;
  JpegStart(h, bytes);
  const bool cmyk = h.info.jpeg_color_space == JCS_CMYK || h.info.jpeg_color_space == JCS_YCCK;
  h.info.out_color_space = cmyk ? JCS_CMYK : h.info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&h.info);
  while (h.info.output_scanline < h.info.output_height) {
    JSAMPROW row = data + size_t{stride} * h.info.output_scanline;
    jpeg_read_scanlines(&h.info, &row, 1);
    // Adobe's CMYK files store the inks inverted.
    if (cmyk && h.info.saw_Adobe_marker)
      for (uint32_t i = 0; i < h.info.output_width * 4; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
  }
  jpeg_finish_decompress(&h.info);
  return S_OK;
}

HRESULT JpegFrames(const Bytes& bytes, std::vector<FrameHeader>* frames) {
  JpegHandles h;
  if (setjmp(h.error.jump)) return WINCODEC_ERR_BADIMAGE;
  JpegStart(h, bytes);
  FrameHeader f;
  f.width = h.info.image_width;
  f.height = h.info.image_height;
  const bool cmyk = h.info.jpeg_color_space == JCS_CMYK || h.info.jpeg_color_space == JCS_YCCK;
  f.format = cmyk                         ? GUID_WICPixelFormat32bppCMYK
             : h.info.num_components == 1 ? GUID_WICPixelFormat8bppGray
                                          : GUID_WICPixelFormat24bppRGB;
  if (h.info.num_components != 1 && h.info.num_components != 3 && h.info.num_components != 4)
    return WINCODEC_ERR_BADIMAGE;
  if (!SizeAllowed(f.width, f.height, BitsPerPixel(f.format))) return WINCODEC_ERR_IMAGETOOLARGE;
  if (h.info.saw_JFIF_marker && h.info.X_density && h.info.Y_density) {
    if (h.info.density_unit == 1) {
      f.dpiX = h.info.X_density, f.dpiY = h.info.Y_density;
    } else if (h.info.density_unit == 2) {
      f.dpiX = h.info.X_density * 2.54, f.dpiY = h.info.Y_density * 2.54;
    }
  }
  // An ICC profile in APP2 markers, its pieces numbered in order.
  for (jpeg_saved_marker_ptr m = h.info.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 2 && m->data_length > 14 && std::memcmp(m->data, "ICC_PROFILE", 12) == 0)
      f.profile.insert(f.profile.end(), m->data + 14, m->data + m->data_length);
  }
  f.decode = [bytes](uint8_t* data, uint32_t stride) { return JpegDecode(bytes, data, stride); };
  frames->push_back(std::move(f));
  return S_OK;
}

HRESULT ReadAll(IStream* stream, std::vector<uint8_t>* out) {
  uint64_t position = 0;
  if (HRESULT hr = stream->Seek(0, 0, &position); FAILED(hr)) return hr;
  uint8_t chunk[65536];
  for (;;) {
    uint32_t read = 0;
    HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
    if (FAILED(hr)) return WINCODEC_ERR_STREAMREAD;
    if (read == 0) break;
    try {
      out->insert(out->end(), chunk, chunk + read);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

}  // namespace

HRESULT CreateDecoderFromStream(IStream* stream, WICDecodeOptions, IWICBitmapDecoder** decoder) {
  if (!stream || !decoder) return E_INVALIDARG;
  *decoder = nullptr;
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  if (HRESULT hr = ReadAll(stream, bytes.get()); FAILED(hr)) return hr;
  const std::vector<uint8_t>& b = *bytes;
  auto starts = [&](const char* magic, size_t n) {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
  };
  std::vector<FrameHeader> frames;
  GUID container;
  HRESULT hr;
  if (starts("\x89PNG\r\n\x1a\n", 8)) {
    container = GUID_ContainerFormatPng;
    hr = PngFrames(bytes, &frames);
  } else if (starts("\xff\xd8\xff", 3)) {
    container = GUID_ContainerFormatJpeg;
    hr = JpegFrames(bytes, &frames);
  } else {
    return WINCODEC_ERR_COMPONENTNOTFOUND;
  }
  if (FAILED(hr)) return hr;
  return HandOut(new CDecoder(container, std::move(frames)), decoder);
}

}  // namespace TQ::Platform::Wic
