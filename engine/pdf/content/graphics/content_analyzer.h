#pragma once
// The content analyser: goes through content without drawing and finds the box, in the content's
// own coordinates, of everything that paints (paths, text, images, shadings, forms), limited by
// clipping and, when asked, by optional content. The box is conservative: control points count,
// glyphs count as whole cells and images as their whole unit square.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
struct tq_rect;
namespace PDF {

class IResources;
namespace Content {
class IContentStream;
}

// Flags of CAnalizeState.
enum AnalyzeFlags : uint32_t {
  // Forms count by what their content paints (not by their box), and the result is not
  // clipped to the rectangle given to Analyze.
  AnalyzeFormContent = 0x01,
  // Clipping (W, W*, clipping text modes, form boxes) limits nothing.
  AnalyzeIgnoreClip = 0x02,
  // Everything under optional content is hidden, whatever its state.
  AnalyzeHideOptional = 0x04,
};

class CAnalizeState final : public CRefCounter<IRefObject> {
 public:
  // `resources` is borrowed and may be null (then text cannot choose a font).
  CAnalizeState(IResources* resources, uint32_t flags);

  // Goes through every operator of `content`; true unless an error was raised. A Q without its
  // q is ignored, as drawing does.
  bool Analyze(Content::IContentStream* content, const tq_rect& clipRect);
  // The painted area, and whether anything was painted.
  bool GetBBox(tq_rect& rect) const;

 private:
  ~CAnalizeState() override;
  struct Shared;
  class CWalk;
  // A form analysed through its content shares the walk's budget and nesting.
  CAnalizeState(IResources* resources, uint32_t flags, Shared* shared, uint32_t depth);

  IResources* m_resources;
  uint32_t m_flags;
  Shared* m_shared;
  std::unique_ptr<Shared> m_ownShared;
  uint32_t m_depth;
  bool m_painted = false;
  double m_box[4] = {0, 0, 0, 0};
};

}  // namespace PDF
}  // namespace TQ
