/*
 * Decodes JPEG 2000 data into packed sample rows, encodes 8-bit interleaved rows as JP2 and reads
 * header facts, all through OpenJPEG. The library reaches the engine streams through C callbacks
 * that share a StreamContext, and a CodecHolder owns that context together with the codec, stream
 * and image of one operation. Decoding detects the format, reads the header, checks sizes, lets
 * the library decode, checks the components again and only then writes rows. Encoding fills the
 * library's image from the input first and empties the output just before compression starts. An
 * engine error caught in a callback waits in the context until Fail raises it.
 */
#include "engine/pdf/filters/jpeg2000_codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/tq_array.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/image_output.h"

namespace TQ {
namespace Filters {

namespace {

const uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
// The last four bytes of the signature above; DetectFormat also accepts them alone at the start of
// the data.
const uint8_t kJp2Magic[4] = {0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kCodestreamMagic[4] = {0xFF, 0x4F, 0xFF, 0x51};

// ---- the library's stream over an engine stream ------------------------------------------
// The library is C: the callbacks catch every engine error, keep its code and report a plain
// failure; the code is raised again once the library call has returned.

struct StreamContext {
  // Borrowed: the holder never frees it, so it must outlive the library's stream.
  IStream* stream;
  bool writing;
  // 0 while no callback has caught an error; the first code stays, since later failures tend to
  // follow from it.
  EngineErrorCode code;
};

// Rethrows the exception being handled to learn its type, so it may be called only inside a catch
// block: without a current exception `throw;` ends the process. It is noexcept because nothing may
// unwind through the library's C frames.
void KeepCode(StreamContext* ctx) noexcept {
  try {
    throw;
  } catch (const IException& e) {
    if (ctx->code == 0) ctx->code = e.GetCode();
  } catch (...) {
    // Exceptions outside the engine's own hierarchy, such as std::bad_alloc, carry no engine code.
    if (ctx->code == 0) ctx->code = ErrorLibrary;
  }
}

constexpr OPJ_SIZE_T kStreamFailed = static_cast<OPJ_SIZE_T>(-1);
// The library counts in OPJ_SIZE_T, the engine streams in 32 bits: each transfer is capped at 1
// GiB before the narrowing cast.
constexpr uint32_t kMaxTransfer = 1u << 30;

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  try {
    const uint32_t n =
        ctx->stream->Read(buffer, static_cast<uint32_t>(std::min<OPJ_SIZE_T>(count, kMaxTransfer)));
    // The library takes -1 as the end of the data; a plain 0 would make it ask again without end.
    // Fewer bytes than asked for are fine, as it comes back for the rest.
    return n ? n : kStreamFailed;
  } catch (...) {
    KeepCode(ctx);
    return kStreamFailed;
  }
}

// Gives back the whole count or a failure, never a partial count. A request of 2.5 GiB goes out as
// 1, 1 and 0.5 GiB.
OPJ_SIZE_T WriteStream(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* ctx = static_cast<StreamContext*>(user);
  try {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    OPJ_SIZE_T done = 0;
    while (done < count) {
      const auto n = static_cast<uint32_t>(std::min<OPJ_SIZE_T>(count - done, kMaxTransfer));
      // A short write throws nothing and so leaves no code: Fail then raises the code its caller
      // passes.
      if (ctx->stream->Write(bytes + done, n) != n) return kStreamFailed;
      done += n;
    }
    return count;
  } catch (...) {
    KeepCode(ctx);
    return kStreamFailed;
  }
}

// Returns the distance really moved, which can be less than `count`, or -1 on failure.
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
      // Only a forward skip that went nowhere is a failure; skipping 0 bytes is a success that
      // returns 0.
      return moved == 0 && count > 0 ? -1 : static_cast<OPJ_OFF_T>(moved);
    }
    // The magnitude is built without negating `count` itself, which would overflow for the lowest
    // value: -5 gives 4, then 5.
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
    // As in SkipStream, the output grows first so that the position asked for exists.
    if (ctx->writing && target > s->GetSize()) s->SetSize(target);
    s->Seek(target, SeekFromStart);
    // A stream that stops short of the target counts as a failed seek, even though nothing was
    // thrown.
    return s->GetPosition() == target ? OPJ_TRUE : OPJ_FALSE;
  } catch (...) {
    KeepCode(ctx);
    return OPJ_FALSE;
  }
}

// Replaces the library's message output; failures are seen through return values instead.
void Silent(const char*, void*) {}

// Owners of the library's objects.
struct CodecHolder {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  // The library's stream keeps the address of this member, so the holder has to stay where it is
  // while the stream lives.
  StreamContext context{};
  CodecHolder() = default;
  // Deleting the copy also rules out a move: either would destroy the library's objects twice and
  // leave the stream pointing at the old context.
  CodecHolder(const CodecHolder&) = delete;
  CodecHolder& operator=(const CodecHolder&) = delete;
  // Runs on thrown errors too; pointers still null belong to steps that were not reached.
  ~CodecHolder() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }

  // Does not rewind: the library starts at the current position of `s`, so DetectFormat and Encode
  // leave it at 0 beforehand. Meant for one call per holder, as a second would overwrite `stream`.
  void Open(IStream* s, bool writing) {
    context.stream = s;
    context.writing = writing;
    const uint64_t size = s->GetSize();
    // A reader's buffer is no larger than its input: 300 bytes of data get at most 300, and empty
    // data gets 1 rather than 0. A writer's stream is still empty here, so its size says nothing.
    const uint64_t chunk =
        writing ? StandardChunkSize() : std::max<uint64_t>(1, std::min<uint64_t>(StandardChunkSize(), size));
    stream = opj_stream_create(static_cast<OPJ_SIZE_T>(chunk), writing ? OPJ_FALSE : OPJ_TRUE);
    if (!stream) ThrowEngineError(ErrorOutOfMemory);
    // No free function is given, because the context belongs to the holder.
    opj_stream_set_user_data(stream, &context, nullptr);
    if (!writing) {
      // Lets the library work out how many bytes are left when it checks lengths in the data.
      opj_stream_set_user_data_length(stream, size);
      opj_stream_set_read_function(stream, ReadStream);
    } else {
      opj_stream_set_write_function(stream, WriteStream);
    }
    opj_stream_set_skip_function(stream, SkipStream);
    opj_stream_set_seek_function(stream, SeekStream);
  }

  // Needs `codec`; called right after its creation so that setup and header reading are silent
  // already.
  void Quiet() {
    opj_set_info_handler(codec, Silent, nullptr);
    opj_set_warning_handler(codec, Silent, nullptr);
    opj_set_error_handler(codec, Silent, nullptr);
  }

  // A failed library call: the stream's own error when it had one, else `code`.
  [[noreturn]] void Fail(EngineErrorCode code) { ThrowEngineError(context.code ? context.code : code); }
};

// The codec that the signature asks for; ErrorInvalidFormat for anything else.
OPJ_CODEC_FORMAT DetectFormat(IStream* in) {
  uint8_t head[12] = {};
  in->Rewind();
  uint32_t got = 0;
  // Read may deliver less than asked for; data shorter than 12 bytes simply leaves `got` lower,
  // and the comparisons below check it first.
  while (got < sizeof head) {
    const uint32_t n = in->Read(head + got, sizeof head - got);
    if (n == 0) break;
    got += n;
  }
  in->Rewind();
  if (got == sizeof head && std::memcmp(head, kJp2Signature, sizeof head) == 0) return OPJ_CODEC_JP2;
  if (got >= 4 && std::memcmp(head, kJp2Magic, 4) == 0) return OPJ_CODEC_JP2;
  // A bare codestream without the JP2 boxes around it needs the other decoder.
  if (got >= 4 && std::memcmp(head, kCodestreamMagic, 4) == 0) return OPJ_CODEC_J2K;
  ThrowEngineError(ErrorInvalidFormat);
}

// On return the image holds header facts only, no samples. Detection comes first because it moves
// the stream's position.
void OpenDecoder(CodecHolder& holder, IStream* in) {
  const OPJ_CODEC_FORMAT format = DetectFormat(in);
  holder.Open(in, false);
  holder.codec = opj_create_decompress(format);
  if (!holder.codec) ThrowEngineError(ErrorOutOfMemory);
  holder.Quiet();
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(holder.codec, &parameters)) holder.Fail(ErrorInvalidFormat);
  // The image pointer is stored directly in the holder, so it is released when Fail throws.
  if (!opj_read_header(holder.stream, holder.codec, &holder.image) || !holder.image) {
    holder.Fail(ErrorInvalidFormat);
  }
}

// The depths WriteSamples can pack. Any other, such as 12 bits, makes Decode return without output
// and without an error.
bool SupportedPrecision(uint32_t precision) {
  return precision == 1 || precision == 2 || precision == 4 || precision == 8 || precision == 16;
}

// Every component must have the first one's geometry and precision: rows are built from the
// first component's size, and the others are read at the same indexes.
void CheckComponents(const opj_image_t* image, bool decoded) {
  if (image->numcomps == 0 || !image->comps) ThrowEngineError(ErrorInvalidFormat);
  const opj_image_comp_t& first = image->comps[0];
  for (uint32_t c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // An image whose second component has dx 2 beside a first with dx 1 (subsampled chroma) raises
    // ErrorInvalidFormat.
    if (comp.w != first.w || comp.h != first.h || comp.dx != first.dx || comp.dy != first.dy ||
        comp.prec != first.prec || comp.factor != first.factor) {
      ThrowEngineError(ErrorInvalidFormat);
    }
    // After the header alone `data` is still null, so this is asked only once decoding is done.
    if (decoded && !comp.data) ThrowEngineError(ErrorInvalidFormat);
  }
}

// Writes the decoded samples row by row.
void WriteSamples(const opj_image_t* image, IStream* out, uint64_t rowBytes) {
  const uint32_t components = image->numcomps;
  const uint32_t width = image->comps[0].w;
  const uint32_t height = image->comps[0].h;
  const uint32_t precision = image->comps[0].prec;
  tq_array<uint8_t> row;
  // The cast loses nothing: Decode has refused rows longer than UINT32_MAX.
  row.Resize(static_cast<uint32_t>(rowBytes), true);
  uint8_t* bytes = row.Data();
  for (uint32_t y = 0; y < height; ++y) {
    // Widened before multiplying: row 70000 of an image 70000 wide starts at sample 4,900,000,000,
    // beyond 32 bits.
    const size_t base = size_t{y} * width;
    if (precision == 8) {
      uint8_t* p = bytes;
      if (components == 1) {
        const OPJ_INT32* s = image->comps[0].data + base;
        for (uint32_t x = 0; x < width; ++x) p[x] = static_cast<uint8_t>(s[x]);
      } else {
        for (uint32_t x = 0; x < width; ++x) {
          for (uint32_t c = 0; c < components; ++c)
            *p++ = static_cast<uint8_t>(image->comps[c].data[base + x]);
        }
      }
    } else if (precision == 16) {
      uint8_t* p = bytes;
      for (uint32_t x = 0; x < width; ++x) {
        for (uint32_t c = 0; c < components; ++c) {
          // Written high byte first: 0x1234 becomes 0x12, 0x34.
          const auto v = static_cast<uint16_t>(image->comps[c].data[base + x]);
          *p++ = static_cast<uint8_t>(v >> 8);
          *p++ = static_cast<uint8_t>(v);
        }
      }
    } else {
      // Samples are OR-ed in, so bits of the previous row would show through without this. It also
      // leaves the padding at the row's end 0.
      std::memset(bytes, 0, static_cast<size_t>(rowBytes));
      // Keeps higher bits of a sample out of its neighbours: 2 bits give mask 3.
      const uint32_t mask = (1u << precision) - 1;
      uint64_t bit = 0;
      for (uint32_t x = 0; x < width; ++x) {
        for (uint32_t c = 0; c < components; ++c) {
          // The first sample takes the highest bits. With 2 bits per sample and `bit` at 4, the
          // shift is 8 - 2 - 4 = 2, so the third sample lands in bits 3 and 2 of the byte.
          const uint32_t v = static_cast<uint32_t>(image->comps[c].data[base + x]) & mask;
          // Samples of 1, 2 and 4 bits never straddle a byte.
          bytes[bit >> 3] |= static_cast<uint8_t>(v << (8 - precision - (bit & 7)));
          bit += precision;
        }
      }
    }
    out->Write(bytes, static_cast<uint32_t>(rowBytes));
  }
}

}  // namespace

// `out` is untouched until every check has passed and the library has decoded the whole image; an
// error before that leaves its contents alone.
void Jpeg2000Codec::Decode(IStream* in, IStream* out, int32_t knownWidth, int32_t knownHeight) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  CodecHolder holder;
  OpenDecoder(holder, in);
  opj_image_t* image = holder.image;

  // The header's sizes are checked before the library allocates the image.
  CheckComponents(image, false);
  const opj_image_comp_t& first = image->comps[0];
  if (!SupportedPrecision(first.prec)) return;
  const uint64_t rowBytes = ImageRowBytes(first.w, image->numcomps, first.prec);
  uint64_t total = 0;
  // A one-component image of 8000 × 8000 at 1 bit packs into 8,000,000 bytes but counts 64,000,000
  // samples here.
  uint64_t samples = 0;
  // Width times height of two 32-bit values always fits 64 bits; only the further factors need the
  // overflow check.
  if (__builtin_mul_overflow(rowBytes, uint64_t{first.h}, &total) ||
      __builtin_mul_overflow(uint64_t{first.w} * first.h, uint64_t{image->numcomps}, &samples)) {
    ThrowEngineError(ErrorOutOfMemory);
  }
  CheckImageSize(first.w, first.h, total, knownWidth, knownHeight);
  // The library keeps every sample in 32 bits: images of few bits per sample would need far
  // more memory than their output, so each sample counts at least one byte against the limit.
  CheckImageSize(first.w, first.h, samples, knownWidth, knownHeight);

  // Raises the input stream's own error if a callback kept one, otherwise ErrorInvalidFormat.
  if (!opj_decode(holder.codec, holder.stream, image) || !opj_end_decompress(holder.codec, holder.stream)) {
    holder.Fail(ErrorInvalidFormat);
  }
  // A palette or channel definitions may have changed the components.
  CheckComponents(image, true);
  const opj_image_comp_t& decoded = image->comps[0];
  if (!SupportedPrecision(decoded.prec)) return;
  // Computed afresh: a palette can turn one component into three, which makes the rows longer than
  // the header suggested.
  const uint64_t finalRow = ImageRowBytes(decoded.w, image->numcomps, decoded.prec);
  uint64_t finalTotal = 0;
  if (__builtin_mul_overflow(finalRow, uint64_t{decoded.h}, &finalTotal)) ThrowEngineError(ErrorOutOfMemory);
  CheckImageSize(decoded.w, decoded.h, finalTotal, knownWidth, knownHeight);
  // Row buffer and Write both take 32-bit lengths.
  if (finalRow > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  if (finalTotal == 0) return;

  ReserveImageOutput(out, finalTotal);
  // Only the writing is guarded, as errors raised earlier come before the output is reserved.
  try {
    WriteSamples(image, out, finalRow);
  } catch (...) {
    TrimImageOutput(out);
    throw;
  }
}

// Takes 8-bit interleaved rows of Width × Components bytes. Components may exceed what is encoded:
// the extra bytes of each pixel are skipped, and Gray uses just the first.
void Jpeg2000Codec::Encode(IStream* in, IStream* out, const Jpeg2000EncodeParams& params) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  const int32_t needed = params.Gray ? 1 : 3;
  if (params.Width < 1 || params.Height < 1 || params.Components < needed)
    ThrowEngineError(ErrorInvalidParam);
  const uint64_t width = static_cast<uint32_t>(params.Width);
  const uint64_t height = static_cast<uint32_t>(params.Height);
  const uint64_t rowBytes = width * static_cast<uint32_t>(params.Components);
  uint64_t total = 0;
  if (rowBytes > UINT32_MAX || __builtin_mul_overflow(rowBytes, height, &total))
    ThrowEngineError(ErrorInvalidFormat);
  // The size must match exactly: 640 × 480 with 4 components needs 1,228,800 bytes, and a longer
  // input is refused like a shorter one.
  if (in->GetSize() != total) ThrowEngineError(ErrorInvalidFormat);

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  // The colour transform works on three components, so grey goes without it.
  parameters.tcp_mct = params.Gray ? 0 : 1;
  // The library refuses more resolution levels than the image has halvings; small images get
  // fewer levels instead of failing.
  while (parameters.numresolution > 1 &&
         (uint64_t{1} << (parameters.numresolution - 1)) > std::min(width, height)) {
    // From the library's default of 6 levels, a 20 × 100 image goes to 5: 2^5 = 32 exceeds 20, 2^4
    // = 16 does not.
    --parameters.numresolution;
  }
  if (parameters.tcp_numlayers == 0) {
    // The rate is a compression ratio: quality 80 gives 20 × 0.25 = 5, about 5:1, and quality 0
    // gives 25. From 100 on it is 0, which sets no limit.
    parameters.tcp_rates[0] =
        params.Quality < 100 ? static_cast<float>((100.0 - params.Quality) * 0.25) : 0.0f;
    parameters.tcp_numlayers = 1;
    // Makes the library allocate its layers by the rates set above.
    parameters.cp_disto_alloc = 1;
  }

  const uint32_t planes = params.Gray ? 1 : 3;
  opj_image_cmptparm_t componentParams[3];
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
  // Owned by the holder at once, so input errors in the copy loop below still free it.
  holder.image = opj_image_create(planes, componentParams, params.Gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  if (!holder.image) ThrowEngineError(ErrorOutOfMemory);
  opj_image_t* image = holder.image;
  // The image's extent on the reference grid is set by hand, since the creation call fills in the
  // components only.
  image->x0 = 0;
  image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);

  tq_array<uint8_t> row;
  row.Resize(static_cast<uint32_t>(rowBytes), false);
  // The distance between pixels in the input, which can be larger than the number of planes.
  const uint32_t step = static_cast<uint32_t>(params.Components);
  in->Rewind();
  for (uint64_t y = 0; y < height; ++y) {
    uint32_t filled = 0;
    while (filled < rowBytes) {
      const uint32_t n = in->Read(row.Data() + filled, static_cast<uint32_t>(rowBytes) - filled);
      // The input ended before the size it reported.
      if (n == 0) ThrowEngineError(ErrorInvalidFormat);
      filled += n;
    }
    const size_t base = static_cast<size_t>(y * width);
    for (uint32_t c = 0; c < planes; ++c) {
      OPJ_INT32* plane = image->comps[c].data + base;
      // Splits the pixels into planes: with 4 input components, plane 1 takes bytes 1, 5, 9 and so
      // on, while byte 3 of each pixel is never read.
      const uint8_t* s = row.Data() + c;
      for (uint64_t x = 0; x < width; ++x, s += step) plane[x] = *s;
    }
  }

  holder.codec = opj_create_compress(OPJ_CODEC_JP2);
  if (!holder.codec) ThrowEngineError(ErrorOutOfMemory);
  holder.Quiet();
  if (!opj_setup_encoder(holder.codec, &parameters, image)) holder.Fail(ErrorLibrary);
  // Emptied only now, so bad input or a refused setup leaves the old contents in place. Open must
  // follow, because the library writes from the current position.
  out->Rewind();
  out->SetSize(0);
  holder.Open(out, true);
  // The three calls must run in this order, and the first failure stops the rest. What was written
  // by then stays in `out`.
  if (!opj_start_compress(holder.codec, image, holder.stream) || !opj_encode(holder.codec, holder.stream) ||
      !opj_end_compress(holder.codec, holder.stream)) {
    holder.Fail(ErrorLibrary);
  }
}

// Reads the header without decoding samples. `info` is filled in even when the result is false.
bool Jpeg2000Codec::GetInfo(IStream* in, Jpeg2000Info& info) {
  if (!in) ThrowEngineError(ErrorInvalidParam);
  CodecHolder holder;
  OpenDecoder(holder, in);
  const opj_image_t* image = holder.image;
  // The size comes from the reference grid, not from a component's own width, which is smaller
  // when that component is subsampled.
  info.Width = image->x1 - image->x0;
  info.Height = image->y1 - image->y0;
  info.Components = image->numcomps;
  switch (image->color_space) {
    case OPJ_CLRSPC_UNSPECIFIED:
    case OPJ_CLRSPC_SRGB:
    case OPJ_CLRSPC_GRAY:
    case OPJ_CLRSPC_CMYK:
      return true;
    // Luma-chroma spaces such as sYCC, and spaces the library does not know, end up here.
    default:
      return false;
  }
}

}  // namespace Filters
}  // namespace TQ
