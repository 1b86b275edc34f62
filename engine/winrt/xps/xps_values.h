#pragma once
// Values as the XPS classes pass them: dates of package metadata (local time of the settings'
// zone on the engine side) and required texts.

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/os/system_time.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "platform/rt/hstring.h"
#include "platform/rt/values.h"

namespace TQ::UWP::XPS {

// A record the engine left zero (no date) gives the zero date.
inline Platform::DateTime DateOfRecord(const DateRecord& date) {
  if (date.year == 0) return Platform::DateTime{};
  const OS::SystemTime local{date.year, date.month,  date.dayOfWeek, date.day,
                             date.hour, date.minute, date.second,    date.milliseconds};
  return Helpers::DateTimeFromSystemTime(local);
}

inline DateRecord RecordOfDate(const Platform::DateTime& time) {
  const OS::SystemTime local = Helpers::SystemTimeFromDateTime(time);
  DateRecord date{};
  date.year = local.year;
  date.month = local.month;
  date.dayOfWeek = local.dayOfWeek;
  date.day = local.day;
  date.hour = local.hour;
  date.minute = local.minute;
  date.second = local.second;
  date.milliseconds = local.milliseconds;
  return date;
}

// A null (or empty) text raises ErrorInvalidParam.
inline const char16_t* RequiredText(const Platform::HString& text) {
  if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return text.Data();
}

}  // namespace TQ::UWP::XPS
