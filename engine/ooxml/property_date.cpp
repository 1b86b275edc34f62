#include "engine/ooxml/property_date.h"

#include <cstddef>

#include "engine/os/system_time.h"
#include "engine/os/system_tools.h"

namespace TQ::OOXML {

namespace {

// Reads a decimal integer as "%<width>d" does: blanks first, then a sign and digits, at most
// `width` characters of them. False, with `at` unmoved, when no digit comes.
bool ReadInt(const char16_t*& at, int width, int32_t& value) {
  const char16_t* p = at;
  while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r') ++p;
  bool negative = false;
  int used = 0;
  if (*p == u'+' || *p == u'-') {
    negative = *p == u'-';
    ++p;
    ++used;
  }
  int32_t number = 0;
  int digits = 0;
  for (; used < width && *p >= u'0' && *p <= u'9'; ++p, ++used, ++digits) number = number * 10 + (*p - u'0');
  if (!digits) return false;
  value = negative ? -number : number;
  at = p;
  return true;
}

bool Literal(const char16_t*& at, char16_t c) {
  if (*at != c) return false;
  ++at;
  return true;
}

// Up to `count` fields of `width` digits, each after `separator` but the first.
int ReadFields(const char16_t*& at, int32_t* fields, int count, int firstWidth, char16_t separator) {
  int read = 0;
  for (; read < count; ++read) {
    const char16_t* back = at;
    if (read && !Literal(at, separator)) break;
    if (!ReadInt(at, read ? 2 : firstWidth, fields[read])) {
      at = back;
      break;
    }
  }
  return read;
}

uint16_t Clamp(int32_t value, int32_t low, int32_t high) {
  return static_cast<uint16_t>(value < low ? low : value > high ? high : value);
}

// Milliseconds of a decimal fraction: ".5" is 500, digits past the third are dropped.
uint16_t FractionMilliseconds(const char16_t*& at) {
  uint32_t value = 0, digits = 0;
  for (; *at >= u'0' && *at <= u'9'; ++at)
    if (digits < 3) {
      value = value * 10 + (*at - u'0');
      ++digits;
    }
  for (; digits && digits < 3; ++digits) value *= 10;
  return static_cast<uint16_t>(value);
}

}  // namespace

DateRecord ParsePropertyDate(const char16_t* text, const DateZone& zone) {
  DateRecord date{};
  if (!text) return date;
  const char16_t* at = text;
  int32_t ymd[3] = {0, 0, 0};
  const int dateFields = ReadFields(at, ymd, 3, 4, u'-');
  if (dateFields < 3 && (ymd[0] < 1900 || ymd[0] > 3000)) return date;
  // A year the record cannot hold is no date either.
  if (ymd[0] < 0) return date;
  date.year = static_cast<uint16_t>(ymd[0]);
  date.month = Clamp(ymd[1], 1, 12);
  date.day = Clamp(ymd[2], 1, 31);
  if (dateFields < 3 || *at != u'T' || !at[1]) return date;

  ++at;
  int32_t hms[3] = {0, 0, 0};
  const int timeFields = ReadFields(at, hms, 3, 2, u':');
  if (!timeFields) return date;
  if (hms[0] > 23) {
    hms[0] = 23;
    hms[1] = hms[2] = 59;
  } else if (hms[1] > 59) {
    hms[1] = hms[2] = 59;
  } else if (hms[2] > 59) {
    hms[2] = 59;
  }
  date.hour = Clamp(hms[0], 0, 23);
  date.minute = Clamp(hms[1], 0, 59);
  date.second = Clamp(hms[2], 0, 59);
  if (timeFields == 3 && *at == u'.') {
    ++at;
    date.milliseconds = FractionMilliseconds(at);
  }
  // The designator follows the seconds, or the minutes of a time written without seconds.
  int32_t zoneOffset = 0;
  if (timeFields >= 2 && (*at == u'+' || *at == u'-')) {
    const bool negative = *at == u'-';
    ++at;
    int32_t hm[2] = {0, 0};
    if (ReadFields(at, hm, 2, 2, u':')) {
      zoneOffset = hm[0] * 60 + hm[1];
      if (negative) zoneOffset = -zoneOffset;
    }
  }

  OS::SystemTime moved{date.year, date.month,  0,           date.day,
                       date.hour, date.minute, date.second, date.milliseconds};
  OS::CSystemTools* tools = OS::CSystemTools::Instance();
  // A date the calendar lacks (30 February) stays as written.
  if (!tools->AddMinutes(moved, -zoneOffset)) return date;
  const DateRecord utc{moved.year, moved.month,  moved.dayOfWeek, moved.day,
                       moved.hour, moved.minute, moved.second,    moved.milliseconds};
  if (!tools->AddMinutes(moved, zone.OffsetAtUtc(utc))) return date;
  return DateRecord{moved.year, moved.month,  moved.dayOfWeek, moved.day,
                    moved.hour, moved.minute, moved.second,    moved.milliseconds};
}

}  // namespace TQ::OOXML
