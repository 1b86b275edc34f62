#pragma once
// A text selection on one page: the boxes of the page's characters, the page's character
// quadrilaterals and the selected range of character indexes.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
struct tq_matrix;
namespace Content {
class ITextRegion;
}
namespace Graphics {

class IRegion;

class CSelectionIndexes {
 public:
  // Outside handle mode a box reaches this far beyond its edge towards the position.
  static constexpr double kReach = 20;

  CSelectionIndexes() = default;

  void SetRange(int32_t start, int32_t end) {
    m_start = start;
    m_end = end;
  }
  bool SameRange(int32_t start, int32_t end) const { return start == m_start && end == m_end; }
  bool IsEmpty() const { return m_start == m_end; }
  int32_t GetStart() const { return m_start; }
  int32_t GetEnd() const { return m_end; }
  // Drops the boxes and the region; the range becomes -1, -1.
  void Clear();
  // The boxes of the page's characters. With a matrix a new region of all characters is taken
  // and mapped by it; without one the page's own region is kept. Without a page the boxes go.
  void Extract(Content::ITextRegion* page, const tq_matrix* matrix);
  // The range between two positions; true when it changed. In handle mode only the side of the
  // held handle (1 start, 2 end, -1 both) moves.
  bool Select(const tq_point& a, const tq_point& b, bool handleMode, int32_t handle);
  // The selected quadrilaterals into target, behind its own ones with append.
  void CopyRange(IRegion* target, bool append) const;

  const std::vector<tq_rect>& GetBoxes() const { return m_boxes; }
  IRegion* GetRegion() const { return m_region.Get(); }

 private:
  int32_t FindStart(const tq_point& s, bool handleMode) const;
  int32_t FindEnd(const tq_point& e, bool handleMode) const;

  std::vector<tq_rect> m_boxes;
  ISmartPtr<IRegion> m_region;
  int32_t m_start = -1;
  int32_t m_end = -1;
};

}  // namespace Graphics
}  // namespace TQ
