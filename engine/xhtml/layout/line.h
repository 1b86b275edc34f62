#pragma once
// One line box of a block and the items on it: runs of text, images, horizontal rules and nested
// formatting contexts (tables and form controls stand on lines as they are). A line keeps its
// used width, height and baseline while fragments are placed, and paints itself into rich
// content page by page.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/xhtml/layout/layout_objects.h"

namespace TQ {
namespace Content {
class IRichCollectionEx;
class IRichObject;
}  // namespace Content
namespace XHTML {

class CXHTMLPlaceContext;

// Where the items of one line are painted: the group, the page, the line box in page
// coordinates and the painting block's origin x and width.
struct LinePaintFrame {
  Content::IRichCollectionEx* group = nullptr;
  ILayouter* layouter = nullptr;
  OS::CSysLocale* classifier = nullptr;
  tq_rect page{0, 0, 0, 0};
  double originX = 0;
  double lineX = 0;
  double top = 0;
  double ascent = 0;
  double height = 0;
  double reference = 0;
};

// The collection floats go to: that of the last group of the page `group` belongs to.
Content::IRichCollectionEx* GetColumnGroup(Content::IRichCollectionEx* group);

// The base of line items: the style it is drawn with and the link it belongs to.
class CXHTMLItem : public CBaseHTMLObject {
 public:
  IStyle* GetStyle() const override { return m_style.Get(); }
  CAnchor* GetAnchor() const { return m_anchor.Get(); }

 protected:
  CXHTMLItem(IStyle* style, CAnchor* anchor) : m_style(style), m_anchor(anchor) {}
  ~CXHTMLItem() override = default;

  ISmartPtr<IStyle> m_style;
  ISmartPtr<CAnchor> m_anchor;
};

class CXHTMLTextItem final : public CXHTMLItem {
 public:
  CXHTMLTextItem(const WString& text, IStyle* style, CAnchor* anchor, double textWidth, double before,
                 double after, uint32_t flags);

  int32_t GetLayoutKind() const override { return LayoutTextItem; }

  // Extra space before the text (left edges of inline boxes opened here) and after it.
  double before;
  double after;
  WString text;
  double textWidth;
  uint32_t flags;

 protected:
  ~CXHTMLTextItem() override = default;
};

class CXHTMLImageItem final : public CXHTMLItem {
 public:
  CXHTMLImageItem(IXHTMLImage* image, IStyle* style, CAnchor* anchor, double width, double height);

  int32_t GetLayoutKind() const override { return LayoutImageItem; }
  IXHTMLImage* GetImage() const { return m_image.Get(); }
  // Paints the image at running position x; `rect` gets the image's rectangle. Answers the
  // output state.
  int32_t Paint(const LinePaintFrame& frame, double x, tq_rect& rect);

  // Margins and borders included.
  double width;
  double height;
  // The x on the line of a floated image.
  double floatX = 0;

 protected:
  ~CXHTMLImageItem() override = default;

 private:
  ISmartPtr<IXHTMLImage> m_image;
};

// A horizontal rule: its geometry comes from its style and its line.
class CHRItem final : public CXHTMLItem {
 public:
  explicit CHRItem(IStyle* style) : CXHTMLItem(style, nullptr) {}

  int32_t GetLayoutKind() const override { return LayoutRuleItem; }
  int32_t Paint(const LinePaintFrame& frame);

 protected:
  ~CHRItem() override = default;
};

// A nested formatting context on a line: an inline-block, a floated or positioned box, a form
// control.
class CContextItem final : public CXHTMLItem {
 public:
  CContextItem(CXHTMLPlaceContext* context, CAnchor* anchor, double width, double height);

  int32_t GetLayoutKind() const override { return LayoutPlaceContext; }
  IStyle* GetStyle() const override;
  CXHTMLPlaceContext* GetContext() const { return m_context.Get(); }
  // The group object the context is painted into, at running position x (floats at their own
  // place, in the column group).
  Content::IRichObject* Place(const LinePaintFrame& frame, double x);
  // Paints the nested context into `group`; answers the output state and stores it.
  int32_t PaintInto(Content::IRichObject* group, const tq_rect& page, OS::CSysLocale* classifier,
                    ILayouter* layouter);

  double floatX = 0;

 protected:
  ~CContextItem() override;

 private:
  ISmartPtr<CXHTMLPlaceContext> m_context;
};

class CXHTMLLine final : public CBaseHTMLObject {
 public:
  CXHTMLLine(double available, double startX);

  int32_t GetLayoutKind() const override { return LayoutLine; }

  void AddTextItem(const WString& text, IStyle* style, CAnchor* anchor, double textWidth, double ascent,
                   double descent, double before, double after, uint32_t flags);
  // Tables and form controls.
  void AddItem(IHTMLObject* object, double width, double height);
  void AddImage(IXHTMLImage* image, IStyle* style, CAnchor* anchor, double width, double height);
  void AddContext(CXHTMLPlaceContext* context, CAnchor* anchor, double width, double height);
  void AddRule(IStyle* style, double reference);

  // The used width, plus the boxes of floated items when asked.
  double GetWidth(bool withFloats) const;
  // The height; a line of floats only is as tall as its tallest float.
  double GetHeight() const;

  // Paints the line at `origin` (the painting block's origin; `reference` is the block's width,
  // for rules) and answers the output state.
  int32_t Paint(Content::IRichCollectionEx* group, const tq_point& origin, double reference,
                const tq_rect& page, OS::CSysLocale* classifier, ILayouter* layouter, double& breakY,
                double& bottom);

  // True for a line with content that holds exactly one text item shaped as a whole.
  bool IsMarkerLine() const;
  // Puts the items of `marker` in front of this line's.
  void MergeMarker(CXHTMLLine& marker);

  CXHTMLVector& GetItems() { return m_items; }
  const CXHTMLVector& GetItems() const { return m_items; }

  double usedWidth = 0;
  double height = 0;
  double ascent = 0;
  double textAscent = 0;
  double available = 0;
  double startX = 0;
  uint8_t endedByWrap = 0;
  uint8_t hasContent = 0;

 protected:
  ~CXHTMLLine() override = default;

 private:
  // Line side of the vertical alignment of an object of height h that is not a float.
  void AlignObject(IStyle* style, double h, bool textBottom);
  // Float x of a floated item of width w; false when the item does not float.
  bool PlaceFloat(IStyle* style, double w, double& floatX);

  CXHTMLVector m_items;
};

// Turns one fragment into an item on the context's current line.
void PlaceFragment(CContentFragment* fragment, CXHTMLPlaceContext* context);

// Whether a style is one of a shrink-to-fit box: fixed or absolute position, inline-block, float.
bool IsShrinkToFit(IStyle* style);
// Resolved lengths kept in a sane range: a margin of a billion pixels would otherwise move lines
// and pages without end.
double ClampLength(double length);

}  // namespace XHTML
}  // namespace TQ
