#pragma once
// Object helpers the element layouts of the MathML typesetter share.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/vector/mathml/math_layout.h"

namespace TQ {
namespace Content {
class IRichObject;
class IRichCollectionEx;
}  // namespace Content
namespace Math {

// What the object covers in the coordinates of the collection that holds it (its own matrix
// applied); all zeros for none or for bounds that are not finite.
tq_rect BoundsOf(Content::IRichObject* object);
// The child collection of a group.
Content::IRichCollectionEx* ChildrenOf(Content::IRichObject* group);
// The object's matrix followed by the translation.
void MoveObject(Content::IRichObject* object, double dx, double dy);

// Counts the element levels being laid out; a formula nested deeper is refused as malformed
// before the stack runs out.
class CDepthScope {
 public:
  explicit CDepthScope(uint32_t& depth) : m_depth(depth) {
    if (m_depth >= kMaxLayoutDepth) ThrowEngineError(ErrorInvalidFormat);
    ++m_depth;
  }
  ~CDepthScope() { --m_depth; }
  CDepthScope(const CDepthScope&) = delete;
  CDepthScope& operator=(const CDepthScope&) = delete;

 private:
  uint32_t& m_depth;
};

}  // namespace Math
}  // namespace TQ
