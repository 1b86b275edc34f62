#pragma once
// What the entities and the layouter ask of a source provider: styling an element, adding
// stylesheet text, the open containers of the walk, the tag table, and the walk itself.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace CSS {
class INodeStyler;
}
namespace XHTML {

class CEntity;
class IStyle;

class IXHTMLProvider {
 public:
  // `defaultSheetOnly`: the user-agent rules alone; otherwise the document's sheets and then the
  // element's style attribute.
  virtual void ApplyStyles(CSS::INodeStyler* styler, bool defaultSheetOnly) = 0;
  virtual void AddStyleText(std::string_view text) = 0;
  // The nearest open container below `entity` on the stack of open entities (from the top when
  // `entity` is null or not on it); null when there is none.
  virtual void FindParent(ISmartPtr<CEntity>& out, CEntity* entity) = 0;
  // The element kind of the tag in the provider's table, 7 when absent (the flag then unchanged).
  virtual int32_t LookupElementKind(const WString& tag, bool& authorStyles) = 0;
  // The same for a tag the HTML parser knows, by the parser's number of it (`index`) and its
  // lower-case name: a provider may keep the answer per number.
  virtual int32_t LookupKnownTagKind(uint32_t /*index*/, const char* name, bool& authorStyles);
  // The next entity for the layouter; null at the end.
  virtual void NextEntity(ISmartPtr<CEntity>& out) = 0;
  // The next raw entity of the walk.
  virtual void NextNode(ISmartPtr<CEntity>& out) = 0;
  virtual void FindFont(IStyle* style) = 0;
  // The computed style an earlier element left under `key` (its parent's computed style, its
  // kind, name and attributes), borrowed; null when there is none or when the walk's rules could
  // tell two such elements apart (`shareable` then false).
  virtual IStyle* FindSharedStyle(std::string_view /*key*/, bool& shareable) {
    shareable = false;
    return nullptr;
  }
  // Keeps the computed style of an element that found none under `key`.
  virtual void KeepSharedStyle(std::string_view /*key*/, IStyle* /*style*/) {}
  // False when no element of the walk can take a style an earlier one left, so that elements
  // need not build keys.
  virtual bool SharesStyles() const { return false; }

 protected:
  ~IXHTMLProvider() = default;
};

}  // namespace XHTML
}  // namespace TQ
