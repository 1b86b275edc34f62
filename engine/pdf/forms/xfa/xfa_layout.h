#pragma once
// What the XFA renderer draws: the pages of an XFA form as its template and data hold them. The
// engine does not lay out XFA forms: a page is one pageArea, its draws, fields and contentAreas
// are its items, and the first contentArea holds the form's top subform. Positions, sizes,
// margins, borders, fonts, paragraphs, captions and values are read once, as they stand, into
// the plain records below; the renderer places the children of laid-out containers itself.
// Lengths are in points, angles in degrees, colours 8-bit RGB.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/bitmaps/bitmap_data.h"

namespace TQ {
namespace XML {
class Node;
}
namespace PDFXFA {

class CDocument;

// Kinds of drawables, contents, widgets and fills.
enum XFAKindCode : int32_t {
  XFAKindDraw = 1,
  XFAKindField = 2,
  XFAKindPositioned = 3,
  XFAKindLaidOut = 4,
  XFAKindContentArea = 67,
  XFAContentText = 25,
  XFAContentImage = 33,
  XFAContentRichText = 34,
  XFAContentLine = 35,
  XFAContentRectangle = 36,
  XFAContentArc = 37,
  XFAWidgetButton = 42,
  XFAWidgetCheckButton = 43,
  XFAWidgetChoiceList = 44,
  XFAWidgetText = 45,
  XFAWidgetImageEdit = 46,
  XFAFillSolid = 60,
  XFAFillLinear = 61,
  XFAFillRadial = 62,
  XFAFillPattern = 63,
  XFAFillStipple = 64,
};

// Containers nest at most this deep; children below are not drawn.
constexpr uint32_t kMaxXFANesting = 64;
// An image value of more pixels than this is not decoded.
constexpr uint64_t kMaxXFAImagePixels = uint64_t{1} << 24;

struct XFAColor {
  uint8_t r = 0, g = 0, b = 0;
};

struct XFAMargins {
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct XFAEdge {
  bool hidden = false;
  double thickness = 0.5;
  // 0 butt, 1 square, 3 round.
  int32_t cap = 1;
  // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot.
  int32_t stroke = 0;
  XFAColor colour;
};

struct XFAFill {
  int32_t kind = XFAFillSolid;
  XFAColor colour{255, 255, 255};
  XFAColor gradient;
  // Linear: 0 to the right, 1 to the left, 2 to the bottom, 3 to the top.
  int32_t direction = 0;
};

struct XFABorder {
  bool hidden = false;
  bool printable = true;
  // 0 edges centred on the outline, 1 outside it, 2 inside it.
  int32_t hand = 0;
  // None, one for all sides, or top, right, bottom and left.
  std::vector<XFAEdge> edges;
  std::optional<XFAFill> fill;
  XFAMargins margins;
};

struct XFAFont {
  WString typeface = u"Courier";
  double size = 10;
  bool italic = false;
  int32_t weight = 400;
  XFAColor colour;
  // Percentages.
  uint32_t horizontalScale = 100;
  uint32_t verticalScale = 100;
};

struct XFAParagraph {
  // 1 leading or top, 2 centre, 3 trailing or bottom.
  int32_t horizontalAlign = 1;
  int32_t verticalAlign = 1;
  double left = 0, right = 0, top = 0, bottom = 0;
  // 0: the natural height of the font.
  double lineHeight = 0;
};

struct XFACaption {
  // 0 shown, 2 none; other codes keep their space without drawing.
  int32_t presence = 0;
  // 0 left, 1 right, 2 top, 3 bottom, 4 inline.
  int32_t placement = 0;
  double reserve = 0;
  XFAMargins margins;
  WString value;
  bool hasValue = false;
  std::optional<XFAFont> font;
  std::optional<XFAParagraph> paragraph;
};

struct XFAContent {
  int32_t kind = 0;
  // Text and the plain text of rich text.
  WString text;
  // Image: decoded once; resolution in pixels per inch (0 when the file gives none).
  ISmartPtr<Graphics::IBitmapData> image;
  double resolution = 0;
  // 0 stretched, 1 fitted, 2 actual size, 3 to the width, 4 to the height.
  int32_t aspect = 1;
  // Line: from (x1, y1) to (x2, y2) of the content rectangle's origin.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Lines and arcs: the one edge; rectangles: one edge or four.
  std::vector<XFAEdge> edges;
  std::optional<XFAFill> fill;
  // Rectangle corners: 0 square.
  double startAngle = 0, sweepAngle = 360;
  bool circular = false;
  // A line's slope: true from bottom-left to top-right.
  bool rising = false;
};

struct XFAChoiceItem {
  WString text;
  bool selected = false;
};

struct XFAFieldWidget {
  int32_t kind = XFAWidgetText;
  XFAMargins margins;
  std::optional<XFABorder> border;
  bool wrap = false;
  // Check buttons.
  bool round = false;
  double size = 10;
  char16_t mark = 0;
  bool on = false;
  // Choice lists.
  bool dropDown = true;
  bool multiple = false;
  bool hasValueList = false;
  WString firstSelected;
  int32_t selectedIndex = -1;
  std::vector<XFAChoiceItem> items;
};

struct XFADrawable {
  int32_t kind = 0;
  bool hidden = false;
  bool printable = true;
  // Presence: 0 visible, 1 invisible (keeps its space), 2 hidden (takes none).
  int32_t presence = 0;
  double x = 0, y = 0, width = 0, height = 0;
  // A rotation in degrees counter-clockwise about the top-left corner; 0 none.
  double rotate = 0;
  std::optional<XFABorder> border;
  XFAMargins margins;
  std::optional<XFACaption> caption;
  std::optional<XFAContent> content;
  std::optional<XFAParagraph> paragraph;
  std::optional<XFAFont> font;
  // Fields.
  std::optional<XFAFieldWidget> widget;
  // Containers: 0 positioned, 1 top to bottom, 2 left to right, 4 table, 5 row, 6 row from the
  // right; 3 any layout the renderer does not place.
  int32_t layout = 0;
  std::vector<std::unique_ptr<XFADrawable>> children;
  // Tables: the column widths.
  std::vector<double> columns;
  // Cells of rows: how many columns the cell spans (-1 one).
  int64_t columnSpan = 1;
  // Containers below kMaxXFANesting: their children were not read.
  bool truncated = false;
};

// One page: a pageArea with its items in template order (content areas are drawn last).
class XFALayoutPage final : public CRefCounter<IRefObject> {
 public:
  std::vector<std::unique_ptr<XFADrawable>> items;
  double width = 612, height = 792;
};

// The pages of the form, one per pageArea of its first pageSet (none without a template).
std::vector<ISmartPtr<XFALayoutPage>> BuildXFALayoutPages(CDocument* document);

// "10mm", "1in", "0.5cm", "12pt" or a bare number of inches, in points; `fallback` for
// anything else and for values that are not finite.
double ParseXFAMeasure(const char16_t* text, double fallback);

}  // namespace PDFXFA
}  // namespace TQ
