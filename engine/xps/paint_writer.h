#pragma once
// The paint of fixed-page markup as the converters see it. For now this holds the opacity that a
// Fill, Stroke or OpacityMask property gives, which decides whether an element shows at all.

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace XML {
class Node;
}
namespace XPS {

class ResourceScope;

class PaintWriter {
 public:
  // `scope` resolves StaticResource references and ContextColor profiles; may be null.
  explicit PaintWriter(const ResourceScope* scope, double runningOpacity = 1)
      : m_scope(scope), m_running(runningOpacity) {}

  // The opacity of `property` of `element` (an attribute colour or resource, or a property
  // element's first child) times the running opacity, in `opacity` (1 when there is nothing to
  // read). True when the property is a brush element; a colour attribute gives false with its
  // alpha in `opacity`.
  bool GetBrushOpacity(XML::Node* element, const char16_t* property, double& opacity) const;

  // While an opacity mask is written, brushes' own Opacity does not apply.
  void SetMaskMode(bool mask) { m_maskMode = mask; }

 private:
  bool BrushElementOpacity(XML::Node* brush, double& opacity) const;

  const ResourceScope* m_scope;
  double m_running;
  bool m_maskMode = false;
};

}  // namespace XPS
}  // namespace TQ
