#include "engine/pdf/filters/jpeg/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

// The library's headers need size_t and FILE declared before them.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/image_output.h"

namespace TQ {
namespace Filters {

namespace {

// Progressive files may hold any number of scans, and each one runs over the whole image; a
// damaged or hostile file with thousands of them would take minutes to decode.
constexpr int kMaxScans = 1000;
constexpr int kMaxDimension = JPEG_MAX_DIMENSION;

// The library is C: errors leave it by longjmp to the frame that called setjmp, never by a C++
// exception. Errors of the engine streams that the source and destination call are caught,
// kept here, and turned into the same jump; they are raised again once the library is left.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  EngineErrorCode code;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (err->code == 0) {
    err->code = cinfo->err->msg_code == JERR_OUT_OF_MEMORY ? ErrorOutOfMemory : ErrorInvalidFormat;
  }
  std::longjmp(err->jump, 1);
}

// Warnings are counted (the library looks at the count) but never printed.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) cinfo->err->num_warnings++;
}

void OutputMessage(j_common_ptr) {}

void InitErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.code = 0;
}

// Keeps the first engine error code of a stream call; the caller then jumps out of the library.
void KeepCode(ErrorManager* err) noexcept {
  try {
    throw;
  } catch (const IException& e) {
    if (err->code == 0) err->code = e.GetCode();
  } catch (...) {
    if (err->code == 0) err->code = ErrorLibrary;
  }
}

void CountScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_NOT_COMPILED);
  }
}

// ---- source: the engine stream from the start-of-image marker on -------------------------

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

struct Source {
  jpeg_source_mgr pub;
  IStream* stream;
  uint64_t start;
  JOCTET* buffer;
  uint32_t bufferSize;
  // The stream's own memory holds all of the data: the library reads it in place.
  bool inPlace;
  bool exhausted;
  ErrorManager* err;
};

Source* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<Source*>(cinfo->src); }

void InitSource(j_decompress_ptr cinfo) {
  Source* src = SourceOf(cinfo);
  bool failed = false;
  try {
    const uint64_t size = src->stream->GetSize();
    uint64_t count = 0;
    uint8_t* memory = src->stream->GetBuffer(count, src->start);
    if (memory && count == size - src->start) {
      src->inPlace = true;
      src->pub.next_input_byte = memory;
      src->pub.bytes_in_buffer = static_cast<size_t>(count);
    } else {
      src->stream->Seek(src->start, SeekFromStart);
    }
  } catch (...) {
    KeepCode(src->err);
    failed = true;
  }
  if (failed) ErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  Source* src = SourceOf(cinfo);
  uint32_t read = 0;
  if (!src->inPlace && !src->exhausted) {
    bool failed = false;
    try {
      read = src->stream->Read(src->buffer, src->bufferSize);
    } catch (...) {
      KeepCode(src->err);
      failed = true;
    }
    if (failed) ErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
  }
  if (read == 0) {
    // Truncated data: an end-of-image marker lets the library finish the image with what it has.
    src->exhausted = true;
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = read;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  Source* src = SourceOf(cinfo);
  const auto wanted = static_cast<unsigned long>(count);
  if (wanted <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += wanted;
    src->pub.bytes_in_buffer -= wanted;
    return;
  }
  const uint64_t beyond = wanted - src->pub.bytes_in_buffer;
  src->pub.next_input_byte = nullptr;
  src->pub.bytes_in_buffer = 0;
  if (src->inPlace || src->exhausted) return;
  bool failed = false;
  try {
    src->stream->Seek(beyond, SeekForward);
  } catch (...) {
    KeepCode(src->err);
    failed = true;
  }
  if (failed) ErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
}

void TermSource(j_decompress_ptr) {}

// The offset of the first FF D8 in `in`; ErrorInvalidFormat when there is none.
uint64_t FindStartOffset(IStream* in) {
  in->Rewind();
  const uint64_t size = in->GetSize();
  uint64_t count = 0;
  if (const uint8_t* memory = in->GetBuffer(count, 0); memory && count == size) {
    for (uint64_t i = 0; i + 1 < size; ++i) {
      if (memory[i] == 0xFF && memory[i + 1] == 0xD8) return i;
    }
    ThrowEngineError(ErrorInvalidFormat);
  }
  uint8_t chunk[4096];
  uint64_t offset = 0;  // stream offset of chunk[0]
  bool lastWasFF = false;
  for (;;) {
    const uint32_t n = in->Read(chunk, sizeof chunk);
    if (n == 0) break;
    if (lastWasFF && chunk[0] == 0xD8) return offset - 1;
    for (uint32_t i = 0; i + 1 < n; ++i) {
      if (chunk[i] == 0xFF && chunk[i + 1] == 0xD8) return offset + i;
    }
    lastWasFF = chunk[n - 1] == 0xFF;
    offset += n;
  }
  ThrowEngineError(ErrorInvalidFormat);
}

struct DecodeJob {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Source src;
  jpeg_progress_mgr progress;
  bool created;
  // Header query only: stop after the header.
  bool headerOnly;
  int32_t knownWidth;
  int32_t knownHeight;
  uint32_t denominator;
  IStream* out;
  tq_array<uint8_t>* row;
  bool reserved;
};

void SetupSource(DecodeJob* job) {
  job->src.pub.init_source = InitSource;
  job->src.pub.fill_input_buffer = FillInputBuffer;
  job->src.pub.skip_input_data = SkipInputData;
  job->src.pub.resync_to_restart = jpeg_resync_to_restart;
  job->src.pub.term_source = TermSource;
  job->src.pub.next_input_byte = nullptr;
  job->src.pub.bytes_in_buffer = 0;
  job->src.err = &job->err;
  job->cinfo.src = &job->src.pub;
  job->progress.progress_monitor = CountScans;
  job->cinfo.progress = &job->progress;
}

// Everything that may end in the library's error exit runs in this frame, and it holds nothing
// that needs destroying: the jump back past it skips no destructor. Engine errors thrown here
// (the output stream, the size checks) leave by the ordinary way, outside the library.
bool RunDecode(DecodeJob* job) {
  if (setjmp(job->err.jump)) return false;
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  SetupSource(job);
  j_decompress_ptr cinfo = &job->cinfo;
  // The library takes the image size from the header; this only gives it a start.
  cinfo->image_width = static_cast<JDIMENSION>(std::max(1, job->knownWidth));
  cinfo->image_height = static_cast<JDIMENSION>(std::max(1, job->knownHeight));
  jpeg_read_header(cinfo, TRUE);
  if (job->headerOnly) return true;

  if (job->denominator == 2 || job->denominator == 4 || job->denominator == 8) {
    cinfo->scale_num = 1;
    cinfo->scale_denom = job->denominator;
  }
  jpeg_calc_output_dimensions(cinfo);
  const uint64_t rowBytes = ImageRowBytes(cinfo->output_width, uint64_t(cinfo->output_components), 8);
  const uint64_t total = rowBytes * cinfo->output_height;
  // Checked before the library allocates anything for the whole image (progressive files keep
  // all coefficients), and before the output is sized.
  CheckImageSize(cinfo->image_width, cinfo->image_height, total, job->knownWidth, job->knownHeight);
  job->row->Resize(static_cast<uint32_t>(rowBytes), false);

  jpeg_start_decompress(cinfo);
  ReserveImageOutput(job->out, total);
  job->reserved = true;
  JSAMPROW row = job->row->Data();
  while (cinfo->output_scanline < cinfo->output_height) {
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    job->out->Write(row, static_cast<uint32_t>(rowBytes));
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// Runs the decoder over `in`; leaves the header in job->cinfo for the caller to read before the
// job is destroyed.
class CDecoder {
 public:
  CDecoder(IStream* in, IStream* out, bool headerOnly, int32_t knownWidth, int32_t knownHeight,
           uint32_t denominator = 1) {
    std::memset(&m_job, 0, sizeof m_job);
    InitErrors(m_job.err);
    m_job.cinfo.err = &m_job.err.pub;
    m_job.src.stream = in;
    m_job.headerOnly = headerOnly;
    m_job.knownWidth = knownWidth;
    m_job.knownHeight = knownHeight;
    m_job.denominator = denominator;
    m_job.out = out;
    m_job.row = &m_row;
    m_job.src.start = FindStartOffset(in);
    const uint64_t rest = in->GetSize() - m_job.src.start;
    m_buffer.Resize(
        static_cast<uint32_t>(std::max<uint64_t>(1, std::min<uint64_t>(StandardChunkSize(), rest))), false);
    m_job.src.buffer = m_buffer.Data();
    m_job.src.bufferSize = m_buffer.Capacity();
  }
  ~CDecoder() {
    if (m_job.created) jpeg_destroy_decompress(&m_job.cinfo);
  }
  CDecoder(const CDecoder&) = delete;
  CDecoder& operator=(const CDecoder&) = delete;

  void Run() {
    bool ok;
    try {
      ok = RunDecode(&m_job);
    } catch (...) {
      if (m_job.reserved) TrimImageOutput(m_job.out);
      throw;
    }
    if (!ok) {
      if (m_job.reserved) TrimImageOutput(m_job.out);
      ThrowEngineError(m_job.err.code ? m_job.err.code : ErrorInvalidFormat);
    }
  }

  const jpeg_decompress_struct& Info() const { return m_job.cinfo; }

 private:
  DecodeJob m_job;
  tq_array<uint8_t> m_buffer;
  tq_array<uint8_t> m_row;
};

// ---- destination: the engine stream, emptied when compression starts ---------------------

struct Destination {
  jpeg_destination_mgr pub;
  IStream* stream;
  JOCTET* buffer;
  uint32_t bufferSize;
  ErrorManager* err;
};

Destination* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<Destination*>(cinfo->dest); }

void WriteOrExit(j_compress_ptr cinfo, uint32_t count) {
  Destination* dest = DestinationOf(cinfo);
  bool failed = false;
  try {
    if (count) dest->stream->Write(dest->buffer, count);
  } catch (...) {
    KeepCode(dest->err);
    failed = true;
  }
  if (failed) ErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
}

void InitDestination(j_compress_ptr cinfo) {
  Destination* dest = DestinationOf(cinfo);
  bool failed = false;
  try {
    dest->stream->SetSize(0);
    dest->stream->Rewind();
  } catch (...) {
    KeepCode(dest->err);
    failed = true;
  }
  if (failed) ErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = dest->bufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  Destination* dest = DestinationOf(cinfo);
  // The library calls this only when the whole buffer is full.
  WriteOrExit(cinfo, dest->bufferSize);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = dest->bufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  Destination* dest = DestinationOf(cinfo);
  WriteOrExit(cinfo, dest->bufferSize - static_cast<uint32_t>(dest->pub.free_in_buffer));
}

struct EncodeJob {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  Destination dest;
  bool created;
  IStream* in;
  int32_t quality;
  int32_t components;
  int32_t width;
  int32_t height;
  uint8_t* row;
  uint32_t rowBytes;
};

// Same rule as RunDecode: nothing in this frame needs destroying.
bool RunEncode(EncodeJob* job) {
  if (setjmp(job->err.jump)) return false;
  jpeg_create_compress(&job->cinfo);
  job->created = true;
  j_compress_ptr cinfo = &job->cinfo;
  job->dest.pub.init_destination = InitDestination;
  job->dest.pub.empty_output_buffer = EmptyOutputBuffer;
  job->dest.pub.term_destination = TermDestination;
  job->dest.err = &job->err;
  cinfo->dest = &job->dest.pub;

  cinfo->image_width = static_cast<JDIMENSION>(job->width);
  cinfo->image_height = static_cast<JDIMENSION>(job->height);
  cinfo->input_components = job->components;
  cinfo->in_color_space = job->components == 3 ? JCS_RGB : job->components == 4 ? JCS_CMYK : JCS_GRAYSCALE;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job->quality, TRUE);

  job->in->Rewind();
  jpeg_start_compress(cinfo, TRUE);
  JSAMPROW row = job->row;
  while (cinfo->next_scanline < cinfo->image_height) {
    // Input that ends early leaves the buffer as it was: the image stays whole, and the loop
    // ends with the last scanline whatever the input holds.
    uint32_t filled = 0;
    while (filled < job->rowBytes) {
      const uint32_t n = job->in->Read(job->row + filled, job->rowBytes - filled);
      if (n == 0) break;
      filled += n;
    }
    if (jpeg_write_scanlines(cinfo, &row, 1) != 1) ERREXIT(cinfo, JERR_CANT_SUSPEND);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

void JpegCodec::Decode(IStream* in, IStream* out, int32_t knownWidth, int32_t knownHeight,
                       uint32_t denominator) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  if (in->GetSize() <= 3) return;
  CDecoder decoder(in, out, false, knownWidth, knownHeight, denominator);
  decoder.Run();
}

void JpegCodec::Encode(IStream* in, IStream* out, int32_t quality, int32_t components, int32_t width,
                       int32_t height) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension || components < 1 ||
      components > 4) {
    ThrowEngineError(ErrorInvalidParam);
  }
  const uint32_t rowBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(components);
  tq_array<uint8_t> row;
  row.Resize(rowBytes, true);
  const uint64_t inputSize = in->GetSize();
  tq_array<uint8_t> buffer;
  buffer.Resize(
      static_cast<uint32_t>(std::min<uint64_t>(StandardChunkSize(), std::max<uint64_t>(inputSize, 4096))),
      false);

  EncodeJob job;
  std::memset(&job, 0, sizeof job);
  InitErrors(job.err);
  job.cinfo.err = &job.err.pub;
  job.dest.stream = out;
  job.dest.buffer = buffer.Data();
  job.dest.bufferSize = buffer.Capacity();
  job.in = in;
  job.quality = quality;
  job.components = components;
  job.width = width;
  job.height = height;
  job.row = row.Data();
  job.rowBytes = rowBytes;

  bool ok = false;
  try {
    ok = RunEncode(&job);
  } catch (...) {
    if (job.created) jpeg_destroy_compress(&job.cinfo);
    throw;
  }
  if (job.created) jpeg_destroy_compress(&job.cinfo);
  if (!ok) ThrowEngineError(job.err.code ? job.err.code : ErrorInvalidFormat);
}

bool JpegCodec::GetInfo(IStream* in, JpegInfo& info, bool density) {
  if (!in) ThrowEngineError(ErrorInvalidParam);
  if (in->GetSize() <= 3) ThrowEngineError(ErrorInvalidFormat);
  CDecoder decoder(in, nullptr, true, 0, 0);
  decoder.Run();
  const jpeg_decompress_struct& cinfo = decoder.Info();
  info.Width = cinfo.image_width;
  info.Height = cinfo.image_height;
  info.Components = cinfo.num_components;
  if (density) {
    info.DensityX = cinfo.X_density;
    info.DensityY = cinfo.Y_density;
    info.DensityUnit = cinfo.saw_JFIF_marker ? cinfo.density_unit : 0;
  }
  return cinfo.out_color_space == JCS_GRAYSCALE || cinfo.out_color_space == JCS_RGB ||
         cinfo.out_color_space == JCS_CMYK;
}

}  // namespace Filters
}  // namespace TQ
