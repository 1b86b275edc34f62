#pragma once
// Dates of document properties, read from their W3CDTF text.

#include "engine/foundation/records/date_record.h"

namespace TQ::OOXML {

// The lenient date reader of document properties: fields past their range are clamped (month 13
// reads as 12, 25:10:10 as 23:59:59), a lone year outside 1900-3000 gives the zero record, the
// fraction of a second is decimal, and the time is moved from its designator ("Z" or none: UTC)
// into `zone`. A date without a time, or one the calendar lacks (30 February), is kept as
// written. Null text gives the zero record.
DateRecord ParsePropertyDate(const char16_t* text, const DateZone& zone = GetSettingsDateZone());

}  // namespace TQ::OOXML
