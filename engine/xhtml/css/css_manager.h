#pragma once
// CManager: the importer's CSS engine. It keeps stylesheets in the order added, indexes their
// style rules by a key of each selector's subject, and styles one element at a time: matching
// rules in cascade order, then the element's style attribute, then its ::before and ::after
// boxes. It also keeps the @font-face registry.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/css/stylesheet.h"

namespace TQ {
class CUrlParts;

namespace CSS {

class CValue;
class INodeStyler;
struct ParsedDeclaration;
struct StyleKeys;

class CManager {
 public:
  CManager();
  ~CManager();
  CManager(const CManager&) = delete;
  CManager& operator=(const CManager&) = delete;

  // Adds and indexes the sheet (referenced); false only for a null sheet. The name, when given,
  // is the sheet's address: font sources resolve against it.
  bool AddStylesheet(IStylesheet* sheet, std::u16string_view name);
  // UTF-8 text; null or empty adds nothing.
  void AddStyleText(const char* text);
  // Cascades the matching rules onto the element, then `styleText` (its style attribute, UTF-8,
  // may be null), then the ::before and ::after rules onto those boxes.
  void StyleNode(INodeStyler* element, const char* styleText);
  void ApplyInlineStyle(INodeStyler* element, const char* text);
  // Hands each declaration with supported values to the element, in order.
  void ApplyDeclarations(INodeStyler* element, const Platform::CssArray<CssDeclaration>* declarations);
  // The declarations with supported values, in order, each read into tokens.
  static tq_vector<ParsedDeclaration> ParseDeclarations(
      const Platform::CssArray<CssDeclaration>* declarations);

  // True when a usable selector tests an element's place among its siblings (:first-child,
  // :last-child, :nth-child, :nth-last-child): elements alike in name, attributes and ancestors
  // may then take different rules.
  bool TestsPosition() const { return m_testsPosition; }
  // Grows whenever a sheet is added: styles computed before hold no longer.
  uint32_t GetRulesAdded() const { return m_ruleCounter; }

  // Registers one face when the rule names a family and a TrueType source.
  void AddFontFace(const Platform::CssArray<CssDeclaration>* declarations, const CUrlParts& base);
  // The source of the closest face of the family (borrowed), null when the family has none.
  // `wanted` is packed as the face descriptors are.
  const char16_t* FindFontFace(std::u16string_view family, uint32_t wanted) const;

 private:
  // One usable selector of a style rule.
  struct RuleEntry {
    uint32_t order;
    uint32_t specificity;
    uint32_t pseudoElement;
    CssRule* rule;
    const CssSelector* selector;
    // Hashes of the type, class and id keys its ancestor compounds need: a selector whose keys
    // are not all among an element's ancestors cannot match it.
    tq_vector<size_t> ancestorKeys;
  };
  // The selectors of one subject key. Those that need ancestor keys are filed under the first of
  // them, so that an element reaches only the selectors its own ancestors can satisfy.
  struct Bucket {
    tq_vector<RuleEntry> open;
    std::unordered_map<size_t, tq_vector<RuleEntry>> byAncestor;
  };
  struct FontFace {
    WString source;
    uint32_t descriptor;
  };

  enum Importance { ApplyNormal, ApplyImportant, ApplyAll };
  using Declarations = tq_vector<ParsedDeclaration>;

  void IndexRule(CssRule* rule, uint32_t index);
  // The rule's declarations, read when the rule first applies.
  const Declarations& RuleDeclarations(const RuleEntry& entry);
  // A style attribute's declarations. Short texts met again are read once.
  const Declarations* InlineDeclarations(const char* text, Declarations& scratch);
  static void ApplyPass(INodeStyler* element, const Declarations& declarations, Importance which);
  // Fills the ancestor keys of an element that keeps its keys (`keys`) from its parent's, up the
  // chain as far as they are unread; false when the element or an ancestor keeps none.
  bool ReadKeptAncestors(INodeStyler* element, StyleKeys& keys);

  // The rule index: an open-addressed table of keys (kind and text, hashed once when filed) over
  // the buckets, so that an element's lookups hash nothing and build no key text.
  static constexpr uint32_t kNoBucket = UINT32_MAX;
  struct IndexSlot {
    size_t hash = 0;
    uint32_t bucket = kNoBucket;
    char kind = 0;
    AString key;
  };
  Bucket& FileBucket(char kind, std::string_view key);
  uint32_t FindBucketIndex(char kind, std::string_view key, size_t hash) const;
  const Bucket* FindBucket(char kind, std::string_view key, size_t hash) const;
  tq_vector<IndexSlot> m_slots;
  tq_vector<Bucket> m_buckets;
  // Universal and attribute-only subjects, looked up for every element.
  uint32_t m_universal = kNoBucket;
  tq_vector<ISmartPtr<IStylesheet>> m_sheets;
  std::map<WString, tq_vector<FontFace>, std::less<>> m_fontFaces;
  uint32_t m_ruleCounter = 0;
  bool m_testsPosition = false;
  // By rule order: the styling operation that last examined the rule.
  tq_vector<uint32_t> m_examined;
  uint32_t m_styling = 0;
  // By rule order: the rule's declarations once it has applied.
  tq_vector<std::unique_ptr<Declarations>> m_declarations;
  // Style attributes by their text: pages repeat a few of them on many elements.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  std::unordered_map<AString, Declarations, TextHash, std::equal_to<>> m_inlineStyles;
  // Kept between stylings, so that matching allocates nothing once they have grown.
  tq_vector<const RuleEntry*> m_matched;
  struct AncestorLink {
    StyleKeys* keys;
    StyleKeys* parent;
  };
  tq_vector<AncestorLink> m_chainScratch;
};

// True when the chain matches the element.
bool MatchSelector(INodeStyler* element, const CssSelector* selector);

// The address of one src item: a url() resolved against the base, emptied when a format() other
// than TrueType follows; empty for local() and strings.
WString ResolveFontSource(CValue& value, const CUrlParts& base);
// Appends the families of a font-family value, comma-separated; true when the text is then
// longer than one character.
bool FontFamilyListToText(CValue& value, WString& text);
// Appends the family of the current token: a name as written, a generic family as a concrete one.
void AppendFontFamily(WString& text, const CValue& value);

}  // namespace CSS
}  // namespace TQ
