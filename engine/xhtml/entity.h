#pragma once
// One element, text node or generated ::before/::after box of a source document, with its element
// kind, its text and its computed style. The CSS manager sees it as a node styler.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/xhtml/css/node_styler.h"
#include "engine/xhtml/html_object.h"

namespace TQ {
class CHtmlNode;
namespace CSS {
struct StyleKeys;
}  // namespace CSS
namespace XML {
class Document;
class Node;
}  // namespace XML
namespace XHTML {

class IStyle;
class IXHTMLProvider;

// Element kinds.
enum ElementKind : int32_t {
  KindHtml = 0,
  KindHead = 1,
  KindTitle = 2,
  KindStyle = 3,
  KindLink = 4,
  KindBody = 5,
  KindBodyEx = 6,
  KindUnknown = 7,
  KindGeneric = 8,
  KindParagraph = 9,
  KindAnchor = 10,
  KindFont = 11,
  KindTable = 12,
  KindTableBody = 13,
  KindTableHead = 14,
  KindTableFoot = 15,
  KindTableRow = 16,
  KindTableCell = 17,
  KindTableHeaderCell = 18,
  KindText = 19,
  KindImage = 20,
  KindSvg = 21,
  KindRule = 22,
  KindLineBreak = 23,
  KindWordBreak = 24,
  KindGenerated = 25,
  KindFormControl = 26,
  // Elements whose content is never laid out (scripts, embedded objects, a book's metadata): the
  // walk passes over them with everything inside.
  KindSkipped = 27,
};

// The kind of a tag in the HTML (and XHTML) table or the FictionBook table, 7 when absent (the
// flag is then left as it is). Names compare exactly; MOBI tags written "mbp:x" are found as "mbp_x".
int32_t LookupHtmlElementKind(const WString& tag, bool& authorStyles);
int32_t LookupFictionBookElementKind(const WString& tag, bool& authorStyles);
// "mbp:pagebreak" as "mbp_pagebreak"; other names as they are.
WString MobiTagName(const WString& tag);

// Line breaks to CR; outside pre, blanks around CR runs, tabs and runs of blanks to one blank.
WString CollapseEntityText(WString text, bool preserve);

class CEntity final : public CBaseHTMLObject, public CSS::INodeStyler {
 public:
  static ISmartPtr<CEntity> Create(CHtmlNode* node, IXHTMLProvider* provider, IStyle* parentStyle);
  static ISmartPtr<CEntity> Create(XML::Node* node, IXHTMLProvider* provider, IStyle* parentStyle);
  // A ::before or ::after box of `owner`.
  static ISmartPtr<CEntity> CreateGenerated(CEntity* owner);

  // Entities come and go one after another as a walk moves on: their blocks are kept for the
  // next ones on the same thread instead of going back to the heap each time.
  static void* operator new(size_t size);
  static void operator delete(void* block) noexcept;

  int32_t GetLayoutKind() const override { return LayoutEntity; }
  IStyle* GetStyle() const override { return m_style.Get(); }

  AString GetTagName() override;
  CSS::INodeStyler* GetParent() override;
  AString GetAttribute(const WString& name) override;
  bool HasAttribute(const WString& name) override;
  int32_t SetProperty(std::string_view name, std::string_view value) override;
  int32_t ApplyDeclaration(const CSS::ParsedDeclaration& declaration) override;
  int32_t GetPosition(int32_t* count) override;
  CSS::INodeStyler* GetPseudoElement(int32_t which) override;
  CSS::StyleKeys* GetStyleKeys() override;

  int32_t GetKind() const { return m_kind; }
  const WString& GetText() const { return m_text; }
  CHtmlNode* GetHtmlNode() const { return m_html; }
  XML::Node* GetSourceXmlNode() const { return m_xml; }
  // The ::before (1) or ::after (2) box when one was asked for; null otherwise.
  CEntity* GetGenerated(int32_t which) const { return which == 1 ? m_before.Get() : m_after.Get(); }

  void Close();
  // Opens the entity again, with `style` when it is another one.
  void Reopen(IStyle* style);
  bool IsClosed() const { return m_closed; }
  bool IsContainer() const {
    // Asked at every step of a walk: one bit per kind.
    constexpr uint32_t kContainers = 1u << KindHtml | 1u << KindHead | 1u << KindTitle | 1u << KindBody |
                                     1u << KindBodyEx | 1u << KindGeneric | 1u << KindParagraph |
                                     1u << KindAnchor | 1u << KindFormControl | 1u << KindTable |
                                     1u << KindTableBody | 1u << KindTableHead | 1u << KindTableFoot |
                                     1u << KindTableRow | 1u << KindTableCell | 1u << KindTableHeaderCell;
    return m_kind >= 0 && m_kind < 32 && ((kContainers >> m_kind) & 1u) != 0;
  }
  bool IsOpenContainer() const { return IsContainer() && !m_closed; }
  bool IsClosedContainer() const { return IsContainer() && m_closed; }
  bool IsBlockDisplay() const;
  // The walk never hands these out: elements outside the tag table, skipped elements, and nodes
  // that are neither elements nor text.
  bool IsPassedOver() const { return m_kind == KindUnknown || m_kind == KindSkipped; }
  // An element outside the tag table: it makes no box and takes no style of its own, and the walk
  // hands out its content in its place, styled under the nearest open container.
  bool IsTransparent() const { return m_transparent; }

  WString GetAttributeText(const WString& name) const;
  void CopyToXml(XML::Node* target);
  // The XML source node, or a copy of the HTML subtree made on first use; null when neither.
  XML::Node* GetXmlNode();
  size_t GetSourceOffset() const;
  void FindEnclosingTable(ISmartPtr<CEntity>& out);

 private:
  CEntity(IXHTMLProvider* provider, IStyle* parentStyle);
  ~CEntity() override;

  // `parentStyle` makes the style of an entity made without one.
  void ReadNode(IStyle* parentStyle);
  // The style of a text node under `parentStyle`.
  void TakeTextStyle(IStyle* parentStyle);
  void SetText(WString text);
  // The element kind of the source node's tag in the provider's table; `knownTag` the HTML
  // parser's number of the tag, UINT32_MAX for other tags.
  int32_t LookupKind(bool& authorStyles, uint32_t& knownTag);
  // The source element's attributes, names and values each ended by a zero, for the key of a
  // shared style.
  void AppendSourceAttributes(AString& key) const;
  void MapPresentationAttributes(IStyle* parentStyle);
  void MapTableAttributes();
  void MapRowAttributes();
  void MapCellAttributes();
  void MapImageAttributes();
  void MapSizeAttributes();
  void Set(std::string_view name, std::string_view value);
  // Raw attribute bytes; empty when absent.
  AString Attribute(const char16_t* name) { return GetAttribute(WString(name)); }

  bool m_closed = false;
  bool m_transparent = false;
  // The tag as the CSS manager asks for it on every selector step, made once.
  AString m_tag;
  bool m_tagRead = false;
  WString m_text;
  int32_t m_kind = KindUnknown;
  XML::Node* m_xml = nullptr;
  CHtmlNode* m_html = nullptr;
  ISmartPtr<IStyle> m_style;
  ISmartPtr<CEntity> m_before;
  ISmartPtr<CEntity> m_after;
  IXHTMLProvider* m_provider;
  std::unique_ptr<XML::Document> m_document;
  // Read when the CSS managers first style the element or one below it.
  std::unique_ptr<CSS::StyleKeys> m_keys;
};

}  // namespace XHTML
}  // namespace TQ
