#pragma once
// The W3CDTF date profile of package metadata ("2024-03-05T10:07:09+01:00"), read into and
// written from the engine's date record in the application's zone.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/date_record.h"

namespace TQ::XPS {

// One of "YYYY-MM-DDThh:mm:ssTZD" (also for null), "YYYY-MM-DDThh:mm:ss.sTZD",
// "YYYY-MM-DDThh:mmTZD", "YYYY-MM-DD", "YYYY-MM", "YYYY"; any other form raises
// ErrorInvalidParam. The record is taken to be in `zone`, whose offset at that date is the
// designator.
AString FormatW3CDTF(const DateRecord& date, const char* form, const DateZone& zone = GetSettingsDateZone());

// Reads the text into `date` converted from its designator ("Z" or none: UTC) into `zone`. The
// fraction of a second is decimal (".5" is 500 ms; digits past the third are dropped). False,
// with a zero record, for a null text.
bool ParseW3CDTF(const char16_t* text, DateRecord& date, const DateZone& zone = GetSettingsDateZone());

}  // namespace TQ::XPS
