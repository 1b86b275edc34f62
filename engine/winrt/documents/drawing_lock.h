#pragma once
// One lock a document for whoever draws its pages off the viewer's own path (the print thread,
// RenderPage): the engine's drawing of one document is not safe from two threads at once.

#include <memory>
#include <mutex>

namespace TQ {
class IBaseDocument;
}

namespace TQ::UWP {

using DrawingLock = std::shared_ptr<std::recursive_mutex>;

// The document's lock, made on first use and shared while anyone holds it; null for null.
DrawingLock DrawingLockOf(const ::TQ::IBaseDocument* document);

}  // namespace TQ::UWP
