// ISO 8601 date-time text and form path segments of the form code.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/metadata/text/form_path.h"
#include "engine/metadata/text/iso_date_text.h"

namespace TQ {
namespace {

// Sets the application's zone for one test and puts the previous one back.
class ZoneScope {
 public:
  // m_saved is initialised before the body runs, so it holds the zone, in minutes, that was in
  // force outside the scope. Scopes nest, because destructors run in reverse order and undo the
  // innermost zone first.
  explicit ZoneScope(int32_t minutes) : m_saved(CApp::Instance()->GetSettings()->GetTimeZoneOffset()) {
    CApp::Instance()->GetSettings()->SetTimeZoneOffset(minutes);
  }
  ~ZoneScope() { CApp::Instance()->GetSettings()->SetTimeZoneOffset(m_saved); }

 private:
  int32_t m_saved;
};

// Puts the record into one line of text, so a single comparison covers date, time and
// milliseconds. Zero fields stay visible: a missing day shows as 2019-03-00.
std::string Fields(const DateRecord& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", r.year, r.month, r.day, r.hour,
                r.minute, r.second, r.milliseconds);
  return text;
}

// A zoned time is taken back to zone zero and then moved by the application's offset:
// 10:20:30-0130 is 11:50:30 at offset 0, and 10:20:30+01:00 at offset 60 comes out as written
// because the two shifts cancel.
TEST(IsoDateText, ReadingFollowsTheFormsAndMovesZonedTimesIntoTheApplicationsZone) {
  const struct {
    const char16_t* text;
    int32_t zone;
    const char* fields;
  } cases[] = {
      {u"2019-03-05T10:20:30.123+01:00", 0, "2019-03-05 09:20:30.123"},
      {u"2019-03-05T10:20:30.123+01:00", 60, "2019-03-05 10:20:30.123"},
      {u"20190305T102030Z", 0, "2019-03-05 10:20:30.000"},
      {u"20190305T102030Z", 120, "2019-03-05 12:20:30.000"},
      {u"20190305T102030-0130", 0, "2019-03-05 11:50:30.000"},
      // Crossing midnight, the month and the year.
      {u"2019-12-31T23:30:00-01:00", 60, "2020-01-01 01:30:00.000"},
      {u"2019-03-01T00:10:00Z", -60, "2019-02-28 23:10:00.000"},
      // No zone: the fields stay as written.
      {u"2019-03-05T10:20:30", 120, "2019-03-05 10:20:30.000"},
      // A zone written against the time's separators is no zone.
      {u"2019-03-05T10:20:30+0100", 0, "2019-03-05 10:20:30.000"},
      {u"20190305T102030+01:00", 0, "2019-03-05 10:20:30.000"},
      // Reading stops where a separator or digit is missing.
      {u"2019-0305", 0, "2019-03-00 00:00:00.000"},
      {u"2019-03-05T10:2030", 0, "2019-03-05 10:20:00.000"},
      {u"2019", 0, "2019-00-00 00:00:00.000"},
      {u"19x", 0, "0019-00-00 00:00:00.000"},
      {u"", 0, "0000-00-00 00:00:00.000"},
      {nullptr, 0, "0000-00-00 00:00:00.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " zone " + std::to_string(c.zone));
    ZoneScope zone(c.zone);
    DateRecord record;
    // Starts the record with nonzero garbage, so the zeros expected for missing parts, empty text
    // and null text must have been written by DateTimeFromISO.
    std::memset(&record, 0xff, sizeof record);
    DateTimeFromISO(record, c.text);
    EXPECT_EQ(Fields(record), c.fields);
  }
}

TEST(IsoDateText, WritingUsesTheBasicFormAndTheApplicationsZone) {
  auto record = [](uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi, uint16_t s, uint16_t ms) {
    DateRecord r{};
    r.year = y;
    r.month = mo;
    r.day = d;
    r.hour = h;
    r.minute = mi;
    r.second = s;
    r.milliseconds = ms;
    return r;
  };
  // A part out of range ends its own group: month 13 drops month and day but the time still
  // follows, hour 24 drops the whole time, and minute 60 leaves T10 without a zone. Offset -330 is
  // 5 hours 30 minutes behind, hence -0530, and zero milliseconds write no fraction.
  const struct {
    DateRecord record;
    int32_t zone;
    const char16_t* text;
  } cases[] = {
      {record(2019, 3, 5, 10, 20, 30, 0), 0, u"20190305T102030Z"},
      {record(2019, 3, 5, 10, 20, 30, 123), 60, u"20190305T102030.123+0100"},
      {record(2019, 3, 5, 10, 20, 30, 7), -330, u"20190305T102030.007-0530"},
      {record(2019, 3, 5, 24, 0, 0, 0), 0, u"20190305"},
      {record(2019, 13, 5, 10, 20, 30, 0), 0, u"2019T102030Z"},
      {record(2019, 3, 32, 10, 20, 30, 0), 0, u"201903T102030Z"},
      {record(2019, 3, 5, 10, 60, 0, 0), 0, u"20190305T10"},
      {record(2019, 3, 5, 10, 20, 61, 0), 0, u"20190305T1020"},
  };
  for (const auto& c : cases) {
    ZoneScope zone(c.zone);
    EXPECT_EQ(DateTimeToISO(c.record), c.text);
  }
  // What is written reads back as the same instant.
  ZoneScope zone(90);
  DateRecord back;
  // Writing appends +0130 and reading takes the same 90 minutes off and adds them again. With a
  // shift on one side alone, 23:59:58 would land on another hour or on 1 March.
  DateTimeFromISO(back, DateTimeToISO(record(2024, 2, 29, 23, 59, 58, 250)).c_str());
  EXPECT_EQ(Fields(back), "2024-02-29 23:59:58.250");
}

// Brackets count as an index when they close the segment, so a[12]b keeps them in its name. Digits
// beyond int32_t stop at 2147483647, and brackets without a number give 0.
TEST(FormPath, SegmentsGiveNamesIndicesAndTheHashFlag) {
  const struct {
    const char16_t* path;
    std::u16string segments;  // name/index/flag per segment, ";" between them
  } cases[] = {
      {u"form1.sub[3].#field", u"form1/0/0;sub/3/0;field/0/1"},
      {u"a", u"a/0/0"},
      {u"a[]", u"a/0/0"},
      {u"a[x7]", u"a/0/0"},
      {u"a[12]b", u"a[12]b/0/0"},
      {u"a[2147483647]", u"a/2147483647/0"},
      {u"a[99999999999999999999]", u"a/2147483647/0"},
      {u"#[4]", u"/4/1"},
      {u"a..b", u"a/0/0;/0/0;b/0/0"},
      {u"", u"/0/0"},
  };
  for (const auto& c : cases) {
    FormPathCursor cursor(c.path);
    std::u16string got;
    // The end is marked by a null name. An empty name is a real segment, as between the dots of
    // a..b, so a test for empty text would stop too early.
    for (FormPathSegment s = cursor.NextSegment(); s.name; s = cursor.NextSegment()) {
      if (!got.empty()) got += u";";
      const std::string number = std::to_string(s.index);
      got += std::u16string(s.name) + u"/" + std::u16string(number.begin(), number.end()) + u"/" +
             (s.flag ? u"1" : u"0");
    }
    EXPECT_EQ(got, c.segments);
    // Used up: the empty segment, again and again.
    const FormPathSegment end = cursor.NextSegment();
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.index, 0);
    EXPECT_EQ(end.flag, 0);
  }
  // A cursor made without a path behaves like a used-up one.
  FormPathCursor none;
  EXPECT_EQ(none.NextSegment().name, nullptr);
}

}  // namespace
}  // namespace TQ
