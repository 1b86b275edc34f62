// The imaging stand-in's decoders: the file is read whole, its first bytes choose the codec, each
// frame's header is read when the frame is fetched and its pixels on the first copy. Every size a
// header claims is checked against the pixel budget before anything is allocated.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// The codec headers need the standard declarations above.
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/com/com_stream_interface.h"
#include "platform/wic/wic_codec.h"
#include "platform/wic/wic_exif.h"
#include "platform/wic/wic_jxr.h"

namespace TQ::Platform::Wic {

namespace {

// The file's bytes: a copy read from the stream, or memory the caller keeps for the decoder's life.
class CFileBytes {
 public:
  CFileBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  explicit CFileBytes(std::vector<uint8_t> owned)
      : m_owned(std::move(owned)), m_data(m_owned.data()), m_size(m_owned.size()) {}
  CFileBytes(const CFileBytes&) = delete;
  CFileBytes& operator=(const CFileBytes&) = delete;

  const uint8_t* data() const { return m_data; }
  size_t size() const { return m_size; }
  const uint8_t& operator[](size_t i) const { return m_data[i]; }

 private:
  std::vector<uint8_t> m_owned;
  const uint8_t* m_data;
  size_t m_size;
};
using Bytes = std::shared_ptr<const CFileBytes>;

// A frame's rows from the top, decoded a band at a time into the caller's memory.
class IRowReader {
 public:
  virtual ~IRowReader() = default;
  // Fills the next `rows` rows, `stride` bytes apart; the last band also checks the end of the data.
  virtual HRESULT Next(uint8_t* data, uint32_t stride, uint32_t rows) = 0;
};

// What a frame's header says; `decode` fills every byte of a bitmap of that size and format, and
// `rows`, where the codec can stream, makes a reader that gives the same bytes band by band.
struct FrameHeader {
  uint32_t width = 0, height = 0;
  WICPixelFormatGUID format = GUID_WICPixelFormatDontCare;
  double dpiX = 96, dpiY = 96;
  std::vector<WICColor> palette;
  std::vector<uint8_t> profile;
  std::function<HRESULT(uint8_t* data, uint32_t stride)> decode;
  std::function<std::unique_ptr<IRowReader>()> rows;
};

// Clears the bits past the last pixel of each row, which some codecs leave as the memory held them.
void ClearRowEnds(uint8_t* data, uint32_t stride, uint32_t rows, uint32_t width, uint32_t bits) {
  const uint64_t used = uint64_t{width} * bits % 8;
  if (used == 0) return;
  const uint64_t last = uint64_t{width} * bits / 8;
  const auto keep = static_cast<uint8_t>(0xff00u >> used);
  for (uint32_t y = 0; y < rows; ++y) data[size_t{stride} * y + last] &= keep;
}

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
      // Until something asks for pixels out of order, nothing of the image is kept: the whole
      // image is decoded straight into the caller's buffer, and bands of whole rows from the top
      // come from the frame's row reader as they are asked for.
      const uint64_t rowBytes = (uint64_t{m_h.width} * BitsPerPixel(m_h.format) + 7) / 8;
      const WICRect r =
          rect ? *rect : WICRect{0, 0, static_cast<int32_t>(m_h.width), static_cast<int32_t>(m_h.height)};
      const bool rows = buffer && m_h.width && m_h.height && r.X == 0 && uint64_t(r.Width) == m_h.width &&
                        r.Y >= 0 && r.Height > 0 && uint64_t(r.Y) + uint64_t(r.Height) <= m_h.height &&
                        stride >= rowBytes && uint64_t{stride} * (r.Height - 1) + rowBytes <= size;
      const uint32_t bits = BitsPerPixel(m_h.format);
      if (rows && r.Y == 0 && uint64_t(r.Height) == m_h.height && stride == rowBytes && !m_reader) {
        const HRESULT hr = m_h.decode(buffer, stride);
        if (FAILED(hr)) m_failed = hr;
        if (SUCCEEDED(hr)) ClearRowEnds(buffer, stride, m_h.height, m_h.width, bits);
        return hr;
      }
      if (rows && m_h.rows && uint32_t(r.Y) == m_next && (m_reader || m_next == 0)) {
        if (!m_reader) m_reader = m_h.rows();
        if (m_reader) {
          const HRESULT hr = m_reader->Next(buffer, stride, static_cast<uint32_t>(r.Height));
          if (FAILED(hr)) {
            m_failed = hr;
            m_reader.reset();
            return hr;
          }
          ClearRowEnds(buffer, stride, static_cast<uint32_t>(r.Height), m_h.width, bits);
          m_next += static_cast<uint32_t>(r.Height);
          if (m_next == m_h.height) m_reader.reset(), m_next = 0;
          return S_OK;
        }
      }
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
        if (SUCCEEDED(hr)) ClearRowEnds(data, lockStride, m_h.height, m_h.width, BitsPerPixel(m_h.format));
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
  std::unique_ptr<IRowReader> m_reader;
  uint32_t m_next = 0;  // the row the reader gives next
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

// Sets the transformations that give PngFormat's format; the caller has called setjmp.
void PngTransform(PngHandles& h) {
  const int colorType = png_get_color_type(h.png, h.info);
  const int depth = png_get_bit_depth(h.png, h.info);
  const bool trns = colorType != PNG_COLOR_TYPE_PALETTE && png_get_valid(h.png, h.info, PNG_INFO_tRNS);
  if (depth == 16) png_set_swap(h.png);
  if (trns) png_set_tRNS_to_alpha(h.png);
  if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || (colorType == PNG_COLOR_TYPE_GRAY && trns))
    png_set_gray_to_rgb(h.png);
  png_set_interlace_handling(h.png);
  png_read_update_info(h.png, h.info);
}

HRESULT PngDecode(const Bytes& bytes, uint8_t* data, uint32_t stride) {
  PngReader reader{bytes, 0};
  PngHandles h;
  if (!PngOpen(h, reader)) return WINCODEC_ERR_BADIMAGE;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(h.png))) return WINCODEC_ERR_BADIMAGE;
  PngTransform(h);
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

// The rows of a file without interlacing, as PngDecode gives them.
class CPngRows final : public IRowReader {
 public:
  explicit CPngRows(const Bytes& bytes) : m_reader{bytes, 0} {}
  HRESULT Next(uint8_t* data, uint32_t stride, uint32_t rows) override {
    if (!m_open) {
      if (!PngOpen(m_h, m_reader)) return WINCODEC_ERR_BADIMAGE;
      m_open = true;
      if (setjmp(png_jmpbuf(m_h.png))) return WINCODEC_ERR_BADIMAGE;
      PngTransform(m_h);
    }
    if (setjmp(png_jmpbuf(m_h.png))) return WINCODEC_ERR_BADIMAGE;
    for (uint32_t i = 0; i < rows; ++i) png_read_row(m_h.png, data + size_t{stride} * i, nullptr);
    return S_OK;
  }

 private:
  PngReader m_reader;
  PngHandles m_h;
  bool m_open = false;
};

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
  if (png_get_interlace_type(h.png, h.info) == PNG_INTERLACE_NONE)
    f.rows = [bytes]() -> std::unique_ptr<IRowReader> { return std::make_unique<CPngRows>(bytes); };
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
  jpeg_save_markers(&h.info, JPEG_APP0 + 1, 0xffff);  // Exif
  jpeg_read_header(&h.info, TRUE);
}

// Chooses the output colours and starts decompressing; the caller has called setjmp.
void JpegBegin(JpegHandles& h) {
  const bool cmyk = h.info.jpeg_color_space == JCS_CMYK || h.info.jpeg_color_space == JCS_YCCK;
  h.info.out_color_space = cmyk ? JCS_CMYK : h.info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&h.info);
}

// Decodes the next `count` rows into `data`, `stride` bytes apart, and after the last row reads
// to the end of the data; the caller has called setjmp.
void JpegRows(JpegHandles& h, uint8_t* data, uint32_t stride, uint32_t count) {
  const bool inverted = h.info.out_color_space == JCS_CMYK && h.info.saw_Adobe_marker;
  // As many rows a call as the library hands out at once (one row of blocks).
  constexpr JDIMENSION kRows = 16;
  JSAMPROW rows[kRows];
  for (uint32_t done = 0; done < count && h.info.output_scanline < h.info.output_height;) {
    const JDIMENSION n = std::min<JDIMENSION>(kRows, count - done);
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = data + size_t{stride} * (done + i);
    const JDIMENSION read = jpeg_read_scanlines(&h.info, rows, n);
    if (read == 0) break;
    // Adobe's CMYK files store the inks inverted.
    if (inverted)
      for (JDIMENSION r = 0; r < read; ++r)
        for (uint32_t i = 0; i < h.info.output_width * 4; ++i)
          rows[r][i] = static_cast<uint8_t>(255 - rows[r][i]);
    done += read;
  }
  if (h.info.output_scanline == h.info.output_height) jpeg_finish_decompress(&h.info);
}

HRESULT JpegDecode(const Bytes& bytes, uint8_t* data, uint32_t stride) {
  JpegHandles h;
  if (setjmp(h.error.jump)) return WINCODEC_ERR_BADIMAGE;
  JpegStart(h, bytes);
  JpegBegin(h);
  JpegRows(h, data, stride, h.info.output_height);
  return S_OK;
}

// The rows of a file as JpegDecode gives them.
class CJpegRows final : public IRowReader {
 public:
  explicit CJpegRows(Bytes bytes) : m_bytes(std::move(bytes)) {}
  HRESULT Next(uint8_t* data, uint32_t stride, uint32_t rows) override {
    if (setjmp(m_h.error.jump)) return WINCODEC_ERR_BADIMAGE;
    if (!m_started) {
      m_started = true;
      JpegStart(m_h, m_bytes);
      JpegBegin(m_h);
    }
    JpegRows(m_h, data, stride, rows);
    return S_OK;
  }

 private:
  Bytes m_bytes;
  JpegHandles m_h;
  bool m_started = false;
};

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
  // An Exif resolution stands over the JFIF one.
  for (jpeg_saved_marker_ptr m = h.info.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && ExifResolution(m->data, m->data_length, &f.dpiX, &f.dpiY)) break;
  }
  // An ICC profile in APP2 markers, its pieces numbered in order.
  for (jpeg_saved_marker_ptr m = h.info.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 2 && m->data_length > 14 && std::memcmp(m->data, "ICC_PROFILE", 12) == 0)
      f.profile.insert(f.profile.end(), m->data + 14, m->data + m->data_length);
  }
  f.decode = [bytes](uint8_t* data, uint32_t stride) { return JpegDecode(bytes, data, stride); };
  f.rows = [bytes]() -> std::unique_ptr<IRowReader> { return std::make_unique<CJpegRows>(bytes); };
  frames->push_back(std::move(f));
  return S_OK;
}

// ---- GIF ----

struct GifInput {
  Bytes bytes;
  size_t pos = 0;
};

int GifRead(GifFileType* gif, GifByteType* out, int count) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  const size_t n = std::min<size_t>(count < 0 ? 0 : static_cast<size_t>(count), in->bytes->size() - in->pos);
  std::memcpy(out, in->bytes->data() + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

struct GifHandle {
  GifFileType* gif = nullptr;
  ~GifHandle() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

// Reads every frame's pixels while scanning (frames are bounded by the cap and their pixels by
// the budget, together); each frame is its own indexed image.
HRESULT GifFrames(const Bytes& bytes, std::vector<FrameHeader>* frames) {
  GifInput input{bytes, 0};
  GifHandle h;
  int error = 0;
  h.gif = DGifOpen(&input, GifRead, &error);
  if (!h.gif) return WINCODEC_ERR_BADIMAGE;
  if (!SizeAllowed(h.gif->SWidth, h.gif->SHeight, 8)) return WINCODEC_ERR_IMAGETOOLARGE;
  int transparent = -1;
  uint64_t pixels = 0;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(h.gif, &type) == GIF_ERROR) break;  // a cut file keeps the frames so far
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(h.gif, &code, &block) == GIF_ERROR) break;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      while (block) {
        if (DGifGetExtensionNext(h.gif, &block) == GIF_ERROR)
          return frames->empty() ? WINCODEC_ERR_BADIMAGE : S_OK;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(h.gif) == GIF_ERROR) break;
    // The library keeps a copy of every descriptor in an array it grows by one each frame, which
    // is quadratic over many frames: nothing here reads the copies, so they go at once.
    GifFreeSavedImages(h.gif);
    h.gif->ImageCount = 0;
    const GifImageDesc& d = h.gif->Image;
    if (d.Width <= 0 || d.Height <= 0) break;
    const uint32_t w = static_cast<uint32_t>(d.Width), ht = static_cast<uint32_t>(d.Height);
    pixels += uint64_t{w} * ht;
    if (frames->size() > kMaxFrames || !SizeAllowed(w, ht, 8) || pixels > PixelBudget()) {
      if (frames->empty()) return WINCODEC_ERR_IMAGETOOLARGE;
      break;
    }
    auto data = std::make_shared<std::vector<uint8_t>>();
    try {
      data->resize(size_t{w} * ht);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    bool ok = true;
    if (d.Interlace) {
      static const uint32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4 && ok; ++pass)
        for (uint32_t y = kStart[pass]; y < ht && ok; y += kStep[pass])
          ok = DGifGetLine(h.gif, data->data() + size_t{w} * y, d.Width) == GIF_OK;
    } else {
      for (uint32_t y = 0; y < ht && ok; ++y)
        ok = DGifGetLine(h.gif, data->data() + size_t{w} * y, d.Width) == GIF_OK;
    }
    if (!ok) {
      if (frames->empty()) return WINCODEC_ERR_BADIMAGE;
      break;
    }
    FrameHeader f;
    f.width = w, f.height = ht;
    f.format = GUID_WICPixelFormat8bppIndexed;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : h.gif->SColorMap;
    if (map && map->Colors) {
      for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        const GifColorType& c = map->Colors[i];
        const uint32_t a = i == transparent ? 0 : 255;
        f.palette.push_back(a << 24 | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue);
      }
    }
    f.decode = [data, w, ht](uint8_t* out, uint32_t stride) {
      for (uint32_t y = 0; y < ht; ++y)
        std::memcpy(out + size_t{stride} * y, data->data() + size_t{w} * y, w);
      return S_OK;
    };
    frames->push_back(std::move(f));
    transparent = -1;
  }
  return frames->empty() ? WINCODEC_ERR_BADIMAGE : S_OK;
}

// ---- TIFF ----

struct TiffInput {
  Bytes bytes;
  uint64_t pos = 0;
};
tmsize_t TiffRead(thandle_t handle, void* out, tmsize_t count) {
  auto* in = static_cast<TiffInput*>(handle);
  if (count < 0 || in->pos >= in->bytes->size()) return 0;
  const size_t n = std::min<uint64_t>(static_cast<uint64_t>(count), in->bytes->size() - in->pos);
  std::memcpy(out, in->bytes->data() + in->pos, n);
  in->pos += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* in = static_cast<TiffInput*>(handle);
  uint64_t base = whence == SEEK_CUR ? in->pos : whence == SEEK_END ? in->bytes->size() : 0;
  in->pos = base + offset;
  return in->pos;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<TiffInput*>(handle)->bytes->size(); }
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffHandle {
  std::unique_ptr<TiffInput> input;
  TIFF* tif = nullptr;
  ~TiffHandle() {
    if (tif) TIFFClose(tif);
  }
};

bool TiffOpen(TiffHandle& h, const Bytes& bytes) {
  h.input = std::make_unique<TiffInput>(TiffInput{bytes, 0});
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return false;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{256} << 20);
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
  h.tif = TIFFClientOpenExt("image", "rm", h.input.get(), TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                            nullptr, nullptr, options);
  TIFFOpenOptionsFree(options);
  return h.tif != nullptr;
}

// How a page is read: its samples as stored, or through the library's RGBA reader.
struct TiffShape {
  WICPixelFormatGUID format;
  bool raw = false;
  bool invert = false;  // MinIsWhite
};

TiffShape TiffShapeOf(TIFF* tif) {
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG,
           extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const bool contig = planar == PLANARCONFIG_CONTIG || samples == 1;
  TiffShape s{GUID_WICPixelFormat32bppRGBA, false, false};
  if (!contig) return s;
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  if (grey && samples == 1) {
    s.raw = true;
    s.invert = photometric == PHOTOMETRIC_MINISWHITE;
    switch (bits) {
      case 1:
        s.format = GUID_WICPixelFormatBlackWhite;
        return s;
      case 2:
        s.format = GUID_WICPixelFormat2bppGray;
        return s;
      case 4:
        s.format = GUID_WICPixelFormat4bppGray;
        return s;
      case 8:
        s.format = GUID_WICPixelFormat8bppGray;
        return s;
      case 16:
        s.format = GUID_WICPixelFormat16bppGray;
        return s;
      default:
        s.raw = false;
        s.invert = false;
        return s;
    }
  }
  if (photometric == PHOTOMETRIC_PALETTE && samples == 1 &&
      (bits == 1 || bits == 2 || bits == 4 || bits == 8)) {
    s.raw = true;
    s.format = bits == 1   ? GUID_WICPixelFormat1bppIndexed
               : bits == 2 ? GUID_WICPixelFormat2bppIndexed
               : bits == 4 ? GUID_WICPixelFormat4bppIndexed
                           : GUID_WICPixelFormat8bppIndexed;
    return s;
  }
  if (photometric == PHOTOMETRIC_SEPARATED && samples == 4 && (bits == 8 || bits == 16)) {
    s.raw = true;
    s.format = bits == 8 ? GUID_WICPixelFormat32bppCMYK : GUID_WICPixelFormat64bppCMYK;
    return s;
  }
  if (photometric == PHOTOMETRIC_RGB && bits == 16 && compression != COMPRESSION_JPEG &&
      (samples == 3 ||
       (samples == 4 && extra == 1 && extraTypes && extraTypes[0] == EXTRASAMPLE_UNASSALPHA))) {
    s.raw = true;
    s.format = samples == 3 ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat64bppRGBA;
    return s;
  }
  if (photometric == PHOTOMETRIC_RGB && bits == 8 && samples == 3 && compression != COMPRESSION_JPEG) {
    s.raw = true;
    s.format = GUID_WICPixelFormat24bppRGB;
  }
  return s;
}

// The stored samples of the current page, strip by strip or tile by tile.
HRESULT TiffReadRaw(TIFF* tif, uint32_t width, uint32_t height, uint32_t bits, uint8_t* data,
                    uint32_t stride) {
  const uint64_t rowBytes = (uint64_t{width} * bits + 7) / 8;
  std::vector<uint8_t> chunk;
  try {
    if (TIFFIsTiled(tif)) {
      uint32_t tw = 0, th = 0;
      TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
      if (tw == 0 || th == 0 || (uint64_t{tw} * bits) % 8 != 0) return WINCODEC_ERR_BADIMAGE;
      const uint64_t tileRow = uint64_t{tw} * bits / 8;
      if (tileRow * th != static_cast<uint64_t>(TIFFTileSize64(tif))) return WINCODEC_ERR_BADIMAGE;
      chunk.resize(static_cast<size_t>(tileRow * th));
      for (uint32_t ty = 0; ty < height; ty += th) {
        for (uint32_t tx = 0; tx < width; tx += tw) {
          if (TIFFReadTile(tif, chunk.data(), tx, ty, 0, 0) < 0) return WINCODEC_ERR_BADIMAGE;
          const uint64_t offset = uint64_t{tx} * bits / 8;
          const uint64_t copy = std::min<uint64_t>(tileRow, rowBytes - offset);
          for (uint32_t y = 0; y < th && ty + y < height; ++y)
            std::memcpy(data + size_t{stride} * (ty + y) + offset, chunk.data() + tileRow * y, copy);
        }
      }
      return S_OK;
    }
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::min(std::max(rowsPerStrip, 1u), height);
    // Rows laid end to end take each strip where it belongs; others go through one strip's room.
    const bool inPlace = stride == rowBytes;
    if (!inPlace) chunk.resize(static_cast<size_t>(rowBytes * rowsPerStrip));
    for (uint32_t y = 0, strip = 0; y < height; y += rowsPerStrip, ++strip) {
      const uint32_t rows = std::min(rowsPerStrip, height - y);
      uint8_t* target = inPlace ? data + size_t{stride} * y : chunk.data();
      const tmsize_t want = static_cast<tmsize_t>(rowBytes * rows);
      const tmsize_t got = TIFFReadEncodedStrip(tif, strip, target, want);
      if (got < 0) return WINCODEC_ERR_BADIMAGE;
      if (got < want) std::memset(target + got, 0, static_cast<size_t>(want - got));  // a short strip
      for (uint32_t i = 0; i < rows && !inPlace; ++i)
        std::memcpy(data + size_t{stride} * (y + i), chunk.data() + rowBytes * i, rowBytes);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TiffDecode(const Bytes& bytes, uint16_t page, uint8_t* data, uint32_t stride) {
  TiffHandle h;
  if (!TiffOpen(h, bytes) || !TIFFSetDirectory(h.tif, page)) return WINCODEC_ERR_BADIMAGE;
  uint32_t width = 0, height = 0;
  TIFFGetField(h.tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(h.tif, TIFFTAG_IMAGELENGTH, &height);
  const TiffShape shape = TiffShapeOf(h.tif);
  const uint32_t bits = BitsPerPixel(shape.format);
  if (shape.raw) {
    if (HRESULT hr = TiffReadRaw(h.tif, width, height, bits, data, stride); FAILED(hr)) return hr;
    const uint64_t rowBytes = (uint64_t{width} * bits + 7) / 8;
    if (shape.invert) {
      for (uint32_t y = 0; y < height; ++y)
        for (uint64_t i = 0; i < rowBytes; ++i) data[size_t{stride} * y + i] ^= 0xff;
    }
    return S_OK;
  }
  // The library's reader gives A, B, G, R in a 32-bit word: R, G, B, A bytes on this machine. It
  // goes on past damaged strips, which then stay blank.
  if (stride != uint64_t{width} * 4) return WINCODEC_ERR_BADIMAGE;
  std::memset(data, 0, size_t{stride} * height);
  if (!TIFFReadRGBAImageOriented(h.tif, width, height, reinterpret_cast<uint32_t*>(data), ORIENTATION_TOPLEFT,
                                 0))
    return WINCODEC_ERR_BADIMAGE;
  return S_OK;
}

// The rows of a page stored in strips as samples TiffDecode hands out as they are.
class CTiffRows final : public IRowReader {
 public:
  CTiffRows(Bytes bytes, uint16_t page) : m_bytes(std::move(bytes)), m_page(page) {}
  HRESULT Next(uint8_t* data, uint32_t stride, uint32_t rows) override {
    if (!m_h.tif) {
      if (!TiffOpen(m_h, m_bytes) || !TIFFSetDirectory(m_h.tif, m_page) || TIFFIsTiled(m_h.tif))
        return WINCODEC_ERR_BADIMAGE;
      TIFFGetField(m_h.tif, TIFFTAG_IMAGEWIDTH, &m_width);
      TIFFGetField(m_h.tif, TIFFTAG_IMAGELENGTH, &m_height);
      const TiffShape shape = TiffShapeOf(m_h.tif);
      if (!shape.raw) return WINCODEC_ERR_BADIMAGE;
      m_invert = shape.invert;
      m_rowBytes = (uint64_t{m_width} * BitsPerPixel(shape.format) + 7) / 8;
      TIFFGetFieldDefaulted(m_h.tif, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
      m_rowsPerStrip = std::min(std::max(m_rowsPerStrip, 1u), m_height);
      try {
        m_strip.resize(static_cast<size_t>(m_rowBytes * m_rowsPerStrip));
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
    }
    for (uint32_t i = 0; i < rows; ++i, ++m_y) {
      if (m_y >= m_height) return WINCODEC_ERR_BADIMAGE;
      const uint32_t strip = m_y / m_rowsPerStrip;
      if (strip != m_loaded) {
        const uint32_t first = strip * m_rowsPerStrip;
        const tmsize_t want = static_cast<tmsize_t>(m_rowBytes * std::min(m_rowsPerStrip, m_height - first));
        const tmsize_t got = TIFFReadEncodedStrip(m_h.tif, strip, m_strip.data(), want);
        if (got < 0) return WINCODEC_ERR_BADIMAGE;
        if (got < want) std::memset(m_strip.data() + got, 0, static_cast<size_t>(want - got));
        m_loaded = strip;
      }
      uint8_t* out = data + size_t{stride} * i;
      std::memcpy(out, m_strip.data() + m_rowBytes * (m_y - strip * m_rowsPerStrip), m_rowBytes);
      if (m_invert)
        for (uint64_t k = 0; k < m_rowBytes; ++k) out[k] ^= 0xff;
    }
    return S_OK;
  }

 private:
  Bytes m_bytes;
  uint16_t m_page;
  TiffHandle m_h;
  uint32_t m_width = 0, m_height = 0, m_rowsPerStrip = 0;
  uint64_t m_rowBytes = 0;
  bool m_invert = false;
  std::vector<uint8_t> m_strip;
  uint32_t m_loaded = UINT32_MAX;  // the strip in m_strip
  uint32_t m_y = 0;
};

HRESULT TiffFrames(const Bytes& bytes, std::vector<FrameHeader>* frames) {
  TiffHandle h;
  if (!TiffOpen(h, bytes)) return WINCODEC_ERR_BADIMAGE;
  uint64_t pixels = 0;
  uint16_t page = 0;
  do {
    FrameHeader f;
    TIFFGetField(h.tif, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(h.tif, TIFFTAG_IMAGELENGTH, &f.height);
    const TiffShape shape = TiffShapeOf(h.tif);
    f.format = shape.format;
    pixels += uint64_t{f.width} * f.height;
    if (!SizeAllowed(f.width, f.height, BitsPerPixel(f.format)) || pixels > PixelBudget() ||
        frames->size() > kMaxFrames) {
      if (frames->empty()) return WINCODEC_ERR_IMAGETOOLARGE;
      break;
    }
    float resX = 0, resY = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(h.tif, TIFFTAG_XRESOLUTION, &resX) && TIFFGetField(h.tif, TIFFTAG_YRESOLUTION, &resY) &&
        resX > 0 && resY > 0 && std::isfinite(resX) && std::isfinite(resY) && unit != RESUNIT_NONE) {
      const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
      f.dpiX = resX * scale, f.dpiY = resY * scale;
    }
    if (shape.format == GUID_WICPixelFormat1bppIndexed || shape.format == GUID_WICPixelFormat2bppIndexed ||
        shape.format == GUID_WICPixelFormat4bppIndexed || shape.format == GUID_WICPixelFormat8bppIndexed) {
      uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
      const uint32_t n = 1u << BitsPerPixel(shape.format);
      if (TIFFGetField(h.tif, TIFFTAG_COLORMAP, &r, &g, &b) && r && g && b) {
        for (uint32_t i = 0; i < n; ++i)
          f.palette.push_back(0xff000000u | uint32_t{static_cast<uint8_t>(r[i] >> 8)} << 16 |
                              uint32_t{static_cast<uint8_t>(g[i] >> 8)} << 8 |
                              static_cast<uint8_t>(b[i] >> 8));
      }
    }
    uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(h.tif, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile &&
        profileSize < (64u << 20))
      f.profile.assign(static_cast<uint8_t*>(profile), static_cast<uint8_t*>(profile) + profileSize);
    const uint16_t index = page;
    f.decode = [bytes, index](uint8_t* data, uint32_t stride) {
      return TiffDecode(bytes, index, data, stride);
    };
    if (shape.raw && !TIFFIsTiled(h.tif))
      f.rows = [bytes, index]() -> std::unique_ptr<IRowReader> {
        return std::make_unique<CTiffRows>(bytes, index);
      };
    frames->push_back(std::move(f));
    if (page == 0xffff) break;
    ++page;
  } while (TIFFReadDirectory(h.tif));
  return frames->empty() ? WINCODEC_ERR_BADIMAGE : S_OK;
}

// ---- BMP ----

uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct BmpLayout {
  uint64_t offset = 0;  // of the pixels
  uint32_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bits = 0, compression = 0;
  uint32_t masks[4] = {};  // R, G, B, A
  bool bitfields = false;
};

// A channel of a packed pixel scaled to 8 bits; a zero mask gives `none`.
uint8_t MaskChannel(uint32_t pixel, uint32_t mask, uint8_t none) {
  if (mask == 0) return none;
  const int shift = __builtin_ctz(mask);
  const uint32_t top = mask >> shift;
  return static_cast<uint8_t>(uint64_t{(pixel & mask) >> shift} * 255 / top);
}

HRESULT BmpRle(const Bytes& bytes, const BmpLayout& l, uint8_t* data, uint32_t stride) {
  const CFileBytes& b = *bytes;
  // Pixels the runs skip, or that the data ends before, stay at index 0; a run or a move past
  // the end of its row or of the image is a damaged file, never a clipped bitmap.
  const uint64_t rowBytes = (uint64_t{l.width} * l.bits + 7) / 8;
  for (uint32_t y = 0; y < l.height; ++y) std::memset(data + size_t{stride} * y, 0, rowBytes);
  uint64_t pos = l.offset;
  uint64_t x = 0, y = 0;  // y counts from the bottom row
  auto put = [&](uint32_t index) {
    uint8_t* row = data + size_t{stride} * (l.height - 1 - y);
    if (l.bits == 8) {
      row[x] = static_cast<uint8_t>(index);
    } else {
      row[x / 2] |= static_cast<uint8_t>((index & 15) << (x % 2 ? 0 : 4));
    }
    ++x;
  };
  while (pos + 2 <= b.size() && y < l.height) {
    const uint8_t count = b[pos], value = b[pos + 1];
    pos += 2;
    if (count > 0) {
      if (x + count > l.width) return WINCODEC_ERR_BADIMAGE;
      for (uint32_t i = 0; i < count; ++i) put(l.bits == 8 ? value : (i % 2 ? value & 15 : value >> 4));
      continue;
    }
    if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return S_OK;
    } else if (value == 2) {
      if (pos + 2 > b.size()) break;
      x += b[pos], y += b[pos + 1];
      pos += 2;
      if (x > l.width || y > l.height) return WINCODEC_ERR_BADIMAGE;
    } else {
      const uint32_t n = value;
      const uint64_t used = l.bits == 8 ? n : (n + 1) / 2;
      if (pos + used > b.size()) break;
      if (x + n > l.width) return WINCODEC_ERR_BADIMAGE;
      for (uint32_t i = 0; i < n; ++i)
        put(l.bits == 8 ? b[pos + i] : (i % 2 ? b[pos + i / 2] & 15 : b[pos + i / 2] >> 4));
      pos += (used + 1) & ~uint64_t{1};
    }
  }
  return S_OK;  // data that ends early leaves the rest at index 0
}

HRESULT BmpDecode(const Bytes& bytes, const BmpLayout& l, const WICPixelFormatGUID& format, uint8_t* data,
                  uint32_t stride) {
  if (l.compression == 1 || l.compression == 2) return BmpRle(bytes, l, data, stride);
  const CFileBytes& b = *bytes;
  const uint64_t fileRow = (uint64_t{l.width} * l.bits + 31) / 32 * 4;
  if (l.offset > b.size() || fileRow * l.height > b.size() - l.offset) return WINCODEC_ERR_BADIMAGE;
  const uint64_t rowBytes = (uint64_t{l.width} * BitsPerPixel(format) + 7) / 8;
  for (uint32_t y = 0; y < l.height; ++y) {
    const uint8_t* in = b.data() + l.offset + fileRow * y;
    uint8_t* out = data + size_t{stride} * (l.topDown ? y : l.height - 1 - y);
    if (!l.bitfields) {
      std::memcpy(out, in, rowBytes);
      continue;
    }
    const bool alpha = format == GUID_WICPixelFormat32bppBGRA;
    for (uint32_t x = 0; x < l.width; ++x) {
      const uint32_t pixel = l.bits == 16 ? Get16(in + 2 * x) : Get32(in + 4 * x);
      uint8_t* o = out + x * (alpha ? 4 : 3);
      o[0] = MaskChannel(pixel, l.masks[2], 0);
      o[1] = MaskChannel(pixel, l.masks[1], 0);
      o[2] = MaskChannel(pixel, l.masks[0], 0);
      if (alpha) o[3] = MaskChannel(pixel, l.masks[3], 255);
    }
  }
  return S_OK;
}

HRESULT BmpFrames(const Bytes& bytes, std::vector<FrameHeader>* frames) {
  const CFileBytes& b = *bytes;
  if (b.size() < 14 + 12) return WINCODEC_ERR_BADIMAGE;
  BmpLayout l;
  l.offset = Get32(&b[10]);
  const uint32_t headerSize = Get32(&b[14]);
  const bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124)
    return WINCODEC_ERR_BADIMAGE;
  if (b.size() < 14 + uint64_t{headerSize}) return WINCODEC_ERR_BADIMAGE;
  const uint8_t* h = &b[14];
  int64_t width, height;
  double dpiX = 96, dpiY = 96;
  uint32_t colours = 0;
  if (core) {
    width = Get16(h + 4), height = Get16(h + 6), l.bits = Get16(h + 10);
  } else {
    width = static_cast<int32_t>(Get32(h + 4)), height = static_cast<int32_t>(Get32(h + 8));
    l.bits = Get16(h + 14), l.compression = Get32(h + 16);
    const uint32_t ppmX = Get32(h + 24), ppmY = Get32(h + 28);
    if (ppmX && ppmY && ppmX < 0x7fffffff && ppmY < 0x7fffffff) dpiX = ppmX * 0.0254, dpiY = ppmY * 0.0254;
    colours = Get32(h + 32);
  }
  if (width <= 0 || height == 0) return WINCODEC_ERR_BADIMAGE;
  l.topDown = height < 0;
  height = height < 0 ? -height : height;  // 64 bits: -2^31 stays positive
  if (width > 0x7fffffff || height > 0x7fffffff) return WINCODEC_ERR_BADIMAGE;
  l.width = static_cast<uint32_t>(width), l.height = static_cast<uint32_t>(height);
  uint64_t paletteAt = 14 + uint64_t{headerSize};
  if (l.compression == 3 || l.compression == 6) {
    if (l.bits != 16 && l.bits != 32) return WINCODEC_ERR_BADIMAGE;
    l.bitfields = true;
    const uint32_t count = l.compression == 6 || headerSize >= 56 ? 4 : 3;
    const uint8_t* m = h + 40;
    if (headerSize == 40) {
      if (b.size() < paletteAt + 4 * count) return WINCODEC_ERR_BADIMAGE;
      m = &b[paletteAt];
      paletteAt += 4 * count;
    }
    for (uint32_t i = 0; i < count; ++i) l.masks[i] = Get32(m + 4 * i);
  } else if (l.compression == 0 && l.bits == 16) {
    l.bitfields = true;
    l.masks[0] = 0x7c00, l.masks[1] = 0x3e0, l.masks[2] = 0x1f;
  } else if (l.compression == 1 ? l.bits != 8 : l.compression == 2 ? l.bits != 4 : l.compression != 0) {
    return WINCODEC_ERR_BADIMAGE;
  }
  if ((l.compression == 1 || l.compression == 2) && l.topDown) return WINCODEC_ERR_BADIMAGE;
  FrameHeader f;
  switch (l.bits) {
    case 1:
      f.format = GUID_WICPixelFormat1bppIndexed;
      break;
    case 2:
      f.format = GUID_WICPixelFormat2bppIndexed;
      break;
    case 4:
      f.format = GUID_WICPixelFormat4bppIndexed;
      break;
    case 8:
      f.format = GUID_WICPixelFormat8bppIndexed;
      break;
    case 24:
      f.format = GUID_WICPixelFormat24bppBGR;
      break;
    case 16:
    case 32:
      f.format = l.bitfields ? (l.masks[3] ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR)
                             : GUID_WICPixelFormat32bppBGR;
      break;
    default:
      return WINCODEC_ERR_BADIMAGE;
  }
  if (!SizeAllowed(l.width, l.height, BitsPerPixel(f.format))) return WINCODEC_ERR_IMAGETOOLARGE;
  if (l.bits <= 8) {
    // At most 2^bits entries, and no more than the bytes before the pixels hold.
    const uint32_t entry = core ? 3 : 4;
    uint64_t count = colours == 0 || colours > (1u << l.bits) ? (1u << l.bits) : colours;
    const uint64_t end = std::min<uint64_t>(l.offset, b.size());
    count = std::min<uint64_t>(count, end > paletteAt ? (end - paletteAt) / entry : 0);
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* p = &b[paletteAt + entry * i];
      f.palette.push_back(0xff000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
    if (f.palette.empty()) return WINCODEC_ERR_BADIMAGE;
  }
  f.width = l.width, f.height = l.height, f.dpiX = dpiX, f.dpiY = dpiY;
  const WICPixelFormatGUID format = f.format;
  f.decode = [bytes, l, format](uint8_t* data, uint32_t stride) {
    return BmpDecode(bytes, l, format, data, stride);
  };
  frames->push_back(std::move(f));
  return S_OK;
}

// ---- WebP ----

// An animation decodes frame after frame, each drawn over the canvas the ones before left: one
// decoder serves a file's frames, read in order (an earlier frame starts it again), each frame a
// whole canvas of R, G, B, A.
class CWebpAnimation {
 public:
  explicit CWebpAnimation(Bytes bytes) : m_bytes(std::move(bytes)) {}
  ~CWebpAnimation() { WebPAnimDecoderDelete(m_decoder); }
  CWebpAnimation(const CWebpAnimation&) = delete;
  CWebpAnimation& operator=(const CWebpAnimation&) = delete;

  bool Open(WebPAnimInfo* info) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data = {m_bytes->data(), m_bytes->size()};
    m_decoder = WebPAnimDecoderNew(&data, &options);
    return m_decoder && WebPAnimDecoderGetInfo(m_decoder, info) && info->canvas_width && info->canvas_height;
  }
  HRESULT Decode(uint32_t index, uint32_t width, uint32_t height, uint8_t* out, uint32_t stride) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (index < m_next) {
      WebPAnimDecoderReset(m_decoder);
      m_next = 0;
    }
    uint8_t* drawn = nullptr;
    for (int timestamp = 0; m_next <= index; ++m_next)
      if (!WebPAnimDecoderGetNext(m_decoder, &drawn, &timestamp) || !drawn) return WINCODEC_ERR_BADIMAGE;
    for (uint32_t y = 0; y < height; ++y)
      std::memcpy(out + size_t{stride} * y, drawn + size_t{width} * 4 * y, size_t{width} * 4);
    return S_OK;
  }

 private:
  Bytes m_bytes;
  WebPAnimDecoder* m_decoder = nullptr;
  std::mutex m_lock;
  uint32_t m_next = 0;  // the frame the decoder gives next
};

// A large canvas that no frame covers a sixteenth of is refused: a small file could otherwise
// claim a canvas of a gigabyte that every frame of it then fills and copies.
bool CanvasExplained(const Bytes& bytes, uint64_t canvas) {
  constexpr uint64_t kLargeCanvas = uint64_t{1} << 24;
  if (canvas <= kLargeCanvas) return true;
  const WebPData data = {bytes->data(), bytes->size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (!demux) return false;
  uint64_t largest = 0;
  WebPIterator frame;
  if (WebPDemuxGetFrame(demux, 1, &frame)) {
    uint32_t seen = 0;
    do {
      largest = std::max<uint64_t>(largest, uint64_t(frame.width) * uint64_t(frame.height));
    } while (++seen <= kMaxFrames && largest * 16 < canvas && WebPDemuxNextFrame(&frame));
    WebPDemuxReleaseIterator(&frame);
  }
  WebPDemuxDelete(demux);
  return largest * 16 >= canvas;
}

// The frames of an animation: as many as the cap and the pixel budget allow, together.
HRESULT WebpAnimationFrames(const Bytes& bytes, std::vector<FrameHeader>* frames) {
  auto animation = std::make_shared<CWebpAnimation>(bytes);
  WebPAnimInfo info;
  if (!animation->Open(&info) || info.frame_count == 0) return WINCODEC_ERR_BADIMAGE;
  const uint32_t width = info.canvas_width, height = info.canvas_height;
  if (!SizeAllowed(width, height, 32)) return WINCODEC_ERR_IMAGETOOLARGE;
  if (!CanvasExplained(bytes, uint64_t{width} * height)) return WINCODEC_ERR_BADIMAGE;
  const uint64_t budgetFrames = PixelBudget() / (uint64_t{width} * height);
  const uint64_t count = std::min<uint64_t>({info.frame_count, uint64_t{kMaxFrames} + 1, budgetFrames});
  for (uint32_t i = 0; i < count; ++i) {
    FrameHeader f;
    f.width = width, f.height = height;
    f.format = GUID_WICPixelFormat32bppRGBA;
    f.decode = [animation, i, width, height](uint8_t* out, uint32_t stride) {
      return animation->Decode(i, width, height, out, stride);
    };
    frames->push_back(std::move(f));
  }
  return S_OK;
}

HRESULT WebpFrames(const Bytes& bytes, std::vector<FrameHeader>* frames) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes->data(), bytes->size(), &features) != VP8_STATUS_OK || features.width <= 0 ||
      features.height <= 0)
    return WINCODEC_ERR_BADIMAGE;
  if (features.has_animation) return WebpAnimationFrames(bytes, frames);
  FrameHeader f;
  f.width = static_cast<uint32_t>(features.width), f.height = static_cast<uint32_t>(features.height);
  const bool alpha = features.has_alpha != 0;
  f.format = alpha ? GUID_WICPixelFormat32bppRGBA : GUID_WICPixelFormat24bppRGB;
  if (!SizeAllowed(f.width, f.height, BitsPerPixel(f.format))) return WINCODEC_ERR_IMAGETOOLARGE;
  const uint32_t height = f.height;
  f.decode = [bytes, alpha, height](uint8_t* data, uint32_t stride) -> HRESULT {
    const size_t size = size_t{stride} * height;
    const uint8_t* done =
        alpha ? WebPDecodeRGBAInto(bytes->data(), bytes->size(), data, size, static_cast<int>(stride))
              : WebPDecodeRGBInto(bytes->data(), bytes->size(), data, size, static_cast<int>(stride));
    return done ? S_OK : WINCODEC_ERR_BADIMAGE;
  };
  frames->push_back(std::move(f));
  return S_OK;
}

// ---- JPEG XR (over wic_jxr_codec.cpp) ----

HRESULT JpegXRFrames(const Bytes& bytes, std::vector<FrameHeader>* frames) {
  // A container holds one image, seldom more.
  constexpr uint32_t kMaxImages = 16;
  JpegXRImage images[kMaxImages];
  uint32_t count = 0;
  const int read = ReadJpegXRImages(bytes->data(), bytes->size(), kMaxImages, images, &count);
  if (read == 2) return E_OUTOFMEMORY;
  if (read != 0 || count == 0) return WINCODEC_ERR_BADIMAGE;
  static const WICPixelFormatGUID* const kFormats[] = {
      &GUID_WICPixelFormatBlackWhite, &GUID_WICPixelFormat8bppGray,   &GUID_WICPixelFormat16bppGray,
      &GUID_WICPixelFormat24bppBGR,   &GUID_WICPixelFormat24bppRGB,   &GUID_WICPixelFormat32bppBGR,
      &GUID_WICPixelFormat32bppBGRA,  &GUID_WICPixelFormat32bppPBGRA, &GUID_WICPixelFormat32bppRGBA,
      &GUID_WICPixelFormat48bppRGB,   &GUID_WICPixelFormat64bppRGBA,  &GUID_WICPixelFormat32bppCMYK,
      &GUID_WICPixelFormat64bppCMYK};
  uint64_t pixels = 0;
  for (uint32_t i = 0; i < count; ++i) {
    FrameHeader f;
    f.width = images[i].width, f.height = images[i].height;
    f.format = *kFormats[static_cast<size_t>(images[i].format)];
    f.dpiX = images[i].dpiX, f.dpiY = images[i].dpiY;
    pixels += uint64_t{f.width} * f.height;
    if (!SizeAllowed(f.width, f.height, BitsPerPixel(f.format)) || pixels > PixelBudget()) {
      if (i == 0) return WINCODEC_ERR_IMAGETOOLARGE;
      break;
    }
    const uint32_t height = f.height;
    f.decode = [bytes, i, height](uint8_t* data, uint32_t stride) -> HRESULT {
      const int done = DecodeJpegXRImage(bytes->data(), bytes->size(), i, data, stride, height);
      return done == 0 ? S_OK : done == 2 ? E_OUTOFMEMORY : WINCODEC_ERR_BADIMAGE;
    };
    frames->push_back(std::move(f));
  }
  return S_OK;
}

HRESULT ReadAll(IStream* stream, std::vector<uint8_t>* out) {
  uint64_t position = 0;
  if (HRESULT hr = stream->Seek(0, 0, &position); FAILED(hr)) return hr;
  // Room for the size the stream reports, so that the bytes are not copied as the buffer grows.
  STATSTG statistics{};
  try {
    if (SUCCEEDED(stream->Stat(&statistics, 1)) && statistics.cbSize < (uint64_t{1} << 31))
      out->reserve(static_cast<size_t>(statistics.cbSize));
    uint8_t chunk[65536];
    for (;;) {
      uint32_t read = 0;
      HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
      if (FAILED(hr)) return WINCODEC_ERR_STREAMREAD;
      if (read == 0) break;
      out->insert(out->end(), chunk, chunk + read);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The decoder of a file's bytes, chosen by their first bytes.
HRESULT CreateDecoder(const Bytes& bytes, IWICBitmapDecoder** decoder) {
  const CFileBytes& b = *bytes;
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
  } else if (b.size() >= 12 && starts("RIFF", 4) && std::memcmp(b.data() + 8, "WEBP", 4) == 0) {
    container = GUID_ContainerFormatWebp;
    hr = WebpFrames(bytes, &frames);
  } else if (starts("BM", 2)) {
    container = GUID_ContainerFormatBmp;
    hr = BmpFrames(bytes, &frames);
  } else if (starts("GIF87a", 6) || starts("GIF89a", 6)) {
    container = GUID_ContainerFormatGif;
    hr = GifFrames(bytes, &frames);
  } else if (starts("II*\0", 4) || starts("MM\0*", 4)) {
    container = GUID_ContainerFormatTiff;
    hr = TiffFrames(bytes, &frames);
  } else if (starts("II\xbc", 3)) {
    container = GUID_ContainerFormatWmp;
    hr = JpegXRFrames(bytes, &frames);
  } else {
    return WINCODEC_ERR_COMPONENTNOTFOUND;
  }
  if (FAILED(hr)) return hr;
  return HandOut(new CDecoder(container, std::move(frames)), decoder);
}

}  // namespace

HRESULT CreateDecoderFromStream(::IStream* stream, WICDecodeOptions, IWICBitmapDecoder** decoder) {
  if (!stream || !decoder) return E_INVALIDARG;
  *decoder = nullptr;
  std::vector<uint8_t> read;
  if (HRESULT hr = ReadAll(stream, &read); FAILED(hr)) return hr;
  Bytes bytes;
  try {
    bytes = std::make_shared<const CFileBytes>(std::move(read));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return CreateDecoder(bytes, decoder);
}

HRESULT CreateDecoderFromMemory(const uint8_t* data, size_t size, IWICBitmapDecoder** decoder) {
  if ((!data && size) || !decoder) return E_INVALIDARG;
  *decoder = nullptr;
  Bytes bytes;
  try {
    bytes = std::make_shared<const CFileBytes>(data, size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return CreateDecoder(bytes, decoder);
}

}  // namespace TQ::Platform::Wic
