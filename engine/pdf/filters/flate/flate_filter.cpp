#include "engine/pdf/filters/flate/flate_filter.h"

#include <libdeflate.h>

#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/flate/predictor_decoder.h"
#include "engine/pdf/filters/flate/z_stream.h"

namespace TQ {
namespace Filters {

void CFlateFilter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  if (in->GetSize() == 0) return;
  const int32_t predictor = GetIntParam("Predictor", 1);
  in->Rewind();
  if (predictor == 1) {
    ZStream zs(in, false, 0, false);
    zs.Inflate(out);
    zs.End();
    return;
  }

  // Parameters from the file are checked before anything is inflated.
  const int32_t bitsPerComponent = GetIntParam("BitsPerComponent", 8);
  const int32_t colors = GetIntParam("Colors", 1);
  const int32_t columns = GetIntParam("Columns", 1);
  PredictorDecoder::RowBytes(columns, colors, bitsPerComponent);

  // Most predicted streams (cross-reference streams above all) are small: they stay in
  // memory, and only large images spill into a temporary file.
  ISmartPtr<CSmartStream> inflated = CSmartStream::CreateScratch();
  {
    ZStream zs(in, false, 0, false);
    zs.Inflate(inflated.Get());
    zs.End();
  }
  PredictorDecoder decoder(inflated.Get(), predictor, columns, colors, bitsPerComponent);
  decoder.DecodeTo(out);
}

namespace {

// Sources up to this size are compressed as one buffer; larger ones are pumped through zlib in
// chunks, so that memory stays bounded.
constexpr uint64_t kWholeBufferLimit = 64ull << 20;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Deflates all that is left of `in` as one buffer, in the zlib format, at `level` (1 to 9). False,
// with nothing read or written, when the source is too large or the compressor cannot be made.
bool DeflateWhole(IStream* in, IStream* out, int32_t level) {
  const uint64_t position = in->GetPosition();
  const uint64_t size = in->GetSize();
  if (position > size || size - position > kWholeBufferLimit) return false;
  const size_t length = static_cast<size_t>(size - position);
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(level));
  if (!compressor) return false;
  // An empty source gives no output, as the streaming pump does.
  if (length == 0) return true;
  // A source that keeps its bytes in memory is compressed where it lies; any other is read into a
  // buffer first.
  uint64_t available = 0;
  const uint8_t* bytes = in->GetBuffer(available, position);
  size_t got = length;
  tq_vector<uint8_t> copy;
  if (bytes && available >= length) {
    in->Seek(size, SeekFromStart);
  } else {
    copy.resize(length);
    got = 0;
    while (got < length) {
      const uint32_t read = in->Read(copy.data() + got, static_cast<uint32_t>(length - got));
      if (read == 0) break;
      got += read;
    }
    bytes = copy.data();
  }
  tq_vector<uint8_t> packed(libdeflate_zlib_compress_bound(compressor.get(), got));
  const size_t written = libdeflate_zlib_compress(compressor.get(), bytes, got, packed.data(), packed.size());
  if (written == 0) ThrowEngineError(ErrorLibrary);
  out->Write(packed.data(), static_cast<uint32_t>(written));
  return true;
}

}  // namespace

void CFlateFilter::Encode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  int32_t level = GetIntParam("Level", -1);
  // zlib's default level; libdeflate's levels 1 to 9 match zlib's in effort and beat them in
  // time and size. Level 0 (stored) and out-of-range levels keep zlib's own handling.
  if (level == -1) level = 6;
  if (level >= 1 && level <= 9 && DeflateWhole(in, out, level)) return;
  ZStream zs(in, true, level, false);
  zs.Deflate(out);
  zs.End();
}

}  // namespace Filters
}  // namespace TQ
