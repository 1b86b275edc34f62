/*
 * Paints form controls onto a Direct2D target, reading geometry, text and state from the control
 * on each draw. The list, combo and calendar build their brushes anew per call and paint the part
 * rectangles themselves, while buttons and redactions hand an appearance form to the annotation
 * renderer. The list and combo work under the control's matrix, so they save the transform first
 * and must put it back before returning. The combo also creates renderers for its open list and
 * edit box and passes its own arguments on to them.
 */
#include "engine/graphics/renderers/controls/field_control_renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/renderers/controls/text_box_renderer.h"
#include "engine/graphics/renderers/pdf/annot_renderer.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/os/locale.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/viewer/viewer_config.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {
namespace {

// Adopt takes over the reference that CreateSolidBrush returns, so the brush is released when the
// pointer goes out of scope.
TComPtr<ID2D1Brush> Brush(CD2DControlRenderer* renderer, float r, float g, float b) {
  return TComPtr<ID2D1Brush>::Adopt(renderer->CreateSolidBrush(ControlColorRGB(r, g, b)));
}

// Grey level shared by the list's scroll bar and current-row frame and by the combo's button,
// which darkens it while its list is open.
const float kGrey = 0.627f;

// Aliased mode keeps thin frames and bars crisp; text and triangles are drawn with it off. The
// mode stays on the target until the next call, so callers switch it back after drawing a frame.
void SetAliased(ID2D1RenderTarget* target, bool aliased) {
  target->SetAntialiasMode(aliased ? D2D1_ANTIALIAS_MODE_ALIASED : D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

// Sets the device transform to the control's matrix under the transform in force; gives back the
// transform to restore.
D2D1_MATRIX_3X2_F PushMatrix(ID2D1RenderTarget* target, const tq_matrix& matrix) {
  // The control's matrix applies before the saved one, so the control follows the view around it.
  // A move by 10 under a saved scale of 2 lands 20 units away.
  D2D1_MATRIX_3X2_F saved;
  target->GetTransform(&saved);
  D2D1_MATRIX_3X2_F combined;
  D2DMatrixMultiply(combined, ToD2DMatrix(matrix), saved);
  target->SetTransform(combined);
  return saved;
}

// The appearance stream a button or a redaction control chose, fitted into its rectangle.
void DrawChosenAppearance(CD2DControlRenderer* renderer, IPDFAnnotRenderer* annotRenderer,
                          const tq_rect& rect, IRefObject* appearance) {
  // Held before any check, so the reference handed in is released on every way out, also when
  // there is no annotation renderer or the object is not a form.
  ISmartPtr<IRefObject> held = ISmartPtr<IRefObject>::Adopt(appearance);
  if (!annotRenderer || !held) return;
  auto* form = dynamic_cast<PDF::IXOForm*>(held.Get());
  if (!form) return;
  annotRenderer->DrawAppearance(form, rect, renderer->GetAppearanceOption() != 0, 0.0);
}

bool RefreshesAutoText(IPDFAnnotRenderer* annotRenderer) {
  return annotRenderer && (annotRenderer->GetFlags() & RenderFlagRefreshAutoText) != 0;
}

}  // namespace

// The tag marks the three channels as floats; the rest of the record stays zeroed, and no alpha is
// set here.
ColorRecord ControlColorRGB(float red, float green, float blue) {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  c.SetFloat(0, red);
  c.SetFloat(1, green);
  c.SetFloat(2, blue);
  return c;
}

// Builds a throwaway path geometry on each call. The target is not checked, so callers must pass a
// live one.
void FillTriangle(ID2D1RenderTarget* target, ID2D1Factory* factory, ID2D1Brush* brush, D2D1_POINT_2F a,
                  D2D1_POINT_2F b, D2D1_POINT_2F c) {
  if (!factory || !brush) return;
  TComPtr<ID2D1PathGeometry> path;
  if (FAILED(factory->CreatePathGeometry(path.ReleaseAndGetAddressOf())) || !path) return;
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(path->Open(sink.ReleaseAndGetAddressOf())) || !sink) return;
  // Ending the figure as closed adds the side from c back to a. Direct2D can fill the path only
  // after its sink has closed without error, hence the check before the fill.
  sink->BeginFigure(a, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine(b);
  sink->AddLine(c);
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  if (FAILED(sink->Close())) return;
  target->FillGeometry(path.Get(), brush, nullptr);
}

CD2DListRenderer::CD2DListRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlList* control,
                                   Viewer::IViewerConfig* config, IDrawingContextEx* context)
    : CD2DControlRenderer(deviceContext, control, config, nullptr, context), m_list(control) {}

void CD2DListRenderer::DrawControl(uint8_t flag, const tq_rect&) {
  // Leaves before the transform is touched. Past this point a new early return would have to pop
  // the clip and restore the transform first.
  if (!flag || !m_list) return;
  ID2D1RenderTarget* target = Target();
  tq_matrix matrix;
  m_list->GetMatrix(matrix);
  const D2D1_MATRIX_3X2_F saved = PushMatrix(target, matrix);

  // Part 3 is the frame and the clip, part 4 the area whose lower edge ends the row loop, and
  // parts 5 and 6 are the thumb and the track of the scroll bar.
  tq_rect outer{}, items{}, thumb{}, track{};
  m_list->GetPartRect(3, outer);
  m_list->GetPartRect(4, items);
  m_list->GetPartRect(5, thumb);
  m_list->GetPartRect(6, track);
  TComPtr<ID2D1Brush> white = Brush(this, 1, 1, 1);
  TComPtr<ID2D1Brush> black = Brush(this, 0, 0, 0);
  TComPtr<ID2D1Brush> grey = Brush(this, kGrey, kGrey, kGrey);
  TComPtr<ID2D1Brush> selected = Brush(this, 0.6f, 0.75f, 0.85f);
  DrawRect(outer, white.Get(), false, 0, 1);
  SetAliased(target, true);
  DrawRect(outer, black.Get(), true, 1, 1);
  SetAliased(target, false);
  PushClip(outer);

  WString family;
  uint32_t descriptor = 0;
  m_list->GetFont(family, descriptor);
  // A control without a font family takes the one from the PDF settings; if that is null too, the
  // family stays empty.
  if (family.empty() && GetConfig() && GetConfig()->GetPDFSettings()) {
    const char16_t* name = GetConfig()->GetPDFSettings()->GetFontName();
    if (name) family = name;
  }
  double size = m_list->GetFontSize();
  // The negated test catches NaN as well as zero and negative sizes, and isfinite catches
  // infinity; all of them become 12.
  if (!(size > 0) || !std::isfinite(size)) size = 12;
  const int32_t alignment = m_list->GetAlignment();
  TComPtr<IDWriteTextFormat> format;
  CreateTextFormat(format.ReleaseAndGetAddressOf(), family.c_str(), &size, descriptor, false, false,
                   alignment);

  const int32_t count = m_list->GetItemCount();
  const int32_t current = m_list->GetCurrentIndex();
  const double offset = m_list->GetTextOffset();
  const double bottom = items.y + items.height;
  // A negative top index starts at row 0, and one at or past the count draws no rows. The break
  // below relies on rows coming in order from top to bottom.
  for (int32_t i = std::max(0, m_list->GetTopIndex()); i < count; ++i) {
    tq_rect rect{};
    WString text;
    bool isSelected = false;
    uint8_t state = 0;
    m_list->GetItem(i, rect, text, isSelected, state);
    // The rows below the items area are cut by the clip; none of them is asked for.
    if (!(rect.y < bottom)) break;
    // The selection fill goes down first, then the current row's frame, then the text, so neither
    // covers the text. A row can be both selected and current.
    if (isSelected) DrawRect(rect, selected.Get(), false, 0, 1);
    if (i == current) {
      SetAliased(target, true);
      // The frame is drawn in by 1 on the left and right: a row at x 10 with width 100 is framed
      // from 11 to 109.
      DrawRect(tq_rect{rect.x + 1, rect.y, rect.width - 2, rect.height}, grey.Get(), true, 1, 1);
      SetAliased(target, false);
    }
    // The offset moves only the text; the selection fill and the current row's frame stay with the
    // row.
    tq_rect textRect{rect.x + offset, rect.y, rect.width, rect.height};
    if (alignment == 3) textRect.width -= 2;
    DrawPlainText(text.c_str(), textRect, format.Get(), black.Get(), false);
  }

  // The scroll bar is drawn outside the clip, with the thumb filled over the outlined track.
  PopClip();
  SetAliased(target, true);
  DrawRect(track, grey.Get(), true, 1, 1);
  DrawRect(thumb, grey.Get(), false, 0, 1);
  SetAliased(target, false);
  target->SetTransform(saved);
}

CD2DComboRenderer::CD2DComboRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlCombo* control,
                                     Viewer::IViewerConfig* config, IDrawingContextEx* context)
    : CD2DControlRenderer(deviceContext, control, config, nullptr, context), m_combo(control) {}

// Draws the drop-down button itself, then leaves the open list and the edit box to child
// renderers. The button is painted whatever the flag is, while the list renderer paints nothing
// when the flag is 0.
void CD2DComboRenderer::DrawControl(uint8_t flag, const tq_rect& area) {
  if (!m_combo) return;
  ID2D1RenderTarget* target = Target();
  tq_matrix matrix;
  m_combo->GetMatrix(matrix);
  const D2D1_MATRIX_3X2_F saved = PushMatrix(target, matrix);
  Controls::IControlList* list = m_combo->GetDropDownList();

  tq_rect button{};
  m_combo->GetPartRect(2, button);
  // An open list darkens the button from 0.627 to about 0.50.
  const float shade = list ? kGrey * 0.8f : kGrey;
  TComPtr<ID2D1Brush> grey = Brush(this, shade, shade, shade);
  DrawRect(button, grey.Get(), false, 0, 1);

  SetAliased(target, false);
  TComPtr<ID2D1Brush> black = Brush(this, 0, 0, 0);
  // The arrow is sized from the button's width alone and centred in both directions. In a 30 by 30
  // button it is 15 wide and 10 high, starting 7.5 from the left and 10 from the top, and points
  // down.
  const double width = button.width / 2, height = button.width / 3;
  const double left = button.x + (button.width - width) / 2;
  const double top = button.y + (button.height - height) / 2;
  FillTriangle(target, GetFactory(), black.Get(), D2D1_POINT_2F{float(left), float(top)},
               D2D1_POINT_2F{float(left + width), float(top)},
               D2D1_POINT_2F{float(left + width / 2), float(top + height)});

  // Restored before the children run: the list renderer multiplies its matrix onto the transform
  // in force, so the combo's matrix would otherwise act on the list too.
  target->SetTransform(saved);
  // The open list and the edit box draw under their own matrices.
  if (list) {
    // The renderer's destructor is private, so it lives by its reference count; Adopt holds that
    // reference until the end of the block.
    auto renderer =
        ISmartPtr<CD2DListRenderer>::Adopt(new CD2DListRenderer(target, list, GetConfig(), m_context));
    renderer->DrawControl(flag, area);
    target->SetTransform(saved);
  }
  if (Controls::IControlTextBox* edit = m_combo->GetTextBox()) {
    auto renderer = ISmartPtr<CD2DTextBoxRenderer>::Adopt(
        new CD2DTextBoxRenderer(target, edit, GetConfig(), nullptr, m_context));
    renderer->DrawControl(flag, area);
  }
  target->SetTransform(saved);
}

CD2DButtonRenderer::CD2DButtonRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlWidget* control,
                                       Viewer::IViewerConfig* config, IPDFAnnotRenderer* annotRenderer,
                                       IDrawingContextEx* context)
    : CD2DControlRenderer(deviceContext, control, config, nullptr, context),
      m_button(control),
      m_annotRenderer(annotRenderer) {}

CD2DButtonRenderer::~CD2DButtonRenderer() = default;

void CD2DButtonRenderer::DrawControl(uint8_t, const tq_rect&) {
  if (!m_button) return;
  Target();
  tq_rect rect{};
  m_button->GetPageRect(rect);
  // The control is asked for its appearance even without an annotation renderer; the refresh
  // argument is then false, and the helper releases the result undrawn.
  DrawChosenAppearance(this, m_annotRenderer.Get(), rect,
                       m_button->GetAppearance(RefreshesAutoText(m_annotRenderer.Get())));
}

CD2DRedactRenderer::CD2DRedactRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlRedact* control,
                                       Viewer::IViewerConfig* config, IPDFAnnotRenderer* annotRenderer,
                                       IDrawingContextEx* context)
    : CD2DControlRenderer(deviceContext, control, config, nullptr, context),
      m_redact(control),
      m_annotRenderer(annotRenderer) {}

CD2DRedactRenderer::~CD2DRedactRenderer() = default;

// Works as the button renderer does, but takes the rectangle from GetRect instead of GetPageRect.
void CD2DRedactRenderer::DrawControl(uint8_t, const tq_rect&) {
  if (!m_redact) return;
  Target();
  tq_rect rect{};
  m_redact->GetRect(rect);
  DrawChosenAppearance(this, m_annotRenderer.Get(), rect,
                       m_redact->GetAppearance(RefreshesAutoText(m_annotRenderer.Get())));
}

CD2DCalendarRenderer::CD2DCalendarRenderer(ID2D1RenderTarget* deviceContext,
                                           Controls::IControlCalendar* control, Viewer::IViewerConfig* config,
                                           IDrawingContextEx* context)
    : CD2DControlRenderer(deviceContext, control, config, nullptr, context), m_calendar(control) {
  m_opacity = 1.0f;
}

// Paints in layers: background, title and arrows, cell marks, cell texts, footer. No matrix is
// pushed here, so parts and grid are used in the coordinates of the target's current transform.
void CD2DCalendarRenderer::DrawControl(uint8_t, const tq_rect&) {
  if (!m_calendar || !m_calendar->IsShown()) return;
  ID2D1RenderTarget* target = Target();
  const double dpi = GetConfig() ? GetConfig()->GetDpi() : 96;
  // Fonts and arrows grow with the resolution: 144 dpi gives a scale of 1.5 and 18-unit text. A
  // missing config or a dpi that is not positive counts as 96, which is scale 1.
  const double scale = (dpi > 0 ? dpi : 96) / 96;
  TComPtr<ID2D1Brush> black = Brush(this, 0, 0, 0);
  TComPtr<ID2D1Brush> light = Brush(this, 0.9f, 0.9f, 0.9f);
  TComPtr<ID2D1Brush> white = Brush(this, 1, 1, 1);
  double size = 12 * scale;
  TComPtr<IDWriteTextFormat> format;
  if (CreateTextFormat(format.ReleaseAndGetAddressOf(), u"Arial", &size, 0, false, false, 2) && format)
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);

  tq_rect part[6]{};
  for (int32_t i = 0; i < 6; ++i) m_calendar->GetPartRect(i, part[i]);
  SetAliased(target, true);
  DrawRect(part[5], white.Get(), false, 0, 1);
  DrawRect(part[5], light.Get(), true, 2, 1);

  SetAliased(target, false);
  const WString title = m_calendar->GetTitleText();
  DrawTextInRect(part[2], title.c_str(), format.Get(), black.Get());
  // Arrow 0 points left and arrow 1 right. At scale 1 each is 5 wide and 10 high, its tip and back
  // lying 2.5 to either side of the part's centre.
  const double a = 5 * scale;
  for (int32_t arrow = 0; arrow < 2; ++arrow) {
    const tq_rect& r = part[arrow];
    const float cx = float(r.x + r.width / 2), cy = float(r.y + r.height / 2);
    const float tip = arrow == 0 ? cx - float(a / 2) : cx + float(a / 2);
    const float back = arrow == 0 ? cx + float(a / 2) : cx - float(a / 2);
    FillTriangle(target, GetFactory(), black.Get(), D2D1_POINT_2F{tip, cy},
                 D2D1_POINT_2F{back, cy - float(a)}, D2D1_POINT_2F{back, cy + float(a)});
  }

  const Controls::CalendarGrid& grid = m_calendar->GetGrid();
  // The marks are drawn in by 1 on each side so that neighbours do not touch. With grid.x 100 and
  // cells 20 wide, column 2 starts at 141 and is 18 wide. The texts further down use the full cell
  // instead.
  auto cell = [&](int32_t row, int32_t column) {
    return tq_rect{grid.x + column * grid.cellWidth + 1, grid.y + row * grid.cellHeight + 1,
                   grid.cellWidth - 2, grid.cellHeight - 2};
  };
  const ColorRecord selection = GetConfig() ? GetConfig()->GetSelectionColor() : ControlColorRGB(0, 0, 1);
  const D2D1_COLOR_F sc = ToColorF(selection, false);
  // Mixes white and the selection colour: base is the lowest value a channel can get. Pure blue at
  // 0.8 gives (0.8, 0.8, 1), and a lower base gives a stronger tint.
  auto tint = [&](float base) {
    return Brush(this, base + (1 - base) * sc.r, base + (1 - base) * sc.g, base + (1 - base) * sc.b);
  };
  SetAliased(target, true);
  // A row or column of -1 means that there is no such cell. The order decides what shows when
  // marks meet: selection covers hover, and today's outline lies over both.
  if (grid.hoveredRow != -1 && grid.hoveredColumn != -1) {
    const tq_rect r = cell(grid.hoveredRow, grid.hoveredColumn);
    DrawRect(r, tint(0.8f).Get(), false, 0, 1);
    DrawRect(r, tint(0.6f).Get(), true, 1, 1);
  }
  if (grid.selectedRow != -1 && grid.selectedColumn != -1) {
    const tq_rect r = cell(grid.selectedRow, grid.selectedColumn);
    DrawRect(r, tint(0.8f).Get(), false, 0, 1);
    DrawRect(r, Brush(this, sc.r, sc.g, sc.b).Get(), true, 1, 1);
  }
  if (grid.todayRow != -1 && grid.todayColumn != -1)
    DrawRect(cell(grid.todayRow, grid.todayColumn), Brush(this, 0, 0, 0.7f).Get(), true, 1, 1);

  SetAliased(target, false);
  const int32_t mode = m_calendar->GetViewMode();
  // At least one column, because the cell loop divides by it. The text count is capped at 1000
  // before it is narrowed to 32 bits.
  const int32_t columns = std::max(grid.columns, 1);
  const int32_t total = static_cast<int32_t>(std::min<size_t>(grid.texts.size(), 1000));
  int32_t firstDay = 0, lastDay = total;
  if (mode == 0) {
    if (grid.rows > 0) {
      SetAliased(target, true);
      const double y = grid.y + grid.cellHeight;
      StrokeLine(grid.x, y, grid.x + grid.width, y, light.Get(), 1, 1);
      SetAliased(target, false);
    }
    Controls::CalendarMonth month;
    m_calendar->GetDisplayedMonth(month);
    OS::ILocale* locale = m_calendar->GetLocale();
    if (locale) {
      OS::SystemTime first{
          static_cast<uint16_t>(month.year), static_cast<uint16_t>(month.month), 0, 1, 0, 0, 0, 0};
      const int32_t weekday = locale->GetWeekdayOfMonthStart(first);
      const int32_t firstWeekday = locale->GetFirstDayOfWeek();
      // The first row holds headings, so day cells start at index columns. With weekday 0, a week
      // starting on 1 and 7 columns, the offset is 6 and firstDay is 13; a 30-day month then ends
      // before index 43. The second modulo keeps the offset from going negative.
      firstDay = ((weekday - firstWeekday + 7) % 7 + 7) % 7 + columns;
      lastDay = firstDay + locale->GetDaysInMonth(first);
    }
  }
  for (int32_t i = 0; i < total; ++i) {
    // In mode 0 the cells outside the month are dimmed but never the heading row; without a locale
    // the range spans all cells and nothing is dimmed. In mode 2 the first and last cells are
    // dimmed.
    bool dim = false;
    if (mode == 0) dim = i >= columns && (i < firstDay || i >= lastDay);
    if (mode == 2) dim = i == 0 || i == total - 1;
    const tq_rect r{grid.x + (i % columns) * grid.cellWidth, grid.y + (i / columns) * grid.cellHeight,
                    grid.cellWidth, grid.cellHeight};
    DrawTextInRect(r, grid.texts[i].c_str(), format.Get(), dim ? light.Get() : black.Get());
  }

  // The title, the cells and the footer share one format, so the alignment may change only after
  // the cells are drawn.
  if (format) format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
  const WString footer = m_calendar->GetFooterText();
  DrawTextInRect(part[3], footer.c_str(), format.Get(), black.Get());
}

}  // namespace TQ::Graphics
