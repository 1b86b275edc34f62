#pragma once
// Base of the PDF objects carved from the object storage's arena. The storage runs their
// destructors in place and frees the arena as a whole; the deallocation functions below exist
// only because a virtual destructor needs one, and free nothing.

#include <cstddef>

#include "engine/foundation/memory/memory.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class CArenaObject : public CBaseHeapObject {
 public:
  static void* operator new(size_t size, OS::IClusterHeap* heap) { return heap->Alloc(size); }
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*) noexcept {}
  static void operator delete(void*, OS::IClusterHeap*) noexcept {}
  static void operator delete(void*, void*) noexcept {}
};

}  // namespace PDF
}  // namespace TQ
