// The encoders of the imaging stand-in: an encoder per container collects its frames and, on commit,
// writes them through the file writers (wic_writers) into its stream.

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/com/com_stream_interface.h"
#include "platform/wic/wic_codec.h"
#include "platform/wic/wic_writers.h"

namespace TQ::Platform::Wic {

namespace {

// Encodes bitmaps to BMP, JPEG, PNG, TIFF, GIF or JPEG XR through the WIC encoder interfaces.
// CreateEncoder hands out a CEncoder, which needs a stream from Initialize before CreateNewFrame
// gives out a CFrameEncode and its property bag. One frame is open at a time; it takes rows
// through WritePixels or WriteSource, and its Commit moves the finished PendingFrame into the
// encoder. JPEG rows are compressed as they arrive, while other containers buffer raw pixels that
// CEncoder::Commit encodes together. The stream is written only in that last Commit.
constexpr std::u16string_view kImageQuality = u"ImageQuality";
constexpr std::u16string_view kTiffCompressionMethod = u"TiffCompressionMethod";
constexpr std::u16string_view kCompressionQuality = u"CompressionQuality";

// On false, container is left unassigned, so a caller must not read it then; CreateEncoder returns
// before using it.
bool ContainerOf(const GUID& guid, EncodeContainer& container) {
  if (guid == GUID_ContainerFormatBmp)
    container = EncodeContainer::Bmp;
  else if (guid == GUID_ContainerFormatJpeg)
    container = EncodeContainer::Jpeg;
  else if (guid == GUID_ContainerFormatPng)
    container = EncodeContainer::Png;
  else if (guid == GUID_ContainerFormatTiff)
    container = EncodeContainer::Tiff;
  else if (guid == GUID_ContainerFormatGif)
    container = EncodeContainer::Gif;
  else if (guid == GUID_ContainerFormatWmp)
    container = EncodeContainer::JpegXR;
  else
    return false;
  return true;
}

// The options of one frame; only the ones its container reads are offered.
class CPropertyBag final : public TComObject<IPropertyBag2> {
 public:
  explicit CPropertyBag(EncodeContainer container) : m_container(container) {}

  // Handles the whole list even when one entry fails: the failing entry comes back as VT_EMPTY
  // with its own code in results, and the return value is a failure if any entry failed.
  HRESULT Read(uint32_t count, const PROPBAG2* names, void*, VARIANT* values, HRESULT* results) override {
    if (count && (!names || !values)) return E_INVALIDARG;
    HRESULT all = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
      VARIANT& v = values[i];
      v.vt = VT_EMPTY;
      HRESULT hr = S_OK;
      const std::u16string_view name = names[i].pstrName ? names[i].pstrName : u"";
      if (name == kImageQuality && Offers(name)) {
        // An unset quality is held as -1 and reported here as 0.9, but Apply passes the raw -1 on,
        // so the frame can still tell "not set" from a chosen value.
        v.vt = VT_R4, v.fltVal = m_imageQuality < 0 ? 0.9f : m_imageQuality;
      } else if (name == kTiffCompressionMethod && Offers(name)) {
        v.vt = VT_UI1, v.bVal = m_tiffCompression;
      } else if (name == kCompressionQuality && Offers(name)) {
        v.vt = VT_R4, v.fltVal = m_compressionQuality < 0 ? 0 : m_compressionQuality;
      } else {
        hr = E_INVALIDARG;
      }
      if (results) results[i] = hr;
      if (FAILED(hr)) all = hr;
    }
    return all;
  }

  // Stops at the first bad entry. Entries before it have already taken effect and stay set.
  HRESULT Write(uint32_t count, const PROPBAG2* names, const VARIANT* values) override {
    if (count && (!names || !values)) return E_INVALIDARG;
    for (uint32_t i = 0; i < count; ++i) {
      const std::u16string_view name = names[i].pstrName ? names[i].pstrName : u"";
      const VARIANT& v = values[i];
      if (!Offers(name)) return E_INVALIDARG;
      if (name == kTiffCompressionMethod) {
        if (v.vt != VT_UI1 || v.bVal > WICTiffCompressionZIP) return E_INVALIDARG;
        m_tiffCompression = v.bVal;
        continue;
      }
      // Written as a negated range test so that NaN, for which both comparisons are false, is
      // refused along with values outside 0 to 1.
      if (v.vt != VT_R4 || !(v.fltVal >= 0 && v.fltVal <= 1)) return E_INVALIDARG;
      (name == kImageQuality ? m_imageQuality : m_compressionQuality) = v.fltVal;
    }
    return S_OK;
  }

  void Apply(EncodeFrame& frame) const {
    frame.imageQuality = m_imageQuality;
    frame.compressionQuality = m_compressionQuality;
    frame.tiffCompression = m_tiffCompression;
  }

 private:
  // Decides per container which names exist, so Read and Write agree: ImageQuality is accepted for
  // JPEG and JPEG XR, refused for TIFF, and BMP, PNG and GIF have no options at all.
  bool Offers(std::u16string_view name) const {
    switch (m_container) {
      case EncodeContainer::Jpeg:
      case EncodeContainer::JpegXR:
        return name == kImageQuality;
      case EncodeContainer::Tiff:
        return name == kTiffCompressionMethod || name == kCompressionQuality;
      default:
        return false;
    }
  }

  EncodeContainer m_container;
  // Negative means never written; Write admits only 0 to 1, so -1 cannot collide with a real
  // setting.
  float m_imageQuality = -1;
  float m_compressionQuality = -1;
  uint8_t m_tiffCompression = WICTiffCompressionDontCare;
};

// A frame the encoder keeps until it commits: the pixels in the frame's own buffer, or for a
// JPEG the file its rows were compressed into as they came.
struct PendingFrame {
  // Its pixels pointer is set only in CEncoder::Commit, once the frames have stopped moving
  // between owners.
  EncodeFrame frame;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> file;
};

// The two classes refer to each other: the frame's constructor, destructor and Commit need the
// full encoder type and are therefore defined after it.
class CEncoder;

class CFrameEncode final : public TComObject<IWICBitmapFrameEncode> {
 public:
  CFrameEncode(CEncoder* encoder, EncodeContainer container, IPropertyBag2* bag, CPropertyBag* options);
  ~CFrameEncode() override;

  // The bag passed in is ignored. Options are read from the CPropertyBag made together with the
  // frame, so values written to it after this call still count until they are applied.
  HRESULT Initialize(IPropertyBag2*) override {
    if (m_state != State::Created) return WINCODEC_ERR_WRONGSTATE;
    m_state = State::Initialized;
    return S_OK;
  }
  // Zero is refused because a width of 0 marks the size as not yet set in Prepare and WriteSource.
  // Once Prepare has run, the stride and buffer depend on the size, so it is frozen.
  HRESULT SetSize(uint32_t width, uint32_t height) override {
    if (m_state != State::Initialized || m_prepared) return WINCODEC_ERR_WRONGSTATE;
    if (width == 0 || height == 0) return E_INVALIDARG;
    m_pending.frame.width = width, m_pending.frame.height = height;
    return S_OK;
  }
  HRESULT SetResolution(double dpiX, double dpiY) override {
    if (m_state != State::Initialized) return WINCODEC_ERR_WRONGSTATE;
    if (!(dpiX > 0 && dpiY > 0)) return E_INVALIDARG;
    m_pending.frame.dpiX = dpiX, m_pending.frame.dpiY = dpiY;
    return S_OK;
  }
  // Replaces the caller's format with the one the rows must really have, so the caller has to read
  // it back: asking for 48bppRGB yields 24bppRGB, and WritePixels then expects 3 bytes per pixel.
  HRESULT SetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    if (m_state != State::Initialized || m_prepared) return WINCODEC_ERR_WRONGSTATE;
    *format = Nearest(*format);
    m_pending.frame.format = *format;
    return S_OK;
  }
  HRESULT SetPalette(IWICPalette* palette) override {
    if (!palette) return E_INVALIDARG;
    if (m_state != State::Initialized) return WINCODEC_ERR_WRONGSTATE;
    return ReadPalette(palette, m_pending.frame.palette);
  }
  HRESULT WritePixels(uint32_t lineCount, uint32_t stride, uint32_t bufferSize,
                      const uint8_t* pixels) override {
    if (HRESULT hr = Prepare(); FAILED(hr)) return hr;
    const EncodeFrame& f = m_pending.frame;
    const uint32_t row = f.stride;
    // Must come before the size check below, where lineCount - 1 would wrap for zero.
    if (lineCount == 0) return S_OK;
    // The last line needs only its row bytes, not a full stride: 3 lines with stride 16 and row 15
    // need 16 * 2 + 15 = 47 bytes. The sum is done in 64 bits so that it cannot wrap. m_rows never
    // exceeds the height, so the subtraction cannot wrap either.
    if (!pixels || lineCount > f.height - m_rows || stride < row ||
        uint64_t{stride} * (lineCount - 1) + row > bufferSize)
      return E_INVALIDARG;
    if (m_jpeg) {
      if (HRESULT hr = m_jpeg->Write(pixels, stride, lineCount); FAILED(hr)) return hr;
      m_rows += lineCount;
      return S_OK;
    }
    // Copies line by line because the caller's stride may be wider than the packed rows kept here.
    for (uint32_t y = 0; y < lineCount; ++y)
      std::memcpy(m_pending.pixels.data() + uint64_t{m_rows + y} * row, pixels + uint64_t{y} * stride, row);
    m_rows += lineCount;
    return S_OK;
  }
  HRESULT WriteSource(IWICBitmapSource* source, const WICRect* rect) override;
  HRESULT Commit() override;

 private:
  enum class State : uint8_t { Created, Initialized, Committed };

  // The format this container writes for `format`: the writers convert the rest on their own, but
  // CMYK is colour outside JPEG and TIFF and the converters' formats come down to plain ones.
  WICPixelFormatGUID Nearest(const WICPixelFormatGUID& format) const {
    const bool cmykContainer = m_container == EncodeContainer::Jpeg || m_container == EncodeContainer::Tiff;
    // A 64bppCMYK request becomes 32bppCMYK for TIFF but 24bppRGB for PNG; the variants with alpha
    // lose it in the first case and keep it as 32bppRGBA in the second.
    if (format == GUID_WICPixelFormat32bppCMYK || format == GUID_WICPixelFormat64bppCMYK)
      return cmykContainer ? GUID_WICPixelFormat32bppCMYK : GUID_WICPixelFormat24bppRGB;
    if (format == GUID_WICPixelFormat40bppCMYKAlpha || format == GUID_WICPixelFormat80bppCMYKAlpha)
      return cmykContainer ? GUID_WICPixelFormat32bppCMYK : GUID_WICPixelFormat32bppRGBA;
    static const WICPixelFormatGUID kKept[] = {
        GUID_WICPixelFormatBlackWhite,  GUID_WICPixelFormat2bppGray,    GUID_WICPixelFormat4bppGray,
        GUID_WICPixelFormat8bppGray,    GUID_WICPixelFormat1bppIndexed, GUID_WICPixelFormat2bppIndexed,
        GUID_WICPixelFormat4bppIndexed, GUID_WICPixelFormat8bppIndexed, GUID_WICPixelFormat24bppRGB,
        GUID_WICPixelFormat24bppBGR,    GUID_WICPixelFormat32bppRGBA,   GUID_WICPixelFormat32bppBGRA,
        GUID_WICPixelFormat8bppAlpha};
    if (std::find(std::begin(kKept), std::end(kKept), format) != std::end(kKept)) return format;
    if (format == GUID_WICPixelFormat16bppGray) return GUID_WICPixelFormat8bppGray;
    if (format == GUID_WICPixelFormat32bppBGR || format == GUID_WICPixelFormat16bppBGR555 ||
        format == GUID_WICPixelFormat16bppBGR565 || format == GUID_WICPixelFormat48bppRGB)
      return GUID_WICPixelFormat24bppRGB;
    // The fallback keeps an alpha channel, as the source may have one. It also catches
    // GUID_WICPixelFormatDontCare, so the result is never the value that Prepare treats as unset.
    return GUID_WICPixelFormat32bppRGBA;
  }

  static HRESULT ReadPalette(IWICPalette* palette, std::vector<uint32_t>& colours) {
    uint32_t count = 0;
    if (HRESULT hr = palette->GetColorCount(&count); FAILED(hr)) return hr;
    // Capped at 256 entries whatever the palette reports, then cut down to the number GetColors
    // actually delivered.
    colours.assign(std::min(count, 256u), 0);
    uint32_t actual = 0;
    if (HRESULT hr = palette->GetColors(static_cast<uint32_t>(colours.size()), colours.data(), &actual);
        FAILED(hr))
      return hr;
    colours.resize(std::min<size_t>(actual, colours.size()));
    return S_OK;
  }

  // The frame's buffer, once its size and format are known. A JPEG keeps no buffer: its rows go
  // to the compressor as they come, with the options as they are by then.
  HRESULT Prepare() {
    // Runs at the start of each write but does its work once. As every write goes through it, its
    // state check also keeps rows out of a frame that is uninitialized or committed.
    if (m_state != State::Initialized) return WINCODEC_ERR_WRONGSTATE;
    if (m_prepared) return S_OK;
    EncodeFrame& f = m_pending.frame;
    if (f.width == 0 || f.format == GUID_WICPixelFormatDontCare) return WINCODEC_ERR_WRONGSTATE;
    const uint32_t bits = BitsPerPixel(f.format);
    if (!SizeAllowed(f.width, f.height, bits)) return WINCODEC_ERR_IMAGETOOLARGE;
    // Rows are packed to whole bytes with no further padding: 10 pixels at 1 bit take (10 + 7) / 8
    // = 2 bytes, and 5 pixels at 24 bits take 127 / 8 = 15.
    f.stride = static_cast<uint32_t>((uint64_t{f.width} * bits + 7) / 8);
    try {
      if (m_container == EncodeContainer::Jpeg) {
        m_options->Apply(f);
        auto jpeg = std::make_unique<CJpegStream>();
        if (HRESULT hr = jpeg->Start(f); FAILED(hr)) return hr;
        // Stored only after Start succeeds. A failed start leaves m_jpeg null and m_prepared
        // false, so the next write tries again from the beginning.
        m_jpeg = std::move(jpeg);
      } else {
        m_pending.pixels.assign(uint64_t{f.stride} * f.height, 0);
      }
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    m_prepared = true;
    return S_OK;
  }

  // Keeps the encoder alive for as long as the frame exists, since the destructor and Commit call
  // into it. The encoder holds no reference back, so there is no cycle.
  TComPtr<CEncoder> m_encoder;
  EncodeContainer m_container;
  TComPtr<IPropertyBag2> m_bag;
  // The same object as m_bag, under its concrete type so that Apply can be called; m_bag is what
  // keeps it alive.
  CPropertyBag* m_options;
  PendingFrame m_pending;
  std::unique_ptr<CJpegStream> m_jpeg;
  bool m_prepared = false;
  // Rows accepted so far, and so the index of the next row to fill. Writes only append, and Commit
  // requires it to equal the height.
  uint32_t m_rows = 0;
  State m_state = State::Created;
};

class CEncoder final : public TComObject<IWICBitmapEncoder> {
 public:
  CEncoder(const GUID& guid, EncodeContainer container) : m_guid(guid), m_container(container) {}

  HRESULT Initialize(IStream* stream, WICBitmapEncoderCacheOption) override {
    if (!stream) return E_INVALIDARG;
    if (m_stream) return WINCODEC_ERR_WRONGSTATE;
    m_stream = stream;
    return S_OK;
  }
  HRESULT GetContainerFormat(GUID* format) override {
    if (!format) return E_INVALIDARG;
    *format = m_guid;
    return S_OK;
  }
  HRESULT SetPalette(IWICPalette*) override { return WINCODEC_ERR_UNSUPPORTEDOPERATION; }
  // Both outputs are nulled before the state checks, so a failed call leaves no stale pointers.
  // Only TIFF and GIF take more than one frame.
  HRESULT CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) override {
    if (!frame) return E_INVALIDARG;
    *frame = nullptr;
    if (options) *options = nullptr;
    if (!m_stream || m_committed || m_open) return WINCODEC_ERR_WRONGSTATE;
    const bool many = m_container == EncodeContainer::Tiff || m_container == EncodeContainer::Gif;
    if (!many && !m_frames.empty()) return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    if (m_frames.size() >= kMaxFrames) return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    auto* bag = new (std::nothrow) CPropertyBag(m_container);
    if (!bag) return E_OUTOFMEMORY;
    // Takes over the reference from new, so the bag is released if creating the frame fails. On
    // success the frame holds its own reference, and the caller gets another through AddRef below.
    TComPtr<IPropertyBag2> bagRef = TComPtr<IPropertyBag2>::Adopt(bag);
    auto* made = new (std::nothrow) CFrameEncode(this, m_container, bagRef.Get(), bag);
    if (!made) return E_OUTOFMEMORY;
    m_open = true;
    *frame = made;
    if (options) {
      bag->AddRef();
      *options = bag;
    }
    return S_OK;
  }
  HRESULT Commit() override {
    if (!m_stream || m_committed || m_open || m_frames.empty()) return WINCODEC_ERR_WRONGSTATE;
    std::vector<EncodeFrame> frames;
    std::vector<uint8_t> bytes;
    HRESULT hr = S_OK;
    try {
      if (m_container == EncodeContainer::Jpeg) {
        // A JPEG encoder holds exactly one frame, and its rows were compressed as they came, so
        // the finished file is simply taken over.
        bytes = std::move(m_frames.front().file);
      } else {
        for (PendingFrame& p : m_frames) {
          frames.push_back(p.frame);
          // Points into the buffer still owned by m_frames, which is why m_frames is cleared only
          // after EncodeFrames has returned.
          frames.back().pixels = p.pixels.data();
        }
        hr = EncodeFrames(m_container, frames.data(), static_cast<uint32_t>(frames.size()), bytes);
      }
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    // The frames go whether encoding worked or not, so a Commit repeated after a failure finds
    // none and returns WINCODEC_ERR_WRONGSTATE.
    m_frames.clear();
    if (FAILED(hr)) return hr;
    for (size_t at = 0; at < bytes.size();) {
      // IStream::Write takes a 32-bit count, so output goes out in pieces of at most 1 GiB: 2.5
      // GiB becomes 1, 1 and 0.5. A short write counts as a failure.
      const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - at, 1u << 30));
      uint32_t written = 0;
      if (FAILED(m_stream->Write(bytes.data() + at, chunk, &written)) || written != chunk)
        return WINCODEC_ERR_STREAMWRITE;
      at += chunk;
    }
    m_committed = true;
    return S_OK;
  }

  // From the frame being written.
  HRESULT AddFrame(PendingFrame&& frame) {
    try {
      m_frames.push_back(std::move(frame));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    m_open = false;
    return S_OK;
  }
  void FrameGone() { m_open = false; }

 private:
  GUID m_guid;
  EncodeContainer m_container;
  TComPtr<IStream> m_stream;
  std::vector<PendingFrame> m_frames;
  // True from CreateNewFrame until that frame commits or is destroyed; meanwhile neither another
  // frame nor the encoder's Commit is allowed.
  bool m_open = false;
  bool m_committed = false;
};

CFrameEncode::CFrameEncode(CEncoder* encoder, EncodeContainer container, IPropertyBag2* bag,
                           CPropertyBag* options)
    : m_encoder(encoder), m_container(container), m_bag(bag), m_options(options) {}

// A frame dropped before its commit frees the encoder for the next one.
CFrameEncode::~CFrameEncode() {
  // A committed frame must not report here: the caller may release it after opening the next one,
  // and the call would clear the flag that belongs to that newer frame.
  if (m_state != State::Committed) m_encoder->FrameGone();
}

HRESULT CFrameEncode::WriteSource(IWICBitmapSource* source, const WICRect* rect) {
  if (!source) return E_INVALIDARG;
  if (m_state != State::Initialized) return WINCODEC_ERR_WRONGSTATE;
  uint32_t width = 0, height = 0;
  if (HRESULT hr = source->GetSize(&width, &height); FAILED(hr)) return hr;
  WICRect area = rect ? *rect : WICRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  // The sums are widened so that X + Width cannot overflow. A source side above the int32_t range
  // turns negative in the cast above and is refused here too.
  if (area.X < 0 || area.Y < 0 || area.Width <= 0 || area.Height <= 0 ||
      int64_t{area.X} + area.Width > width || int64_t{area.Y} + area.Height > height)
    return E_INVALIDARG;
  EncodeFrame& f = m_pending.frame;
  // Without SetSize, the first area written defines the frame's size.
  if (f.width == 0)
    f.width = static_cast<uint32_t>(area.Width), f.height = static_cast<uint32_t>(area.Height);
  // Several calls may stack areas of equal width: in a frame 100 rows high, a call with 60 rows
  // leaves room for 40 more, and one with 41 is refused.
  if (static_cast<uint32_t>(area.Width) != f.width || static_cast<uint32_t>(area.Height) > f.height - m_rows)
    return E_INVALIDARG;
  WICPixelFormatGUID from;
  if (HRESULT hr = source->GetPixelFormat(&from); FAILED(hr)) return hr;
  if (f.format == GUID_WICPixelFormatDontCare) f.format = Nearest(from);
  TComPtr<IWICBitmapSource> reader(source);
  if (from != f.format) {
    TComPtr<IWICFormatConverter> converter;
    if (HRESULT hr = CreateFormatConverter(converter.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
    if (HRESULT hr = converter->Initialize(source, f.format, WICBitmapDitherTypeNone, nullptr, 0,
                                           WICBitmapPaletteTypeCustom);
        FAILED(hr))
      return hr;
    reader = converter.Get();
  } else if (f.palette.empty() && BitsPerPixel(from) <= 8) {
    TComPtr<IWICPalette> palette;
    if (SUCCEEDED(CreatePalette(palette.ReleaseAndGetAddressOf())) &&
        SUCCEEDED(source->CopyPalette(palette.Get())))
      ReadPalette(palette.Get(), f.palette);
  }
  // Has to follow the size and format defaults above, which it checks, and precede the code below,
  // which relies on f.stride and the buffer or compressor it sets up.
  if (HRESULT hr = Prepare(); FAILED(hr)) return hr;
  if (m_jpeg) {
    // Bands of rows through a buffer of their own into the compressor.
    const uint32_t band = std::max<uint32_t>(1, std::min<uint32_t>(64, (1u << 20) / f.stride));
    std::vector<uint8_t> buffer;
    try {
      buffer.resize(uint64_t{f.stride} * std::min<uint32_t>(band, static_cast<uint32_t>(area.Height)));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (int32_t y = 0; y < area.Height;) {
      const int32_t count = std::min<int32_t>(static_cast<int32_t>(band), area.Height - y);
      const WICRect some = {area.X, area.Y + y, area.Width, count};
      if (HRESULT hr = reader->CopyPixels(&some, f.stride, static_cast<uint32_t>(uint64_t{f.stride} * count),
                                          buffer.data());
          FAILED(hr))
        return hr;
      if (HRESULT hr = m_jpeg->Write(buffer.data(), f.stride, static_cast<uint32_t>(count)); FAILED(hr))
        return hr;
      y += count;
      // Counted band by band, because rows handed to the compressor stay there even if a later
      // band fails. The buffered path below counts only at the end, so a failed copy there can be
      // repeated over the same rows.
      m_rows += static_cast<uint32_t>(count);
    }
    return S_OK;
  }
  const WICRect rows = {area.X, area.Y, area.Width, area.Height};
  uint8_t* at = m_pending.pixels.data() + uint64_t{m_rows} * f.stride;
  const uint64_t size = uint64_t{f.stride} * static_cast<uint32_t>(area.Height);
  // CopyPixels takes its buffer size as 32 bits, so a larger total cannot be passed in one call.
  if (size > 0xFFFFFFFFu) {
    // One row at a time past what one call can address.
    for (int32_t y = 0; y < area.Height; ++y) {
      const WICRect one = {area.X, area.Y + y, area.Width, 1};
      if (HRESULT hr = reader->CopyPixels(&one, f.stride, f.stride, at + static_cast<uint64_t>(y) * f.stride);
          FAILED(hr))
        return hr;
    }
  } else if (HRESULT hr = reader->CopyPixels(&rows, f.stride, static_cast<uint32_t>(size), at); FAILED(hr)) {
    return hr;
  }
  m_rows += static_cast<uint32_t>(area.Height);
  return S_OK;
}

HRESULT CFrameEncode::Commit() {
  if (m_state != State::Initialized) return WINCODEC_ERR_WRONGSTATE;
  if (!m_prepared || m_rows != m_pending.frame.height) return WINCODEC_ERR_WRONGSTATE;
  // Picks up options written to the bag since the frame was created. For JPEG the compressor was
  // already started with those read in Prepare.
  m_options->Apply(m_pending.frame);
  if (m_jpeg) {
    // If this fails, the state stays Initialized, so destroying the frame still frees the encoder
    // for another.
    if (HRESULT hr = m_jpeg->Finish(m_pending.file); FAILED(hr)) return hr;
    m_jpeg.reset();
  }
  // From here the state checks keep the other methods away from m_pending, which the next line
  // moves out.
  m_state = State::Committed;
  return m_encoder->AddFrame(std::move(m_pending));
}

}  // namespace

HRESULT CreateEncoder(const GUID& guid, IWICBitmapEncoder** encoder) {
  if (!encoder) return E_INVALIDARG;
  *encoder = nullptr;
  EncodeContainer container;
  if (!ContainerOf(guid, container)) return WINCODEC_ERR_COMPONENTNOTFOUND;
  // The caller receives the reference that comes with new and must release it.
  auto* made = new (std::nothrow) CEncoder(guid, container);
  if (!made) return E_OUTOFMEMORY;
  *encoder = made;
  return S_OK;
}

}  // namespace TQ::Platform::Wic
