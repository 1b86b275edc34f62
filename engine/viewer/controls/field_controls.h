#pragma once
// The viewer's in-page controls of form widgets, as the fields' create-control operations make
// them, and the interface through which a date picker hands its date to its field.

#include "engine/foundation/records/date_record.h"
#include "engine/viewer/controls/control_button.h"
#include "engine/viewer/controls/control_calendar.h"
#include "engine/viewer/controls/control_combo.h"
#include "engine/viewer/controls/control_list.h"
#include "engine/viewer/controls/control_text.h"

namespace TQ {
namespace Controls {

// A field that takes the date picked in a calendar control.
class IDateTimeTarget {
 public:
  virtual void OnDatePicked(const DateRecord& date) = 0;

 protected:
  ~IDateTimeTarget() = default;
};

}  // namespace Controls
}  // namespace TQ
