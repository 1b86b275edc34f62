#pragma once
// The walk of a source document as entities, in document order: every container twice (open,
// then closed), every other node once, hidden elements skipped and generated boxes put in place.

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/style.h"
#include "engine/xhtml/xhtml_provider.h"

namespace TQ {
class CHtmlNode;
class ILoadProvider;
namespace XML {
class Node;
}
namespace XHTML {

class ICssFontFinder;

// The document's own stylesheets live in the CSS manager it derives from; the user-agent sheet
// lives in the layouter's default manager.
class CBaseHTMLProvider : public IXHTMLProvider, public CSS::CManager {
 public:
  // Deeper elements are handed out as children of the element at this depth, so the stack of
  // open entities, and everything that walks it, stays bounded on hostile pages.
  static constexpr size_t kMaxOpenEntities = 512;
  // Imports nest at most this deep, and a document loads at most this many linked sheets; a sheet
  // already in its own chain of imports is not loaded again.
  static constexpr size_t kMaxImportDepth = 8;
  static constexpr size_t kMaxLinkedSheets = 256;

  // Reads the head from the current entity on: the title text, style elements and linked
  // stylesheets (with their imports, through `loader`), in document order. `first` is the entity
  // where the content starts, `body` the open body met on the way.
  void CollectStylesheets(ISmartPtr<CEntity>& first, ILoadProvider* loader, ISmartPtr<CEntity>& body,
                          WString& title);
  // Loads one sheet, its imports first, and adds it with `path` as its address.
  void LoadLinkedStylesheet(const WString& path, ILoadProvider* loader);

  void ApplyStyles(CSS::INodeStyler* styler, bool defaultSheetOnly) override;
  void AddStyleText(std::string_view text) override;
  void FindParent(ISmartPtr<CEntity>& out, CEntity* entity) override;
  void NextEntity(ISmartPtr<CEntity>& out) override;
  void FindFont(IStyle* style) override;
  IStyle* FindSharedStyle(std::string_view key, bool& shareable) override;
  void KeepSharedStyle(std::string_view key, IStyle* style) override;
  bool SharesStyles() const override;
  int32_t LookupKnownTagKind(uint32_t index, const char* name, bool& authorStyles) override;
  // On by default; off, every element computes its own style.
  void SetStyleSharing(bool on);

  size_t GetOpenCount() const { return m_stack.size(); }
  // Where the walk stands: the root entity before the first step.
  CEntity* GetCurrent() const { return m_current.Get(); }
  IStyle* GetRootStyle() const { return m_rootStyle.Get(); }

 protected:
  CBaseHTMLProvider(IStyle* rootStyle, CSS::CManager* defaultManager, ICssFontFinder* fontFinder);
  ~CBaseHTMLProvider() = default;

  ISmartPtr<CEntity> m_current;
  ISmartPtr<CEntity> m_pending;
  tq_vector<ISmartPtr<CEntity>> m_stack;
  ISmartPtr<IStyle> m_rootStyle;

 private:
  void LoadSheetInChain(const WString& path, ILoadProvider* loader, tq_vector<WString>& chain);

  CSS::CManager* m_defaultManager;
  // Where "font-face" files and the application's registered fonts are loaded; without one the
  // families are resolved by name only.
  ICssFontFinder* m_fontFinder;
  // By family list and packed style: the family chosen and its font object (null for an
  // installed font).
  std::map<WString, std::pair<WString, ISmartPtr<IRefObject>>, std::less<>> m_fonts;
  WString m_fontKey;
  decltype(m_fonts)::iterator m_lastFont = m_fonts.end();
  // While a hidden container is skipped: that container.
  ISmartPtr<CEntity> m_hidden;
  size_t m_linkedSheets = 0;
  // Computed styles by their elements' parent style, kind, name and attributes, for the walk's
  // rules as they stood when the table was filled (`m_sharedRules`).
  // An open-addressed table (a slot: the key's hash and its entry's number), a slot array of twice
  // the entries kept: a walk looks it up once per element, and a chained map's scattered nodes
  // cost a cache miss or two each time.
  struct SharedSlot {
    uint32_t hash = 0;
    uint32_t entry = 0;  // entry index plus one; 0 for an empty slot
  };
  tq_vector<SharedSlot> m_sharedSlots;
  tq_vector<std::pair<AString, ISmartPtr<IStyle>>> m_sharedStyles;
  void ClearSharedStyles();
  uint64_t m_sharedRules = 0;
  bool m_shareStyles = true;
  // By the parser's tag number: the element kind plus one (0 not looked up yet), and the flag.
  struct KnownTag {
    int8_t kindPlusOne = 0;
    bool authorStyles = false;
  };
  tq_vector<KnownTag> m_knownTags;
};

class CGumboProvider final : public CBaseHTMLProvider {
 public:
  CGumboProvider(CHtmlNode* root, IStyle* rootStyle, CSS::CManager* defaultManager = nullptr,
                 ICssFontFinder* fontFinder = nullptr);

  int32_t LookupElementKind(const WString& tag, bool& authorStyles) override;
  void NextNode(ISmartPtr<CEntity>& out) override;

 private:
  // Nodes of the flattened walk whose children are being handed out, outermost first.
  tq_vector<CHtmlNode*> m_flattened;
  // A container past the cap that was just handed out closed; its children come next.
  bool m_descend = false;
};

// The walk of an XHTML document read with the XML reader. A paragraph that holds a block is cut
// before the block and opened again after it, as a paragraph cannot hold blocks.
class CXHTMLProvider final : public CBaseHTMLProvider {
 public:
  CXHTMLProvider(XML::Node* root, IStyle* rootStyle, CSS::CManager* defaultManager = nullptr,
                 ICssFontFinder* fontFinder = nullptr);

  int32_t LookupElementKind(const WString& tag, bool& authorStyles) override;
  void NextNode(ISmartPtr<CEntity>& out) override;

 private:
  // Hands out `entity`, or first the containers a paragraph on the stack needs closed.
  void Arrive(ISmartPtr<CEntity> entity, ISmartPtr<CEntity>& out);

  XML::Node* m_node = nullptr;
  bool m_reopen = false;
  // A block waiting until the paragraph it ends is closed.
  ISmartPtr<CEntity> m_waiting;
  // Nodes past the cap whose children are walked without entities on the stack.
  tq_vector<XML::Node*> m_flattened;
  bool m_descend = false;
};

}  // namespace XHTML
}  // namespace TQ
