#pragma once
// A document point tied to a view point, so that after a zoom, rotation, resize or relayout the
// same place of the page comes back under the same place of the view.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::Viewer {

class INavigationCanvas;

class CAnchor final : public CRefCounter<IRefObject> {
 public:
  // Ties the view point to the page under it or, over a gap, to the page with the nearest
  // corner; in a document without pages it ties to nothing.
  CAnchor(INavigationCanvas* canvas, double viewX, double viewY, bool keepPage);

  // The scroll position that brings the page point back under the view point, in whole pixels;
  // x and y are left as they are when the anchor has no page.
  void GetScrollFor(int32_t& x, int32_t& y) const;
  void SetKeepPage(bool keep) { m_keepPage = keep; }
  bool GetKeepPage() const { return m_keepPage; }
  int32_t GetPage() const { return m_page; }
  const tq_point& GetPagePoint() const { return m_pagePoint; }
  const tq_point& GetViewPoint() const { return m_viewPoint; }

 private:
  ~CAnchor() override = default;

  INavigationCanvas* const m_canvas;
  tq_point m_pagePoint{0, 0};
  tq_point m_viewPoint;
  int32_t m_page = -1;
  bool m_keepPage;
};

}  // namespace TQ::Viewer
