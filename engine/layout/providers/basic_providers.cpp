/*
 * Turns the pages of a source document into layout pages in three ways: copied at their own size,
 * copied with decorations chosen by the kind of page, or placed on a sheet with margins, fit and
 * rotation. InsertPages builds the layout pages and returns how many it added, while DrawPage
 * draws one sample from the same settings without touching the layout. SaveProperties and
 * LoadProperties carry those settings through a package and must agree on the attribute names.
 * Page sizes are in layout units of 72 per inch, source pages in units of their own resolution.
 */
#include "engine/layout/providers/basic_providers.h"

#include <algorithm>
#include <cmath>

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

// A page of `size` at `at` with one placeholder showing source page `page` over the whole page.
IPlaceholderEx* InsertCopiedPage(CLayoutDocument* document, uint32_t at, uint32_t page, const tq_size& size,
                                 double k) {
  IPageEx* made = document->InsertPage(at, size.width, size.height);
  IPlaceholderEx* placeholder = made->AddPlaceholder();
  placeholder->SetPageIndex(static_cast<int32_t>(page));
  placeholder->SetRect({0, 0, size.width, size.height});
  // The matrix acts on the page in source units, while the size is already in layout units. With k
  // at 0.75, a page 800 source units wide fills a placeholder 600 wide.
  placeholder->SetMatrix(tq_matrix::MakeScale(k, k));
  return placeholder;
}

// Factor from source units to layout units: a resolution of 96 gives 0.75, one of 72 gives 1.
double UnitScale(Viewer::IViewableDocument* source) { return 72.0 / source->GetResolution(); }

// Strictly above 10, unlike the test in ExtraSize: a cover of exactly 10 by 10 is kept as a
// setting but adds no page.
bool IsBig(const tq_size& size) { return size.width > 10 && size.height > 10; }

void DrawWithMatrix(const tq_matrix* matrix, tq_matrix& out) {
  // Without a matrix, out stays as the caller constructed it.
  if (matrix) out = *matrix;
}

}  // namespace

// Basic ---------------------------------------------------------------------------------------

uint32_t CBasicProvider::InsertPages(uint32_t position) {
  Viewer::IViewableDocument* source = SourceWithPages();
  if (!source) return 0;
  const tq_vector<uint32_t> pages = SourcePages();
  // The length is checked before the first insertion, while the layout is still untouched.
  CheckListLength(pages.size(), source->GetPageCount());
  position = ClampPosition(position);
  const double k = UnitScale(source);
  for (size_t i = 0; i < pages.size(); ++i) {
    const tq_size size = SourcePageSize(pages[i]);
    InsertCopiedPage(GetDocument(), position + static_cast<uint32_t>(i), pages[i], size, k);
    // InsertCopiedPage returns the placeholder, so the page it made is fetched again by its
    // position to receive the decorations.
    IPageEx* page = GetDocument()->GetPage(position + static_cast<uint32_t>(i));
    page->SetBack(m_back.Get());
    page->SetOver(m_over.Get());
  }
  return static_cast<uint32_t>(pages.size());
}

void CBasicProvider::SaveProperties(XML::Node* providerElement, IPackage* package) {
  // The page set is written first because SavePageSet supplies the node that the decoration names
  // go on.
  XML::Node* properties = SavePageSet(providerElement);
  SaveDecoName(properties, u"BCD", m_back.Get(), package);
  SaveDecoName(properties, u"OVD", m_over.Get(), package);
}

void CBasicProvider::LoadProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = PropertiesElement(providerElement);
  LoadPageSet(properties);
  LoadDecoName(properties, u"BCD", m_back, package);
  LoadDecoName(properties, u"OVD", m_over, package);
}

tq_size CBasicProvider::GetPageSize(int32_t) {
  // The index is ignored: the first page of the set stands for the whole set, and an empty set
  // gives the default sheet.
  const tq_vector<uint32_t> pages = SourcePages();
  return pages.empty() ? kDefaultSheet : SourcePageSize(pages[0]);
}

bool CBasicProvider::DrawPage(Graphics::IDrawingContext* context, int32_t, const tq_matrix* matrix,
                              IDecoElement* skip) {
  tq_matrix base;
  DrawWithMatrix(matrix, base);
  // Back, source page, over: the drawing order is the stacking order. The result reports only the
  // source page, so a sample with decorations but no page returns false.
  DrawDeco(context, m_back.Get(), {0, 0}, base, skip);
  const tq_vector<uint32_t> pages = SourcePages();
  bool drawn = false;
  if (!pages.empty()) drawn = DrawSourcePage(context, pages[0], SourcePageSize(pages[0]), base);
  DrawDeco(context, m_over.Get(), {0, 0}, base, skip);
  return drawn;
}

// Office --------------------------------------------------------------------------------------

uint32_t COfficeProvider::Slot(uint32_t group, int32_t variant) {
  // The offsets must equal the numbers VariantOf returns, because InsertPages and DrawPage index
  // the table with 4 * group + variant directly. Group 2 with OfficeSecondPage gives 4 * 2 + 3 =
  // 11, the last of the 12 slots.
  switch (variant) {
    case OfficeNormal:
      return 4 * group;
    case OfficeLandscape:
      return 4 * group + 1;
    case OfficeFirstPage:
      return 4 * group + 2;
    case OfficeSecondPage:
      return 4 * group + 3;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

tq_size COfficeProvider::ExtraSize(tq_size& stored, ISmartPtr<IDecoElement>& element, bool set,
                                   const tq_size& size) {
  if (set) stored = size;
  // The negated comparison also catches NaN. A rejected size clears the element with it: 5 by 200
  // becomes 0 by 0 and the decoration is dropped. This happens even when set is false, so a plain
  // query can clear a stale pair too.
  if (!(stored.width >= 10 && stored.height >= 10) || !IsValidPageSize(stored.width) ||
      !IsValidPageSize(stored.height)) {
    stored = {0, 0};
    element.Reset();
  }
  return stored;
}

ISmartPtr<IDecoElement> COfficeProvider::GetCover(bool create, bool reset) {
  // A request to create is passed on only when the cover size is at least 10 by 10, so the size
  // has to be set first.
  return AccessDeco(m_cover, GetDocument(), create && m_coverSize.width >= 10 && m_coverSize.height >= 10,
                    reset);
}

ISmartPtr<IDecoElement> COfficeProvider::GetAddition(bool create, bool reset) {
  return AccessDeco(m_addition, GetDocument(),
                    create && m_additionSize.width >= 10 && m_additionSize.height >= 10, reset);
}

int32_t COfficeProvider::VariantOf(uint32_t i, const tq_size& size) const {
  // The order decides when several kinds apply: landscape wins over first page, and first page
  // over second. i counts within the page set, not in the source. With all three flags on and
  // portrait pages, positions 0, 1, 2, 3 give variants 2, 3, 0, 3.
  if (m_landscape && size.width > size.height) return 1;
  if (m_firstPage && i == 0) return 2;
  if (m_secondPage && i % 2 == 1) return 3;
  return 0;
}

uint32_t COfficeProvider::InsertPages(uint32_t position) {
  Viewer::IViewableDocument* source = SourceWithPages();
  // Without source pages nothing is inserted, not even the cover or the addition.
  if (!source) return 0;
  const tq_vector<uint32_t> pages = SourcePages();
  CheckListLength(pages.size(), source->GetPageCount());
  position = ClampPosition(position);
  const double k = UnitScale(source);
  uint32_t added = 0;
  CLayoutDocument* document = GetDocument();
  // added is both the running offset and the result. Inserting at position 3 with a cover, two
  // source pages and an addition puts them at 3, 4, 5 and 6 and returns 4.
  if (IsBig(m_coverSize)) {
    // The cover page has no placeholder; its back decoration is its whole content.
    document->InsertPage(position + added, m_coverSize.width, m_coverSize.height)->SetBack(m_cover.Get());
    ++added;
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    const tq_size size = SourcePageSize(pages[i]);
    IPlaceholderEx* placeholder = InsertCopiedPage(document, position + added, pages[i], size, k);
    const uint32_t variant = static_cast<uint32_t>(VariantOf(static_cast<uint32_t>(i), size));
    IPageEx* page = document->GetPage(position + added);
    // The table holds three groups of four: page back, placeholder over, page over. Variant 3
    // takes slots 3, 7 and 11.
    page->SetBack(m_table[variant].Get());
    placeholder->SetOver(m_table[4 + variant].Get());
    page->SetOver(m_table[8 + variant].Get());
    ++added;
  }
  if (IsBig(m_additionSize)) {
    document->InsertPage(position + added, m_additionSize.width, m_additionSize.height)
        ->SetBack(m_addition.Get());
    ++added;
  }
  return added;
}

int32_t COfficeProvider::SamplePage(int32_t bits, tq_size& size) const {
  const tq_vector<uint32_t> pages = SourcePages();
  // The default size and -1 go together for an empty page set; callers must test the result before
  // using it as a page number.
  size = kDefaultSheet;
  if (pages.empty()) return -1;
  uint32_t page = pages[0];
  if (bits & 1) {
    // The first landscape page of the set serves as the sample, wherever it stands.
    for (uint32_t p : pages) {
      const tq_size s = SourcePageSize(p);
      if (s.width > s.height) {
        size = s;
        return static_cast<int32_t>(p);
      }
    }
    const tq_size s = SourcePageSize(page);
    // With no landscape page in the set, the first page is returned with its sides exchanged, so
    // 595 by 842 is reported as 842 by 595.
    size = {s.height, s.width};
    return static_cast<int32_t>(page);
  }
  if (bits & 2) {
    page = pages[0];
  } else if (bits & 4) {
    // A set of one page has no second page, so the first one stays the sample.
    if (pages.size() > 1) page = pages[1];
  } else if (m_firstPage && pages.size() > 1) {
    // When first pages have their own variant, page 0 would not show the normal one, so the second
    // page is the sample if there is one.
    page = pages[1];
  }
  size = SourcePageSize(page);
  return static_cast<int32_t>(page);
}

tq_size COfficeProvider::GetPageSize(int32_t index) {
  // The cover and addition bits are tested before the variant bits, and 0x100 wins if both are
  // set. An unset size answers with the default sheet.
  if (index & 0x100) return m_coverSize.width >= 10 && m_coverSize.height >= 10 ? m_coverSize : kDefaultSheet;
  if (index & 0x200)
    return m_additionSize.width >= 10 && m_additionSize.height >= 10 ? m_additionSize : kDefaultSheet;
  tq_size size;
  SamplePage(index, size);
  return size;
}

bool COfficeProvider::DrawPage(Graphics::IDrawingContext* context, int32_t index, const tq_matrix* matrix,
                               IDecoElement* skip) {
  tq_matrix base;
  DrawWithMatrix(matrix, base);
  if (index & 0x300) {
    IDecoElement* extra = (index & 0x100) ? (IsBig(m_coverSize) ? m_cover.Get() : nullptr)
                                          : (IsBig(m_additionSize) ? m_addition.Get() : nullptr);
    // An extra page that is too small or has no element draws nothing and reports false.
    if (!extra) return false;
    DrawDeco(context, extra, {0, 0}, base, skip);
    return true;
  }
  // The bits are tested in the same order as in SamplePage, lowest first, so that the decorations
  // belong to the page chosen there. Bit 4 maps to variant 3, not 4.
  const uint32_t variant = (index & 1) ? 1 : (index & 2) ? 2 : (index & 4) ? 3 : 0;
  tq_size size;
  const int32_t page = SamplePage(index, size);
  // The same three table groups as in InsertPages, drawn from bottom to top around the source
  // page.
  DrawDeco(context, m_table[variant].Get(), {0, 0}, base, skip);
  bool drawn = false;
  if (page >= 0) drawn = DrawSourcePage(context, static_cast<uint32_t>(page), SourcePageSize(page), base);
  DrawDeco(context, m_table[4 + variant].Get(), {0, 0}, base, skip);
  DrawDeco(context, m_table[8 + variant].Get(), {0, 0}, base, skip);
  return drawn;
}

void COfficeProvider::SaveProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = SavePageSet(providerElement);
  WriteSizeAttribute(properties, u"CvSz", m_coverSize);
  WriteSizeAttribute(properties, u"AddSz", m_additionSize);
  properties->SetAttributeInt(u"DLs", m_landscape);
  properties->SetAttributeInt(u"DFp", m_firstPage);
  properties->SetAttributeInt(u"DOe", m_secondPage);
  SaveDecoName(properties, u"CVD", m_cover.Get(), package);
  SaveDecoName(properties, u"ADD", m_addition.Get(), package);
  for (uint32_t slot = 0; slot < 12; ++slot) {
    // Builds a zero-terminated name with two digits, from DC00 for slot 0 to DC11 for slot 11.
    // LoadProperties builds the names the same way, so a change here must be made there too.
    const char16_t name[] = {u'D', u'C', static_cast<char16_t>(u'0' + slot / 10),
                             static_cast<char16_t>(u'0' + slot % 10), 0};
    SaveDecoName(properties, name, m_table[slot].Get(), package);
  }
}

void COfficeProvider::LoadProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = PropertiesElement(providerElement);
  LoadPageSet(properties);
  tq_size size = m_coverSize;
  // A stored size below 10 reads as 10, which makes no page.
  if (ReadSizeAttribute(properties, u"CvSz", size)) ExtraSize(m_coverSize, m_cover, true, size);
  // size is reused, so it is set to the current addition size before reading; otherwise it would
  // still hold the cover's.
  size = m_additionSize;
  if (ReadSizeAttribute(properties, u"AddSz", size)) ExtraSize(m_additionSize, m_addition, true, size);
  m_landscape = ReadIntAttribute(properties, u"DLs") != 0;
  m_firstPage = ReadIntAttribute(properties, u"DFp") != 0;
  m_secondPage = ReadIntAttribute(properties, u"DOe") != 0;
  // The elements are read after the sizes because ExtraSize clears the element of a rejected size.
  // In the reverse order, it would drop a decoration that had just been loaded.
  LoadDecoName(properties, u"CVD", m_cover, package);
  LoadDecoName(properties, u"ADD", m_addition, package);
  for (uint32_t slot = 0; slot < 12; ++slot) {
    const char16_t name[] = {u'D', u'C', static_cast<char16_t>(u'0' + slot / 10),
                             static_cast<char16_t>(u'0' + slot % 10), 0};
    LoadDecoName(properties, name, m_table[slot], package);
  }
}

// Transform -----------------------------------------------------------------------------------

void CTransformProvider::SetSheet(const tq_size& size, const CMargins& margins) {
  // The content box must be more than 10 both ways: a sheet 100 wide with margins of 45 and 45
  // leaves exactly 10 and is refused. The negated form also refuses NaN in a size or margin, and
  // negative margins are tested apart because they would enlarge the box. Both fields change only
  // after all tests pass.
  if (!(size.width > 10 && size.height > 10 && size.width - margins.left - margins.right > 10 &&
        size.height - margins.top - margins.bottom > 10) ||
      !IsValidPageSize(size.width) || !IsValidPageSize(size.height) || margins.left < 0 || margins.top < 0 ||
      margins.right < 0 || margins.bottom < 0)
    ThrowEngineError(ErrorInvalidParam);
  m_sheet = size;
  m_margins = margins;
}

void CTransformProvider::SetTransform(int32_t fit, int32_t hAlign, int32_t vAlign, double scale,
                                      int32_t rotation) {
  m_fit = fit;
  m_hAlign = hAlign;
  m_vAlign = vAlign;
  m_rotation = rotation;
  // The scale counts only for fit 1 and is 1 for other fits. A scale of 0 is raised to 0.01, and
  // one that is not finite becomes 1, which keeps the placement matrix from collapsing.
  m_scale = fit == 1 ? (std::isfinite(scale) ? std::max(scale, 0.01) : 1.0) : 1.0;
}

tq_rect CTransformProvider::ContentBox() const {
  // A sheet of 595 by 842 with margins of 20 left and right and 30 top and bottom gives a box at
  // 20, 30 of 555 by 782.
  return {m_margins.left, m_margins.top, m_sheet.width - m_margins.left - m_margins.right,
          m_sheet.height - m_margins.top - m_margins.bottom};
}

// Maps source units to layout units measured from the corner of the content box, not of the sheet.
// InsertPages gets the box offset from the placeholder's rectangle; DrawPage has to add it itself.
tq_matrix CTransformProvider::Placement(uint32_t page) const {
  Viewer::IViewableDocument* source = GetDocument()->GetSourceViewable();
  tq_matrix matrix;
  if (!source) return matrix;
  double w = 0, h = 0;
  source->GetPageBox(page, w, h);
  const double k = UnitScale(source);
  const tq_rect box = ContentBox();
  int32_t angle = 0;
  switch (m_rotation) {
    case 1:
      angle = 90;
      break;
    case 2:
      angle = 180;
      break;
    case 3:
      angle = 270;
      break;
    case 4:
      // Turns the page only if that raises the largest fitting scale by more than 0.01. With k at
      // 1, a page of 800 by 600 in a box of 500 by 700 fits at 0.625 upright and 0.833 turned, so
      // it is turned; a square page gains nothing and stays upright. The test for positive sides
      // avoids dividing by zero.
      if (w > 0 && h > 0 &&
          std::min(box.width / (h * k), box.height / (w * k)) >
              std::min(box.width / (w * k), box.height / (h * k)) + 0.01)
        angle = 270;
      break;
    default:
      break;
  }
  if (angle != 0) {
    // Rotates about the page's centre, then moves the result back so that its corner is at the
    // origin. For a quarter turn the sides are exchanged before the second shift: 800 by 600 is
    // shifted back by 300 and 400 and covers 600 by 800. PlaceInBox below needs the exchanged
    // sides as well.
    matrix.Translate(-w / 2, -h / 2, true);
    matrix.Rotate(angle, true);
    if (angle != 180) std::swap(w, h);
    matrix.Translate(w / 2, h / 2, true);
  }
  const CFitPlacement fit =
      PlaceInBox(w * k, h * k, box.width, box.height, m_fit, m_hAlign, m_vAlign, m_scale);
  // The fit factors relate to the page in layout units, so k is multiplied in to start from source
  // units. The offset comes after the scale because it is already in layout units.
  matrix.Scale(fit.fx * k, fit.fy * k, true);
  matrix.Translate(fit.dx, fit.dy, true);
  return matrix;
}

uint32_t CTransformProvider::InsertPages(uint32_t position) {
  Viewer::IViewableDocument* source = SourceWithPages();
  if (!source) return 0;
  const tq_vector<uint32_t> pages = SourcePages();
  CheckListLength(pages.size(), source->GetPageCount());
  position = ClampPosition(position);
  const tq_rect box = ContentBox();
  for (size_t i = 0; i < pages.size(); ++i) {
    IPageEx* page =
        GetDocument()->InsertPage(position + static_cast<uint32_t>(i), m_sheet.width, m_sheet.height);
    IPlaceholderEx* placeholder = page->AddPlaceholder();
    placeholder->SetPageIndex(static_cast<int32_t>(pages[i]));
    // The rectangle carries the margins and the matrix is relative to it, so both must come from
    // the same sheet settings.
    placeholder->SetRect(box);
    placeholder->SetMatrix(Placement(pages[i]));
    page->SetBack(m_back.Get());
    page->SetOver(m_over.Get());
  }
  return static_cast<uint32_t>(pages.size());
}

bool CTransformProvider::DrawPage(Graphics::IDrawingContext* context, int32_t, const tq_matrix* matrix,
                                  IDecoElement* skip) {
  tq_matrix base;
  DrawWithMatrix(matrix, base);
  // A context without the extended interface cannot clip or draw lines; then only the decorations
  // are drawn and the result is false.
  auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(context);
  DrawDeco(context, m_back.Get(), {0, 0}, base, skip);
  const tq_vector<uint32_t> pages = SourcePages();
  const tq_rect box = ContentBox();
  bool drawn = false;
  if (!pages.empty() && drawing) {
    tq_matrix place = Placement(pages[0]);
    // Adds the box offset that Placement leaves out, and then the caller's matrix. In the other
    // order, the margins would not be scaled with the sheet.
    place.Translate(box.x, box.y, true);
    place.Multiply(base, true);
    tq_rect clip = box;
    // The clip is given in the caller's coordinates, so the box goes through the same base matrix
    // as the page.
    base.TransformRect(clip);
    drawing->PushClip(&clip);
    Viewer::IViewableDocument* source = GetDocument()->GetSourceViewable();
    double w = 0, h = 0;
    source->GetPageBox(pages[0], w, h);
    // The page is drawn at its own size in source units, then placed.
    tq_matrix unit = tq_matrix::MakeScale(source->GetResolution() / 72.0, source->GetResolution() / 72.0);
    // The scale up cancels the k inside Placement: at a resolution of 96, 1.333 times 0.75 is 1,
    // so the fit alone decides the final size.
    unit.Multiply(place, true);
    drawn = DrawSourcePage(context, pages[0], SourcePageSize(pages[0]), unit);
    drawing->PushClip(nullptr);
    const ColorRecord guide = {ColorTagRGB8, {60, 60, 60}, 0};
    const double lines[4][4] = {{box.x, 0, box.x, m_sheet.height},
                                {0, box.y, m_sheet.width, box.y},
                                {box.x + box.width, 0, box.x + box.width, m_sheet.height},
                                {0, box.y + box.height, m_sheet.width, box.y + box.height}};
    // Same order as the rows of lines: left, top, right, bottom. The two arrays are read with one
    // index, so they must be changed together.
    const double margins[4] = {m_margins.left, m_margins.top, m_margins.right, m_margins.bottom};
    for (int i = 0; i < 4; ++i) {
      // A margin of 1 or less gets no guide, as its line would lie on or next to the sheet's edge.
      if (margins[i] <= 1) continue;
      tq_point from{lines[i][0], lines[i][1]}, to{lines[i][2], lines[i][3]};
      // DrawLine takes no matrix here, so both ends are transformed first.
      base.TransformPoint(from);
      base.TransformPoint(to);
      drawing->DrawLine(from, to, guide, 2, 1, 1);
    }
  }
  DrawDeco(context, m_over.Get(), {0, 0}, base, skip);
  return drawn;
}

void CTransformProvider::SaveProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = SavePageSet(providerElement);
  WriteSheetAttributes(properties, m_sheet, m_margins);
  // Fit, alignment and rotation are stored as their plain numbers, so renumbering them would
  // change how saved packages load.
  properties->SetAttributeInt(u"Fit", m_fit);
  properties->SetAttributeInt(u"Ha", m_hAlign);
  properties->SetAttributeInt(u"Va", m_vAlign);
  properties->SetAttributeInt(u"Rt", m_rotation);
  WriteNumberAttribute(properties, u"Sc", m_scale);
  SaveDecoName(properties, u"BCD", m_back.Get(), package);
  SaveDecoName(properties, u"OVD", m_over.Get(), package);
}

void CTransformProvider::LoadProperties(XML::Node* providerElement, IPackage* package) {
  XML::Node* properties = PropertiesElement(providerElement);
  LoadPageSet(properties);
  ReadSheetAttributes(properties, m_sheet, m_margins);
  m_fit = ReadIntAttribute(properties, u"Fit");
  m_hAlign = ReadIntAttribute(properties, u"Ha");
  m_vAlign = ReadIntAttribute(properties, u"Va");
  m_rotation = ReadIntAttribute(properties, u"Rt");
  // The same lower bound as in SetTransform: a stored 0.001 loads as 0.01.
  m_scale = std::max(ReadNumberAttribute(properties, u"Sc"), 0.01);
  LoadDecoName(properties, u"BCD", m_back, package);
  LoadDecoName(properties, u"OVD", m_over, package);
}

}  // namespace Layout
}  // namespace TQ
