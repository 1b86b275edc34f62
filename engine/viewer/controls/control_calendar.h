#pragma once
// The date picker of a date field: closed, a button over the field; open, a month panel below
// its top-left corner in which the user pages through months, years and decades and picks a
// day, which goes to the field.

#include <cstdint>

#include "engine/foundation/records/date_record.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/viewer/controls/control_base.h"
#include "engine/viewer/controls/control_kinds.h"

namespace TQ {
namespace PDF {
class IWidget;
}
namespace Controls {

class IDateTimeTarget;

class CControlCalendar final : public CControlBase<IControlCalendar> {
 public:
  // Rectangles of GetRect.
  enum Area : int32_t {
    AreaPrevious = 0,
    AreaNext = 1,
    AreaTitle = 2,
    AreaToday = 3,
    AreaGrid = 4,
    AreaPanel = 5
  };
  enum View : int32_t { ViewDays = 0, ViewMonths = 1, ViewYears = 2 };

  // The target (not counted) receives the picked day; `date` is the field's date, year 0 for
  // none.
  CControlCalendar(PDF::IWidget* widget, IDateTimeTarget* target, const DateRecord& date);

  int32_t GetKind() override { return ControlCalendar; }
  ISmartPtr<PDF::IAnnot> GetAnnot() override;
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  bool HitTest(double x, double y) override;

  // What the calendar renderer draws.
  void GetDisplayedMonth(CalendarMonth& month) override;
  WString GetFooterText() override { return m_todayLabel; }
  WString GetTitleText() override { return m_title; }
  const CalendarGrid& GetGrid() override { return m_grid; }
  int32_t GetViewMode() override { return m_mode; }
  void GetPartRect(int32_t part, tq_rect& rect) override { GetRect(rect, part); }
  bool IsShown() override { return m_open; }
  OS::ILocale* GetLocale() override { return m_dates.Get(); }

  void SetToday(const DateRecord& date);
  const DateRecord& GetToday() const { return m_today; }
  void SetDate(const DateRecord& date);
  const DateRecord& GetDate() const { return m_date; }
  void SetViewMode(int32_t mode);
  void GetRect(tq_rect& rect, int32_t type);
  void GetButtonRect(tq_rect& rect) { rect = m_button; }
  bool IsOpen() const { return m_open; }
  // The panel when open, else the button.
  void GetBounds(tq_rect& rect) override { rect = m_open ? m_areas[AreaPanel] : m_button; }
  void Layout(IControlRenderer* renderer) override;

 private:
  ~CControlCalendar() override;
  // Labels, title and grid after a change of date or view.
  void Rebuild();
  // The area under a view point, -1 outside the panel.
  int32_t AreaAt(double x, double y);
  // Moves the date by whole months, the day held to the new month's length.
  void AddMonths(int32_t months);
  void SetYear(int32_t year);
  void AddDays(int32_t days);

  DateRecord m_today{};
  DateRecord m_date{};
  WString m_todayLabel;
  WString m_title;
  CalendarGrid m_grid;
  tq_rect m_areas[6]{};
  int32_t m_mode = ViewDays;
  tq_rect m_button{0, 0, 0, 0};
  bool m_open = false;
  ISmartPtr<OS::ILocale> m_dates;
  IDateTimeTarget* m_target;
  ISmartPtr<PDF::IWidget> m_widget;
  PDF::AnnotInfo m_info;
};

}  // namespace Controls
}  // namespace TQ
