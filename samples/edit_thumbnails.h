#pragma once
// The thumbnail step of `orvane edit … --thumbnails W H`: every page gets a thumbnail of at most
// W by H pixels (a maximum below 10 removes the pages' thumbnails).

#include <cstdint>

namespace TQ {
namespace PDF {
class CDom;
}
namespace Sample {

// A page that fails is named on stderr and the others still get theirs. The engine error of the
// first page that failed, 0 when none did.
int32_t AddThumbnails(PDF::CDom& dom, uint32_t maxWidth, uint32_t maxHeight);

}  // namespace Sample
}  // namespace TQ
