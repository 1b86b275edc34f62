// The JPEG XR writer over libjxr, in a file of its own: the library's headers bring their own
// GUID, type names and macros, kept away from the stand-in's headers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// clang-format off
// After the standard headers: it defines min and max as macros.
#include <JXRGlue.h>
// clang-format on

namespace TQ::Platform::Wic {

namespace {

// The stream the encoder writes into: a growable buffer of ours, positions past its end allowed
// (the container goes back to fill in offsets).
struct BufferStream {
  std::vector<uint8_t>* bytes;
  size_t pos;
};

BufferStream* Of(WMPStream* me) { return static_cast<BufferStream*>(me->state.pvObj); }

ERR BufferClose(WMPStream** me) {
  if (me && *me) {
    delete Of(*me);
    delete *me;
    *me = nullptr;
  }
  return WMP_errSuccess;
}
Bool BufferEOS(WMPStream* me) { return Of(me)->pos >= Of(me)->bytes->size(); }
ERR BufferRead(WMPStream* me, void* pv, size_t cb) {
  BufferStream* b = Of(me);
  if (b->pos > b->bytes->size() || cb > b->bytes->size() - b->pos) return WMP_errBufferOverflow;
  std::memcpy(pv, b->bytes->data() + b->pos, cb);
  b->pos += cb;
  return WMP_errSuccess;
}
ERR BufferWrite(WMPStream* me, const void* pv, size_t cb) {
  BufferStream* b = Of(me);
  try {
    if (b->pos + cb > b->bytes->size()) b->bytes->resize(b->pos + cb);
  } catch (...) {
    return WMP_errOutOfMemory;
  }
  if (cb) std::memcpy(b->bytes->data() + b->pos, pv, cb);
  b->pos += cb;
  return WMP_errSuccess;
}
ERR BufferSetPos(WMPStream* me, size_t pos) {
  Of(me)->pos = pos;
  return WMP_errSuccess;
}
ERR BufferGetPos(WMPStream* me, size_t* pos) {
  *pos = Of(me)->pos;
  return WMP_errSuccess;
}

WMPStream* NewBufferStream(std::vector<uint8_t>& bytes) {
  auto* stream = new (std::nothrow) WMPStream();
  auto* state = new (std::nothrow) BufferStream{&bytes, 0};
  if (!stream || !state) {
    delete stream;
    delete state;
    return nullptr;
  }
  stream->state.pvObj = state;
  stream->fMem = TRUE;
  stream->Close = BufferClose;
  stream->EOS = BufferEOS;
  stream->Read = BufferRead;
  stream->Write = BufferWrite;
  stream->SetPos = BufferSetPos;
  stream->GetPos = BufferGetPos;
  return stream;
}

}  // namespace

// Rows of 8-bit grey (1 channel), R, G, B (3) or R, G, B, A (4), written as one JPEG XR image
// appended to `out`: 0 done, 1 failed, 2 out of memory.
int WriteJpegXR(uint32_t width, uint32_t height, uint32_t channels, std::vector<uint8_t>& rows, double dpiX,
                double dpiY, float quality, std::vector<uint8_t>& out) {
  const uint64_t stride = uint64_t{width} * channels;
  if (rows.size() != stride * height || stride > 0x7FFFFFFFu) return 1;
  std::vector<uint8_t> file;
  PKCodecFactory* factory = nullptr;
  PKImageEncode* encoder = nullptr;
  WMPStream* stream = nullptr;
  int hr = 1;
  if (Failed(PKCreateCodecFactory(&factory, WMP_SDK_VERSION))) return 1;
  do {
    if (Failed(factory->CreateCodec(&IID_PKImageWmpEncode, reinterpret_cast<void**>(&encoder))) || !encoder)
      break;
    stream = NewBufferStream(file);
    if (!stream) {
      hr = 2;
      break;
    }
    CWMIStrCodecParam params;
    std::memset(&params, 0, sizeof params);
    params.cfColorFormat = channels == 1 ? Y_ONLY : YUV_444;
    params.bdBitDepth = BD_LONG;
    params.bfBitstreamFormat = FREQUENCY;
    params.sbSubband = SB_ALL;
    params.uAlphaMode = channels == 4 ? 2 : 0;
    // Quality 1 takes the finest step without overlap (within one level of the source); below it
    // the step grows as the quality falls.
    const float q = quality < 0 ? 0.9f : std::clamp(quality, 0.0f, 1.0f);
    params.uiDefaultQPIndex =
        q >= 1 ? 1 : static_cast<U8>(std::clamp(std::lround((1 - q) * 160) + 2, 2L, 255L));
    params.uiDefaultQPIndexAlpha = 1;
    params.olOverlap = q >= 1 ? OL_NONE : OL_ONE;
    if (Failed(encoder->Initialize(encoder, stream, &params, sizeof params))) break;
    stream = nullptr;  // the encoder closes it
    const PKPixelFormatGUID& format = channels == 1   ? GUID_PKPixelFormat8bppGray
                                      : channels == 3 ? GUID_PKPixelFormat24bppRGB
                                                      : GUID_PKPixelFormat32bppRGBA;
    if (Failed(encoder->SetPixelFormat(encoder, format))) break;
    if (Failed(encoder->SetSize(encoder, static_cast<I32>(width), static_cast<I32>(height)))) break;
    encoder->SetResolution(encoder, static_cast<Float>(dpiX > 0 ? dpiX : 96),
                           static_cast<Float>(dpiY > 0 ? dpiY : 96));
    if (Failed(encoder->WritePixels(encoder, height, rows.data(), static_cast<U32>(stride)))) break;
    hr = 0;
  } while (false);
  if (encoder) encoder->Release(&encoder);
  if (stream) BufferClose(&stream);
  factory->Release(&factory);
  if (hr != 0) return hr;
  if (file.empty()) return 1;
  try {
    out.insert(out.end(), file.begin(), file.end());
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 0;
}

}  // namespace TQ::Platform::Wic
