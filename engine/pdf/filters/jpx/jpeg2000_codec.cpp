#include "engine/pdf/filters/jpx/jpeg2000_codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/image_output.h"
#include "platform/library_loader.h"

namespace TQ {
namespace Filters {

namespace {

// The codec library, loaded on the first JPEG 2000 image: few files have one, and every run would
// pay for loading it at start.
#define TQ_OPENJPEG_FUNCTIONS(X)        \
  X(opj_create_compress)                \
  X(opj_create_decompress)              \
  X(opj_decode)                         \
  X(opj_destroy_codec)                  \
  X(opj_encode)                         \
  X(opj_end_compress)                   \
  X(opj_end_decompress)                 \
  X(opj_image_create)                   \
  X(opj_image_destroy)                  \
  X(opj_read_header)                    \
  X(opj_set_default_decoder_parameters) \
  X(opj_set_default_encoder_parameters) \
  X(opj_set_decoded_resolution_factor)  \
  X(opj_set_error_handler)              \
  X(opj_set_info_handler)               \
  X(opj_set_warning_handler)            \
  X(opj_setup_decoder)                  \
  X(opj_setup_encoder)                  \
  X(opj_start_compress)                 \
  X(opj_stream_create)                  \
  X(opj_stream_destroy)                 \
  X(opj_stream_set_read_function)       \
  X(opj_stream_set_seek_function)       \
  X(opj_stream_set_skip_function)       \
  X(opj_stream_set_user_data)           \
  X(opj_stream_set_user_data_length)    \
  X(opj_stream_set_write_function)

struct OpenJpegApi {
#define TQ_OPENJPEG_POINTER(name) decltype(&::name) name;
  TQ_OPENJPEG_FUNCTIONS(TQ_OPENJPEG_POINTER)
#undef TQ_OPENJPEG_POINTER
};

// ErrorNotImplemented when the library or one of its entry points cannot be found.
const OpenJpegApi& OpenJpeg() {
  static const OpenJpegApi* api = []() -> const OpenJpegApi* {
    void* module = Platform::OpenLibrary("libopenjp2.so.7");
    if (!module) return nullptr;
    static OpenJpegApi loaded{};
    bool ok = true;
#define TQ_OPENJPEG_BIND(name) ok = ok && Platform::BindSymbol(module, #name, loaded.name);
    TQ_OPENJPEG_FUNCTIONS(TQ_OPENJPEG_BIND)
#undef TQ_OPENJPEG_BIND
    return ok ? &loaded : nullptr;
  }();
  if (!api) ThrowEngineError(ErrorNotImplemented);
  return *api;
}

const uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kJp2Magic[4] = {0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kCodestreamMagic[4] = {0xFF, 0x4F, 0xFF, 0x51};

// ---- the library's stream over an engine stream ------------------------------------------
// The library is C: the callbacks catch every engine error, keep its code and report a plain
// failure; the code is raised again once the library call has returned.

struct StreamContext {
  IStream* stream;
  bool writing;
  EngineErrorCode code;
};

void KeepCode(StreamContext* ctx) noexcept {
  try {
    throw;
  } catch (const IException& e) {
    if (ctx->code == 0) ctx->code = e.GetCode();
  } catch (...) {
    if (ctx->code == 0) ctx->code = ErrorLibrary;
  }
}

constexpr OPJ_SIZE_T kStreamFailed = static_cast<OPJ_SIZE_T>(-1);
constexpr uint32_t kMaxTransfer = 1u << 30;

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  try {
    const uint32_t n =
        ctx->stream->Read(buffer, static_cast<uint32_t>(std::min<OPJ_SIZE_T>(count, kMaxTransfer)));
    return n ? n : kStreamFailed;
  } catch (...) {
    KeepCode(ctx);
    return kStreamFailed;
  }
}

OPJ_SIZE_T WriteStream(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  try {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    OPJ_SIZE_T done = 0;
    while (done < count) {
      const auto n = static_cast<uint32_t>(std::min<OPJ_SIZE_T>(count - done, kMaxTransfer));
      if (ctx->stream->Write(bytes + done, n) != n) return kStreamFailed;
      done += n;
    }
    return count;
  } catch (...) {
    KeepCode(ctx);
    return kStreamFailed;
  }
}

OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  try {
    IStream* s = ctx->stream;
    const uint64_t from = s->GetPosition();
    if (count >= 0) {
      const uint64_t target = from + static_cast<uint64_t>(count);
      // The writer skips over box headers that it fills in later.
      if (ctx->writing && target > s->GetSize()) s->SetSize(target);
      s->Seek(static_cast<uint64_t>(count), SeekForward);
      const uint64_t moved = s->GetPosition() - from;
      return moved == 0 && count > 0 ? -1 : static_cast<OPJ_OFF_T>(moved);
    }
    s->Seek(static_cast<uint64_t>(-(count + 1)) + 1, SeekBackward);
    return -static_cast<OPJ_OFF_T>(from - s->GetPosition());
  } catch (...) {
    KeepCode(ctx);
    return -1;
  }
}

OPJ_BOOL SeekStream(OPJ_OFF_T offset, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  if (offset < 0) return OPJ_FALSE;
  try {
    IStream* s = ctx->stream;
    const auto target = static_cast<uint64_t>(offset);
    if (ctx->writing && target > s->GetSize()) s->SetSize(target);
    s->Seek(target, SeekFromStart);
    return s->GetPosition() == target ? OPJ_TRUE : OPJ_FALSE;
  } catch (...) {
    KeepCode(ctx);
    return OPJ_FALSE;
  }
}

void Silent(const char*, void*) {}

// Owners of the library's objects.
struct CodecHolder {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  StreamContext context{};
  CodecHolder() = default;
  CodecHolder(const CodecHolder&) = delete;
  CodecHolder& operator=(const CodecHolder&) = delete;
  ~CodecHolder() {
    if (image) OpenJpeg().opj_image_destroy(image);
    if (codec) OpenJpeg().opj_destroy_codec(codec);
    if (stream) OpenJpeg().opj_stream_destroy(stream);
  }

  void Open(IStream* s, bool writing) {
    context.stream = s;
    context.writing = writing;
    const uint64_t size = s->GetSize();
    const uint64_t chunk =
        writing ? StandardChunkSize() : std::max<uint64_t>(1, std::min<uint64_t>(StandardChunkSize(), size));
    stream = OpenJpeg().opj_stream_create(static_cast<OPJ_SIZE_T>(chunk), writing ? OPJ_FALSE : OPJ_TRUE);
    if (!stream) ThrowEngineError(ErrorOutOfMemory);
    OpenJpeg().opj_stream_set_user_data(stream, &context, nullptr);
    if (!writing) {
      OpenJpeg().opj_stream_set_user_data_length(stream, size);
      OpenJpeg().opj_stream_set_read_function(stream, ReadStream);
    } else {
      OpenJpeg().opj_stream_set_write_function(stream, WriteStream);
    }
    OpenJpeg().opj_stream_set_skip_function(stream, SkipStream);
    OpenJpeg().opj_stream_set_seek_function(stream, SeekStream);
  }

  void Quiet() {
    OpenJpeg().opj_set_info_handler(codec, Silent, nullptr);
    OpenJpeg().opj_set_warning_handler(codec, Silent, nullptr);
    OpenJpeg().opj_set_error_handler(codec, Silent, nullptr);
  }

  // A failed library call: the stream's own error when it had one, else `code`.
  [[noreturn]] void Fail(EngineErrorCode code) { ThrowEngineError(context.code ? context.code : code); }
};

// The codec that the signature asks for; ErrorInvalidFormat for anything else.
OPJ_CODEC_FORMAT DetectFormat(IStream* in) {
  uint8_t head[12] = {};
  in->Rewind();
  uint32_t got = 0;
  while (got < sizeof head) {
    const uint32_t n = in->Read(head + got, sizeof head - got);
    if (n == 0) break;
    got += n;
  }
  in->Rewind();
  if (got == sizeof head && std::memcmp(head, kJp2Signature, sizeof head) == 0) return OPJ_CODEC_JP2;
  if (got >= 4 && std::memcmp(head, kJp2Magic, 4) == 0) return OPJ_CODEC_JP2;
  if (got >= 4 && std::memcmp(head, kCodestreamMagic, 4) == 0) return OPJ_CODEC_J2K;
  ThrowEngineError(ErrorInvalidFormat);
}

// ---- the palette box of a JP2 header ----------------------------------------------------
// The library applies a file's palette while it decodes, into as many new components as the
// palette has colour channels: their memory must be known before decoding starts.

constexpr uint32_t BoxType(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
         uint32_t(uint8_t(name[2])) << 8 | uint8_t(name[3]);
}

// Reads `count` bytes at `offset`; false when the stream ends first.
bool ReadAt(IStream* in, uint64_t offset, uint8_t* bytes, uint32_t count) {
  if (offset > in->GetSize() || in->GetSize() - offset < count) return false;
  in->Seek(offset, SeekFromStart);
  uint32_t got = 0;
  while (got < count) {
    const uint32_t n = in->Read(bytes + got, count - got);
    if (n == 0) return false;
    got += n;
  }
  return true;
}

uint64_t BigEndian(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

struct Box {
  uint32_t type;
  uint64_t content;  // offset of the box's content
  uint64_t end;
};

// The box at `offset`, which must end by `limit`; false for anything that is not a whole box.
bool ReadBox(IStream* in, uint64_t offset, uint64_t limit, Box& box) {
  uint8_t head[16];
  if (offset >= limit || limit - offset < 8 || !ReadAt(in, offset, head, 8)) return false;
  uint64_t length = BigEndian(head, 4);
  box.type = static_cast<uint32_t>(BigEndian(head + 4, 4));
  box.content = offset + 8;
  if (length == 1) {
    if (limit - offset < 16 || !ReadAt(in, offset + 8, head + 8, 8)) return false;
    length = BigEndian(head + 8, 8);
    box.content = offset + 16;
  } else if (length == 0) {
    length = limit - offset;  // the last box runs to the end
  }
  if (length < box.content - offset || length > limit - offset) return false;
  box.end = offset + length;
  return true;
}

// The colour channels of the palette in the header of the JP2 file `in`; 0 without one.
uint32_t PaletteChannels(IStream* in) {
  // Files put the header box among the first few; a search that runs on finds none.
  constexpr int kMaxBoxes = 64;
  const uint64_t size = in->GetSize();
  uint32_t channels = 0;
  uint64_t at = 0;
  Box box{};
  for (int i = 0; i < kMaxBoxes && ReadBox(in, at, size, box); ++i, at = box.end) {
    if (box.type == BoxType("jp2c")) break;
    if (box.type != BoxType("jp2h")) continue;
    uint64_t inner = box.content;
    Box child{};
    for (int j = 0; j < kMaxBoxes && ReadBox(in, inner, box.end, child); ++j, inner = child.end) {
      uint8_t head[3];
      if (child.type == BoxType("pclr") && ReadAt(in, child.content, head, 3)) {
        channels = head[2];
        break;
      }
    }
    break;
  }
  in->Rewind();
  return channels;
}

void OpenDecoder(CodecHolder& holder, IStream* in, bool keepIndices = false) {
  const OPJ_CODEC_FORMAT format = DetectFormat(in);
  holder.Open(in, false);
  holder.codec = OpenJpeg().opj_create_decompress(format);
  if (!holder.codec) ThrowEngineError(ErrorOutOfMemory);
  holder.Quiet();
  opj_dparameters_t parameters;
  OpenJpeg().opj_set_default_decoder_parameters(&parameters);
  if (keepIndices) parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!OpenJpeg().opj_setup_decoder(holder.codec, &parameters)) holder.Fail(ErrorInvalidFormat);
  if (!OpenJpeg().opj_read_header(holder.stream, holder.codec, &holder.image) || !holder.image) {
    holder.Fail(ErrorInvalidFormat);
  }
}

bool SupportedPrecision(uint32_t precision) {
  return precision == 1 || precision == 2 || precision == 4 || precision == 8 || precision == 16;
}

// The components as the library describes them: each one has a place on the reference grid
// (sample spacing dx, dy) and samples of its own size and precision. Components at half size
// (subsampled chroma) are common; the image itself is the grid's x1 - x0 by y1 - y0.
void CheckComponents(const opj_image_t* image, bool decoded, uint32_t factor = 0) {
  if (image->numcomps == 0 || !image->comps || image->x1 <= image->x0 || image->y1 <= image->y0) {
    ThrowEngineError(ErrorInvalidFormat);
  }
  for (uint32_t c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (comp.dx == 0 || comp.dy == 0 || comp.prec == 0 || comp.factor != factor)
      ThrowEngineError(ErrorInvalidFormat);
    if (decoded && (!comp.data || comp.w == 0 || comp.h == 0)) ThrowEngineError(ErrorInvalidFormat);
  }
}

// Whether component `c` is an opacity channel (so named by the file's channel definitions). It
// carries no colour: the image's colour is that of the other components.
bool IsOpacity(const opj_image_t* image, uint32_t c) { return image->comps[c].alpha != 0; }

// The components that carry colour; all of them when every one is named an opacity channel.
uint32_t ColourComponents(const opj_image_t* image) {
  uint32_t count = 0;
  for (uint32_t c = 0; c < image->numcomps; ++c) count += IsOpacity(image, c) ? 0 : 1;
  return count ? count : image->numcomps;
}

// The opacity channels that the channel definitions of a JP2 file's header name; 0 for a bare
// codestream. The library applies them only when it decodes, so the header is read here.
uint32_t OpacityChannels(IStream* in) {
  uint8_t head[4096];
  in->Rewind();
  const uint32_t size = in->Read(head, sizeof(head));
  in->Rewind();
  const auto be32 = [&](uint32_t at) {
    return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) |
           head[at + 3];
  };
  const auto be16 = [&](uint32_t at) { return static_cast<uint32_t>((head[at] << 8) | head[at + 1]); };
  // Boxes from `from` to `to`: their type and where their contents lie.
  const auto find = [&](uint32_t from, uint32_t to, uint32_t type, uint32_t& begin, uint32_t& end) {
    for (uint32_t at = from; to >= 8 && at <= to - 8;) {
      uint32_t length = be32(at);
      if (length == 0) length = to - at;
      if (length < 8 || length > to - at) return false;
      if (be32(at + 4) == type) {
        begin = at + 8;
        end = at + length;
        return true;
      }
      at += length;
    }
    return false;
  };
  uint32_t begin = 0, end = 0;
  if (!find(0, size, 0x6A703268u /* jp2h */, begin, end)) return 0;
  if (!find(begin, end, 0x63646566u /* cdef */, begin, end) || end - begin < 2) return 0;
  const uint32_t count = be16(begin);
  uint32_t opacity = 0;
  for (uint32_t i = 0; i < count && begin + 2 + 6 * i + 6 <= end; ++i) {
    const uint32_t type = be16(begin + 2 + 6 * i + 2);
    opacity += type == 1 || type == 2 ? 1 : 0;
  }
  return opacity;
}

// The largest precision of the components: the output's bits per sample.
uint32_t OutputPrecision(const opj_image_t* image) {
  uint32_t bits = 0;
  for (uint32_t c = 0; c < image->numcomps; ++c) bits = std::max(bits, image->comps[c].prec);
  return bits;
}

// What the library holds for the components: 4 bytes a sample, for the components of the
// codestream and for those a palette adds.
uint64_t LibrarySampleBytes(const opj_image_t* image, uint32_t paletteChannels) {
  uint64_t samples = 0;
  uint64_t largest = 0;
  for (uint32_t c = 0; c < image->numcomps; ++c) {
    const uint64_t n = uint64_t{image->comps[c].w} * image->comps[c].h;
    largest = std::max(largest, n);
    if (__builtin_add_overflow(samples, n, &samples)) return UINT64_MAX;
  }
  uint64_t bytes = 0;
  uint64_t palette = 0;
  if (__builtin_mul_overflow(largest, uint64_t{paletteChannels}, &palette) ||
      __builtin_add_overflow(samples, palette, &samples) ||
      __builtin_mul_overflow(samples, uint64_t{4}, &bytes)) {
    return UINT64_MAX;
  }
  return bytes;
}

// One component as the rows of the output read it: the sample under each grid position, at
// the output's precision.
struct ComponentReader {
  const OPJ_INT32* data;
  uint32_t width;
  uint32_t height;
  uint32_t dx;
  uint32_t dy;
  uint32_t x0;
  uint32_t y0;
  // The component's samples sit on every grid position of the image: no mapping needed.
  bool full;
  uint32_t mask;  // the component's own bits
  // Samples of fewer bits than the output are scaled to its range: value × scale / max.
  uint32_t scale;
  uint32_t max;

  // The sample of a component whose samples start at `first` (in its own units) and number
  // `count`, at grid position `at`: the one at or before it; an image whose origin is not on
  // the component's grid begins with the first sample.
  static uint32_t Index(uint32_t at, uint32_t spacing, uint32_t first, uint32_t count) {
    const int64_t index = int64_t{at / spacing} - first;
    return static_cast<uint32_t>(std::clamp<int64_t>(index, 0, int64_t{count} - 1));
  }
  // The row of samples under grid row `y` (an absolute grid coordinate).
  const OPJ_INT32* Row(uint32_t y) const {
    const uint32_t row = full ? y - y0 : Index(y, dy, y0, height);
    return data + size_t{row} * width;
  }
  uint32_t At(const OPJ_INT32* row, uint32_t x, uint32_t column) const {
    const uint32_t index = full ? column : Index(x, dx, x0, width);
    const uint32_t value = static_cast<uint32_t>(row[index]) & mask;
    return scale == max ? value : static_cast<uint32_t>((uint64_t{value} * scale + max / 2) / max);
  }
};

// A grid coordinate at 1 / 2^factor of the resolution.
uint32_t Reduced(uint32_t at, uint32_t factor) {
  return static_cast<uint32_t>((uint64_t{at} + (uint64_t{1} << factor) - 1) >> factor);
}

// Writes the image row by row: every grid position of the image is one pixel, and each
// component gives it the sample its own grid places there (so subsampled components are
// repeated). Samples are packed at `bits` per sample: 1, 2 and 4 bits from the high bit of each
// byte, 8-bit bytes, 16-bit big-endian; each row padded to a whole byte. An image decoded at
// 1 / 2^factor of its resolution is written on the grid reduced alike.
void WriteSamples(const opj_image_t* image, IStream* out, uint32_t bits, uint64_t rowBytes, uint32_t factor) {
  const uint32_t components = ColourComponents(image);
  const bool skipOpacity = components < image->numcomps;
  const uint32_t gridX0 = Reduced(image->x0, factor), gridY0 = Reduced(image->y0, factor);
  const uint32_t gridY1 = Reduced(image->y1, factor);
  const uint32_t width = Reduced(image->x1, factor) - gridX0;
  const uint32_t outMax = bits == 16 ? 0xFFFF : (1u << bits) - 1;
  tq_array<ComponentReader> readers;
  readers.Resize(components, false);
  readers.SetCount(components);
  for (uint32_t c = 0, made = 0; c < image->numcomps; ++c) {
    if (skipOpacity && IsOpacity(image, c)) continue;
    const opj_image_comp_t& comp = image->comps[c];
    ComponentReader& r = readers[made++];
    r.data = comp.data;
    r.width = comp.w;
    r.height = comp.h;
    r.dx = comp.dx;
    r.dy = comp.dy;
    r.x0 = Reduced(comp.x0, factor);
    r.y0 = Reduced(comp.y0, factor);
    r.full = comp.dx == 1 && comp.dy == 1 && r.x0 == gridX0 && r.y0 == gridY0 && comp.w == width &&
             comp.h == gridY1 - gridY0;
    r.mask = comp.prec >= bits ? outMax : (1u << comp.prec) - 1;
    r.max = r.mask;
    r.scale = comp.prec >= bits ? r.mask : outMax;
  }
  tq_array<const OPJ_INT32*> rows;
  rows.Resize(components, false);
  rows.SetCount(components);
  tq_array<uint8_t> buffer;
  buffer.Resize(static_cast<uint32_t>(rowBytes), true);
  uint8_t* bytes = buffer.Data();
  for (uint32_t y = gridY0; y < gridY1; ++y) {
    for (uint32_t c = 0; c < components; ++c) rows[c] = readers[c].Row(y);
    uint8_t* p = bytes;
    if (bits == 8 || bits == 16) {
      for (uint32_t column = 0; column < width; ++column) {
        const uint32_t x = gridX0 + column;
        for (uint32_t c = 0; c < components; ++c) {
          const uint32_t v = readers[c].At(rows[c], x, column);
          if (bits == 16) *p++ = static_cast<uint8_t>(v >> 8);
          *p++ = static_cast<uint8_t>(v);
        }
      }
    } else {
      std::memset(bytes, 0, static_cast<size_t>(rowBytes));
      uint64_t bit = 0;
      for (uint32_t column = 0; column < width; ++column) {
        const uint32_t x = gridX0 + column;
        for (uint32_t c = 0; c < components; ++c) {
          const uint32_t v = readers[c].At(rows[c], x, column);
          // Samples of 1, 2 and 4 bits never straddle a byte.
          bytes[bit >> 3] |= static_cast<uint8_t>(v << (8 - bits - (bit & 7)));
          bit += bits;
        }
      }
    }
    out->Write(bytes, static_cast<uint32_t>(rowBytes));
  }
}

}  // namespace

uint32_t Jpeg2000Codec::Decode(IStream* in, IStream* out, int32_t knownWidth, int32_t knownHeight,
                               bool keepIndices, uint32_t reduce) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  const uint32_t paletteChannels = keepIndices ? 0 : PaletteChannels(in);
  CodecHolder holder;
  OpenDecoder(holder, in, keepIndices);
  opj_image_t* image = holder.image;

  // The header's sizes are checked before the library allocates the image.
  CheckComponents(image, false);
  const uint64_t width = image->x1 - image->x0;
  const uint64_t height = image->y1 - image->y0;
  const uint32_t headerBits = OutputPrecision(image);
  // Without a palette the header's precision is the output's: one that has no packing is not
  // worth decoding. A palette's channels and depth show only after decoding: until then the
  // output counts at one bit a channel.
  if (paletteChannels == 0 && !SupportedPrecision(headerBits)) return 0;
  const uint64_t expectedRow = paletteChannels ? ImageRowBytes(width, paletteChannels, 1)
                                               : ImageRowBytes(width, image->numcomps, headerBits);
  uint64_t expected = 0;
  if (__builtin_mul_overflow(expectedRow, height, &expected)) ThrowEngineError(ErrorOutOfMemory);
  CheckImageSize(width, height, expected, knownWidth, knownHeight);
  if (LibrarySampleBytes(image, paletteChannels) > GetDecodeLimit()) ThrowEngineError(ErrorOutOfMemory);

  // Fewer resolution levels are decoded as far as the codestream has them and the image's
  // origin falls on the coarser grid. Palette indices are never averaged by the wavelet.
  uint32_t factor = 0;
  if (paletteChannels == 0) {
    for (uint32_t r = std::min(reduce, 5u); r > 0 && factor == 0; --r) {
      if ((image->x0 | image->y0) & ((1u << r) - 1)) continue;
      if (OpenJpeg().opj_set_decoded_resolution_factor(holder.codec, r)) factor = r;
    }
  }
  if (!OpenJpeg().opj_decode(holder.codec, holder.stream, image) ||
      !OpenJpeg().opj_end_decompress(holder.codec, holder.stream)) {
    holder.Fail(ErrorInvalidFormat);
  }
  // A palette or channel definitions may have changed the components.
  CheckComponents(image, true, factor);
  const uint32_t bits = OutputPrecision(image);
  if (!SupportedPrecision(bits)) return factor;
  const uint64_t outWidth = Reduced(image->x1, factor) - Reduced(image->x0, factor);
  const uint64_t outHeight = Reduced(image->y1, factor) - Reduced(image->y0, factor);
  const uint64_t rowBytes = ImageRowBytes(outWidth, ColourComponents(image), bits);
  uint64_t total = 0;
  if (__builtin_mul_overflow(rowBytes, outHeight, &total)) ThrowEngineError(ErrorOutOfMemory);
  CheckImageSize(width, height, total, knownWidth, knownHeight);
  if (rowBytes > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);

  ReserveImageOutput(out, total);
  try {
    WriteSamples(image, out, bits, rowBytes, factor);
  } catch (...) {
    TrimImageOutput(out);
    throw;
  }
  return factor;
}

void Jpeg2000Codec::Encode(IStream* in, IStream* out, const Jpeg2000EncodeParams& params) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  const bool cmyk = params.Cmyk && !params.Gray;
  const int32_t needed = params.Gray ? 1 : cmyk ? 4 : 3;
  if (params.Width < 1 || params.Height < 1 || params.Components < needed)
    ThrowEngineError(ErrorInvalidParam);
  const uint64_t width = static_cast<uint32_t>(params.Width);
  const uint64_t height = static_cast<uint32_t>(params.Height);
  const uint64_t rowBytes = width * static_cast<uint32_t>(params.Components);
  uint64_t total = 0;
  if (rowBytes > UINT32_MAX || __builtin_mul_overflow(rowBytes, height, &total))
    ThrowEngineError(ErrorInvalidFormat);
  if (in->GetSize() != total) ThrowEngineError(ErrorInvalidFormat);

  opj_cparameters_t parameters;
  OpenJpeg().opj_set_default_encoder_parameters(&parameters);
  // The colour transform is for three components only.
  parameters.tcp_mct = params.Gray || cmyk ? 0 : 1;
  // The library refuses more resolution levels than the image has halvings; small images get
  // fewer levels instead of failing.
  while (parameters.numresolution > 1 &&
         (uint64_t{1} << (parameters.numresolution - 1)) > std::min(width, height)) {
    --parameters.numresolution;
  }
  if (parameters.tcp_numlayers == 0) {
    parameters.tcp_rates[0] =
        params.Quality < 100 ? static_cast<float>((100.0 - params.Quality) * 0.25) : 0.0f;
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
  }

  const uint32_t planes = params.Gray ? 1 : cmyk ? 4 : 3;
  opj_image_cmptparm_t componentParams[4];
  std::memset(componentParams, 0, sizeof componentParams);
  for (uint32_t c = 0; c < planes; ++c) {
    componentParams[c].dx = 1;
    componentParams[c].dy = 1;
    componentParams[c].w = static_cast<OPJ_UINT32>(width);
    componentParams[c].h = static_cast<OPJ_UINT32>(height);
    componentParams[c].prec = 8;
    componentParams[c].sgnd = 0;
  }
  CodecHolder holder;
  holder.image = OpenJpeg().opj_image_create(planes, componentParams,
                                             params.Gray ? OPJ_CLRSPC_GRAY
                                             : cmyk      ? OPJ_CLRSPC_CMYK
                                                         : OPJ_CLRSPC_SRGB);
  if (!holder.image) ThrowEngineError(ErrorOutOfMemory);
  opj_image_t* image = holder.image;
  image->x0 = 0;
  image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);

  tq_array<uint8_t> row;
  row.Resize(static_cast<uint32_t>(rowBytes), false);
  const uint32_t step = static_cast<uint32_t>(params.Components);
  in->Rewind();
  for (uint64_t y = 0; y < height; ++y) {
    uint32_t filled = 0;
    while (filled < rowBytes) {
      const uint32_t n = in->Read(row.Data() + filled, static_cast<uint32_t>(rowBytes) - filled);
      if (n == 0) ThrowEngineError(ErrorInvalidFormat);
      filled += n;
    }
    const size_t base = static_cast<size_t>(y * width);
    for (uint32_t c = 0; c < planes; ++c) {
      OPJ_INT32* plane = image->comps[c].data + base;
      const uint8_t* s = row.Data() + c;
      for (uint64_t x = 0; x < width; ++x, s += step) plane[x] = *s;
    }
  }

  holder.codec = OpenJpeg().opj_create_compress(OPJ_CODEC_JP2);
  if (!holder.codec) ThrowEngineError(ErrorOutOfMemory);
  holder.Quiet();
  if (!OpenJpeg().opj_setup_encoder(holder.codec, &parameters, image)) holder.Fail(ErrorLibrary);
  out->Rewind();
  out->SetSize(0);
  holder.Open(out, true);
  if (!OpenJpeg().opj_start_compress(holder.codec, image, holder.stream) ||
      !OpenJpeg().opj_encode(holder.codec, holder.stream) ||
      !OpenJpeg().opj_end_compress(holder.codec, holder.stream)) {
    holder.Fail(ErrorLibrary);
  }
}

bool Jpeg2000Codec::GetInfo(IStream* in, Jpeg2000Info& info) {
  if (!in) ThrowEngineError(ErrorInvalidParam);
  const uint32_t opacity = OpacityChannels(in);
  CodecHolder holder;
  OpenDecoder(holder, in);
  const opj_image_t* image = holder.image;
  info.Width = image->x1 - image->x0;
  info.Height = image->y1 - image->y0;
  info.Components = opacity < image->numcomps ? image->numcomps - opacity : image->numcomps;
  switch (image->color_space) {
    case OPJ_CLRSPC_UNSPECIFIED:
    case OPJ_CLRSPC_SRGB:
    case OPJ_CLRSPC_GRAY:
    case OPJ_CLRSPC_CMYK:
      return true;
    default:
      return false;
  }
}

}  // namespace Filters
}  // namespace TQ
