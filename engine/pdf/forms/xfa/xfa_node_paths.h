#pragma once
// Lookups of dotted paths such as a.b[2].c in the XFA template and below the data root
// "xfa:data". Template nodes are named by their "name" attribute (or, for a step written #name,
// by element name); data nodes by element name, and they can be created on request.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace XML {
class Node;
}
namespace PDFXFA {

// The most elements one step of a data path creates: an index beyond it creates nothing.
constexpr int64_t kMaxCreatedPerStep = 4096;

// The children of visited parents listed by key, so that a path step finds its match without a
// walk over every sibling. Built per parent on first use; whoever changes the tree other than
// through FindDataNode clears it.
class CNodeIndex {
 public:
  // The children of `parent` whose key is `name`, in document order: by element name, or by
  // "name" attribute.
  const tq_vector<XML::Node*>* Find(XML::Node* parent, bool byElement, std::u16string_view name);
  // `child` was appended to `parent`.
  void Appended(XML::Node* parent, XML::Node* child);
  void Clear() { m_parents.clear(); }

 private:
  using CLists = std::unordered_map<std::u16string_view, tq_vector<XML::Node*>>;
  struct CEntry {
    CLists byName;
    CLists byElement;
    bool namesBuilt = false;
    bool elementsBuilt = false;
  };
  std::unordered_map<const XML::Node*, CEntry> m_parents;
};

// The node of `path` below `node` (its children are the first step's candidates); null when a
// step finds no match.
XML::Node* FindTemplateNode(XML::Node* node, const char16_t* path, CNodeIndex* index = nullptr);
// The same below the template node the XFA document holds.
XML::Node* FindTemplateNodeFromRoot(XML::Node* templateNode, const char16_t* path,
                                    CNodeIndex* index = nullptr);
// The node of `path` below the "xfa:data" child of `datasets`. With `create`, missing elements
// are appended as the steps need them ("xfa:data" too); otherwise a missing one gives null.
XML::Node* FindDataNode(XML::Node* datasets, const char16_t* path, bool create, CNodeIndex* index = nullptr);
// Whether the node of `path` exists or FindDataNode with `create` would make it; makes nothing.
bool CanMakeDataNode(XML::Node* datasets, const char16_t* path, CNodeIndex* index = nullptr);

}  // namespace PDFXFA
}  // namespace TQ
