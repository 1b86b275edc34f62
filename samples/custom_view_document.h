#pragma once
// The built-in document of `orvane view --custom N`: a document of no file kind, shown through
// the viewer's custom controller, so that its links can be tried from the shell. Each page is
// filled with a colour of its own and carries two link areas drawn as bars: one that leads to the
// next page (the last one to the first) and one to an address naming the page.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Viewer {
class IViewableDocument;
}
namespace Sample {

// The most pages the built-in document has.
constexpr uint32_t kMaxCustomPages = 100000;

// Letter pages in points, 72 units per inch. The local link covers (72, 72)-(272, 112) and leads
// to the point (0, 100) of the next page; the external one covers (72, 144)-(272, 184) and leads
// to https://example.org/page/N (N from 1).
ISmartPtr<Viewer::IViewableDocument> CreateCustomViewDocument(uint32_t pages);

}  // namespace Sample
}  // namespace TQ
