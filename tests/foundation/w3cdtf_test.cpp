// W3CDTF dates of package metadata: the six written forms with the zone designator of the
// application's offset, and reading with designators, fractions and the shift into the zone.

#include "engine/foundation/records/w3cdtf.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"

namespace TQ::XPS {
namespace {

// Flattens the whole record into one string, so a single comparison covers every field, the
// milliseconds and the weekday (0 for Sunday) included.
std::string Text(const DateRecord& d) {
  char text[96];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u w%u", d.year, d.month, d.day, d.hour,
                d.minute, d.second, d.milliseconds, d.dayOfWeek);
  return text;
}

TEST(FormatW3CDTF, WritesEachFormWithTheZoneOfTheApplication) {
  DateRecord date = MakeDate(2024, 3, 5, 10, 7, 9);
  // The record carries 750 ms, yet the rows expect ".0" from the form with a fraction and bare
  // seconds elsewhere: no form prints or rounds by this value.
  date.milliseconds = 750;
  struct Case {
    const char* form;
    // Minutes east of UTC. -330 is 5 * 60 + 30 to the west and is written "-05:30".
    int32_t offset;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, 60, "2024-03-05T10:07:09+01:00"},
      {"YYYY-MM-DDThh:mm:ssTZD", -330, "2024-03-05T10:07:09-05:30"},
      {"YYYY-MM-DDThh:mm:ssTZD", 0, "2024-03-05T10:07:09+00:00"},
      {"YYYY-MM-DDThh:mm:ss.sTZD", 345, "2024-03-05T10:07:09.0+05:45"},
      {"YYYY-MM-DDThh:mmTZD", -600, "2024-03-05T10:07-10:00"},
      {"YYYY-MM-DD", 60, "2024-03-05"},
      {"YYYY-MM", 60, "2024-03"},
      {"YYYY", 60, "2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form ? c.form : "(null)");
    // The offset only labels the time. The clock fields are taken as already local, so 10:07 stays
    // 10:07 in every row that has a time.
    EXPECT_EQ(std::string(FormatW3CDTF(date, c.form, DateZone::Fixed(c.offset)).c_str()), c.expected);
  }
  EXPECT_EQ(Testing::ErrorOf([&] { FormatW3CDTF(date, "YYYY-DD", DateZone::Fixed(0)); }), ErrorInvalidParam);
}

TEST(ParseW3CDTF, ShiftsFromTheDesignatorIntoTheZone) {
  struct Case {
    const char16_t* text;
    int32_t offset;
    const char* expected;
  };
  const Case cases[] = {
      {u"2024-03-05T10:07:09Z", 60, "2024-03-05 11:07:09.000 w2"},
      {u"2024-03-05T10:07:09-05:30", 0, "2024-03-05 15:37:09.000 w2"},
      {u"2024-03-05T10:07:09+01:00", 60, "2024-03-05 10:07:09.000 w2"},
      // Fractions are decimal: ".5" is half a second, digits past the third are dropped.
      {u"2024-03-05T10:07:09.5+00:00", 0, "2024-03-05 10:07:09.500 w2"},
      {u"2024-03-05T10:07:09.25Z", 0, "2024-03-05 10:07:09.250 w2"},
      {u"2024-03-05T10:07:09.123456Z", 0, "2024-03-05 10:07:09.123 w2"},
      // Across midnight, month and year ends.
      {u"2024-02-29T23:30:00-01:00", 0, "2024-03-01 00:30:00.000 w5"},
      {u"2025-01-01T00:15:00+00:30", 0, "2024-12-31 23:45:00.000 w2"},
      {u"2024-03-05T10:07Z", -120, "2024-03-05 08:07:00.000 w2"},
      // A date alone names a day and is not shifted.
      {u"2024-03-05", 600, "2024-03-05 00:00:00.000 w2"},
      {u"2024", 600, "2024-00-00 00:00:00.000 w0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    DateRecord date{};
    // The designator is taken off to reach UTC, then the zone's offset is added. 10:07 at -05:30
    // is 15:37 UTC, and 10:07Z read at -120 is 08:07. The weekday must follow when the day
    // changes.
    ASSERT_TRUE(ParseW3CDTF(c.text, date, DateZone::Fixed(c.offset)));
    EXPECT_EQ(Text(date), c.expected);
  }
  // Starts from a filled record, so that the zero year below proves a refused text clears the
  // output instead of leaving the old date.
  DateRecord date = MakeDate(2000, 1, 1, 1, 1, 1);
  EXPECT_FALSE(ParseW3CDTF(nullptr, date, DateZone::Fixed(0)));
  EXPECT_EQ(date.year, 0);
}

TEST(W3CDTF, WrittenDatesReadBackInEveryZone) {
  for (const int32_t offset : {-720, -330, 0, 60, 345, 840}) {
    SCOPED_TRACE(offset);
    const DateRecord date = MakeDate(2023, 12, 31, 23, 59, 58);
    const AString text = FormatW3CDTF(date, nullptr, DateZone::Fixed(offset));
    // Widens byte by byte, which is enough because the written form holds only ASCII characters.
    const std::u16string wide(text.begin(), text.end());
    DateRecord back{};
    ASSERT_TRUE(ParseW3CDTF(wide.c_str(), back, DateZone::Fixed(offset)));
    EXPECT_EQ(Text(back), Text(date));
    // The same instant read in UTC.
    DateRecord utc{};
    ParseW3CDTF(wide.c_str(), utc, DateZone::Fixed(0));
    // Local minutes equal UTC minutes plus the offset. At -330 the UTC reading is 05:29 on the
    // next day: 1440 + 329 - 330 = 1439, which is 23:59 on the day written.
    EXPECT_EQ(DayNumber(utc) * 1440 + utc.hour * 60 + utc.minute + offset,
              DayNumber(date) * 1440 + date.hour * 60 + date.minute);
  }
}

}  // namespace
}  // namespace TQ::XPS
