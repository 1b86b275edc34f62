// The date picker: opening, paging through months, years and decades, the grids and titles it
// builds, and the day it hands to its field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/os/locale.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/controls/control_calendar.h"
#include "engine/viewer/controls/field_controls.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ::Controls {
namespace {

// Most tests here drive a calendar control purely through pointer events, at points worked out
// from the areas and grid the control itself reports, so they hold for whatever sizes it chooses.
// A view has to be set first, then a press on the button opens the panel; after that, presses work
// the title and the paging areas, while releases choose cells. Results are read back from the
// control's date, grid and view mode, and from a target that records each day handed over. The
// last test draws the open panel into a bitmap and checks single pixels.
constexpr uint32_t kPress = Viewer::PointerPress, kRelease = Viewer::PointerRelease,
                   kMove = Viewer::PointerMove;

// Keeps each date it is handed, so a test can tell no pick from one pick and from several.
class CTarget final : public IDateTimeTarget {
 public:
  void OnDatePicked(const DateRecord& date) override { picked.push_back(date); }
  std::vector<DateRecord> picked;
};

DateRecord Day(uint16_t year, uint16_t month, uint16_t day) { return MakeDate(year, month, day, 0, 0, 0); }

// A picker without a widget: its button is the empty rectangle at the view origin, so it is
// opened the way its field would open it, with a date.
struct Picker {
  explicit Picker(const DateRecord& date)
      : control(ISmartPtr<CControlCalendar>::Adopt(new CControlCalendar(nullptr, &target, date))) {
    // The identity matrix makes view and control coordinates the same, so points taken from
    // GetRect and GetGrid go to OnPointer unconverted.
    control->SetView(tq_matrix(1, 0, 0, 1, 0, 0), tq_rect{0, 0, 400, 400}, 96, nullptr);
    // EXPECT rather than ASSERT, because ASSERT returns from the function and can't be used in a
    // constructor; if opening fails, the test still runs on.
    EXPECT_EQ(control->OnPointer(0, 0, kPress), 3);
    EXPECT_TRUE(control->IsOpen());
  }
  // Presses and releases at the centre of an area.
  int32_t Press(int32_t area) {
    tq_rect r{};
    control->GetRect(r, area);
    // Only a press is sent: the title and paging areas act on it without waiting for a release.
    return control->OnPointer(static_cast<int32_t>(r.x + r.width / 2),
                              static_cast<int32_t>(r.y + r.height / 2), kPress);
  }
  // Rows count from the top of the grid, so in the day view row 0 is the weekday names and the
  // weeks start at row 1. Adding 0.5 aims at the middle of the cell: with cells 30 wide, column 3
  // is hit 105 right of the grid's edge. No press is needed first.
  int32_t ReleaseOnCell(int32_t row, int32_t column) {
    const CalendarGrid& grid = control->GetGrid();
    return control->OnPointer(static_cast<int32_t>(grid.x + (column + 0.5) * grid.cellWidth),
                              static_cast<int32_t>(grid.y + (row + 0.5) * grid.cellHeight), kRelease);
  }
  const DateRecord& Date() { return control->GetDate(); }
  // Declared before the control, which is given its address: members are destroyed in reverse
  // order, so the target outlives the picker's own reference to the control.
  CTarget target;
  ISmartPtr<CControlCalendar> control;
};

TEST(CalendarControl, OpensOnTodayWithoutADateAndMarksIt) {
  CTarget target;
  auto control = ISmartPtr<CControlCalendar>::Adopt(new CControlCalendar(nullptr, &target, DateRecord{}));
  EXPECT_EQ(control->GetKind(), ControlCalendar);
  EXPECT_TRUE(control->IsVisible());
  EXPECT_FALSE(control->IsShown());
  control->SetView(tq_matrix(1, 0, 0, 1, 0, 0), tq_rect{0, 0, 400, 400}, 96, nullptr);
  // While closed, only the button takes a press, and without a widget that is just the origin.
  EXPECT_EQ(control->OnPointer(50, 50, kPress), 0);
  EXPECT_EQ(control->OnPointer(0, 0, kPress), 3);
  EXPECT_EQ(control->GetDate().year, control->GetToday().year);
  EXPECT_EQ(control->GetDate().month, control->GetToday().month);
  // A row of -1 means that no cell is marked.
  EXPECT_NE(control->GetGrid().todayRow, -1);
  EXPECT_EQ(control->GetGrid().todayRow, control->GetGrid().selectedRow);
  EXPECT_FALSE(control->GetFooterText().empty());
  // A press outside the panel closes it.
  EXPECT_EQ(control->OnPointer(390, 390, kPress), 3);
  EXPECT_FALSE(control->IsOpen());
}

TEST(CalendarControl, TheDayGridStartsOnTheFirstWeekdayOnOrBeforeTheFirst) {
  Picker picker(Day(2020, 1, 15));
  const CalendarGrid& grid = picker.control->GetGrid();
  // One row of weekday names and six of days, stored row by row, so the days start at index 7.
  EXPECT_EQ(grid.rows, 7);
  EXPECT_EQ(grid.columns, 7);
  ASSERT_EQ(grid.texts.size(), 49u);
  // 1 January 2020 was a Wednesday (weekday 4 counted from Sunday).
  const int32_t first = picker.control->GetLocale()->GetFirstDayOfWeek();
  // The days shown before the 1st. With weeks starting on Sunday (1) it is 3, on Monday (2) it is
  // 2; adding 7 keeps it from going negative when the week starts on Saturday (7), giving 4.
  const size_t lead = static_cast<size_t>((4 - first + 7) % 7);
  EXPECT_EQ(grid.texts[7 + lead], WString(u" 1"));
  // With a lead of 0 the cell before the 1st is a weekday name, not 31 December.
  if (lead > 0) EXPECT_EQ(grid.texts[7 + lead - 1], WString(u"31"));
  // The 15th lies 14 cells after the 1st, and the 1 skips the weekday row. For a lead of 3 that is
  // 17 / 7 + 1 = 3, and each lead from 0 to 6 gives the same row.
  EXPECT_EQ(grid.selectedRow, static_cast<int32_t>((lead + 14) / 7 + 1));
  EXPECT_EQ(picker.control->GetTitleText().empty(), false);
}

TEST(CalendarControl, PagingHoldsTheDayToTheMonthAndStopsAtTheEnds) {
  {
    Picker picker(Day(2020, 3, 31));
    EXPECT_EQ(picker.Press(CControlCalendar::AreaPrevious), 3);
    EXPECT_EQ(picker.Date().month, 2);
    // 2020 is a leap year, so the 31st is held to 29 February.
    EXPECT_EQ(picker.Date().day, 29);
  }
  {
    Picker picker(Day(2099, 12, 10));
    // At the last month the press is still answered with 3, though the date stays put; the return
    // value alone doesn't show that the page changed.
    EXPECT_EQ(picker.Press(CControlCalendar::AreaNext), 3);
    EXPECT_EQ(picker.Date().year, 2099);
    EXPECT_EQ(picker.Date().month, 12);
  }
  {
    Picker picker(Day(2020, 1, 31));
    EXPECT_EQ(picker.Press(CControlCalendar::AreaNext), 3);
    EXPECT_EQ(picker.Date().month, 2);
    EXPECT_EQ(picker.Date().day, 29);
  }
}

TEST(CalendarControl, YearViewsAndPickingAMonthAndAYear) {
  Picker picker(Day(2020, 5, 10));
  EXPECT_EQ(picker.Press(CControlCalendar::AreaTitle), 3);
  EXPECT_EQ(picker.control->GetViewMode(), 1);
  EXPECT_EQ(picker.control->GetTitleText(), WString(u"2020"));
  EXPECT_EQ(picker.Press(CControlCalendar::AreaTitle), 3);
  EXPECT_EQ(picker.control->GetViewMode(), 2);
  EXPECT_EQ(picker.control->GetTitleText(), WString(u"2020-2029"));
  const CalendarGrid& years = picker.control->GetGrid();
  // Ten years of the decade plus one on either side, in rows of four.
  ASSERT_EQ(years.texts.size(), 12u);
  EXPECT_EQ(years.texts.front(), WString(u"2019"));
  EXPECT_EQ(years.texts.back(), WString(u"2030"));
  // The title of the years view takes no press.
  EXPECT_EQ(picker.Press(CControlCalendar::AreaTitle), 0);
  // 2023 is the fifth cell: row 1, column 0.
  EXPECT_EQ(picker.ReleaseOnCell(1, 0), 3);
  EXPECT_EQ(picker.Date().year, 2023);
  // Choosing a year or a month steps one view back down, from years to months to days.
  EXPECT_EQ(picker.control->GetViewMode(), 1);
  // August is row 1, column 3.
  EXPECT_EQ(picker.ReleaseOnCell(1, 3), 3);
  EXPECT_EQ(picker.Date().month, 8);
  EXPECT_EQ(picker.control->GetViewMode(), 0);
}

TEST(CalendarControl, TheDecadeOf1900HasNoYearBeforeIt) {
  Picker picker(Day(1905, 5, 10));
  picker.Press(CControlCalendar::AreaTitle);
  picker.Press(CControlCalendar::AreaTitle);
  // That cell would be 1899, so it stays blank and a release on it is ignored.
  EXPECT_EQ(picker.control->GetGrid().texts.front(), WString());
  EXPECT_EQ(picker.ReleaseOnCell(0, 0), 0);
  // The previous decade would start before 1900.
  EXPECT_EQ(picker.Press(CControlCalendar::AreaPrevious), 3);
  EXPECT_EQ(picker.Date().year, 1905);
}

TEST(CalendarControl, PickingADayHandsItToTheFieldAndTheWeekdayRowPicksNothing) {
  Picker picker(Day(2020, 1, 15));
  EXPECT_EQ(picker.ReleaseOnCell(0, 3), 0);
  EXPECT_TRUE(picker.target.picked.empty());
  // This reference is read again after the move below, so it relies on GetGrid giving the
  // control's live grid, not a snapshot.
  const CalendarGrid& grid = picker.control->GetGrid();
  // One row below the selected day, same column: a week later.
  const int32_t row = grid.selectedRow + 1, column = grid.selectedColumn;
  // Hovering the weekday row marks nothing; a day cell is marked.
  picker.control->OnPointer(static_cast<int32_t>(grid.x + 5), static_cast<int32_t>(grid.y + 5), kMove);
  EXPECT_EQ(grid.hoveredRow, -1);
  EXPECT_EQ(picker.ReleaseOnCell(row, column), 3);
  ASSERT_EQ(picker.target.picked.size(), 1u);
  EXPECT_EQ(picker.target.picked[0].day, 22);
  EXPECT_EQ(picker.target.picked[0].month, 1);
  EXPECT_FALSE(picker.control->IsOpen());
}

// The open picker drawn through its renderer: the panel, and the chosen day's cell tinted while
// the other cells stay white.
TEST(CalendarControl, TheOpenPanelIsDrawnWithTheChosenDayMarked) {
  Picker picker(Day(2020, 1, 15));
  // At 96 dpi one unit is one pixel, so grid coordinates can index the bitmap directly.
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(300, 300, 96, 96, false);
  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  ASSERT_TRUE(context->BeginDraw());
  // Starting from white means that a pixel of another colour was drawn by the renderer.
  context->Clear(white, true, 1);
  Viewer::CViewerConfig config;
  ISmartPtr<Graphics::CD2DControlRenderer> renderer = Graphics::CreateControlRendererOfKind(
      context->GetD2DTarget(), picker.control.Get(), &config, nullptr, nullptr, 0, nullptr);
  renderer->SetTargetSize(tq_size{300, 300});
  renderer->Draw(tq_matrix(1, 0, 0, 1, 0, 0), 0);
  context->EndDraw();
  TComPtr<IWICBitmapLock> lock;
  context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
  uint32_t size = 0, stride = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  auto isWhite = [&](double x, double y) {
    // Rows are stride bytes apart and pixels 4 bytes wide; the fourth byte is not compared.
    const uint8_t* p = data + size_t(y) * stride + size_t(x) * 4;
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  };
  const CalendarGrid& grid = picker.control->GetGrid();
  auto corner = [&](int32_t row, int32_t column) {
    // Three units in from the cell's corner, to sample the background and not the number.
    return std::make_pair(grid.x + column * grid.cellWidth + 3, grid.y + row * grid.cellHeight + 3);
  };
  const auto [sx, sy] = corner(grid.selectedRow, grid.selectedColumn);
  EXPECT_FALSE(isWhite(sx, sy));
  // Any row but the selected one will do for comparison, in the same column.
  const int32_t other = grid.selectedRow == 6 ? 5 : 6;
  const auto [ox, oy] = corner(other, grid.selectedColumn);
  EXPECT_TRUE(isWhite(ox, oy));
  // The panel's frame, and nothing right of the panel.
  EXPECT_FALSE(isWhite(0, 100));
  EXPECT_TRUE(isWhite(250, 100));
}

}  // namespace
}  // namespace TQ::Controls
