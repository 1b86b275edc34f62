// Document properties of DOCX files that LibreOffice writes (and copies with rewritten docProps
// parts), read through the OOXML package and held against exiftool's reading of the same files;
// hostile parts end in a clean error or a skipped value, quickly and in little memory.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/ooxml/properties.h"
#include "samples/office_properties.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/ooxml/scoped_date_zone.h"

namespace TQ::OOXML {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

// The zone the dates are read into: an hour and a half east, so that 23:30Z is the next day.
constexpr int32_t kZone = 90;

const std::string& Fixtures() {
  static Testing::CTempFolder folder("ooxml-property-fixtures");
  static const std::string dir = [] {
    const std::string path = folder.File("out");
    const auto made = RunProgram({"/usr/bin/python3", TQ_OOXML_PROPERTY_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

std::string Fixture(const std::string& name) { return Fixtures() + "/" + name; }

std::string Utf8(const char16_t* text) {
  return text ? std::string(OPC::OpcNarrow(text).c_str()) : std::string();
}

// "[XML]   Pages   : 3" lines as "XML:Pages" -> "3", for the groups that hold docProps values.
std::map<std::string, std::string> Exiftool(const std::string& file) {
  const auto run = RunProgram({"exiftool", "-a", "-G1", "-s", "-n", file}, false);
  EXPECT_EQ(run.status, 0) << file;
  std::map<std::string, std::string> tags;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t close = line.find(']');
    const size_t colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    const std::string group = line.substr(1, close - 1);
    if (group != "XML" && group != "XMP-dc") continue;
    std::string name = line.substr(close + 1, colon - close - 1);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    tags[group + ":" + name] = line.substr(colon + 3);
  }
  return tags;
}

// exiftool's "2024:03:05 10:07:09.5+02:00" (or a bare day) as the engine reads it into kZone:
// times move from their designator, days stay as written.
std::string ExpectedDate(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  const int fields = std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  int millis = 0, offset = 0;
  if (fields == 6) {
    size_t at = text.find(' ') + 9;
    if (at < text.size() && text[at] == '.') {
      const size_t end = text.find_first_not_of("0123456789", at + 1);
      const std::string digits = (text.substr(at + 1, end - at - 1) + "000").substr(0, 3);
      millis = std::atoi(digits.c_str());
      at = end;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      offset = std::atoi(text.substr(at + 1, 2).c_str()) * 60 + std::atoi(text.substr(at + 4, 2).c_str());
      if (text[at] == '-') offset = -offset;
    }
    using namespace std::chrono;
    const sys_days day =
        year_month_day{year{y}, month{static_cast<unsigned>(mo)}, std::chrono::day{static_cast<unsigned>(d)}};
    const sys_seconds moved = day + hours{h} + minutes{mi - offset + kZone} + seconds{s};
    const sys_days movedDay = floor<days>(moved);
    const year_month_day ymd{movedDay};
    const hh_mm_ss<seconds> time{moved - movedDay};
    y = static_cast<int>(ymd.year());
    mo = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    h = static_cast<int>(time.hours().count());
    mi = static_cast<int>(time.minutes().count());
    s = static_cast<int>(time.seconds().count());
  }
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, millis);
  return out;
}

std::string Fields(const DateRecord& r) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", r.year, r.month, r.day, r.hour,
                r.minute, r.second, r.milliseconds);
  return text;
}

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// One value checked against exiftool's text of the same property.
void ExpectSame(IProperties* set, const char16_t* key, int32_t type, const std::string& exif) {
  switch (type) {
    case PropertyString:
      EXPECT_EQ(Utf8(set->GetString(key)), exif);
      break;
    case PropertyNumber:
      EXPECT_EQ(set->GetNumber(key), std::strtod(exif.c_str(), nullptr));
      break;
    case PropertyBool:
      ASSERT_TRUE(exif == "1" || exif == "0" || exif == "true" || exif == "false") << exif;
      EXPECT_EQ(set->GetBool(key), exif == "1" || exif == "true");
      break;
    case PropertyDate:
      EXPECT_EQ(Fields(set->GetDate(key)), ExpectedDate(exif));
      break;
    case PropertyNested: {
      // exiftool lists the values of a vector joined by commas.
      IProperties* nested = set->GetNested(key);
      ASSERT_TRUE(nested);
      std::string joined;
      for (uint32_t i = 0; i < nested->GetCount(); ++i) {
        const char16_t* name = nested->GetName(i);
        if (i) joined += ", ";
        joined += nested->GetType(i) == PropertyNumber ? NumberText(nested->GetNumber(name))
                                                       : Utf8(nested->GetString(name));
      }
      EXPECT_EQ(joined, exif);
      break;
    }
    default:
      ADD_FAILURE() << "type " << type;
  }
}

// exiftool's tag of a core property; extended and custom properties keep their names.
std::string CoreTag(const std::string& name) {
  static const std::map<std::string, std::string> tags = {
      {"title", "XMP-dc:Title"},
      {"subject", "XMP-dc:Subject"},
      {"creator", "XMP-dc:Creator"},
      {"description", "XMP-dc:Description"},
      {"language", "XMP-dc:Language"},
      {"keywords", "XML:Keywords"},
      {"lastModifiedBy", "XML:LastModifiedBy"},
      {"revision", "XML:RevisionNumber"},
      {"created", "XML:CreateDate"},
      {"modified", "XML:ModifyDate"},
      {"lastPrinted", "XML:LastPrinted"},
      {"category", "XMP-dc:Category"},
  };
  auto at = tags.find(name);
  return at == tags.end() ? "?" + name : at->second;
}

ISmartPtr<IPackageInfo> OpenInfo(const std::string& file) {
  auto package = MakeRef<CPackage>();
  ISmartPtr<CMemoryStream> stream = Testing::StreamOf(Testing::ReadFileBytes(file));
  package->Open(stream.Get());
  return package->GetPackageInfo();
}

TEST(PropertyFiles, EveryValueOfLibreOfficeFilesIsWhatExiftoolReads) {
  Testing::ScopedDateZone zone(kZone);
  for (const char* file : {"properties.docx", "plain.docx", "zones.docx", "vectors.docx"}) {
    SCOPED_TRACE(file);
    const std::map<std::string, std::string> exif = Exiftool(Fixture(file));
    ASSERT_FALSE(exif.empty());
    ISmartPtr<IPackageInfo> info = OpenInfo(Fixture(file));
    ASSERT_TRUE(info);
    std::map<std::string, std::string> seen;
    for (int32_t kind : {PropertiesCore, PropertiesExtended, PropertiesCustom}) {
      IProperties* set = info->GetProperties(kind);
      if (!set) {
        // LibreOffice writes no custom part for a document without user-defined fields.
        EXPECT_EQ(kind, PropertiesCustom);
        EXPECT_STREQ(file, "plain.docx");
        continue;
      }
      for (uint32_t i = 0; i < set->GetCount(); ++i) {
        const std::string name = Utf8(set->GetName(i));
        const std::string tag = kind == PropertiesCore ? CoreTag(name)
                                : name == "TotalTime"  ? "XML:TotalEditTime"
                                                       : "XML:" + name;
        SCOPED_TRACE(tag);
        auto at = exif.find(tag);
        ASSERT_NE(at, exif.end());
        seen[tag] = at->second;
        if (kind == PropertiesCustom) {
          IProperties* property = set->GetNested(set->GetName(i));
          ASSERT_EQ(property->GetCount(), 1u);
          ExpectSame(property, property->GetName(0), property->GetType(0), at->second);
        } else {
          ExpectSame(set, set->GetName(i), set->GetType(i), at->second);
        }
      }
    }
    // Nothing exiftool finds in the docProps parts is missed.
    for (const auto& [tag, value] : exif) EXPECT_TRUE(seen.count(tag)) << tag << " = " << value;
  }
}

TEST(PropertyFiles, TheRewrittenDatesAndValuesAreTheOnesTheFixturesWrote) {
  // The comparison above holds whatever the peer reads; these are the values themselves.
  Testing::ScopedDateZone zone(kZone);
  ISmartPtr<IPackageInfo> zones = OpenInfo(Fixture("zones.docx"));
  EXPECT_EQ(Fields(zones->GetProperties(PropertiesCore)->GetDate(u"created")), "2024-03-05 09:37:09.500");
  EXPECT_EQ(Fields(zones->GetProperties(PropertiesCore)->GetDate(u"modified")), "2024-06-01 00:00:00.000");
  IProperties* custom = zones->GetProperties(PropertiesCustom);
  EXPECT_EQ(Fields(custom->GetNested(u"Due")->GetDate(u"filetime0")), "2025-01-15 19:00:00.000");
  EXPECT_EQ(Fields(custom->GetNested(u"Started")->GetDate(u"filetime0")), "2023-12-31 00:00:00.000");
  ISmartPtr<IPackageInfo> plain = OpenInfo(Fixture("properties.docx"));
  EXPECT_EQ(Fields(plain->GetProperties(PropertiesCore)->GetDate(u"modified")), "2024-06-02 01:00:00.000");
  EXPECT_FALSE(plain->GetProperties(PropertiesCustom)->GetNested(u"Rejected")->GetBool(u"bool0"));
  EXPECT_EQ(plain->GetProperties(PropertiesCustom)->GetNested(u"Budget")->GetNumber(u"r80"), -1234.5);
  EXPECT_EQ(plain->GetProperties(PropertiesExtended)->GetNumber(u"Pages"), 3);
}

// Every name, type and value of a set and of what it nests, errors of single values counted
// and passed over; the texts are collected so that a test can look for what must not be there.
struct CWalk {
  uint32_t values = 0;
  uint32_t failures = 0;
  std::string texts;

  void Walk(IProperties* set, int depth) {
    const uint32_t count = set->GetCount();
    for (uint32_t i = 0; i < count; ++i) {
      const char16_t* name = set->GetName(i);
      const EngineErrorCode code = ErrorOf([&] {
        switch (set->GetType(i)) {
          case PropertyString:
            texts += Utf8(set->GetString(name));
            break;
          case PropertyNumber:
            set->GetNumber(name);
            break;
          case PropertyDate:
            set->GetDate(name);
            break;
          case PropertyBool:
            set->GetBool(name);
            break;
          case PropertyNested:
            if (IProperties* nested = set->GetNested(name); nested && depth < 300) Walk(nested, depth + 1);
            break;
        }
      });
      ++values;
      if (code) ++failures;
    }
  }
};

TEST(PropertyFiles, HostilePartsEndCleanlyQuicklyAndInLittleMemory) {
  const struct {
    const char* file;
    // What GetProperties raises for the core, extended and custom sets (0: it reads).
    EngineErrorCode open[3];
    uint32_t customCount;
  } cases[] = {
      // Duplicate names count once.
      {"huge.docx", {0, 0, 0}, 45000},
      // The markup reader gives up the nesting past its depth; what it kept is walked.
      {"deep.docx", {0, 0, 0}, 1},
      {"claims.docx", {0, 0, 0}, 2},
      // The markup reader keeps what it read before the cut.
      {"malformed.docx", {0, 0, 0}, 7},
      {"doctype.docx", {0, 0, 0}, 7},
      // Past what a property part may hold.
      {"bomb.docx", {ErrorInvalidFormat, 0, 0}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CWalk walk;
    double seconds = 0;
    const int64_t peak = Testing::HeapPeak::Of([&] {
      seconds = Testing::CpuSeconds([&] {
        ISmartPtr<IPackageInfo> info = OpenInfo(Fixture(c.file));
        for (int32_t kind = PropertiesCore; kind <= PropertiesCustom; ++kind) {
          IProperties* set = nullptr;
          EXPECT_EQ(ErrorOf([&] { set = info->GetProperties(kind); }), c.open[kind - 1]) << kind;
          if (!set) continue;
          if (kind == PropertiesCustom) EXPECT_EQ(set->GetCount(), c.customCount);
          walk.Walk(set, 0);
        }
      });
    });
    // Fifty thousand custom properties keep a second in an optimised build; under the sanitizers
    // (and the heap counting around them) that file alone gets twice the usual allowance.
    const bool huge = std::string(c.file) == "huge.docx";
    EXPECT_LT(seconds, Testing::CpuLimit(1.0, huge ? 2 : 1));
    EXPECT_LT(peak, int64_t{64} << 20);
    EXPECT_EQ(walk.texts.find("CANARY"), std::string::npos);
  }
  // The claims are held to the children there are.
  ISmartPtr<IPackageInfo> info = OpenInfo(Fixture("claims.docx"));
  IProperties* custom = info->GetProperties(PropertiesCustom);
  EXPECT_EQ(custom->GetNested(u"claims")->GetNested(u"vector0")->GetCount(), 3u);
  EXPECT_EQ(custom->GetNested(u"bounds")->GetNested(u"array0")->GetCount(), 2u);
}

TEST(PropertyFiles, TheHostPrintsOneJsonLinePerSet) {
  Testing::ScopedDateZone zone(kZone);
  Testing::CTempFolder folder("ooxml-property-lines");
  const struct {
    const char* file;
    std::vector<std::string> pieces;  // texts each line holds, in order of the lines
  } cases[] = {
      {"properties.docx",
       {"{\"set\": \"core\", \"properties\": [{\"name\": \"created\", \"type\": \"date\", \"value\": "
        "\"2024-03-05T11:37:09+01:30\"}",
        "{\"name\": \"Pages\", \"type\": \"number\", \"value\": 3}",
        "{\"name\": \"Rejected\", \"type\": \"bool\", \"value\": false}"}},
      {"plain.docx",
       {"\"value\": \"Plain\"", "\"set\": \"extended\"", "{\"set\": \"custom\", \"properties\": null}"}},
      {"vectors.docx",
       {"\"set\": \"core\"",
        "{\"name\": \"HeadingPairs\", \"type\": \"nested\", \"value\": [{\"name\": \"variant0\", \"type\": "
        "\"string\", \"value\": \"Title\"}, {\"name\": \"variant1\", \"type\": \"number\", \"value\": 1}]}",
        "{\"name\": \"Budget\", \"type\": \"number\", \"value\": -1234.5}"}},
      {"bomb.docx",
       {"{\"set\": \"core\", \"error\": \"0x4005\"}", "\"set\": \"extended\", \"properties\"",
        "\"set\": \"custom\", \"properties\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<CMemoryStream> stream = Testing::StreamOf(Testing::ReadFileBytes(Fixture(c.file)));
    const std::string path = folder.File(std::string(c.file) + ".jsonl");
    FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(out);
    PrintOfficePropertyLines(stream.Get(), out);
    std::fclose(out);
    std::istringstream text(Testing::ReadFileBytes(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(lines[i].find(c.pieces[i]), std::string::npos) << lines[i];
    // Python's parser reads every line.
    const auto parsed =
        RunProgram({"/usr/bin/python3", "-c",
                    "import json, sys\nfor l in open(sys.argv[1]): json.loads(l)\nprint('ok')", path});
    EXPECT_EQ(parsed.output, "ok\n");
  }
  // A stream that is no package gets the same three lines, each with the error.
  ISmartPtr<CMemoryStream> junk = Testing::StreamOf("not a package at all");
  const std::string path = folder.File("junk.jsonl");
  FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(out);
  PrintOfficePropertyLines(junk.Get(), out);
  std::fclose(out);
  EXPECT_EQ(Testing::ReadFileBytes(path),
            "{\"set\": \"core\", \"error\": \"0x4005\"}\n{\"set\": \"extended\", \"error\": \"0x4005\"}\n"
            "{\"set\": \"custom\", \"error\": \"0x4005\"}\n");
}

}  // namespace
}  // namespace TQ::OOXML
