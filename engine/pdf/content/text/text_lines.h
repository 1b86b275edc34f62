#pragma once
// Line assembly after a geometry walk: the page text cut into lines, lines sharing a baseline
// merged and sorted top to bottom in their own direction, the glyphs of each line put in reading order with
// word gaps decided again, right-to-left runs reversed, and text and quadrilaterals written back.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
namespace Content {
class CTextRegion;
}
namespace PDF {

class IPageEx;

namespace Content {

class CTextGeometryExtractor;

class CTextLine : public CBaseMemObject {
 public:
  WString text;
  // One per character, in page space.
  tq_array<tq_quad> quads;
  std::vector<double> thresholds;
  // The largest distance between corners 0 and 2 over the quads; 0 for an empty line.
  double height = 0;
  // Corner 2 of the first quad.
  tq_point origin{0, 0};
  // The direction of the first quad's baseline in degrees (QuadDirection); 0 for an empty line.
  double direction = 0;

  void Measure();
};

struct TextLineList {
  std::vector<std::unique_ptr<CTextLine>> lines;
  CTextGeometryExtractor* extractor = nullptr;
  uint32_t flags = 0;
};

// The extractor's output cut at its line breaks; needs one quadrilateral per character
// (ErrorInvalidParam otherwise). The lines take over the extractor's text, quadrilaterals and
// thresholds (the first line keeps their storage), which PostProcessLines writes back.
TextLineList SplitIntoLines(CTextGeometryExtractor& extractor, uint32_t flags);
// Reorders the lines as the list's flags ask and writes them back into the extractor.
void PostProcessLines(TextLineList& list);

// The direction of a quadrilateral's baseline in degrees (corner 0 to corner 1).
double QuadDirection(const tq_quad& quad);

// The whole text of the page with one quadrilateral per character in page space, through the
// page's 72-dpi display matrix; null for a null page.
ISmartPtr<::TQ::Content::CTextRegion> BuildTextRegions(IPageEx* page, uint32_t flags);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
