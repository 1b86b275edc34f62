#include "engine/pdf/content/content_factory.h"

#include <cstring>

#include "engine/foundation/memory.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {
// Operand values are small; a content stream's worth fits a few clusters of this many units.
constexpr uint32_t kHeapUnits = 2;
}  // namespace

CContentFactory::CContentFactory() : m_heap(OS::CMemory::Instance().CreateClusterHeap(kHeapUnits)) {}

CContentFactory::~CContentFactory() { m_heap->Destroy(); }

void* CContentFactory::Alloc(size_t size) {
  if (size == 0) return nullptr;
  return m_heap->Alloc(size);
}

char* CContentFactory::CopyPayload(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  char* block = static_cast<char*>(Alloc(CheckedAdd(bytes.size(), 1)));
  std::memcpy(block, bytes.data(), bytes.size());
  block[bytes.size()] = '\0';
  return block;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
