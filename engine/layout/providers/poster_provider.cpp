/*
 * Splits one enlarged source page over a grid of sheets that are glued together into a poster.
 * LayoutFor is the core: from the chosen page, the poster size and the sheet settings it works out
 * scale, extents, grid and rotation, and the setter, the loader, InsertPages and DrawPage rest on
 * its result. InsertPages makes one layout page per tile, with a placeholder for its part of the
 * source page and an overlay filled by DrawSheetMarks. DrawPage draws a single sample sheet
 * straight to a context instead. The layout is not cached, so a call works with the settings and
 * source of that moment.
 */
#include "engine/layout/providers/poster_provider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/drawing_context.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/placeholder.h"

namespace TQ {
namespace Layout {

namespace {

// Scales byte channels to the range 0 to 1, so 230 becomes about 0.902. The defaults thus have the
// same float form that StoredColor gives to colours from the setters.
ColorRecord FloatRGB(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord color{};
  color.tag = ColorTagRGBFloat;
  color.SetFloat(0, r / 255.0f);
  color.SetFloat(1, g / 255.0f);
  color.SetFloat(2, b / 255.0f);
  return color;
}

bool IsOn(const ColorRecord& color) { return color.tag != ColorTagNone; }

// Colours given to a setter are kept in the float form of their model; "no colour" stays none.
ColorRecord StoredColor(const ColorRecord& color) {
  if (!IsOn(color)) return ColorRecord{};
  ColorRecord out{};
  ColorToFloat(out, color);
  return out;
}

// NaN and infinities become 0 as well as negative widths, so the layout arithmetic gets a finite
// width and a bad line width simply draws nothing.
double NonNegative(double width) { return std::isfinite(width) ? std::max(width, 0.0) : 0.0; }

// The dashes of a line style in multiples of the line width; solid for styles outside 2 to 5.
void ApplyLineStyle(Content::IRichContentEx* content, Content::IPen* pen, int32_t style, double width) {
  static const double kDashes[][6] = {{1, 1}, {3, 3}, {3, 3, 1, 3}, {3, 3, 1, 3, 1, 3}};
  // Shorter rows of kDashes are padded with zeros, so the counts decide how many entries are used.
  // Style 4 at width 0.5 gives dashes of 1.5, 1.5, 0.5 and 1.5.
  static const uint32_t kCounts[] = {2, 2, 4, 6};
  if (style < 2 || style > 5) return;
  Content::IDashStyle* dash = content->CreateDashStyle();
  for (uint32_t i = 0; i < kCounts[style - 2]; ++i) dash->AddDash(kDashes[style - 2][i] * width);
  pen->SetDashStyle(dash);
}

// The object goes to the end of the root collection, since its index is the present count. The
// sheet marks are therefore stored in the order in which they are added.
void AddFilledRect(Content::IRichContentEx* content, const tq_rect& rect, const ColorRecord& color) {
  auto* vector = static_cast<Content::IRichVectorEx*>(content->GetRootCollection()->CreateObject(
      content->GetRootCollection()->GetCount(), Content::RichObjectVector));
  Content::IPath* path = content->CreatePath();
  path->AddRect(rect, false, true);
  vector->SetPath(path);
  vector->SetFillBrush(content->CreateSolidBrush(color));
}

// Takes a finished path, so single lines and the cut frame share the pen and dash set-up. The
// dashes grow with the width because they are multiples of it.
void AddStroke(Content::IRichContentEx* content, Content::IPath* path, double width, const ColorRecord& color,
               int32_t style) {
  auto* vector = static_cast<Content::IRichVectorEx*>(content->GetRootCollection()->CreateObject(
      content->GetRootCollection()->GetCount(), Content::RichObjectVector));
  vector->SetPath(path);
  Content::IPen* pen = content->CreatePen(width);
  ApplyLineStyle(content, pen, style, width);
  vector->SetPen(pen);
  vector->SetStrokeBrush(content->CreateSolidBrush(color));
}

void AddLine(Content::IRichContentEx* content, const tq_point& from, const tq_point& to, double width,
             const ColorRecord& color, int32_t style) {
  Content::IPath* path = content->CreatePath();
  path->AddLine(from, to);
  AddStroke(content, path, width, color, style);
}

}  // namespace

// A page set starts out as all pages, but a poster shows exactly one, so the kind is set here.
// LayoutFor reads the page index without looking at the kind and relies on this.
CPosterProvider::CPosterProvider(CLayoutDocument* document) : CProvider(document) {
  GetSet().Set(PageSetOnePage, nullptr, 0, false);
  m_glueColor = FloatRGB(230, 230, 230);
  m_glueLineColor = FloatRGB(140, 140, 140);
  m_cutLineColor = FloatRGB(140, 140, 140);
  m_labelColor = FloatRGB(140, 0, 0);
}

// The range text is ignored and the index is not checked against the source, which may change
// later; an index outside it makes LayoutFor return an empty grid.
void CPosterProvider::SetPageSet(int32_t kind, const char16_t*, int32_t pageIndex, bool reversed) {
  if (kind != PageSetOnePage) ThrowEngineError(ErrorInvalidParam);
  GetSet().Set(PageSetOnePage, nullptr, pageIndex, reversed);
}

// The tests are written as negated conditions so that NaN fails them too. With each margin below a
// quarter of its side, more than half of the sheet stays usable. A smaller sheet can raise the
// tile count of the poster already set; that count is checked again in InsertPages.
void CPosterProvider::SetSheet(const tq_size& size, const CMargins& margins) {
  if (!(size.width > 100 && size.height > 100) || !IsValidPageSize(size.width) ||
      !IsValidPageSize(size.height) || !(margins.left >= 0 && margins.left < size.width / 4) ||
      !(margins.right >= 0 && margins.right < size.width / 4) ||
      !(margins.top >= 0 && margins.top < size.height / 4) ||
      !(margins.bottom >= 0 && margins.bottom < size.height / 4))
    ThrowEngineError(ErrorInvalidParam);
  m_sheet = size;
  m_margins = margins;
}

// The new values are tried in LayoutFor before a member changes, so a refused call leaves the old
// poster in place. Without a source the grid is empty and the size passes; InsertPages repeats the
// check once there is one.
void CPosterProvider::SetPoster(const tq_size& size, const CMargins& padding, bool autoRotate) {
  if (!(size.width > 500 && size.height > 500) || !std::isfinite(size.width) || !std::isfinite(size.height) ||
      !(padding.left >= 0 && padding.left < size.width / 4) ||
      !(padding.right >= 0 && padding.right < size.width / 4) ||
      !(padding.top >= 0 && padding.top < size.height / 4) ||
      !(padding.bottom >= 0 && padding.bottom < size.height / 4))
    ThrowEngineError(ErrorInvalidParam);
  // A poster of more sheets than a layout may hold is a runaway setting: refused while it can be.
  const CLayout layout = LayoutFor(size, padding, autoRotate);
  // The product needs 64 bits: TileCount may return UINT32_MAX, and a 32-bit product could wrap to
  // a small number that passes.
  if (static_cast<uint64_t>(layout.columns) * layout.rows > kMaxProviderPages)
    ThrowEngineError(ErrorInvalidParam);
  m_poster = size;
  m_padding = padding;
  m_autoRotate = autoRotate;
}

// The width has no upper limit here. One that leaves a step of less than 10 between sheets makes
// TileCount return 0, and the poster then has no pages.
void CPosterProvider::SetGlue(double width, const ColorRecord& color, bool filled) {
  m_glueWidth = NonNegative(width);
  m_glueColor = StoredColor(color);
  m_glueFilled = filled;
}

// The style is kept as given; ApplyLineStyle draws a number outside 2 to 5 solid on the sheets.
void CPosterProvider::SetGlueLine(double width, const ColorRecord& color, int32_t style) {
  m_glueLineWidth = NonNegative(width);
  m_glueLineColor = StoredColor(color);
  m_glueLineStyle = style;
}

void CPosterProvider::SetCutLine(double width, const ColorRecord& color, int32_t style) {
  m_cutLineWidth = NonNegative(width);
  m_cutLineColor = StoredColor(color);
  m_cutLineStyle = style;
}

ISmartPtr<IStr> CPosterProvider::GetLabelFont() { return CRefString::Create(m_labelFont.c_str()); }

// The font name doubles as the switch for labels: a null or empty one turns them off and leaves
// the other label settings alone. A colour of none keeps the earlier colour, and weights or
// stretches out of range fall back to 400 and 5.
void CPosterProvider::SetLabel(const char16_t* font, const ColorRecord& color, double height, int32_t weight,
                               bool italic, int32_t stretch) {
  if (!font || !*font) {
    m_labelFont.clear();
    return;
  }
  m_labelFont = font;
  if (IsOn(color)) m_labelColor = StoredColor(color);
  m_labelHeight = std::isfinite(height) ? std::max(height, 1.0) : 1.0;
  m_labelWeight = weight >= 100 && weight <= 1000 ? weight : 400;
  m_labelStretch = stretch >= 1 && stretch <= 10 ? stretch : 5;
  m_labelItalic = italic;
}

// Neighbouring sheets share a glue strip, so n sheets cover n * (length - glue) + glue. Solved for
// n with length 550 and glue 50, an extent of 1400 gives 1350 / 500 = 2.7, hence 3 sheets.
uint32_t CPosterProvider::TileCount(double extent, double length, double glue) {
  // The negated test also catches NaN, and it keeps the divisor below well away from zero.
  if (!(length - glue >= 10)) return 0;
  const double a = (extent - glue) / (length - glue);
  // An extent no larger than the glue strip leaves nothing to tile.
  if (!std::isfinite(a) || a <= 0) return 0;
  // Far beyond any layout a provider may make: counted as too many.
  if (a > 1e9) return UINT32_MAX;
  // The value is at most 1e9 from here on, so the conversions to uint32_t cannot overflow.
  const double whole = std::floor(a);
  // Up to a thousandth of a step over a whole number adds no sheet, or rounding noise could
  // produce an almost empty one. The last tile takes the remainder of the extent, so the sliver
  // stays part of it.
  if (a - whole < 0.001) return static_cast<uint32_t>(whole);
  if (a <= 1) return 1;
  return static_cast<uint32_t>(std::ceil(a));
}

// The poster settings are arguments so that SetPoster and LoadProperties can try values before
// keeping them, while sheet, margins, glue width and page come from the members. Without a source,
// with an index outside it or with an empty page box, the grid stays empty, which callers
// recognise by zero columns.
CPosterProvider::CLayout CPosterProvider::LayoutFor(const tq_size& poster, const CMargins& padding,
                                                    bool autoRotate) const {
  CLayout layout;
  Viewer::IViewableDocument* source = GetDocument()->GetSourceViewable();
  if (!source) return layout;
  const uint32_t count = source->GetPageCount();
  const int32_t index = GetSet().GetPageIndex();
  if (index < 0 || static_cast<uint32_t>(index) >= count) return layout;
  // Reversed counts from the end: index 0 in a source of 10 pages is page 9.
  layout.page = GetSet().IsReversed() ? count - 1 - index : index;
  source->GetPageBox(layout.page, layout.w, layout.h);
  const double k = 72.0 / source->GetResolution();
  if (!(layout.w > 0 && layout.h > 0)) return layout;
  // The smaller ratio fits the page inside the poster size: at 72 units per inch, a 600 by 800
  // page in a 1200 by 2000 poster gets scale 2 and measures 1200 by 1600. The factor k cancels
  // out, leaving points per page unit. Padding comes on top of the poster size, not out of it.
  layout.scale = std::min(poster.width / (layout.w * k), poster.height / (layout.h * k)) * k;
  layout.extentX = padding.left + padding.right + layout.w * layout.scale;
  layout.extentY = padding.top + padding.bottom + layout.h * layout.scale;
  const double p = m_sheet.width - m_margins.left - m_margins.right;
  const double q = m_sheet.height - m_margins.top - m_margins.bottom;
  const double g = m_glueWidth;
  layout.columns = TileCount(layout.extentX, p, g);
  layout.rows = TileCount(layout.extentY, q, g);
  // Clearing both counts when one is zero lets callers test the columns alone.
  if (layout.columns == 0 || layout.rows == 0) {
    layout.columns = layout.rows = 0;
    return layout;
  }
  // Turning the poster lays its height along the sheet width. With 500 by 750 usable, no glue and
  // extents of 1400 by 1000, upright needs 3 * 2 = 6 sheets and turned 2 * 2 = 4. Equal counts
  // stay upright. The extents in the layout remain those of the upright poster, so users of a
  // rotated layout must swap them.
  if (autoRotate) {
    const uint32_t columns = TileCount(layout.extentY, p, g), rows = TileCount(layout.extentX, q, g);
    if (columns && rows &&
        static_cast<uint64_t>(columns) * rows < static_cast<uint64_t>(layout.columns) * layout.rows) {
      layout.columns = columns;
      layout.rows = rows;
      layout.rotated = true;
    }
  }
  return layout;
}

CPosterProvider::CLayout CPosterProvider::ComputeLayout() const {
  return LayoutFor(m_poster, m_padding, m_autoRotate);
}

void CPosterProvider::GetTileCount(uint32_t& columns, uint32_t& rows) {
  const CLayout layout = ComputeLayout();
  columns = layout.columns;
  rows = layout.rows;
}

// Maps page units to poster points without padding or tile offset, which the callers add. The turn
// is made about the page centre, and the second shift uses half of the swapped sides, so that a
// 600 by 800 page ends up as an 800 by 600 box starting at the origin. Scaling comes last because
// the shifts are in page units.
tq_matrix CPosterProvider::PosterTransform(const CLayout& layout) const {
  tq_matrix t;
  if (layout.rotated) {
    t.Translate(-layout.w / 2, -layout.h / 2, true);
    t.Rotate(270, true);
    t.Translate(layout.h / 2, layout.w / 2, true);
  }
  t.Scale(layout.scale, layout.scale, true);
  return t;
}

// Marks are needed only towards a sheet that follows to the right or below, so the last column and
// row get no glue zone on that side. W and H are the step from one tile to the next. With filled
// glue the zone lies beside the tile; otherwise the image runs on through it and the zone begins
// at the step.
void CPosterProvider::DrawSheetMarks(Content::IRichContentEx* content, const CLayout& layout, uint32_t r,
                                     uint32_t c, const tq_rect& tile) const {
  const double g = m_glueWidth;
  const bool lastColumn = c + 1 == layout.columns, lastRow = r + 1 == layout.rows;
  const double x0 = tile.x, y0 = tile.y, tw = tile.width, th = tile.height;
  const double W = m_sheet.width - m_margins.left - m_margins.right - g;
  const double H = m_sheet.height - m_margins.top - m_margins.bottom - g;
  const bool right = !lastColumn, bottom = !lastRow;
  if (g >= 1 && (right || bottom)) {
    // The line may not be wider than the zone it marks, and a colour of none makes its width 0,
    // which skips it below.
    const double G = IsOn(m_glueLineColor) ? std::min(m_glueLineWidth, g) : 0;
    if (m_glueFilled) {
      if (IsOn(m_glueColor)) {
        // Where both zones exist, each strip is lengthened by g, so the corner between them is
        // covered.
        if (right) AddFilledRect(content, {x0 + tw, y0, g, th + (bottom ? g : 0)}, m_glueColor);
        if (bottom) AddFilledRect(content, {x0, y0 + th, tw + (right ? g : 0), g}, m_glueColor);
      }
      // Half the line width is added to the position, because a stroke is centred on its path and
      // should begin exactly at the tile's edge.
      if (G >= 0.01) {
        if (right)
          AddLine(content, {x0 + tw + G / 2, y0}, {x0 + tw + G / 2, y0 + th + (bottom ? g : 0)}, G,
                  m_glueLineColor, m_glueLineStyle);
        if (bottom)
          AddLine(content, {x0, y0 + th + G / 2}, {x0 + tw + (right ? g : 0), y0 + th + G / 2}, G,
                  m_glueLineColor, m_glueLineStyle);
      }
    } else if (G >= 0.01) {
      // With a zone below, this line runs down to the outer edge of the horizontal one, which in
      // turn stops at x0 + W. The two meet in a corner without crossing.
      if (right)
        AddLine(content, {x0 + W + G / 2, y0}, {x0 + W + G / 2, bottom ? y0 + H + G : y0 + th}, G,
                m_glueLineColor, m_glueLineStyle);
      if (bottom)
        AddLine(content, {x0, y0 + H + G / 2}, {right ? x0 + W : x0 + tw, y0 + H + G / 2}, G, m_glueLineColor,
                m_glueLineStyle);
    }
    if (!m_labelFont.empty() && IsOn(m_labelColor)) {
      // The text must fit across the zone, so its size is held to the glue width.
      const double th2 = std::min(m_labelHeight, g);
      Content::IFont* font =
          content->CreateFont(m_labelFont.c_str(), m_labelWeight, m_labelItalic, m_labelStretch);
      Content::ITextStyle* style = content->CreateTextStyle(font);
      style->SetFontSize(th2);
      ColorRecord rgb{};
      ColorToRGB(rgb, &m_labelColor);
      style->SetFillColor(rgb);
      // The zone's inner edge: the tile's edge when the glue is a zone of its own, else the step.
      const double zoneX = m_glueFilled ? x0 + tw : x0 + W, zoneY = m_glueFilled ? y0 + th : y0 + H;
      auto label = [&](uint32_t number, const tq_matrix& place) {
        // Decimal digits have the same codes in both character types, so widening them one by one
        // is enough.
        const std::u16string text = [&] {
          const std::string digits = std::to_string(number);
          return std::u16string(digits.begin(), digits.end());
        }();
        auto* object = static_cast<Content::IRichTextEx*>(content->GetRootCollection()->CreateObject(
            content->GetRootCollection()->GetCount(), Content::RichObjectText));
        object->InsertText(0, text.c_str(), style);
        object->SetMatrix(place);
      };
      if (right) {
        tq_matrix place;
        place.Rotate(270, true);
        // The baseline lies 0.4 of the text size beyond the middle of the zone, which roughly
        // centres the digits across it.
        place.Translate(zoneX + 0.5 * g + 0.4 * th2, y0 + th / 2 + th2, true);
        // A label names the neighbour to be glued on, counted from 1 row by row. With 3 columns,
        // the first sheet of the second row is number 4; its right label is 5 and its bottom label
        // 7. InsertPages must keep to that order.
        label(r * layout.columns + c + 2, place);
      }
      if (bottom) {
        label((r + 1) * layout.columns + c + 1,
              tq_matrix::MakeTranslate(x0 + tw / 2 - th2, zoneY + 0.5 * g + 0.4 * th2));
      }
    }
  }
  if (m_cutLineWidth > 0.01 && IsOn(m_cutLineColor)) {
    tq_rect area = tile;
    if (right) area.width += g;
    if (bottom) area.height += g;
    // An area within one point of the full sheet in both directions needs no cutting, so no frame
    // is drawn.
    if (area.width < m_sheet.width - 1 || area.height < m_sheet.height - 1) {
      // Growing the frame by half the line width puts the inner edge of the stroke on the border
      // of the area, outside the image.
      area.Inflate(m_cutLineWidth / 2, m_cutLineWidth / 2);
      Content::IPath* path = content->CreatePath();
      path->AddRect(area, true, false);
      AddStroke(content, path, m_cutLineWidth, m_cutLineColor, m_cutLineStyle);
    }
  }
}

// Returns how many pages were inserted, 0 for an empty grid.
uint32_t CPosterProvider::InsertPages(uint32_t position) {
  const CLayout layout = ComputeLayout();
  if (layout.columns == 0) return 0;
  // The limit is tested again because sheet, glue, page choice and source can change after
  // SetPoster. This happens before the first page is inserted, so a refusal leaves the layout
  // document untouched.
  if (static_cast<uint64_t>(layout.columns) * layout.rows > kMaxProviderPages)
    ThrowEngineError(ErrorInvalidParam);
  position = ClampPosition(position);
  const double g = m_glueWidth;
  const double W = m_sheet.width - m_margins.left - m_margins.right - g;
  const double H = m_sheet.height - m_margins.top - m_margins.bottom - g;
  // Without filled glue a tile is one strip wider than the step, so neighbouring sheets repeat
  // that strip of the image.
  const double m = m_glueFilled ? 0 : g;
  // A turned poster has its height running across, so the extents change places. Its left side is
  // then the page's top and its upper side the page's right, which is why those paddings lead.
  const double extentX = layout.rotated ? layout.extentY : layout.extentX;
  const double extentY = layout.rotated ? layout.extentX : layout.extentY;
  const double offsetX = layout.rotated ? m_padding.top : m_padding.left;
  const double offsetY = layout.rotated ? m_padding.right : m_padding.top;
  const tq_matrix poster = PosterTransform(layout);
  CLayoutDocument* document = GetDocument();
  for (uint32_t r = 0; r < layout.rows; ++r) {
    for (uint32_t c = 0; c < layout.columns; ++c) {
      IPageEx* sheet = document->InsertPage(position++, m_sheet.width, m_sheet.height);
      tq_rect tile{m_margins.left, m_margins.top, W + m, H + m};
      // The last tile takes what is left: an extent of 1400 with a step of 500 leaves 400 for the
      // third column. It has no glue zone on this side, so it can use up to the step plus the glue
      // width.
      if (c + 1 == layout.columns) tile.width = extentX - c * W;
      if (r + 1 == layout.rows) tile.height = extentY - r * H;
      IPlaceholderEx* placeholder = sheet->AddPlaceholder();
      placeholder->SetPageIndex(static_cast<int32_t>(layout.page));
      placeholder->SetRect(tile);
      tq_matrix matrix = poster;
      // Moves the poster so that this tile's part begins at the corner of the placeholder. The
      // matrix is relative to the rectangle, hence no margins here, whereas DrawPage has to add
      // them.
      matrix.Translate(offsetX - c * W, offsetY - r * H, true);
      placeholder->SetMatrix(matrix);
      // Adopt takes over the reference from CreateDecoElement, so the element is released at the
      // end of the pass unless the sheet holds on to it.
      ISmartPtr<IDecoElementEx> marks = ISmartPtr<IDecoElementEx>::Adopt(document->CreateDecoElement());
      if (Content::IRichContentEx* content = marks->GetContent()) {
        content->SetPageBox(m_sheet.width, m_sheet.height, 0, 0);
        DrawSheetMarks(content, layout, r, c, tile);
        // A sheet without marks, such as a one-sheet poster with no cut line, gets no overlay at
        // all.
        if (content->GetRootCollection()->GetCount() > 0) sheet->SetOver(marks.Get());
      }
    }
  }
  return layout.columns * layout.rows;
}

// The page number and the deco element are ignored: the sample is always one sheet from the middle
// of the grid, with glue zones on its right and bottom whatever its place. The result tells
// whether the source page was drawn, not the marks.
bool CPosterProvider::DrawPage(Graphics::IDrawingContext* context, int32_t, const tq_matrix* matrix,
                               IDecoElement*) {
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  const CLayout layout = ComputeLayout();
  // The lines and rectangles need the extended context. A grid with columns also implies a source,
  // which the code below uses without testing it.
  if (!drawing || layout.columns == 0) return false;
  tq_matrix base;
  if (matrix) base = *matrix;
  const double g = m_glueWidth;
  const double W = m_sheet.width - m_margins.left - m_margins.right - g;
  const double H = m_sheet.height - m_margins.top - m_margins.bottom - g;
  const tq_rect content{m_margins.left, m_margins.top, W, H};
  // Picks the middle tile, or the one before the middle for even counts: 3 columns and 4 columns
  // both give column 1.
  const uint32_t c = (layout.columns - 1) / 2, r = (layout.rows - 1) / 2;
  // The page is drawn small and scaled: a sample sheet needs no more detail than that.
  Viewer::IViewableDocument* source = GetDocument()->GetSourceViewable();
  const double k = 72.0 / source->GetResolution();
  // Limits the longer side to 850 points: a page of 1700 by 1000 points gets 0.5 and is drawn at
  // 850 by 500.
  const double shrink = std::max(layout.w, layout.h) * k > 850 ? 850 / (std::max(layout.w, layout.h) * k) : 1;
  const tq_size fit{layout.w * k * shrink, layout.h * k * shrink};
  // Undoes both the conversion to points and the shrinking, which brings the drawn page back to
  // page units, the input PosterTransform expects.
  tq_matrix place = tq_matrix::MakeScale(1 / (k * shrink), 1 / (k * shrink));
  place.Multiply(PosterTransform(layout), true);
  const double offsetX = layout.rotated ? m_padding.top : m_padding.left;
  const double offsetY = layout.rotated ? m_padding.right : m_padding.top;
  place.Translate(offsetX - c * W + content.x, offsetY - r * H + content.y, true);
  // The caller's matrix must come last, since everything before it is in sheet points.
  place.Multiply(base, true);
  tq_rect clip = content;
  // As on the real sheets, the image shows through the glue zone only when that zone is not
  // filled.
  if (!m_glueFilled) {
    clip.width += g;
    clip.height += g;
  }
  base.TransformRect(clip);
  drawing->PushClip(&clip);
  const bool drawn = DrawSourcePage(context, layout.page, fit, place);
  drawing->PushClip(nullptr);
  auto rgb = [](const ColorRecord& color) {
    ColorRecord out{};
    ColorToRGBBytes(out, &color);
    return out;
  };
  // The area is taken by value because the transform changes it in place. Line widths are scaled
  // separately, so they keep their proportion to the sheet.
  auto rect = [&](tq_rect area, const ColorRecord& color, bool stroke, double width, int32_t style) {
    base.TransformRect(area);
    drawing->DrawRectangle(area, rgb(color), stroke, base.ScaleLength(width), 1, style, nullptr, false);
  };
  auto line = [&](tq_point from, tq_point to, double width, const ColorRecord& color, int32_t style) {
    base.TransformPoint(from);
    base.TransformPoint(to);
    drawing->DrawLine(from, to, rgb(color), base.ScaleLength(width), 1, style);
  };
  if (g >= 1) {
    const double x0 = content.x, y0 = content.y;
    if (IsOn(m_glueColor) && m_glueFilled) {
      rect({x0 + W, y0, g, H + g}, m_glueColor, false, 0, 1);
      rect({x0, y0 + H, W + g, g}, m_glueColor, false, 0, 1);
    }
    if (m_glueLineWidth > 0.01 && IsOn(m_glueLineColor)) {
      const double G = std::min(m_glueLineWidth, g);
      line({x0 + W + G / 2, y0}, {x0 + W + G / 2, y0 + H + g}, G, m_glueLineColor, m_glueLineStyle);
      line({x0, y0 + H + G / 2}, {x0 + W + g, y0 + H + G / 2}, G, m_glueLineColor, m_glueLineStyle);
    }
    if (IsOn(m_labelColor)) {
      const double th = std::min(m_labelHeight, g);
      // Outlined squares of the label height stand for the numbers, one in the middle of each
      // zone, so no text has to be set for the sample.
      const tq_point marks[] = {{x0 + W + 0.5 * g, y0 + H / 2}, {x0 + W / 2, y0 + H + 0.5 * g}};
      for (const tq_point& at : marks)
        rect({at.x - th / 2, at.y - th / 2, th, th}, m_labelColor, true, th / 10, 1);
    }
  }
  if (m_cutLineWidth > 0.01 && IsOn(m_cutLineColor)) {
    tq_rect area{content.x, content.y, W + g, H + g};
    if (area.width < m_sheet.width - 1 || area.height < m_sheet.height - 1) {
      area.Inflate(m_cutLineWidth / 2, m_cutLineWidth / 2);
      rect(area, m_cutLineColor, true, m_cutLineWidth, m_cutLineStyle);
    }
  }
  return drawn;
}

// The label attributes are written only with a font, and LoadProperties takes the presence of NLF
// as the sign that the others follow.
void CPosterProvider::SaveProperties(XML::Node* providerElement, IPackage*) {
  XML::Node* properties = SavePageSet(providerElement);
  WriteSizeAttribute(properties, u"SSz", m_sheet);
  WriteMarginsAttribute(properties, u"SMg", m_margins);
  WriteSizeAttribute(properties, u"Sz", m_poster);
  WriteMarginsAttribute(properties, u"Pad", m_padding);
  properties->SetAttributeInt(u"AR", m_autoRotate);
  WriteNumberAttribute(properties, u"GZW", m_glueWidth);
  WriteColorAttribute(properties, u"GZC", m_glueColor);
  properties->SetAttributeInt(u"GZCI", m_glueFilled);
  WriteNumberAttribute(properties, u"GLW", m_glueLineWidth);
  WriteColorAttribute(properties, u"GLC", m_glueLineColor);
  properties->SetAttributeInt(u"GLS", m_glueLineStyle);
  WriteNumberAttribute(properties, u"CLW", m_cutLineWidth);
  WriteColorAttribute(properties, u"CLC", m_cutLineColor);
  properties->SetAttributeInt(u"CLS", m_cutLineStyle);
  if (!m_labelFont.empty()) {
    properties->SetAttribute(u"NLF", m_labelFont.c_str());
    WriteColorAttribute(properties, u"NLC", m_labelColor);
    WriteNumberAttribute(properties, u"NLH", m_labelHeight);
    properties->SetAttributeInt(u"NLW", m_labelWeight);
    properties->SetAttributeInt(u"NLS", m_labelStretch);
    properties->SetAttributeInt(u"NLI", m_labelItalic);
  }
}

void CPosterProvider::LoadProperties(XML::Node* providerElement, IPackage*) {
  XML::Node* properties = PropertiesElement(providerElement);
  // The page set has to be read before LayoutFor runs below, because the page index decides which
  // page is measured.
  LoadPageSet(properties);
  tq_size sheet = m_sheet, poster = m_poster;
  CMargins margins = m_margins, padding = m_padding;
  ReadSizeAttribute(properties, u"SSz", sheet);
  ReadMarginsAttribute(properties, u"SMg", margins);
  ReadSizeAttribute(properties, u"Sz", poster);
  ReadMarginsAttribute(properties, u"Pad", padding);
  if (!IsValidPageSize(sheet.width) || !IsValidPageSize(sheet.height)) ThrowEngineError(ErrorInvalidFormat);
  const bool autoRotate = ReadIntAttribute(properties, u"AR") != 0;
  const double glue = NonNegative(ReadNumberAttribute(properties, u"GZW"));
  // LayoutFor takes sheet, margins and glue from the members, so the stored values are put there
  // for the trial and the old ones kept for the way back.
  const tq_size oldSheet = m_sheet, oldPoster = m_poster;
  const CMargins oldMargins = m_margins, oldPadding = m_padding;
  const double oldGlue = m_glueWidth;
  m_sheet = sheet;
  m_margins = margins;
  m_glueWidth = glue;
  // A stored poster that would make more sheets than a layout may hold is not taken.
  const CLayout layout = LayoutFor(poster, padding, autoRotate);
  // As in SetPoster, a missing source gives an empty grid and passes. A failure is reported as a
  // format error because the values come from a package, not from a caller.
  if (static_cast<uint64_t>(layout.columns) * layout.rows > kMaxProviderPages) {
    m_sheet = oldSheet;
    m_margins = oldMargins;
    m_glueWidth = oldGlue;
    m_poster = oldPoster;
    m_padding = oldPadding;
    ThrowEngineError(ErrorInvalidFormat);
  }
  m_poster = poster;
  m_padding = padding;
  m_autoRotate = autoRotate;
  ReadColorAttribute(properties, u"GZC", m_glueColor);
  m_glueFilled = ReadIntAttribute(properties, u"GZCI") != 0;
  m_glueLineWidth = NonNegative(ReadNumberAttribute(properties, u"GLW"));
  ReadColorAttribute(properties, u"GLC", m_glueLineColor);
  m_glueLineStyle = ReadIntAttribute(properties, u"GLS");
  m_cutLineWidth = NonNegative(ReadNumberAttribute(properties, u"CLW"));
  ReadColorAttribute(properties, u"CLC", m_cutLineColor);
  m_cutLineStyle = ReadIntAttribute(properties, u"CLS");
  if (const char16_t* font = properties->GetAttribute(u"NLF")) {
    m_labelFont = font;
    ReadColorAttribute(properties, u"NLC", m_labelColor);
    m_labelHeight = std::max(ReadNumberAttribute(properties, u"NLH"), 1.0);
    const int32_t weight = ReadIntAttribute(properties, u"NLW");
    // The same fallbacks as in SetLabel, since a stored number can be out of range too.
    m_labelWeight = weight >= 100 && weight <= 1000 ? weight : 400;
    const int32_t stretch = ReadIntAttribute(properties, u"NLS");
    m_labelStretch = stretch >= 1 && stretch <= 10 ? stretch : 5;
    m_labelItalic = ReadIntAttribute(properties, u"NLI") != 0;
  }
  // The stored page set may be of another kind. Only its index and direction are kept, which
  // restores the one-page rule set by the constructor.
  GetSet().Set(PageSetOnePage, nullptr, GetSet().GetPageIndex(), GetSet().IsReversed());
}

}  // namespace Layout
}  // namespace TQ
