// The renderers of the list, combo, button, redaction, calendar and free-text controls, drawn from scripted
// controls into bitmaps and read back.

#include "engine/graphics/renderers/controls/field_control_renderers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/free_text_renderer.h"
#include "engine/graphics/renderers/pdf/annot_renderer.h"
#include "engine/os/locale.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/viewer/viewer_config.h"
#include "platform/wic/wic_bitmap.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::Graphics {
namespace {

using PDF::Content::Test::MakePdf;
using PDF::Content::Test::OpenPdf;
using PDF::Content::Test::StreamObject;

// A pixel without its alpha, which the colour checks here do not look at.
struct Rgb {
  int r, g, b;
  // The tolerance is inclusive and applies to each channel by itself: with the default 6, an
  // expected 153 accepts 147 to 159.
  bool Near(int rr, int gg, int bb, int tolerance = 6) const {
    return std::abs(r - rr) <= tolerance && std::abs(g - gg) <= tolerance && std::abs(b - bb) <= tolerance;
  }
};

// Fixes the selection colour and the font name, so the expected pixels do not hang on the defaults
// of the configuration.
class CTestConfig final : public Viewer::CViewerConfig {
 public:
  CTestConfig() {
    ColorRecord blue{};
    blue.tag = ColorTagRGB8;
    // The record starts zeroed, so setting the third component alone gives pure blue.
    blue.data[2] = 255;
    SetSelectionColor(blue);
    GetPDFConfig()->SetFontName(u"Liberation Sans");
  }
};

// A white bitmap context, drawn into between Begin and Pixels.
class CCanvas {
 public:
  // At 96 dpi one drawing unit is one pixel, which lets the tests use control coordinates as pixel
  // coordinates. Drawing is opened here and stays open until the first call of Pixels.
  CCanvas(uint32_t w, uint32_t h)
      : m_context(OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false)) {
    ColorRecord white{};
    white.tag = ColorTagRGB8;
    white.data[0] = white.data[1] = white.data[2] = 255;
    // A constructor cannot hold a fatal assertion, since those return from the function, so a
    // failure here is recorded and the test runs on.
    EXPECT_TRUE(m_context->BeginDraw());
    m_context->Clear(white, true, 1);
  }
  ID2D1RenderTarget* Target() { return m_context->GetD2DTarget(); }
  CD2DBitmapContext* Context() { return m_context.Get(); }
  // The first call ends the drawing and copies the bitmap; later calls return that copy. All
  // drawing must therefore come before the first read through Pixels, At or AllWhite, and a test
  // that needs another picture takes a new canvas.
  const std::vector<uint8_t>& Pixels() {
    if (m_pixels.empty()) {
      // Direct2D may hold back drawing commands until EndDraw, so the bitmap is complete only
      // after it.
      m_context->EndDraw();
      TComPtr<IWICBitmapLock> lock;
      m_context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
      uint32_t size = 0;
      uint8_t* data = nullptr;
      lock->GetStride(&m_stride);
      lock->GetDataPointer(&size, &data);
      m_pixels.assign(data, data + size);
    }
    return m_pixels;
  }
  // The caller keeps x and y inside the bitmap; the index is not checked.
  Rgb At(int x, int y) {
    const uint8_t* p = Pixels().data() + size_t(y) * m_stride + size_t(x) * 4;
    // Bytes are stored blue, green, red, alpha, so they are turned round here.
    return {p[2], p[1], p[0]};
  }
  // Skips every fourth byte, the alpha, and stops at the first colour byte below 255. The loop
  // condition calls Pixels before the body reads the stored copy.
  bool AllWhite() {
    for (size_t i = 0; i < Pixels().size(); ++i)
      if ((i % 4) != 3 && m_pixels[i] != 255) return false;
    return true;
  }

 private:
  ISmartPtr<CD2DBitmapContext> m_context;
  // Being empty also marks that the bitmap has not been read yet.
  std::vector<uint8_t> m_pixels;
  uint32_t m_stride = 0;
};

// What every scripted control answers besides what its renderer reads.
template <class I>
class CScripted : public CRefCounter<I> {
 public:
  ISmartPtr<PDF::IAnnot> GetAnnot() override { return nullptr; }
  bool IsVisible() override { return true; }
  bool KeepsAppearance() override { return true; }
  bool IsHovered() override { return false; }
  void SetVisible(bool) override {}
  void SetActive(bool, Viewer::IViewerEvents*) override {}
  bool IsActive() override { return true; }
  int32_t OnPointer(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnKey(uint32_t, uint32_t) override { return 0; }
  bool HitTest(double, double) override { return false; }
  void SetView(const tq_matrix&, const tq_rect&, uint32_t, Controls::IControlRenderer*) override {}
  void Commit(bool) override {}
  // Hands the offered area back unchanged, so a scripted control never asks for another size.
  tq_rect Layout(const tq_matrix&, const tq_rect& area, uint32_t, Controls::IControlRenderer*) override {
    return area;
  }
};

// Adds the answers of a plain widget: no appearance, empty rectangles, an identity matrix and no
// background. A derived control overrides just what its test needs.
template <class I>
class CScriptedWidget : public CScripted<I> {
 public:
  IRefObject* GetAppearance(bool) override { return nullptr; }
  void GetWidgetRect(tq_rect& rect) override { rect = tq_rect{}; }
  void GetPageRect(tq_rect& rect) override { rect = tq_rect{}; }
  void GetAppearanceMatrix(tq_matrix& matrix) override { matrix = tq_matrix(1, 0, 0, 1, 0, 0); }
  // The colour is reset even though the answer is false, so the caller never sees an old value in
  // it.
  bool GetBackground(ColorRecord& colour) override {
    colour = ColorRecord{};
    return false;
  }
  ColorRecord GetTextColor() override { return ColorRecord{}; }
};

// A list of 20-unit rows in a 100 × 60 box at (10, 10).
class CScriptedList final : public CScriptedWidget<Controls::IControlList> {
 public:
  int32_t GetKind() override { return Controls::ControlList; }
  void GetMatrix(tq_matrix& matrix) override { matrix = this->matrix; }
  // The part number is the index. Parts 0 and 1 are empty, 2 and 3 are the whole box, 4 is the
  // items area one unit inside it, and 5 and 6 are strips at the right edge. A number outside the
  // table gives an empty rectangle.
  void GetPartRect(int32_t part, tq_rect& rect) override {
    static const tq_rect parts[] = {{0, 0, 0, 0},     {0, 0, 0, 0},     {10, 10, 100, 60}, {10, 10, 100, 60},
                                    {11, 11, 88, 58}, {100, 11, 9, 20}, {100, 11, 9, 58}};
    rect = part >= 0 && part < 7 ? parts[part] : tq_rect{};
  }
  int32_t GetItemCount() override { return count; }
  int32_t GetTopIndex() override { return top; }
  int32_t GetCurrentIndex() override { return current; }
  double GetFontSize() override { return 12; }
  void GetFont(WString& family, uint32_t& descriptor) override {
    family = u"";
    descriptor = 0;
  }
  // Notes each index asked for, so a test can check which rows were visited and in what order.
  // Rows are placed relative to the top index: with top 5, row 6 starts at 11 + 1 × 20 = 31. The
  // index is not compared with the count.
  void GetItem(int32_t index, tq_rect& rect, WString& text, bool& isSelected, uint8_t& state) override {
    asked.push_back(index);
    rect = tq_rect{11, 11 + (index - top) * 20.0, 88, 20};
    text = u"item";
    isSelected = index == selected;
    state = 0;
  }
  double GetTextOffset() override { return 2; }
  int32_t GetAlignment() override { return 1; }

  // The tests change these fields before drawing. Ten items are more than the box can show, so the
  // walk over the rows has to end at the area's bottom and not at the count. The current and
  // selected rows differ, so the frame of one can be told from the fill of the other.
  tq_matrix matrix = tq_matrix(1, 0, 0, 1, 0, 0);
  int32_t count = 10, top = 0, current = 2, selected = 1;
  std::vector<int32_t> asked;
};

class CScriptedCombo final : public CScriptedWidget<Controls::IControlCombo> {
 public:
  int32_t GetKind() override { return Controls::ControlCombo; }
  void GetMatrix(tq_matrix& matrix) override { matrix = tq_matrix(1, 0, 0, 1, 0, 0); }
  // Part 2 is the button; every other number gives the whole box, whose right edge, 10 + 94 = 104,
  // is also the button's.
  void GetPartRect(int32_t part, tq_rect& rect) override {
    rect = part == 2 ? tq_rect{80, 80, 24, 24} : tq_rect{10, 80, 94, 24};
  }
  // The list belongs to the combo and is returned without an added reference; null stands for a
  // closed combo.
  Controls::IControlList* GetDropDownList() override { return open ? &list : nullptr; }
  Controls::IControlTextBox* GetTextBox() override { return nullptr; }

  CScriptedList list;
  bool open = false;
};

// Widget and redaction controls whose appearance is a form of the test document.
class CScriptedButton final : public CScriptedWidget<Controls::IControlWidget> {
 public:
  // Keeps the bare pointer without a reference, so the form has to outlive the control. Null is
  // allowed and means no appearance.
  explicit CScriptedButton(PDF::IXOForm* form) : m_form(form) {}
  int32_t GetKind() override { return Controls::ControlButton; }
  IRefObject* GetAppearance(bool) override {
    // Each call hands out a reference of its own. Without it, a caller that releases the result
    // would take away one it was never given.
    if (m_form) m_form->AddRef();
    return m_form;
  }
  // Has to match the rectangle the test passes to DrawAppearance, since the two pictures are
  // compared byte for byte.
  void GetPageRect(tq_rect& rect) override { rect = tq_rect{20, 30, 120, 60}; }

 private:
  PDF::IXOForm* m_form;
};

// Not a widget, so it gives its place through GetRect, with the same rectangle as the button.
class CScriptedRedact final : public CScripted<Controls::IControlRedact> {
 public:
  explicit CScriptedRedact(PDF::IXOForm* form) : m_form(form) {}
  int32_t GetKind() override { return Controls::ControlRedact; }
  IRefObject* GetAppearance(bool) override {
    if (m_form) m_form->AddRef();
    return m_form;
  }
  void GetRect(tq_rect& rect) override { rect = tq_rect{20, 30, 120, 60}; }

 private:
  PDF::IXOForm* m_form;
};

// Creates the renderer that fits the control's kind. The extra object is the annotation renderer
// that the button and redaction cases pass in; the other controls go without one.
ISmartPtr<CD2DControlRenderer> RendererFor(CCanvas& canvas, Controls::IControl* control, CTestConfig& config,
                                           IRefObject* extra = nullptr) {
  ISmartPtr<CD2DControlRenderer> renderer =
      CreateControlRendererOfKind(canvas.Target(), control, &config, nullptr, extra, 0, nullptr);
  // The function returns a value, which rules out a fatal assertion; hence the separate check for
  // null below.
  EXPECT_TRUE(renderer);
  // The size is the same for every test, also where the canvas is 220 × 210 or 160 × 120.
  if (renderer) renderer->SetTargetSize(tq_size{200, 200});
  return renderer;
}

const tq_matrix kIdentity(1, 0, 0, 1, 0, 0);

// Draw's second argument chooses the pass. In pass 0 the list paints nothing and does not even ask
// for its items; the rows, outline and thumb come in pass 1.
TEST(ListRenderer, SelectedRowFocusOutlineAndTheLastRowAsked) {
  CTestConfig config;
  {
    CCanvas inactive(200, 200);
    CScriptedList list;
    RendererFor(inactive, &list, config)->Draw(kIdentity, 0);
    EXPECT_TRUE(inactive.AllWhite());
    EXPECT_TRUE(list.asked.empty());
  }
  CCanvas canvas(200, 200);
  CScriptedList list;
  RendererFor(canvas, &list, config)->Draw(kIdentity, 1);
  // Rows 0 to 2 lie inside the items area; row 3 is the first at its bottom and ends the walk.
  EXPECT_EQ(list.asked, (std::vector<int32_t>{0, 1, 2, 3}));
  // The selected row (1) in the selection blue, right of its text.
  EXPECT_TRUE(canvas.At(90, 40).Near(153, 191, 217)) << canvas.At(90, 40).r;
  // Rows that are neither selected nor current stay white; the current row gets a grey frame.
  EXPECT_TRUE(canvas.At(90, 20).Near(255, 255, 255));
  // The middle of the current row, which spans 51 to 71, stays white because the row is framed and
  // not filled.
  EXPECT_TRUE(canvas.At(90, 60).Near(255, 255, 255));
  bool frame = false;
  // The frame's left side may fall on any of these columns, so one match among the three is
  // enough.
  for (int x = 11; x <= 13; ++x) frame = frame || canvas.At(x, 60).Near(160, 160, 160, 12);
  EXPECT_TRUE(frame);
  // Black outline of the box, the grey thumb, and nothing outside the box.
  EXPECT_TRUE(canvas.At(50, 10).Near(0, 0, 0, 40) || canvas.At(50, 9).Near(0, 0, 0, 40));
  // This point lies in part 5, which spans 100 to 109 across and 11 to 31 down.
  EXPECT_TRUE(canvas.At(104, 20).Near(160, 160, 160, 12));
  EXPECT_TRUE(canvas.At(150, 150).Near(255, 255, 255));
}

// Rows 5 to 7 start at 11, 31 and 51, and row 8 at 71, past the area's bottom of 69, so it is the
// last one asked. The matrix adds (50, 100), which puts row 5 at 111 to 131.
TEST(ListRenderer, ScrolledListStartsAtTheTopIndexUnderItsMatrix) {
  CTestConfig config;
  CCanvas canvas(200, 200);
  CScriptedList list;
  list.top = 5;
  list.selected = 5;
  list.matrix = tq_matrix(1, 0, 0, 1, 50, 100);
  RendererFor(canvas, &list, config)->Draw(kIdentity, 1);
  EXPECT_EQ(list.asked, (std::vector<int32_t>{5, 6, 7, 8}));
  // The top row is the selected one, moved by the control's matrix.
  EXPECT_TRUE(canvas.At(140, 120).Near(153, 191, 217));
  // Where row 0 lies in an unmoved list; white here shows that nothing was drawn without the
  // matrix.
  EXPECT_TRUE(canvas.At(90, 20).Near(255, 255, 255));
}

// The button is a lighter grey while closed and a darker one while open, and only an open combo
// hands out its list.
TEST(ComboRenderer, GreyButtonTriangleAndTheOpenList) {
  CTestConfig config;
  struct Case {
    bool open;
    int grey;
  };
  for (const Case& c : {Case{false, 160}, Case{true, 128}}) {
    SCOPED_TRACE(c.open);
    // Each case takes a new canvas and combo, because reading the pixels ends the drawing.
    CCanvas canvas(200, 200);
    CScriptedCombo combo;
    combo.open = c.open;
    RendererFor(canvas, &combo, config)->Draw(kIdentity, 1);
    // Button (80, 80, 24, 24): the triangle is 12 wide and 8 high about its centre, (86, 88) to
    // (98, 88) and down to (92, 96).
    EXPECT_TRUE(canvas.At(82, 82).Near(c.grey, c.grey, c.grey, 3));
    // Two units below its top edge the triangle is still 9 wide, so this point is well inside it.
    // The next two points lie just above its top edge at 88 and just below its tip at 96.
    EXPECT_TRUE(canvas.At(92, 90).Near(0, 0, 0, 30));
    EXPECT_TRUE(canvas.At(92, 86).Near(c.grey, c.grey, c.grey, 3));
    EXPECT_TRUE(canvas.At(92, 97).Near(c.grey, c.grey, c.grey, 3));
    // Below the triangle's tip its sides narrow: the corners of its box stay grey.
    EXPECT_TRUE(canvas.At(87, 94).Near(c.grey, c.grey, c.grey, 3));
    // The open list draws its selected row.
    EXPECT_EQ(canvas.At(90, 40).Near(153, 191, 217), c.open);
    EXPECT_TRUE(canvas.At(40, 90).Near(255, 255, 255));
  }
}

// The buttons and redaction marks draw the control's appearance through the annotation renderer,
// exactly as the annotation renderer draws that appearance itself.
TEST(AppearanceControlRenderers, DrawTheChosenAppearanceLikeTheAnnotationRenderer) {
  // Objects are numbered by their place, so the form is the fourth and is loaded as object 4
  // below.
  const std::string file = MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>",
                                    StreamObject("1 0 0 rg 0 0 50 25 re f 0 0 1 rg 3 w 10 10 80 30 re S",
                                                 "/Type/XObject/Subtype/Form/BBox[0 0 100 50]")});
  std::unique_ptr<PDF::CDom> dom = OpenPdf(file);
  // Both casts give null for an object of the wrong type, which the assertion after them catches.
  auto* form =
      dynamic_cast<PDF::IXOForm*>(PDF::GetXObject(dynamic_cast<PDF::IStreamObject*>(dom->LoadObject(4, 0))));
  ASSERT_TRUE(form);
  // Turns page space, with y upwards, into device space: y becomes 200 - y, so a page height of 30
  // lands on row 170.
  const tq_matrix page(1, 0, 0, -1, 0, 200);
  const tq_rect clip(0, 0, 200, 200);
  // An annotation renderer comes from one canvas's context, so each canvas needs its own. Adopt
  // takes over the reference returned by the create call, and Begin sets the page matrix and clip
  // before anything is drawn.
  auto begin = [&](CCanvas& canvas) {
    auto renderer = ISmartPtr<IPDFAnnotRenderer>::Adopt(canvas.Context()->CreatePDFAnnotRenderer());
    renderer->Begin(page, &clip, 0);
    return renderer;
  };
  CCanvas direct(200, 200);
  // The reference picture, drawn without a control in between.
  begin(direct)->DrawAppearance(form, tq_rect{20, 30, 120, 60}, false, 0);

  CTestConfig config;
  CScriptedButton button(form);
  CScriptedRedact redact(form);
  // The casts give both elements one pointer type, which the braced list needs.
  for (Controls::IControl* control :
       {static_cast<Controls::IControl*>(&button), static_cast<Controls::IControl*>(&redact)}) {
    SCOPED_TRACE(control->GetKind());
    CCanvas canvas(200, 200);
    // Held in a local so that it lives through Draw; RendererFor receives just the bare pointer.
    ISmartPtr<IPDFAnnotRenderer> annots = begin(canvas);
    RendererFor(canvas, control, config, annots.Get())->Draw(kIdentity, 0);
    // Compares all bytes without a tolerance, alpha included. The check after it rules out that
    // the two agree merely because both are blank.
    EXPECT_EQ(canvas.Pixels(), direct.Pixels());
    EXPECT_FALSE(canvas.AllWhite());
  }
  // Without an appearance, or without the annotation renderer, nothing is drawn.
  CScriptedButton bare(nullptr);
  CCanvas empty(200, 200);
  ISmartPtr<IPDFAnnotRenderer> annots = begin(empty);
  RendererFor(empty, &bare, config, annots.Get())->Draw(kIdentity, 0);
  CCanvas unbegun(200, 200);
  // Here the button has its form but no annotation renderer is passed; the case before is the
  // other way round.
  RendererFor(unbegun, &button, config)->Draw(kIdentity, 0);
  EXPECT_TRUE(empty.AllWhite());
  EXPECT_TRUE(unbegun.AllWhite());
}

// Seven rows of seven cells, each 188 / 7 ≈ 26.9 wide and 130 / 7 ≈ 18.6 high. The first seven of
// the 49 texts are weekday headings, the rest day numbers.
class CScriptedCalendar final : public CScripted<Controls::IControlCalendar> {
 public:
  CScriptedCalendar() : m_locale(OS::CSystemTools::Instance()->CreateLocale()) {
    grid.x = 16, grid.y = 41, grid.width = 188;
    grid.cellWidth = 188.0 / 7, grid.cellHeight = 130.0 / 7;
    grid.rows = 7, grid.columns = 7;
    for (int i = 0; i < 49; ++i) grid.texts.push_back(i < 7 ? WString(u"Mo") : WString(u"12"));
  }
  int32_t GetKind() override { return Controls::ControlCalendar; }
  void GetDisplayedMonth(Controls::CalendarMonth& month) override { month = {2020, 1, 1}; }
  WString GetFooterText() override { return u"1/1/2020"; }
  WString GetTitleText() override { return u"January 2020"; }
  // Returns the member itself, so highlights that a test sets in the grid reach the renderer.
  const Controls::CalendarGrid& GetGrid() override { return grid; }
  int32_t GetViewMode() override { return 0; }
  // Part 0 is the left arrow, part 4 the grid and part 5 the whole panel; a number outside the
  // table gives an empty rectangle.
  void GetPartRect(int32_t part, tq_rect& rect) override {
    static const tq_rect parts[] = {{16, 16, 15, 20},   {189, 16, 15, 20},  {31, 16, 158, 20},
                                    {16, 174, 188, 20}, {16, 41, 188, 130}, {10, 10, 200, 190}};
    rect = part >= 0 && part < 6 ? parts[part] : tq_rect{};
  }
  bool IsShown() override { return shown; }
  OS::ILocale* GetLocale() override { return m_locale.Get(); }

  Controls::CalendarGrid grid;
  bool shown = true;

 private:
  ISmartPtr<OS::ILocale> m_locale;
};

TEST(CalendarRenderer, PanelHighlightsAndNothingWhileHidden) {
  CTestConfig config;
  {
    CCanvas canvas(220, 210);
    CScriptedCalendar calendar;
    calendar.shown = false;
    RendererFor(canvas, &calendar, config)->Draw(kIdentity, 1);
    EXPECT_TRUE(canvas.AllWhite());
  }
  CCanvas canvas(220, 210);
  CScriptedCalendar calendar;
  // Three different cells, so that each highlight can be checked by itself.
  calendar.grid.hoveredRow = 2, calendar.grid.hoveredColumn = 1;
  calendar.grid.selectedRow = 3, calendar.grid.selectedColumn = 4;
  calendar.grid.todayRow = 5, calendar.grid.todayColumn = 6;
  RendererFor(canvas, &calendar, config)->Draw(kIdentity, 0);
  // Turns a cell and a fraction of it into a pixel. Row 2, column 1 at (0.1, 0.15) gives x = 16 +
  // 1.1 × 26.86 ≈ 45 and y = 41 + 2.15 × 18.57 ≈ 80, near the cell's corner and away from its
  // centred text.
  auto cellPoint = [&](int row, int column, double fx, double fy) {
    return canvas.At(int(16 + (column + fx) * calendar.grid.cellWidth),
                     int(41 + (row + fy) * calendar.grid.cellHeight));
  };
  // Blue selection colour: hover 0.8 tint, selection the same fill framed in blue, today framed
  // in dark blue.
  EXPECT_TRUE(cellPoint(2, 1, 0.1, 0.15).Near(204, 204, 255));
  EXPECT_TRUE(cellPoint(3, 4, 0.1, 0.15).Near(204, 204, 255));
  // Today's cell has a frame but no fill, so its inside is as white as that of the plain cell
  // checked next.
  EXPECT_TRUE(cellPoint(5, 6, 0.1, 0.15).Near(255, 255, 255));
  EXPECT_TRUE(cellPoint(1, 0, 0.1, 0.15).Near(255, 255, 255));
  // The panel's frame is grey 0.9 and the left arrow black.
  EXPECT_TRUE(canvas.At(10, 100).Near(230, 230, 230, 4));
  EXPECT_TRUE(canvas.At(23, 26).Near(0, 0, 0, 60));
  // Right of the panel, which ends at 10 + 200 = 210.
  EXPECT_TRUE(canvas.At(215, 100).Near(255, 255, 255));
}

// Fill and text colours differ, so box and outline can be told apart. Part 4 is part 5 drawn in by
// the border width of 4 on every side: 20 + 4 = 24 and 100 - 8 = 92.
class CScriptedFreeText final : public CScripted<Controls::IControlFreeText> {
 public:
  int32_t GetKind() override { return Controls::ControlFreeText; }
  void SetRotation(int32_t) override {}
  ColorRecord GetFillColor() override { return ControlColorRGB(0, 1, 0); }
  ColorRecord GetTextColor() override { return ControlColorRGB(0, 0, 1); }
  // With no layout there is no text to draw, so the text pass must leave the canvas white.
  Controls::ITextLayout* GetTextLayout() override { return nullptr; }
  Viewer::IRichTextEditorEx* GetEditor() override { return nullptr; }
  double GetBorderWidth() override { return 4; }
  void GetPartRect(int32_t part, tq_rect& rect) override {
    rect = part == 5 ? tq_rect{20, 20, 100, 60} : part == 4 ? tq_rect{24, 24, 92, 52} : tq_rect{};
  }
  bool IsModified() override { return false; }
  void SetChangeSink(Controls::IFreeTextEvents*) override {}
  void GetMatrix(tq_matrix& matrix) override { matrix = tq_matrix(); }
  void Reload(bool) override {}
  void ApplyRichText() override {}
};

TEST(FreeTextRenderer, TheBoxPassFillsAndOutlinesAndTheTextPassDrawsNoBox) {
  CTestConfig config;
  CScriptedFreeText control;
  {
    CCanvas canvas(160, 120);
    ISmartPtr<CD2DControlRenderer> renderer = RendererFor(canvas, &control, config);
    // Confirms that the control's kind leads to the free-text renderer before its output is
    // judged.
    ASSERT_TRUE(dynamic_cast<CD2DFreeTextRenderer*>(renderer.Get()));
    renderer->Draw(kIdentity, 0);
    EXPECT_TRUE(canvas.At(70, 50).Near(0, 255, 0)) << "filled";
    // The outline takes the control's text colour, blue, and shows at the left edge of part 5.
    EXPECT_TRUE(canvas.At(20, 50).Near(0, 0, 255)) << "outlined on the border";
    EXPECT_TRUE(canvas.At(10, 50).Near(255, 255, 255)) << "nothing outside";
  }
  // Without a layout the text pass has nothing to draw, and it draws no box.
  CCanvas canvas(160, 120);
  RendererFor(canvas, &control, config)->Draw(kIdentity, 1);
  EXPECT_TRUE(canvas.AllWhite());
}

}  // namespace
}  // namespace TQ::Graphics
