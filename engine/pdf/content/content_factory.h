#pragma once
// The arena of content operand values: blocks handed out here belong to the arena and are
// freed all at once when it is destroyed.

#include <cstddef>
#include <string_view>

namespace TQ {
namespace OS {
class IClusterHeap;
}
namespace PDF {
namespace Content {

class CContentFactory {
 public:
  CContentFactory();
  ~CContentFactory();
  CContentFactory(const CContentFactory&) = delete;
  CContentFactory& operator=(const CContentFactory&) = delete;

  // A block of `size` bytes owned by the arena; null for 0.
  void* Alloc(size_t size);
  // A copy of a string or name payload followed by a NUL (length + 1 bytes); an empty payload
  // takes no block and gives null.
  char* CopyPayload(std::string_view bytes);

 private:
  OS::IClusterHeap* m_heap;
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
