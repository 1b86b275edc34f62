#pragma once
// The copy routines that the stream classes share.

#include <cstdint>

namespace TQ {

class IStream;

// Copies up to `count` bytes from the source's position to the target's position and returns
// the bytes copied. Either side's own memory is used directly when it holds the whole range;
// otherwise the bytes pass through a transfer buffer. The source's position afterwards depends
// on the path taken, so callers position it themselves before further use.
uint64_t CopyStreamRange(IStream* source, IStream* target, uint64_t count);

// Fills the new, empty stream `to` with the whole content of `from` and leaves `to` at the position
// `from` had, so that `to` can stand in for `from`. An empty `from` copies nothing.
void CopyStreamContent(IStream* from, IStream* to);

// Appends the whole content of `source` (from its start) at the target's position. A copy
// that stops short raises `shortCopyError`: a stream is never silently truncated.
void AppendWholeStream(IStream* source, IStream* target, int32_t shortCopyError);

}  // namespace TQ
