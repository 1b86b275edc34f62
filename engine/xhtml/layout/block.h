#pragma once
// The box of one block-level element inside a place context: lines and nested blocks, arranged
// with collapsing margins and painted page by page, resuming where the last page stopped.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/xhtml/layout/layout_objects.h"

namespace TQ {
namespace Content {
class IRichCollectionEx;
}
namespace XHTML {

class CXHTMLBlock final : public CBaseHTMLObject {
 public:
  CXHTMLBlock(IStyle* style, double top, double width, bool noEdges, bool body, IRefObject* owner);

  int32_t GetLayoutKind() const override { return LayoutBlock; }
  IStyle* GetStyle() const override { return m_style.Get(); }

  double GetOuterWidth(double reference) const;
  // Places the children from `origin`; `pendingMargin` carries the collapsed margin in and out.
  void Arrange(const tq_point& origin, double& pendingMargin, tq_rect& rect);
  void ShrinkToWidth(double limit, double newWidth);
  // Offset of a relatively positioned block, item or table.
  static tq_point GetRelativeOffset(IHTMLObject* object, double reference);
  void SetOrigin(const tq_point& origin);
  const tq_point& GetOrigin() const { return m_origin; }
  // Paints the children from the resume index into `group`; answers the output state.
  // `breakY` is only ever lowered; `bottom` grows to the lowest painted line.
  int32_t Paint(const tq_rect& page, Content::IRichCollectionEx* group, OS::CSysLocale* classifier,
                ILayouter* layouter, double& breakY, double& bottom, bool last);

  CXHTMLVector& GetChildren() { return m_children; }
  double GetWidth() const { return m_width; }
  void SetWidth(double width) { m_width = width; }
  double GetBaseline() const { return m_baseline; }
  IRefObject* GetOwner() const { return m_owner.Get(); }
  bool HasNoEdges() const { return m_noEdges != 0; }
  bool IsBody() const { return m_body != 0; }
  bool IsRule() const { return m_rule != 0; }
  void MarkRule() { m_rule = 1; }
  void MarkClipped() { m_clip = 1; }
  uint32_t GetResumeIndex() const { return m_resume; }

 protected:
  ~CXHTMLBlock() override;

 private:
  ISmartPtr<IStyle> m_style;
  double m_width;
  CXHTMLVector m_children;
  uint32_t m_resume = 0;
  tq_point m_origin{0, 0};
  uint8_t m_noEdges;
  uint8_t m_rule = 0;
  uint8_t m_body;
  uint8_t m_clip = 0;
  double m_baseline = 0;
  ISmartPtr<IRefObject> m_owner;
};

}  // namespace XHTML
}  // namespace TQ
