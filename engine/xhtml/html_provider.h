#pragma once
// The walk of a source document as entities, in document order: every container twice (open,
// then closed), every other node once, hidden elements skipped and generated boxes put in place.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/xhtml_provider.h"

namespace TQ {
class CHtmlNode;
namespace XHTML {

class IStyle;

// The provider is the CSS manager of the document's own stylesheets; the user-agent sheet lives in
// the default manager.
class CBaseHTMLProvider : public IXHTMLProvider, public CSS::CManager {
 public:
  // Deeper elements are handed out as children of the element at this depth, so the stack of
  // open entities, and everything that walks it, stays bounded on hostile pages.
  static constexpr size_t kMaxOpenEntities = 512;

  void ApplyStyles(CSS::INodeStyler* styler, bool defaultSheetOnly) override;
  void AddStyleText(std::string_view text) override;
  void FindParent(ISmartPtr<CEntity>& out, CEntity* entity) override;
  void NextEntity(ISmartPtr<CEntity>& out) override;
  void FindFont(IStyle* style) override;

  // Borrowed; without one the elements get no user-agent styles.
  void SetDefaultManager(CSS::CManager* manager) { m_defaultManager = manager; }

  size_t GetOpenCount() const { return m_stack.size(); }
  // Where the walk stands: the root entity before the first step.
  CEntity* GetCurrent() const { return m_current.Get(); }

 protected:
  explicit CBaseHTMLProvider(IStyle* rootStyle);
  ~CBaseHTMLProvider() = default;
  // The style a new sibling takes: that of the innermost open container, or the root style.
  IStyle* SiblingParentStyle();

  ISmartPtr<CEntity> m_current;
  ISmartPtr<CEntity> m_pending;
  tq_vector<ISmartPtr<CEntity>> m_stack;
  ISmartPtr<IStyle> m_rootStyle;

 private:
  CSS::CManager* m_defaultManager = nullptr;
  // While a hidden container is skipped: that container.
  ISmartPtr<CEntity> m_hidden;
};

class CGumboProvider final : public CBaseHTMLProvider {
 public:
  CGumboProvider(CHtmlNode* root, IStyle* rootStyle);

  int32_t LookupElementKind(const WString& tag, bool& authorStyles) override;
  void NextNode(ISmartPtr<CEntity>& out) override;

 private:
  // The node after `node` in the flattened walk below the cap; null when the flattened part ends.
  CHtmlNode* NextFlattened(CHtmlNode* node);

  // Nodes of the flattened walk whose children are being handed out, outermost first.
  tq_vector<CHtmlNode*> m_flattened;
  // A container past the cap that was just handed out closed; its children come next.
  bool m_descend = false;
};

}  // namespace XHTML
}  // namespace TQ
