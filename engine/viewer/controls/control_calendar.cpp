#include "engine/viewer/controls/control_calendar.h"

#include <algorithm>
#include <cstdio>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/os/locale.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/viewer/controls/control_widget.h"
#include "engine/viewer/controls/field_controls.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Controls {
namespace {

// The years the panel pages through.
constexpr int32_t kFirstYear = 1900;
constexpr int32_t kEndYear = 2100;

OS::SystemTime AsSystemTime(const DateRecord& date) {
  return OS::SystemTime{date.year, date.month,  date.dayOfWeek, date.day,
                        date.hour, date.minute, date.second,    date.milliseconds};
}

WString Decimal(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WString out;
  for (const char* c = text; *c; ++c) out.push_back(static_cast<char16_t>(*c));
  return out;
}

int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  return month == 2 && IsLeapYear(static_cast<uint32_t>(year)) ? 29 : kDays[month - 1];
}

}  // namespace

CControlCalendar::CControlCalendar(PDF::IWidget* widget, IDateTimeTarget* target, const DateRecord& date)
    : m_dates(OS::CSystemTools::Instance()->CreateLocale()), m_target(target), m_widget(widget) {
  m_visible = true;
  PDF::AnnotInfoInit(m_info, WidgetDictionary(widget));
  if (date.year != 0) SetDate(date);
}

CControlCalendar::~CControlCalendar() = default;

ISmartPtr<PDF::IAnnot> CControlCalendar::GetAnnot() { return ISmartPtr<PDF::IAnnot>(m_widget.Get()); }

void CControlCalendar::SetToday(const DateRecord& date) {
  m_today = date;
  Rebuild();
}

void CControlCalendar::SetDate(const DateRecord& date) {
  m_date = date;
  if (m_date.year != 0) {
    m_date.month = std::clamp<uint16_t>(m_date.month, 1, 12);
    m_date.day =
        static_cast<uint16_t>(std::clamp<int32_t>(m_date.day, 1, DaysInMonth(m_date.year, m_date.month)));
  }
  Rebuild();
}

void CControlCalendar::SetViewMode(int32_t mode) {
  m_mode = std::clamp(mode, 0, 2);
  Rebuild();
}

void CControlCalendar::GetDisplayedMonth(CalendarMonth& month) {
  month = CalendarMonth{m_date.year, m_date.month, m_date.day};
}

void CControlCalendar::GetRect(tq_rect& rect, int32_t type) {
  rect = type >= 0 && type < 6 ? m_areas[type] : tq_rect{0, 0, 0, 0};
}

bool CControlCalendar::HitTest(double x, double y) {
  return (m_open ? m_areas[AreaPanel] : m_button).Contains(x, y);
}

void CControlCalendar::Layout(IControlRenderer*) {
  tq_rect rect{0, 0, 0, 0};
  if (m_widget) rect = ViewRectOf(WidgetPageRect(m_widget.Get(), m_view), m_view);
  m_button = rect;
  if (!m_open) return;
  const double s = m_scale, x = rect.x, y = rect.y;
  m_areas[AreaPanel] = tq_rect{x, y, 200 * s, 190 * s};
  m_areas[AreaPrevious] = tq_rect{x + 6 * s, y + 6 * s, 15 * s, 20 * s};
  m_areas[AreaTitle] = tq_rect{x + 21 * s, y + 6 * s, 158 * s, 20 * s};
  m_areas[AreaNext] = tq_rect{x + 179 * s, y + 6 * s, 15 * s, 20 * s};
  m_areas[AreaGrid] = tq_rect{x + 6 * s, y + 31 * s, 188 * s, 130 * s};
  m_areas[AreaToday] = tq_rect{x + 6 * s, y + 164 * s, 188 * s, 20 * s};
  const tq_rect& grid = m_areas[AreaGrid];
  m_grid.x = grid.x;
  m_grid.y = grid.y;
  m_grid.width = grid.width;
  m_grid.cellWidth = m_grid.columns > 0 ? grid.width / m_grid.columns : 0;
  m_grid.cellHeight = m_grid.rows > 0 ? grid.height / m_grid.rows : 0;
}

void CControlCalendar::Rebuild() {
  OS::ILocale* locale = m_dates.Get();
  m_todayLabel.clear();
  m_title.clear();
  if (locale && m_today.year != 0) {
    ISmartPtr<IStr> pattern = locale->GetDatePattern(2);
    if (pattern) locale->FormatDate(m_todayLabel, AsSystemTime(m_today), pattern->GetText());
  }
  const int32_t decade = m_date.year / 10 * 10;
  if (m_mode == ViewDays) {
    if (locale && m_date.year != 0) locale->FormatDate(m_title, AsSystemTime(m_date), u"MMMM yyyy");
  } else if (m_mode == ViewMonths) {
    m_title = Decimal(m_date.year);
  } else {
    m_title = Decimal(decade) + u"-" + Decimal(decade + 9);
  }

  m_grid.texts.clear();
  m_grid.todayRow = m_grid.todayColumn = -1;
  m_grid.hoveredRow = m_grid.hoveredColumn = -1;
  m_grid.selectedRow = m_grid.selectedColumn = -1;
  if (m_mode == ViewDays) {
    m_grid.rows = m_grid.columns = 7;
    const int32_t firstWeekday = locale ? std::clamp(locale->GetFirstDayOfWeek(), 1, 7) : 1;
    for (int32_t i = 0; i < 7; ++i) {
      ISmartPtr<IStr> name =
          locale ? locale->GetDayName(static_cast<uint32_t>((firstWeekday - 1 + i) % 7 + 1), true) : nullptr;
      m_grid.texts.push_back(name ? WString(name->GetText()) : WString());
    }
    DateRecord first = m_date;
    first.day = 1;
    if (first.year == 0) first = MakeDate(2000, 1, 1, 0, 0, 0);
    const int32_t weekday = DayOfWeek(first) + 1;
    const int32_t start = DayNumber(first) - (weekday - firstWeekday + 7) % 7;
    for (int32_t i = 0; i < 42; ++i) {
      DateRecord day{};
      SetFromDayNumber(day, start + i);
      WString label;
      label.push_back(day.day >= 10 ? static_cast<char16_t>(u'0' + day.day / 10) : u' ');
      label.push_back(static_cast<char16_t>(u'0' + day.day % 10));
      m_grid.texts.push_back(label);
    }
    auto place = [&](const DateRecord& date, int32_t& row, int32_t& column) {
      if (date.year == 0) return;
      DateRecord plain = MakeDate(date.year, date.month, date.day, 0, 0, 0);
      const int32_t offset = DayNumber(plain) - start;
      if (offset < 0 || offset >= 42) return;
      row = offset / 7 + 1;
      column = offset % 7;
    };
    place(m_today, m_grid.todayRow, m_grid.todayColumn);
    place(m_date, m_grid.selectedRow, m_grid.selectedColumn);
  } else if (m_mode == ViewMonths) {
    m_grid.rows = 3;
    m_grid.columns = 4;
    for (uint32_t month = 1; month <= 12; ++month) {
      ISmartPtr<IStr> name = locale ? locale->GetMonthName(month, true) : nullptr;
      m_grid.texts.push_back(name ? WString(name->GetText()) : Decimal(static_cast<int32_t>(month)));
    }
    if (m_date.month >= 1) {
      m_grid.selectedRow = (m_date.month - 1) / 4;
      m_grid.selectedColumn = (m_date.month - 1) % 4;
    }
  } else {
    m_grid.rows = 3;
    m_grid.columns = 4;
    for (int32_t year = decade - 1; year <= decade + 10; ++year)
      m_grid.texts.push_back(year < 1901 && year == decade - 1    ? WString()
                             : year > 2098 && year == decade + 10 ? WString()
                                                                  : Decimal(year));
    const int32_t cell = m_date.year % 10 + 1;
    m_grid.selectedRow = cell / 4;
    m_grid.selectedColumn = cell % 4;
  }
  Layout(nullptr);
}

void CControlCalendar::AddMonths(int32_t months) {
  int32_t index = m_date.year * 12 + (m_date.month - 1) + months;
  m_date.year = static_cast<uint16_t>(index / 12);
  m_date.month = static_cast<uint16_t>(index % 12 + 1);
  m_date.day = static_cast<uint16_t>(std::min<int32_t>(m_date.day, DaysInMonth(m_date.year, m_date.month)));
}

void CControlCalendar::SetYear(int32_t year) {
  m_date.year = static_cast<uint16_t>(year);
  m_date.day = static_cast<uint16_t>(std::min<int32_t>(m_date.day, DaysInMonth(m_date.year, m_date.month)));
}

void CControlCalendar::AddDays(int32_t days) {
  const DateRecord time = m_date;
  SetFromDayNumber(m_date, DayNumber(MakeDate(m_date.year, m_date.month, m_date.day, 0, 0, 0)) + days);
  m_date.hour = time.hour;
  m_date.minute = time.minute;
  m_date.second = time.second;
  m_date.milliseconds = time.milliseconds;
}

int32_t CControlCalendar::AreaAt(double x, double y) {
  for (int32_t area : {AreaGrid, AreaPrevious, AreaNext, AreaTitle, AreaToday, AreaPanel})
    if (m_areas[area].Contains(x, y)) return area;
  return -1;
}

int32_t CControlCalendar::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  const uint32_t action = flags & Viewer::PointerActionMask;
  if (!m_open) {
    if (action != Viewer::PointerPress || !m_button.Contains(x, y)) return ControlResultNone;
    OS::SystemTime now{};
    OS::CSystemTools::Instance()->GetSystemTime(now);
    m_today = DateRecord{now.year, now.month,  now.dayOfWeek, now.day,
                         now.hour, now.minute, now.second,    now.milliseconds};
    if (m_date.year == 0) m_date = m_today;
    m_open = true;
    m_mode = ViewDays;
    Rebuild();
    return ControlResultRedraw;
  }
  const int32_t area = AreaAt(x, y);
  const int32_t decade = m_date.year / 10 * 10;
  if (action == Viewer::PointerPress || action == Viewer::PointerDoubleTap) {
    switch (area) {
      case AreaPrevious:
        if (m_mode == ViewDays && (m_date.year > kFirstYear || m_date.month > 1)) AddMonths(-1);
        if (m_mode == ViewMonths && m_date.year > kFirstYear) SetYear(m_date.year - 1);
        if (m_mode == ViewYears && decade - 10 >= kFirstYear) SetYear(decade - 10);
        break;
      case AreaNext:
        if (m_mode == ViewDays && (m_date.year < kEndYear - 1 || m_date.month < 12)) AddMonths(1);
        if (m_mode == ViewMonths && m_date.year + 1 < kEndYear) SetYear(m_date.year + 1);
        if (m_mode == ViewYears && decade + 10 < kEndYear) SetYear(decade + 10);
        break;
      case AreaTitle:
        if (m_mode == ViewYears) return ControlResultNone;
        ++m_mode;
        break;
      case AreaToday:
        m_date = m_today;
        m_mode = ViewDays;
        break;
      case -1:
        m_open = false;
        Layout(nullptr);
        return ControlResultRedraw;
      default:
        return ControlResultNone;
    }
    Rebuild();
    return ControlResultRedraw;
  }
  const tq_rect& grid = m_areas[AreaGrid];
  const bool onGrid = area == AreaGrid && m_grid.cellWidth > 0 && m_grid.cellHeight > 0;
  const int32_t row =
      onGrid ? std::clamp(static_cast<int32_t>((y - grid.y) / m_grid.cellHeight), 0, m_grid.rows - 1) : -1;
  const int32_t column =
      onGrid ? std::clamp(static_cast<int32_t>((x - grid.x) / m_grid.cellWidth), 0, m_grid.columns - 1) : -1;
  if (action == Viewer::PointerRelease) {
    if (!onGrid) return ControlResultNone;
    if (m_mode == ViewDays) {
      if (row == 0) return ControlResultNone;
      const int32_t currentRow = m_grid.selectedRow, currentColumn = m_grid.selectedColumn;
      if (currentRow < 0 || currentColumn < 0) return ControlResultNone;
      AddDays((row - currentRow) * m_grid.columns - currentColumn + column);
      m_open = false;
      Rebuild();
      if (m_target) m_target->OnDatePicked(m_date);
      return ControlResultRedraw;
    }
    if (m_mode == ViewMonths) {
      m_date.month = static_cast<uint16_t>(row * m_grid.columns + column + 1);
      SetYear(m_date.year);
      m_mode = ViewDays;
    } else {
      const int32_t year = decade - 1 + row * m_grid.columns + column;
      const size_t cell = static_cast<size_t>(row * m_grid.columns + column);
      if (cell >= m_grid.texts.size() || m_grid.texts[cell].empty()) return ControlResultNone;
      SetYear(year);
      m_mode = ViewMonths;
    }
    Rebuild();
    return ControlResultRedraw;
  }
  if (action == Viewer::PointerMove) {
    m_grid.hoveredRow = m_grid.hoveredColumn = -1;
    const size_t cell = static_cast<size_t>(row * m_grid.columns + column);
    if (onGrid && !(m_mode == ViewDays && row == 0) && cell < m_grid.texts.size() &&
        !m_grid.texts[cell].empty()) {
      m_grid.hoveredRow = row;
      m_grid.hoveredColumn = column;
    }
    return ControlResultRedraw;
  }
  return ControlResultNone;
}

}  // namespace TQ::Controls
