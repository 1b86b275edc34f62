#pragma once
// An element as the CSS manager sees it: its name, attributes, parent and sibling position for
// selector matching, and the receiver of the cascaded declarations.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/xhtml/css/declaration.h"

namespace TQ::CSS {

struct StyleKeys;

class INodeStyler {
 public:
  // The element name, UTF-8.
  virtual AString GetTagName() = 0;
  // The parent element, borrowed; null at the top.
  virtual INodeStyler* GetParent() = 0;
  // The value as UTF-8, empty when absent.
  virtual AString GetAttribute(const WString& name) = 0;
  virtual bool HasAttribute(const WString& name) = 0;
  // Receives one declaration.
  virtual int32_t SetProperty(std::string_view name, std::string_view value) = 0;
  // Receives one declaration of the cascade; the same as SetProperty with its text, quicker for a
  // receiver that takes the tokens read already.
  virtual int32_t ApplyDeclaration(const ParsedDeclaration& declaration) {
    return SetProperty(declaration.property, declaration.text);
  }
  // 1-based position among the parent's element children; their number through `count`.
  virtual int32_t GetPosition(int32_t* count) {
    if (count) *count = 1;
    return 1;
  }
  // 1 the ::before box, 2 the ::after box, borrowed; null when the element has none.
  virtual INodeStyler* GetPseudoElement(int32_t) { return nullptr; }
  // The element's selector keys, read on first call (StyleKeys::Read) and kept by the element
  // for as long as it or its descendants are styled, so that the managers styling it
  // and every descendant read its name and attributes once. Null, the default, has each styling
  // read them again.
  virtual StyleKeys* GetStyleKeys() { return nullptr; }

 protected:
  ~INodeStyler() = default;
};

}  // namespace TQ::CSS
