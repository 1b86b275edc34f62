#pragma once
// Backgrounds, background images and borders of boxes painted into rich content, inline boxes
// over several line fragments, link areas, and the border records of collapsed table borders.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"
#include "engine/xhtml/layout/layout_objects.h"

namespace TQ {
namespace Content {
class IBrush;
class IRichCollectionEx;
class IRichContentEx;
}  // namespace Content
namespace XHTML {

// Edge mask bits.
enum EdgeMask : uint32_t {
  EdgeLeft = 0x1,
  EdgeRight = 0x2,
  EdgeTop = 0x4,
  EdgeBottom = 0x8,
  EdgeAll = 0xF,
};

// Border styles, in the order collapsed borders rank them (inset lowest).
enum BorderStyle : int32_t {
  BorderNone = 0,
  BorderHidden = 1,
  BorderInset = 2,
  BorderGroove = 3,
  BorderOutset = 4,
  BorderRidge = 5,
  BorderDotted = 6,
  BorderDashed = 7,
  BorderSolid = 8,
  BorderDouble = 9,
};

// The padding box of a fragment, item or block to decorate.
struct PlacedBox {
  tq_rect rect{0, 0, 0, 0};
  ISmartPtr<IStyle> style;
  // Where the box's background objects go in the group; advances as they are inserted.
  uint32_t index = 0;
  ISmartPtr<CAnchor> anchor;
  bool visible = false;
  // FragmentStartEdge, FragmentEndEdge.
  uint32_t edges = 0;
  // On a justified line: the gaps before the box and inside it.
  uint32_t gapsBefore = 0;
  uint32_t gapsInside = 0;
  // The style and those ancestors that paint, outermost first; filled on first use.
  tq_vector<ISmartPtr<IStyle>> chain;
};

// One side of a border.
struct BorderRecord {
  // Side bits, then run marks and the origin rank.
  enum : uint32_t {
    SideLeft = 0x1,
    SideRight = 0x2,
    SideTop = 0x4,
    SideBottom = 0x8,
    ExtendStart = 0x10,
    ExtendEnd = 0x20,
    RankShift = 6,
    RankMask = 0x7u << 6,
  };
  // Origin ranks, higher wins a tie.
  enum : uint32_t { RankTable = 1, RankRow = 2, RankCell = 3 };

  int32_t style = BorderNone;
  ColorRecord color{};
  uint32_t flags = 0;
  double width = 0;

  BorderRecord();
  bool operator==(const BorderRecord& other) const;
  uint32_t GetRank() const { return (flags & RankMask) >> RankShift; }
  void SetRank(uint32_t rank) { flags = (flags & ~uint32_t(RankMask)) | (rank << RankShift); }
  uint32_t GetSide() const { return flags & 0xF; }
};

// The style's border on one side (BorderRecord::SideLeft …).
void FillBorderFromStyle(BorderRecord& record, IStyle* style, uint32_t side);
// The border a shared cell edge keeps: `candidate` replaces `current` when it wins.
void MergeBorder(BorderRecord& current, const BorderRecord& candidate);
bool BorderPrecedes(const BorderRecord& a, const BorderRecord& b);

// True when the style has a visible background colour, a border (unless `ignoreBorders`) or a
// background image; with `withAncestors` also when one of its inline ancestors has.
bool HasVisibleBox(IStyle* style, bool ignoreBorders, bool withAncestors);

// The float RGBA colour with its colour components times 0.67.
ColorRecord DarkenColor(const ColorRecord& color);
// A solid brush of the colour's RGB components with its alpha as opacity, made in `content` (a
// brush belongs to one content); null when the alpha is 0 or less.
Content::IBrush* MakeColorBrush(Content::IRichContentEx* content, const ColorRecord& color);

// Background, background image, borders and anchor of one box.
void PaintBox(Content::IRichCollectionEx* group, PlacedBox& box, ILayouter* layouter, uint32_t edges,
              bool keepIndex, bool forceBackground);
// Backgrounds and borders of inline boxes over the records of one line, then its link areas.
void PaintInlineBoxes(Content::IRichCollectionEx* group, tq_vector<PlacedBox>& boxes, ILayouter* layouter);
void PaintBorders(Content::IRichCollectionEx* group, const PlacedBox& box, IStyle* style, uint32_t index,
                  uint32_t edges);
// Returns the index after the objects it inserted.
uint32_t PaintBackgroundImage(uint32_t index, Content::IRichCollectionEx* group, IStyle* style,
                              const tq_rect& rect, ILayouter* layouter);
// One straight segment of a collapsed table border; `rect` is the segment's line.
void PaintBorderSide(const BorderRecord& border, const tq_rect& rect, Content::IRichCollectionEx* group);
// The intersection, and the edges that stay visible (EdgeAll less a cut top or bottom).
uint32_t ClipBox(tq_rect& rect, const tq_rect& clip);

}  // namespace XHTML
}  // namespace TQ
