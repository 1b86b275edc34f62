#pragma once
// The one traversal of fixed-page markup: depth first in document order, keeping the current
// matrix and the resource scope, handing each Path and Glyphs to a handler. Text extraction,
// link finding and the converters derive from it.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/xps/resource_scope.h"

namespace TQ {
namespace XML {
class Node;
}
namespace XPS {

class CPackage;

class ITransformChanger {
 public:
  // With the element's own transform once applied; with null and the restored matrix once undone.
  virtual void OnTransformChanged(const tq_matrix* transform) = 0;

 protected:
  ~ITransformChanger() = default;
};

class CContentWalker : public ITransformChanger {
 public:
  // Canvases nested deeper than markup may be raise ErrorInvalidFormat.
  static constexpr uint32_t kMaxDepth = 256;

  CContentWalker(XML::Node* root, CPackage* package, AString baseFolder);
  virtual ~CContentWalker() = default;

  void OnTransformChanged(const tq_matrix*) override {}
  // Walks the children of `element`; false when a handler stopped the walk.
  virtual bool WalkChildren(XML::Node* element);
  // Returning false stops the walk.
  virtual bool OnGlyphs(XML::Node*) { return false; }
  virtual bool OnPath(XML::Node*) { return true; }

  // The page: its resources in scope, the root handled as a canvas (its own transform applied).
  bool Walk(bool reset);
  // One element as a child would be walked.
  bool WalkElement(XML::Node* element);

  const tq_matrix& GetMatrix() const { return m_matrix; }
  // The matrix the walk starts from (a converter's page matrix); Walk(false) keeps it.
  void SetMatrix(const tq_matrix& matrix) { m_matrix = matrix; }
  ResourceScope& GetScope() { return m_scope; }
  XML::Node* GetParent() const { return m_parent; }
  XML::Node* GetRoot() const { return m_root; }

 private:
  // Opens the element's transform frame; false when its transform cannot be inverted.
  bool HandleElement(XML::Node* element, bool& stopped);

  XML::Node* m_root;
  AString m_baseFolder;
  ResourceScope m_scope;
  tq_matrix m_matrix;
  XML::Node* m_parent = nullptr;
  uint32_t m_depth = 0;
};

}  // namespace XPS
}  // namespace TQ
