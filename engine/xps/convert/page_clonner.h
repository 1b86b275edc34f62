#pragma once
// Pages copied from one XPS document into another: the copied markup's references to resource
// parts are made to point at copies in the target package (new names where the target holds a
// part of that name already), the page's relationships come along, named elements become link
// targets of the target document (renamed on a clash), and hyperlinks and outline targets are
// rewritten to the new names.

#include <cstdint>
#include <map>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace OPC {
class Package;
class Part;
}  // namespace OPC
namespace XML {
class Node;
}
namespace XPS {

class CNamedDests;
class CPage;

// Clone options.
enum CloneOptions : uint32_t {
  CloneOutline = 0x02,
  CloneLinks = 0x10,
};

class CPageClonner {
 public:
  explicit CPageClonner(uint32_t options) : m_options(options) {}
  virtual ~CPageClonner();
  CPageClonner(const CPageClonner&) = delete;
  CPageClonner& operator=(const CPageClonner&) = delete;

  // `target` holds a copy of the markup of `source` and stands at `targetIndex` of its document.
  void ClonePage(CPage* source, CPage* target, uint32_t targetIndex);
  // Rewrites the hyperlinks of every page cloned so far and forgets the pages.
  void RewriteLinks();
  // A hyperlink or outline target of the source document as the target document names it;
  // false when it leads nowhere in the copy.
  // `base` is the part the value was written in; the new value is relative to `prefix` (the target
  // document's name as the part holding the value refers to it; the page's link prefix by default).
  bool RewriteTarget(WString& value, const WString& base, const WString* prefix = nullptr);
  const WString& GetLinkPrefix() const { return m_linkPrefix; }

 protected:
  // The part name `name` (relative to the dictionary or page being rewritten) as the target
  // refers to it; true when it changed.
  virtual bool ResolveReference(AString& name);
  AString CopyResources(const AString& sourceName);

  OPC::Package* m_source = nullptr;
  OPC::Package* m_target = nullptr;

 private:
  bool RewriteResources(XML::Node* element);
  void RewriteReference(XML::Node* element, const char16_t* attribute);
  void RenameTarget(XML::Node* element);
  void CopyRelationships(OPC::Part* source, OPC::Part* target);
  void RewriteElementLinks(XML::Node* element, const WString& base);
  bool IsSourceDocument(const WString& reference, const WString& base) const;

  uint32_t m_options;
  AString m_sourceDocument;
  WString m_linkPrefix;
  CNamedDests* m_registry = nullptr;
  std::map<WString, WString> m_names;
  tq_vector<std::pair<ISmartPtr<CPage>, ISmartPtr<CPage>>> m_cloned;
  AString m_dictionaryBase;
  AString m_referenceBase;
  int32_t m_targetIndex = -1;
};

// The cloner for pages of another package: every part referred to is copied once.
class CResourcePageClonner final : public CPageClonner {
 public:
  explicit CResourcePageClonner(uint32_t options) : CPageClonner(options) {}

 protected:
  bool ResolveReference(AString& name) override;

 private:
  // Source part name (compared without case) to the target's.
  std::map<AString, AString> m_copied;
};

}  // namespace XPS
}  // namespace TQ
