// Decodes arbitrary bytes through the DCT, JPX or JBIG2 filter (chosen by the first byte; for
// JBIG2 the second byte splits the rest into globals and page data, for JPX its low bit keeps a
// palette's indices as under an indexed colour space). Any engine error is an
// acceptable answer; a crash, hang, sanitizer report or output beyond the decode limit is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/jbig2/jbig2_filter.h"
#include "engine/pdf/filters/jpeg/dct_filter.h"
#include "engine/pdf/filters/jpx/jpx_filter.h"
#include "engine/pdf/filters/params/filter_params.h"

using namespace TQ;
using namespace TQ::Filters;

namespace {

ISmartPtr<CMemoryStream> StreamOf(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
  if (size) s->Write(data, static_cast<uint32_t>(size));
  s->Rewind();
  return s;
}

class CGlobals : public CFilterParams {
 public:
  explicit CGlobals(ISmartPtr<CMemoryStream> globals) : m_globals(globals) {}
  ISmartPtr<IStream> GetStreamValue(const AString& name) override {
    if (!m_globals || name != AString("JBIG2Globals")) return nullptr;
    return ISmartPtr<IStream>(m_globals);
  }

 private:
  ISmartPtr<CMemoryStream> m_globals;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 2;
  constexpr uint64_t kOutputLimit = 16u << 20;
  if (size < kHeader || size > (1u << 20)) return 0;
  SetDecodeLimit(kOutputLimit);
  const uint8_t* body = data + kHeader;
  const size_t length = size - kHeader;

  IFilter* filter = nullptr;
  ISmartPtr<CMemoryStream> in;
  ISmartPtr<CMemoryStream> globals;
  switch (data[0] % 3) {
    case 0:
      filter = new CDCTFilter();
      in = StreamOf(body, length);
      break;
    case 1:
      filter = new CJPXFilter();
      in = StreamOf(body, length);
      break;
    default: {
      filter = new CJbig2Filter();
      const size_t split = length * data[1] / 255;
      if (split) globals = StreamOf(body, split);
      in = StreamOf(body + split, length - split);
      break;
    }
  }
  CGlobals params(globals);
  if (data[0] % 3 == 1 && (data[1] & 1)) params.SetInt(AString("Indexed"), 1);
  filter->SetParams(&params);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  try {
    filter->Decode(in.Get(), out.Get());
  } catch (const IException&) {
  }
  filter->Destroy();
  if (out->GetSize() > kOutputLimit) __builtin_trap();
  return 0;
}
