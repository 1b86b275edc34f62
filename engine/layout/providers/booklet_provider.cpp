/*
 * Turns a list of source pages into sheets that show two pages each, one per half. InsertPages
 * asks SheetCount how many sheets the list needs, and SheetSlots which two list positions go on
 * each of them. HalfBox then gives the rectangle of a half, and Placement the matrix that fits a
 * source page into it. DrawPage uses the same box and matrix for a sample sheet, so the preview
 * matches the pages that are inserted. In the two-element arrays, index 0 is the left half and
 * index 1 the right.
 */
#include "engine/layout/providers/booklet_provider.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/drawing_context.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_limits.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/placeholder.h"

namespace TQ {
namespace Layout {

// The size tests are written as a negated "all above 10", so a NaN side or margin fails them as
// well. The inner margins need only be finite: they may be negative or wider than the half, which
// HalfBox makes up for with its minimum width. Nothing is stored until every check has passed.
void CBookletProvider::SetSheet(const tq_size& size, const CMargins& margins, double innerLeft,
                                double innerRight) {
  if (!(size.width > 10 && size.height > 10 && size.width - margins.left - margins.right > 10 &&
        size.height - margins.top - margins.bottom > 10) ||
      !IsValidPageSize(size.width) || !IsValidPageSize(size.height) || !std::isfinite(innerLeft) ||
      !std::isfinite(innerRight))
    ThrowEngineError(ErrorInvalidParam);
  m_sheet = size;
  m_margins = margins;
  m_innerLeft = innerLeft;
  m_innerRight = innerRight;
}

void CBookletProvider::SetAlignment(int32_t fit, int32_t hLeft, int32_t vLeft, int32_t hRight,
                                    int32_t vRight) {
  m_fit = fit;
  m_hAlign[0] = hLeft;
  m_vAlign[0] = vLeft;
  m_hAlign[1] = hRight;
  m_vAlign[1] = vRight;
}

// The inner margin moves the right box away from the fold but only shortens the left one. On a
// sheet 800 wide with inner margins of 20 and outer margins of 30, the left box runs from 30 to
// 380 and the right one from 420 to 770. Only the width has a minimum; the height relies on the
// check in SetSheet.
tq_rect CBookletProvider::HalfBoxOf(bool right, double minimum) const {
  const double half = m_sheet.width / 2;
  const double height = m_sheet.height - m_margins.top - m_margins.bottom;
  if (right)
    return {half + m_innerRight, m_margins.top, std::max(minimum, half - m_innerRight - m_margins.right),
            height};
  return {m_margins.left, m_margins.top, std::max(minimum, half - m_innerLeft - m_margins.left), height};
}

tq_rect CBookletProvider::HalfBox(bool right) const { return HalfBoxOf(right, 5); }

tq_rect CBookletProvider::GetPageBox(int32_t index) {
  // The huge negative minimum switches the clamp off, so the box reported here keeps its computed
  // width, even below 5 or below zero, while drawing and insertion use the clamped one.
  if (index == 1 || index == 2) return HalfBoxOf(index == 2, -1e300);
  return {0, 0, m_sheet.width, m_sheet.height};
}

// A sheet here is one side of paper, that is one layout page. Two-up rounds up to whole pairs,
// saddle stitch to whole groups of four pages on two sides: 5 pages make 3 sheets two-up and 4
// saddle-stitched. Any other order gives 0, and InsertPages then adds nothing.
uint32_t CBookletProvider::SheetCount(uint32_t count) const {
  if (m_order == BookletTwoUp) return (count + 1) / 2;
  if (m_order == BookletSaddleStitch) return 2 * ((count + 3) / 4);
  return 0;
}

void CBookletProvider::SheetSlots(uint32_t i, uint32_t sheets, uint32_t& left, uint32_t& right) const {
  if (m_order == BookletSaddleStitch) {
    // Printed on both sides and folded, the sheets read in order: the outer slots pair up with
    // the inner ones, and every second sheet has its pair the other way round.
    const uint32_t t = 2 * sheets - 1 - i;
    // For 8 pages there are 4 sheets and t is 7 - i, so the pairs (left, right) are 7 and 0, 1 and
    // 6, 5 and 2, 3 and 4. The two slots of a sheet add up to 2 * sheets - 1.
    left = i % 2 == 0 ? t : i;
    right = i % 2 == 0 ? i : t;
  } else {
    left = 2 * i;
    right = 2 * i + 1;
  }
}

// Needs a source document. The page box comes in source units, and k turns them into points: at a
// resolution of 144, k is 0.5. The fit is worked out in points, so its factors are multiplied by k
// to give a matrix that takes source units directly.
tq_matrix CBookletProvider::Placement(uint32_t page, bool right) const {
  Viewer::IViewableDocument* source = GetDocument()->GetSourceViewable();
  double w = 0, h = 0;
  source->GetPageBox(page, w, h);
  const double k = 72.0 / source->GetResolution();
  const tq_rect box = HalfBox(right);
  const CFitPlacement fit =
      PlaceInBox(w * k, h * k, box.width, box.height, m_fit, m_hAlign[right], m_vAlign[right]);
  tq_matrix matrix = tq_matrix::MakeScale(fit.fx * k, fit.fy * k);
  matrix.Translate(fit.dx, fit.dy, true);
  return matrix;
}

uint32_t CBookletProvider::InsertPages(uint32_t position) {
  Viewer::IViewableDocument* source = SourceWithPages();
  if (!source) return 0;
  const tq_vector<uint32_t> pages = SourcePages();
  CheckListLength(pages.size(), source->GetPageCount());
  // The cap keeps count + 3 in SheetCount from wrapping around to a small number.
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(pages.size(), UINT32_MAX - 3));
  if (n == 0) return 0;
  const uint32_t sheets = SheetCount(n);
  position = ClampPosition(position);
  for (uint32_t i = 0; i < sheets; ++i) {
    IPageEx* sheet = GetDocument()->InsertPage(position + i, m_sheet.width, m_sheet.height);
    uint32_t slots[2];
    SheetSlots(i, sheets, slots[0], slots[1]);
    for (int side = 0; side < 2; ++side) {
      // Slots past the end of the list stay empty, but their sheet is still made. With 5 pages
      // saddle-stitched, slots 5 to 7 are blank, so the first sheet has only its right half
      // filled.
      if (slots[side] >= n) continue;
      const uint32_t page = pages[slots[side]];
      IPlaceholderEx* placeholder = sheet->AddPlaceholder();
      placeholder->SetPageIndex(static_cast<int32_t>(page));
      placeholder->SetRect(HalfBox(side == 1));
      placeholder->SetMatrix(Placement(page, side == 1));
      placeholder->SetBack(m_back[side].Get());
      placeholder->SetOver(m_over[side].Get());
    }
  }
  return sheets;
}

// Draws one sample sheet whatever the index. The result tells whether a source page was drawn;
// decorations and guide lines do not count.
bool CBookletProvider::DrawPage(Graphics::IDrawingContext* context, int32_t, const tq_matrix* matrix,
                                IDecoElement* skip) {
  tq_matrix base;
  if (matrix) base = *matrix;
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  if (!drawing) return false;
  const tq_vector<uint32_t> pages = SourcePages();
  Viewer::IViewableDocument* source = GetDocument()->GetSourceViewable();
  bool drawn = false;
  for (int side = 0; side < 2; ++side) {
    const tq_rect box = HalfBox(side == 1);
    DrawDeco(context, m_back[side].Get(), {box.x, box.y}, base, skip);
    // The sample takes the first two pages of the set, left then right, and does not follow the
    // order setting.
    if (static_cast<size_t>(side) < pages.size() && source) {
      // Placement expects source units, so points are first scaled up by resolution / 72. This
      // cancels the factor k inside it: at 144 the two are 2 and 0.5, and only the fit scale
      // remains.
      tq_matrix place = tq_matrix::MakeScale(source->GetResolution() / 72.0, source->GetResolution() / 72.0);
      place.Multiply(Placement(pages[side], side == 1), true);
      place.Translate(box.x, box.y, true);
      place.Multiply(base, true);
      // The clip keeps a page larger than its half from painting over the other one. The box is
      // already in sheet points, so it goes through `base` alone and not through `place`.
      tq_rect clip = box;
      base.TransformRect(clip);
      drawing->PushClip(&clip);
      drawn |= DrawSourcePage(context, pages[side], SourcePageSize(pages[side]), place);
      drawing->PushClip(nullptr);
    }
    DrawDeco(context, m_over[side].Get(), {box.x, box.y}, base, skip);
  }
  const ColorRecord guide = {ColorTagRGB8, {60, 60, 60}, 0};
  auto line = [&](double x0, double y0, double x1, double y1) {
    tq_point from{x0, y0}, to{x1, y1};
    base.TransformPoint(from);
    base.TransformPoint(to);
    drawing->DrawLine(from, to, guide, 0.5, 1, 1);
  };
  const double w = m_sheet.width, h = m_sheet.height, half = w / 2;
  // The guides come after both halves so that they lie on top. A margin of 0.5 or less gets no
  // line, while the fold is always marked.
  if (m_margins.left > 0.5) line(m_margins.left, 0, m_margins.left, h);
  if (m_margins.right > 0.5) line(w - m_margins.right, 0, w - m_margins.right, h);
  if (m_margins.top > 0.5) line(0, m_margins.top, w, m_margins.top);
  if (m_margins.bottom > 0.5) line(0, h - m_margins.bottom, w, h - m_margins.bottom);
  if (m_innerLeft > 0.5) line(half - m_innerLeft, 0, half - m_innerLeft, h);
  if (m_innerRight > 0.5) line(half + m_innerRight, 0, half + m_innerRight, h);
  line(half, 0, half, h);
  return drawn;
}

void CBookletProvider::SaveProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = SavePageSet(providerElement);
  WriteSheetAttributes(properties, m_sheet, m_margins);
  WriteNumberAttribute(properties, u"ShMl", m_innerLeft);
  WriteNumberAttribute(properties, u"ShMr", m_innerRight);
  properties->SetAttributeInt(u"Order", m_order);
  properties->SetAttributeInt(u"Fit", m_fit);
  // The last letter tells the half: Hal and Val are the left alignments, Har and Var the right
  // ones. LoadProperties reads the same names, so both must change together.
  properties->SetAttributeInt(u"Hal", m_hAlign[0]);
  properties->SetAttributeInt(u"Val", m_vAlign[0]);
  properties->SetAttributeInt(u"Har", m_hAlign[1]);
  properties->SetAttributeInt(u"Var", m_vAlign[1]);
  SaveDecoName(properties, u"BCDL", m_back[0].Get(), package);
  SaveDecoName(properties, u"BCDR", m_back[1].Get(), package);
  SaveDecoName(properties, u"OVDL", m_over[0].Get(), package);
  SaveDecoName(properties, u"OVDR", m_over[1].Get(), package);
}

void CBookletProvider::LoadProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = PropertiesElement(providerElement);
  LoadPageSet(properties);
  ReadSheetAttributes(properties, m_sheet, m_margins);
  m_innerLeft = ReadNumberAttribute(properties, u"ShMl");
  m_innerRight = ReadNumberAttribute(properties, u"ShMr");
  m_order = ReadIntAttribute(properties, u"Order");
  m_fit = ReadIntAttribute(properties, u"Fit");
  m_hAlign[0] = ReadIntAttribute(properties, u"Hal");
  m_vAlign[0] = ReadIntAttribute(properties, u"Val");
  m_hAlign[1] = ReadIntAttribute(properties, u"Har");
  m_vAlign[1] = ReadIntAttribute(properties, u"Var");
  LoadDecoName(properties, u"BCDL", m_back[0], package);
  LoadDecoName(properties, u"BCDR", m_back[1], package);
  LoadDecoName(properties, u"OVDL", m_over[0], package);
  LoadDecoName(properties, u"OVDR", m_over[1], package);
}

}  // namespace Layout
}  // namespace TQ
