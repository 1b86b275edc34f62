/*
 * Passes bytes through unchanged in both directions, using one copy loop that runs from the
 * input's current position to its end; decoding rewinds first.
 */
#include "engine/pdf/filters/crypt_filter.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_copy.h"

namespace TQ {
namespace Filters {

namespace {

void CopyRest(IStream* in, IStream* out) {
  for (;;) {
    const uint64_t position = in->GetPosition();
    const uint64_t size = in->GetSize();
    if (position >= size) return;
    const uint64_t copied = CopyStreamRange(in, out, size - position);
    // A copy may move fewer bytes than asked, and the next round continues from there. One that
    // moves none would repeat forever, so it ends in an error.
    if (copied == 0) ThrowEngineError(ErrorOutOfRange);
    // The copy routine leaves the source's position to the caller.
    in->Seek(position + copied, SeekFromStart);
  }
}

}  // namespace

void CCryptFilter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  in->Rewind();
  CopyRest(in, out);
}

void CCryptFilter::Encode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  CopyRest(in, out);
}

}  // namespace Filters
}  // namespace TQ
