#pragma once
// RenderContext: one level of content being drawn (the page, a form, an appearance, a glyph
// procedure): its operators, its resources, the next operator to run, and the object it belongs
// to, which is marked as being drawn while the context exists.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace PDF {
class IObject;
class IResources;
namespace Content {
class IContentStream;
}  // namespace Content
}  // namespace PDF

namespace Graphics {

class RenderContext : public CRefCounter<IRefObject> {
 public:
  // Takes over the reference to `owner` (may be null).
  RenderContext(PDF::Content::IContentStream* content, PDF::IResources* resources,
                const D2D1_MATRIX_3X2_F& baseMatrix, int32_t savedDepth, IRefObject* owner);

  // Number of operators (0 without content).
  uint32_t OperatorCount() const;

  PDF::Content::IContentStream* content;
  PDF::IResources* resources;
  uint32_t nextOperator = 0;
  IRefObject* owner;
  // The owner's dictionary or stream; null when the owner has none.
  PDF::IObject* ownerObject = nullptr;
  D2D1_MATRIX_3X2_F baseMatrix;
  int32_t savedDepth;
  // The owner lets go of its parsed content when the context ends: an appearance built for this
  // drawing is kept as its stream and read again only when it is drawn again, so that a page of
  // many built appearances does not hold them all parsed at once.
  bool releaseContent = false;

 protected:
  ~RenderContext() override;

 private:
  // Whether this context set the in-use mark (and so clears it).
  bool m_marked = false;
};

}  // namespace Graphics
}  // namespace TQ
