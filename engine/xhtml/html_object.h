#pragma once
// The base of every layout object of the HTML importer: entities, table parts, items, lines,
// blocks and place contexts. Each has a layout kind, a box and an output state.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ::XHTML {

class IStyle;

// Layout kinds of the importer's objects.
enum HtmlLayoutKind : int32_t {
  LayoutEntity = 1,
  LayoutTable = 2,
  LayoutTableRow = 3,
  LayoutTableCell = 4,
  LayoutTableCellRef = 5,
  LayoutTextItem = 6,
  LayoutImageItem = 7,
  LayoutRuleItem = 8,
  LayoutBlock = 9,
  LayoutLine = 10,
  LayoutPlaceContext = 11,
  LayoutFormControl = 12,
};

struct HtmlBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

class IHTMLObject : public IRefObject {
 public:
  virtual int32_t GetLayoutKind() const = 0;
  virtual HtmlBox* GetBox() = 0;
  virtual void SetBox(const HtmlBox& box) = 0;
  // Borrowed; null when the object has none.
  virtual IStyle* GetStyle() const = 0;
  // 0 nothing painted yet, 1 painted in part (continues on the next page), 2 done.
  virtual void SetState(int32_t state) = 0;
  virtual void MarkDone() = 0;
  virtual int32_t GetState() const = 0;

 protected:
  ~IHTMLObject() = default;
};

class CBaseHTMLObject : public CRefCounter<IHTMLObject> {
 public:
  static constexpr int32_t kObjectType = 998;

  int32_t GetType() const override { return kObjectType; }
  HtmlBox* GetBox() override { return &m_box; }
  void SetBox(const HtmlBox& box) override { m_box = box; }
  IStyle* GetStyle() const override { return nullptr; }
  void SetState(int32_t state) override { m_state = state; }
  void MarkDone() override { m_state = 2; }
  int32_t GetState() const override { return m_state; }

 protected:
  CBaseHTMLObject() = default;
  ~CBaseHTMLObject() override = default;

 private:
  int32_t m_state = 0;
  HtmlBox m_box;
};

}  // namespace TQ::XHTML
