/*
 * Converts between W3CDTF text and the date record, with time zones applied. Formatting writes the
 * record's own fields unshifted and appends the zone's offset at that date. Parsing walks the text
 * once, closing a numeric field at each separator and filling the record from year to second in
 * order, then moves a date with a time to UTC and from there into the target zone. The fields are
 * not checked against the calendar in either direction, apart from a coarse test before the shift.
 */
#include "engine/foundation/records/w3cdtf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/errors.h"

namespace TQ::XPS {

namespace {

// Leading decimal digits of a field, as far as they fit; no digits read 0.
uint32_t FieldValue(const char16_t* begin, const char16_t* end) {
  // The limit is tested after each digit, so the value stays far below 32-bit overflow and the
  // result fits the record's 16-bit fields: "70000" reads 65535.
  uint32_t value = 0;
  for (const char16_t* at = begin; at < end && *at >= u'0' && *at <= u'9'; ++at) {
    value = value * 10 + static_cast<uint32_t>(*at - u'0');
    if (value > 0xFFFF) return 0xFFFF;
  }
  return value;
}

// Milliseconds from the digits of a decimal fraction.
uint32_t FractionValue(const char16_t* begin, const char16_t* end) {
  uint32_t value = 0, digits = 0;
  for (const char16_t* at = begin; at < end && *at >= u'0' && *at <= u'9' && digits < 3; ++at, ++digits)
    value = value * 10 + static_cast<uint32_t>(*at - u'0');
  // Short fractions are scaled up to thousandths: ".05" gives 5 after two digits and becomes 50,
  // while ".0625" stops after three digits at 62.
  for (; digits < 3 && digits > 0; ++digits) value *= 10;
  return value;
}

bool IsTwoDigits(const char16_t* at) {
  return at[0] >= u'0' && at[0] <= u'9' && at[1] >= u'0' && at[1] <= u'9';
}

// The record moved by `minutes`, across days as the calendar has them.
void ShiftMinutes(DateRecord& date, int64_t minutes) {
  // Division truncates toward zero, so a negative remainder needs a day borrowed: 00:30 moved by
  // -60 gives -30, which becomes 1410 with days at -1, that is 23:30 of the day before.
  int64_t total = static_cast<int64_t>(date.hour) * 60 + date.minute + minutes;
  int64_t days = total / 1440;
  total %= 1440;
  if (total < 0) {
    total += 1440;
    --days;
  }
  date.hour = static_cast<uint16_t>(total / 60);
  date.minute = static_cast<uint16_t>(total % 60);
  if (days != 0) SetFromDayNumber(date, static_cast<int32_t>(DayNumber(date) + days));
}

}  // namespace

AString FormatW3CDTF(const DateRecord& date, const char* form, const DateZone& zone) {
  const int32_t offset = zone.OffsetAtLocal(date);
  // The sign is split off before the division, so -90 is written "-01:30" and -30 keeps its minus
  // as "-00:30".
  const char sign = offset < 0 ? '-' : '+';
  const unsigned zoneHours = static_cast<unsigned>(std::abs(offset)) / 60;
  const unsigned zoneMinutes = static_cast<unsigned>(std::abs(offset)) % 60;
  const unsigned y = date.year, mo = date.month, d = date.day, h = date.hour, mi = date.minute,
                 s = date.second;
  char text[64];
  if (!form || !std::strcmp(form, "YYYY-MM-DDThh:mm:ssTZD"))
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02u:%02u", y, mo, d, h, mi, s, sign,
                  zoneHours, zoneMinutes);
  else if (!std::strcmp(form, "YYYY-MM-DDThh:mm:ss.sTZD"))
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.0%c%02u:%02u", y, mo, d, h, mi, s, sign,
                  zoneHours, zoneMinutes);
  else if (!std::strcmp(form, "YYYY-MM-DDThh:mmTZD"))
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u%c%02u:%02u", y, mo, d, h, mi, sign, zoneHours,
                  zoneMinutes);
  else if (!std::strcmp(form, "YYYY-MM-DD"))
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", y, mo, d);
  else if (!std::strcmp(form, "YYYY-MM"))
    std::snprintf(text, sizeof text, "%04u-%02u", y, mo);
  else if (!std::strcmp(form, "YYYY"))
    std::snprintf(text, sizeof text, "%04u", y);
  else
    ThrowEngineError(ErrorInvalidParam);
  return AString(text);
}

bool ParseW3CDTF(const char16_t* text, DateRecord& date, const DateZone& zone) {
  date = DateRecord{};
  if (!text) return false;
  uint16_t* const fields[] = {&date.year, &date.month, &date.day, &date.hour, &date.minute, &date.second};
  size_t field = 0;
  bool inTime = false, fraction = false;
  int32_t zoneOffset = 0;
  const char16_t* start = text;
  const char16_t* const end = text + std::char_traits<char16_t>::length(text);
  auto endField = [&](const char16_t* stop) {
    if (field < std::size(fields)) {
      *fields[field++] = static_cast<uint16_t>(FieldValue(start, stop));
    } else if (fraction && field == std::size(fields)) {
      date.milliseconds = static_cast<uint16_t>(FractionValue(start, stop));
      ++field;
    }
  };
  // The count passes the six fields only once a fraction has been stored, which ends the scan.
  for (const char16_t* at = text; at < end && field <= std::size(fields); ++at) {
    const char16_t c = *at;
    // A minus separates date fields until the "T" and starts the zone designator after it.
    const bool sign = c == u'+' || (c == u'-' && inTime);
    if (sign) {
      endField(at);
      // A designator of any other shape leaves the offset at 0, so the time counts as UTC.
      if (end - at == 6 && IsTwoDigits(at + 1) && at[3] == u':' && IsTwoDigits(at + 4)) {
        const int32_t minutes =
            static_cast<int32_t>(FieldValue(at + 1, at + 3) * 60 + FieldValue(at + 4, at + 6));
        zoneOffset = c == u'-' ? -minutes : minutes;
      }
      break;
    }
    if (c == u'.' || c == u':' || c == u'T' || c == u'-') {
      endField(at);
      if (c == u'T') inTime = true;
      // Only the separator after the seconds starts a fraction.
      fraction = c == u'.' && field == std::size(fields);
      start = at + 1;
    } else if (at + 1 == end) {
      // A final "Z" needs no case of its own: it closes the last field here, and FieldValue stops
      // in front of it.
      endField(end);
    }
  }
  // A bare calendar date names a day, not an instant: it is kept as written.
  if (inTime && date.year && date.month >= 1 && date.month <= 12 && date.day >= 1) {
    // OffsetAtUtc needs the instant in UTC, so the text's own offset comes off first: 10:07+01:00
    // becomes 09:07, then 11:07 in a fixed zone of 120 minutes.
    ShiftMinutes(date, -static_cast<int64_t>(zoneOffset));
    ShiftMinutes(date, zone.OffsetAtUtc(date));
  }
  // Texts such as "2024-03" leave the day at 0 and have no weekday to compute.
  date.dayOfWeek = date.year && date.month && date.day ? DayOfWeek(date) : 0;
  return true;
}

}  // namespace TQ::XPS
