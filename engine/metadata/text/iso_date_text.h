#pragma once
// ISO 8601 date-time text of the form code: reading a date-time into the engine's calendar
// record, in the application's time zone, and writing a record in the basic form with the
// application's zone.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/date_record.h"

namespace TQ {

// Fills the record from YYYY-MM-DD or YYYYMMDD, optionally followed by "T" and hh:mm:ss or
// hhmmss, ".sss", and a zone ("Z", +hh:mm or +hhmm as the time's separators go). Reading stops
// at the first character out of place; fields it does not reach stay 0. A zone moves the record
// into the application's zone. Null text leaves the record zeroed. The weekday is not touched.
void DateTimeFromISO(DateRecord& record, const char16_t* text);

// YYYYMMDDThhmmss[.sss] and the application's zone ("Z" or +hhmm); a month out of range leaves
// out month and day, an hour of 24 or more ends the text after the date, a minute or second out
// of range ends it there.
WString DateTimeToISO(const DateRecord& record);

}  // namespace TQ
