#pragma once
// Content processing in an area: everything a content stream draws inside an area is taken out
// and what is drawn partly inside it is cut (glyphs out of their strings with the others kept in
// place, paths clipped, image samples painted white, forms rewritten per placement), so that
// nothing under the area survives in the file. Inverted, only what lies inside the area stays
// (content cropping). CContentProcessState is the walk's state, shared with removal by kind.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/content/processors/shared_objects.h"
#include "engine/pdf/content/processors/text_state_stack.h"

namespace TQ {
namespace OS {
class ID2DLibrary;
}
namespace Graphics {
class IRegion;
class IPathHelper;
}  // namespace Graphics
namespace PDF {

class IResources;
class IDictionary;

namespace Content {

class CContentStream;
class IOperator;

struct CContentProcessState {
  // The image whose samples could not be decoded whole, when one stopped the walk: its resource
  // name and object number, for the caller to tell.
  std::string undecodedImage;
  tq_matrix textMatrix;
  tq_matrix textLineMatrix;
  tq_matrix textParameterMatrix;
  // Saved at q: the transformation matrix and the line width.
  std::vector<std::pair<tq_matrix, double>> matrixStack;
  tq_matrix transformationMatrix;
  ISmartPtr<Graphics::IRegion> areaRegion;
  CTextStateStack textStates;
  // The path-construction operators since the last painting operator.
  std::vector<IOperator*> pendingPath;
  bool changed = false;
  // A text operator being rewritten: pieces of bytes, each followed by its adjustment.
  std::vector<std::pair<std::string, double>> textPieces;
  ISmartPtr<Graphics::IPathHelper> areaGeometry;
  OS::ID2DLibrary* geometryFactory = nullptr;
  tq_set<const IDictionary*> visitedForms;
  tq_rect areaRect{0, 0, 0, 0};
  // Removal kinds (removal by kind); 0 for redaction.
  uint32_t flags = 0;
  bool backgroundFound = false;
  bool coverImageRemoved = false;
  bool textSeen = false;
  bool imageSeen = false;
  bool pathPainted = false;
  // Keep only what lies inside the area.
  bool inverted = false;

  // The walk's own: the line width (for strokes crossing the area), the forms being walked,
  // the copies of rewritten XObjects and a W or W* waiting for its painting operator.
  double lineWidth = 1;
  uint32_t formDepth = 0;
  // Form placements walked in this run: forms that draw others many times over stop here.
  uint32_t formWalks = 0;
  CXObjectCopies copies;
  IOperator* pendingClip = nullptr;
};

// Redaction of a region (quadrilaterals in the content's space): flags 0, the area geometry
// built from the quadrilaterals with the non-zero rule. A region with a non-finite point raises
// ErrorInvalidParam.
void InitContentRemovalState(CContentProcessState& state, Graphics::IRegion* area);
// With removal flags (normalised: 0x10 clears 0x05, 0x40 clears 0x0A, 0x04 clears 0x01, 0x08
// clears 0x02) and an area rectangle. A non-finite rectangle raises ErrorInvalidParam.
void InitContentProcessState(CContentProcessState& state, uint32_t flags, const tq_rect& area);
void DestroyContentProcessState(CContentProcessState& state);

// Rewrites `content` (drawn with `resources`); true when anything changed. Unless
// `sharedResources`, XObjects no longer drawn leave the resources.
bool ProcessContentOperators(CContentProcessState& state, CContentStream& content, IResources* resources,
                             bool sharedResources);
// Empties content the area covers whole: clears the operators when there are any (a change);
// unless `sharedResources`, empties the Resources dictionary.
bool CheckContentNotEmpty(CContentProcessState& state, CContentStream& content, IResources* resources,
                          bool sharedResources);

// Adds the path-construction operators among `ops` (m, l, c, v, y, re, h) to `path`; `filled`
// marks the figures begun by m and re as filled. Other operators are passed over.
void AddPathOperators(Graphics::IPathHelper& path, IOperator* const* ops, size_t count, bool filled);

// The intent code of an ri operator: "A…" 4, "P…" 1, "S…" 3, anything else 2.
int32_t RenderingIntentOfOperator(const IOperator* ri);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
