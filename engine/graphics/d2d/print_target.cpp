/*
 * Connects the platform's PDF print target to an engine stream: the callback forwards the job's
 * bytes to the stream and shares ownership of it, so the stream lives as long as the callback
 * does.
 */
#include "engine/graphics/d2d/print_target.h"

#include <algorithm>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "platform/print/print_target.h"

namespace TQ::Print {

TComPtr<IUnknown> CreateStreamPrintTarget(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> kept(stream);
  TComPtr<Platform::Print::IPrintDocumentPackageTarget> target;
  const HRESULT made = Platform::Print::CreatePdfPrintTarget(
      [kept](const uint8_t* data, size_t size) {
        while (size > 0) {
          // Write takes a 32-bit count, so a longer run goes in pieces of at most 1 GiB: 2.5 GiB
          // takes three writes.
          const uint32_t part = static_cast<uint32_t>(std::min<size_t>(size, uint32_t{1} << 30));
          if (kept->Write(data, part) != part) return false;
          data += part;
          size -= part;
        }
        return true;
      },
      target.ReleaseAndGetAddressOf());
  if (FAILED(made) || !target) ThrowEngineError(ErrorOutOfMemory);
  return TComPtr<IUnknown>(target.Get());
}

}  // namespace TQ::Print
