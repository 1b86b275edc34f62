// Decodes arbitrary bytes as fax data with the coding parameters taken from the first bytes,
// finds where the data ends as an inline image's would be (decoding only the bytes up to that
// end must give the same rows), and round-trips the same bytes as an image through the encoder.
// Any engine error is an acceptable answer from the decoder; a crash, hang, sanitizer report,
// output beyond the decode limit, rows that change with the bytes after the end, or an image that
// does not come back is not.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/fax/ccitt_fax_filter.h"
#include "engine/pdf/filters/fax/fax_decoder.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/params/filter_params.h"

using namespace TQ;
using namespace TQ::Filters;

namespace {

// Parameters by name; booleans are stored as 0 or 1.
class FuzzParams : public CFilterParams {
 public:
  bool GetBool(const AString& name, bool fallback) override { return GetInt(name, fallback ? 1 : 0) != 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 6;
  constexpr uint64_t kOutputLimit = 16u << 20;
  if (size < kHeader || size > (1u << 20)) return 0;
  SetDecodeLimit(kOutputLimit);
  static const int32_t kColumns[] = {1, 8, 13, 250, 1728, 2048, 40000, 2147483647};
  FuzzParams params;
  params.SetInt(AString("K"), static_cast<int8_t>(data[0]) % 3 == 0 ? -1 : static_cast<int8_t>(data[0]) % 3);
  // In 64 bits: the widest entry plus the offset would overflow an int.
  params.SetInt(AString("Columns"), static_cast<int32_t>(std::min<int64_t>(
                                        int64_t{kColumns[data[1] % 8]} + (data[1] >> 3), INT32_MAX)));
  params.SetInt(AString("Rows"), data[2] % 2 ? data[3] : 0);
  params.SetInt(AString("EndOfLine"), data[4] & 1);
  params.SetInt(AString("EncodedByteAlign"), (data[4] >> 1) & 1);
  params.SetInt(AString("EndOfBlock"), (data[4] >> 2) & 1);
  params.SetInt(AString("BlackIs1"), (data[4] >> 3) & 1);
  params.SetInt(AString("Height"), data[5]);
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  in->Write(data + kHeader, static_cast<uint32_t>(size - kHeader));

  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  IFilter* filter = new CCCITTFaxFilter();
  filter->SetParams(&params);
  bool decoded = true;
  try {
    filter->Decode(in.Get(), out.Get());
  } catch (const IException&) {
    decoded = false;
  }
  if (out->GetSize() > kOutputLimit) __builtin_trap();

  // The data's end as an inline image's, with the filter's parameters and the height as the rows.
  FaxDecodeParams fax;
  fax.K = params.GetInt(AString("K"), 0);
  fax.Columns = params.GetInt(AString("Columns"), 1728);
  fax.Rows = params.GetInt(AString("Rows"), 0);
  fax.EndOfLine = params.GetBool(AString("EndOfLine"), false);
  fax.EncodedByteAlign = params.GetBool(AString("EncodedByteAlign"), false);
  fax.EndOfBlock = params.GetBool(AString("EndOfBlock"), true);
  fax.MaxRows = data[5];
  size_t end = 0;
  if (FindFaxEnd(data + kHeader, size - kHeader, fax, end)) {
    if (end > size - kHeader) __builtin_trap();
    ISmartPtr<CMemoryStream> head = CMemoryStream::Create();
    head->Write(data + kHeader, static_cast<uint32_t>(end));
    ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
    bool complete = decoded;
    try {
      filter->Decode(head.Get(), rows.Get());
    } catch (const IException&) {
      complete = false;
    }
    uint64_t whole = 0, part = 0;
    const uint8_t* a = out->GetBuffer(whole, 0);
    const uint8_t* b = rows->GetBuffer(part, 0);
    if (complete && (whole != part || (whole && std::memcmp(a, b, whole) != 0))) __builtin_trap();
  }

  // The bytes as rows of a narrow image: encoding and decoding gives them back.
  const int32_t columns = 1 + data[1] % 64;
  const uint32_t rowBytes = (columns + 7) / 8;
  const uint32_t rows = static_cast<uint32_t>(size - kHeader) / rowBytes;
  if (rows > 0) {
    ISmartPtr<CMemoryStream> image = CMemoryStream::Create();
    const uint8_t mask = static_cast<uint8_t>(0xFF00 >> (columns % 8 ? columns % 8 : 8));
    for (uint32_t i = 0; i < rows * rowBytes; ++i) {
      const uint8_t b = (i % rowBytes == rowBytes - 1) ? data[kHeader + i] & mask : data[kHeader + i];
      image->Write(&b, 1);
    }
    FuzzParams coding;
    coding.SetInt(AString("Columns"), columns);
    coding.SetInt(AString("Rows"), static_cast<int32_t>(rows));
    coding.SetInt(AString("K"), -1);
    coding.SetInt(AString("BlackIs1"), 1);
    ISmartPtr<CMemoryStream> encoded = CMemoryStream::Create();
    ISmartPtr<CMemoryStream> decoded = CMemoryStream::Create();
    filter->SetParams(&coding);
    filter->Encode(image.Get(), encoded.Get());
    filter->Decode(encoded.Get(), decoded.Get());
    uint64_t a = 0, b = 0;
    const uint8_t* original = image->GetBuffer(a, 0);
    const uint8_t* back = decoded->GetBuffer(b, 0);
    if (a != b) __builtin_trap();
    for (uint64_t i = 0; i < a; ++i) {
      const uint8_t m = (i % rowBytes == rowBytes - 1) ? mask : 0xFF;
      if ((original[i] & m) != (back[i] & m)) __builtin_trap();
    }
  }
  filter->Destroy();
  return 0;
}
