#pragma once
// INodeStyler: an element as the CSS manager sees it: its tag, attributes, parent and sibling
// position, and the receiver of the cascaded declarations.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ::CSS {

class INodeStyler {
 public:
  // UTF-8.
  virtual AString GetTagName() = 0;
  // Null at the top; borrowed.
  virtual INodeStyler* GetParent() = 0;
  // UTF-8; empty when absent.
  virtual AString GetAttribute(const char16_t* name) = 0;
  virtual bool HasAttribute(const char16_t* name) = 0;
  // One declaration, both texts UTF-8.
  virtual int32_t SetProperty(std::string_view name, std::string_view value) = 0;
  // 1-based position among the parent's element children; their number through `count`.
  virtual int32_t GetPosition(int32_t* count) {
    if (count) *count = 1;
    return 1;
  }
  // 1 the ::before box, 2 the ::after box; null when the element has none. Borrowed.
  virtual INodeStyler* GetPseudoElement(int32_t /*which*/) { return nullptr; }

 protected:
  ~INodeStyler() = default;
};

}  // namespace TQ::CSS
