/*
 * Turns ISO date-time text into a calendar record and back, with both directions using the
 * application's zone offset in minutes. The reader walks one pointer through the text and returns
 * at the first mismatch, leaving what it has already stored; only text with a readable zone
 * reaches the final shift. The writer appends field by field and stops at the first time field out
 * of range, so a zone follows only a time complete to the seconds.
 */
#include "engine/metadata/text/iso_date_text.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/os/system_time.h"
#include "engine/os/system_tools.h"

namespace TQ {

namespace {

// Gives 0, which means UTC here, when there is no application object.
int32_t ApplicationOffset() {
  CApp* app = CApp::Instance();
  return app ? app->GetSettings()->GetTimeZoneOffset() : 0;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads up to `count` digits into `field`; false when a digit is missing.
bool ReadDigits(const char16_t*& p, int count, uint16_t& field) {
  // Digits are added to what the field holds, so it must start at 0; those read before a missing
  // one stay in it.
  for (int i = 0; i < count; ++i) {
    if (!IsDigit(*p)) return false;
    field = static_cast<uint16_t>(field * 10 + (*p - u'0'));
    ++p;
  }
  return true;
}

// Reads the zone at `p`: its signed offset in minutes, or false when there is none.
bool ReadZone(const char16_t* p, bool colon, int32_t& minutes) {
  if (*p == u'Z' || *p == u'z') {
    minutes = 0;
    return true;
  }
  if (*p != u'+' && *p != u'-') return false;
  const int32_t sign = *p++ == u'-' ? -1 : 1;
  uint16_t hours = 0;
  uint16_t mins = 0;
  if (!ReadDigits(p, 2, hours)) return false;
  if (colon && *p++ != u':') return false;
  if (!ReadDigits(p, 2, mins)) return false;
  // For -05:30 this gives -(5 * 60 + 30) = -330.
  minutes = sign * (hours * 60 + mins);
  return true;
}

}  // namespace

void DateTimeFromISO(DateRecord& record, const char16_t* text) {
  std::memset(&record, 0, sizeof record);
  if (!text) return;
  const char16_t* p = text;
  if (!ReadDigits(p, 4, record.year)) return;
  const bool dashes = *p == u'-';
  if (dashes) ++p;
  if (!ReadDigits(p, 2, record.month)) return;
  if (dashes && *p++ != u'-') return;
  if (!ReadDigits(p, 2, record.day)) return;
  bool colons = false;
  if (*p == u'T') {
    ++p;
    if (!ReadDigits(p, 2, record.hour)) return;
    colons = *p == u':';
    if (colons) ++p;
    if (!ReadDigits(p, 2, record.minute)) return;
    if (colons && *p++ != u':') return;
    if (!ReadDigits(p, 2, record.second)) return;
    if (*p == u'.') {
      ++p;
      if (!ReadDigits(p, 3, record.milliseconds)) return;
    }
  }
  int32_t zone = 0;
  // Without a zone the record keeps the time as written.
  if (!ReadZone(p, colons, zone)) return;
  // The written instant, moved into the application's zone.
  OS::SystemTime moved;
  static_assert(sizeof moved == sizeof record);
  std::memcpy(&moved, &record, sizeof moved);
  // 12:00+02:00 with an application offset of 60 moves by 60 - 120 = -60 minutes, to 11:00; if the
  // call returns false, the written time stays.
  if (OS::CSystemTools::Instance()->AddMinutes(moved, ApplicationOffset() - zone))
    std::memcpy(&record, &moved, sizeof record);
}

WString DateTimeToISO(const DateRecord& record) {
  char text[64];
  // Even at their widest the parts come to 33 characters, so the length stays inside the buffer.
  int length = std::snprintf(text, sizeof text, "%04u", record.year);
  auto add = [&](const char* format, unsigned value) {
    length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), format, value);
  };
  bool complete = false;
  if (record.month >= 1 && record.month <= 12) {
    add("%02u", record.month);
    if (record.day >= 1 && record.day <= 31) add("%02u", record.day);
  }
  if (record.hour < 24) {
    add("T%02u", record.hour);
    if (record.minute < 60) {
      add("%02u", record.minute);
      if (record.second < 60) {
        add("%02u", record.second);
        if (record.milliseconds) add(".%03u", record.milliseconds);
        complete = true;
      }
    }
  }
  if (complete) {
    const int32_t offset = ApplicationOffset();
    if (offset == 0) {
      // This overwrites the terminator; the result is built from the length and needs none.
      text[length++] = 'Z';
    } else {
      const unsigned magnitude = static_cast<unsigned>(offset < 0 ? -offset : offset);
      length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%c%02u%02u",
                              offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    }
  }
  return WString(text, text + length);
}

}  // namespace TQ
