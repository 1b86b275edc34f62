// rewrite OP "redact": removes what the pages draw inside the given areas (page space), with the
// annotations over them, or with --crop everything outside them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/document/pages/page.h"
#include "samples/rewrite_op.h"

namespace TQ {
namespace Sample {
namespace {

// An area as typed, in page space; width and height may be negative until RewritePage normalizes
// the rectangle.
struct AreaRect {
  double x, y, width, height;
};

// "X,Y,W,H[,X,Y,W,H…]": finite numbers, a multiple of four.
bool ParseAreas(const std::string& text, std::vector<AreaRect>& areas) {
  // Numbers are gathered first and turned into areas only when the whole text is valid, so a
  // refused text adds nothing. "10,20,100,50" gives one area; "10,20,100" fails the
  // multiple-of-four test.
  std::vector<double> numbers;
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    if (end == p || !std::isfinite(value)) return false;
    numbers.push_back(value);
    p = end;
    if (*p == ',') {
      ++p;
      // A comma must be followed by another number, so a trailing one is refused.
      if (!*p) return false;
    } else if (*p) {
      return false;
    }
  }
  if (numbers.empty() || numbers.size() % 4) return false;
  for (size_t i = 0; i < numbers.size(); i += 4)
    areas.push_back({numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]});
  return true;
}

// The areas stay the same for the whole run, while the region and the processing state are built
// anew for each page.
class CRedactOp final : public IRewriteOp {
 public:
  CRedactOp(std::vector<AreaRect> areas, bool crop) : m_areas(std::move(areas)), m_crop(crop) {}

  bool RewritePage(PageToRewrite& page) override {
    ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
    for (const AreaRect& area : m_areas) {
      tq_rect rect(area.x, area.y, area.width, area.height);
      rect.Normalize();
      // The corners go row by row, not around the outline: 10,20,100,50 gives (10,70), (110,70),
      // (10,20), (110,20).
      region->Add(tq_quad{{{rect.x, rect.y + rect.height},
                           {rect.x + rect.width, rect.y + rect.height},
                           {rect.x, rect.y},
                           {rect.x + rect.width, rect.y}}});
    }
    PDF::Content::CContentProcessState state;
    PDF::Content::InitContentRemovalState(state, region.Get());
    // With --crop the same region is kept instead of removed.
    state.inverted = m_crop;
    bool changed = false;
    try {
      changed =
          PDF::Content::ProcessContentOperators(state, *page.content, page.resources, page.sharedResources);
    } catch (const IException&) {
      if (!state.undecodedImage.empty())
        std::fprintf(stderr, "orvane: page %u: %s cannot be decoded whole; the page is left as it was\n",
                     page.number, state.undecodedImage.c_str());
      // The state has to be destroyed on both ways out, here only after undecodedImage was read
      // for the message. The rethrow lets the page loop count the page as failed.
      PDF::Content::DestroyContentProcessState(state);
      throw;
    }
    PDF::Content::DestroyContentProcessState(state);
    // What the page's annotations show under the area goes with them.
    if (!m_crop && PDF::CPage::GetOrCreatePage(page.page)->RemoveAnnotsInArea(region.Get())) return true;
    return changed;
  }

 private:
  std::vector<AreaRect> m_areas;
  bool m_crop;
};

}  // namespace

// Repeated --area options add up, and at least one area is required, also with --crop.
std::unique_ptr<IRewriteOp> MakeRedactOp(const std::vector<std::string>& options) {
  std::vector<AreaRect> areas;
  bool crop = false;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--area" && i + 1 < options.size()) {
      if (!ParseAreas(options[++i], areas)) return nullptr;
    } else if (options[i] == "--crop") {
      crop = true;
    } else {
      return nullptr;
    }
  }
  if (areas.empty()) return nullptr;
  return std::make_unique<CRedactOp>(std::move(areas), crop);
}

}  // namespace Sample
}  // namespace TQ
