/*
 * Runs the single shared CSystemTools object through its calls and compares the results with fixed
 * values, the C library or the Linux file system. The tests share that object and the process
 * environment, so what one of them overrides must be put back before the next runs. Guard types do
 * this in their destructors for TZ and other variables, while the local folder override is cleared
 * by setting a default-constructed WString. Engine errors are compared as codes obtained through
 * ErrorOf.
 */
#include "engine/os/system_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/os/com_stream.h"
#include "engine/os/crit_section.h"
#include "tests/common/engine_error.h"

namespace TQ::OS {
namespace {

CSystemTools& Tools() { return *CSystemTools::Instance(); }

// The lines of /proc/self/maps that name a file.
std::vector<std::string> MappedFiles() {
  // Anonymous mappings and entries such as [heap] have no slash, so the filter drops them. If the
  // file can't be opened, the result is empty.
  std::vector<std::string> lines;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find('/') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

SystemTime Record(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0, uint16_t s = 0,
                  uint16_t ms = 0) {
  // Leaves dayOfWeek at 0 whatever the date, so a caller that compares whole records must take the
  // weekday from elsewhere.
  SystemTime r = {};
  r.year = y;
  r.month = mo;
  r.day = d;
  r.hour = h;
  r.minute = mi;
  r.second = s;
  r.milliseconds = ms;
  return r;
}

std::string Narrow(const WString& text) {
  const AString bytes = Tools().WideToMultiByte(text.data(), static_cast<int32_t>(text.size()), CodePageUtf8);
  return std::string(bytes.data(), bytes.size());
}

using ::TQ::Testing::ErrorOf;

// A fresh directory for one test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tq-os-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Sets a time zone for one test; the POSIX form needs no zone database.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    // The value is copied because the setenv below may invalidate the pointer from getenv. hadOld_
    // tells an unset variable from an empty one.
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library keeps the parsed zone, so restoring the variable needs another tzset to take
    // effect.
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

TEST(SystemToolsTest, CalendarRecordsConvertToFileTimesAndBack) {
  struct Case {
    SystemTime record;
    bool valid;
  };
  // The first and last accepted moments are here with their neighbours just outside, 1600-12-31
  // and 30828-01-01. 2000 is a leap year because 400 divides it, 1900 is not. The other bad rows
  // push one field one step past its limit, such as hour 24 or millisecond 1000.
  const Case cases[] = {
      {Record(1601, 1, 1), true},
      {Record(1600, 12, 31), false},
      {Record(2000, 2, 29), true},
      {Record(1900, 2, 29), false},
      {Record(2024, 13, 1), false},
      {Record(2024, 4, 31), false},
      {Record(2024, 1, 1, 24), false},
      {Record(2024, 1, 1, 0, 60), false},
      {Record(2024, 1, 1, 0, 0, 60), false},
      {Record(2024, 1, 1, 0, 0, 0, 1000), false},
      {Record(30827, 12, 31, 23, 59, 59, 999), true},
      {Record(30828, 1, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.record.year << "-" << c.record.month << "-" << c.record.day);
    EXPECT_EQ(Tools().IsValidSystemTime(c.record), c.valid);
    uint64_t fileTime = 0;
    if (!c.valid) continue;
    ASSERT_TRUE(Tools().SystemTimeToFileTime(c.record, fileTime));
    SystemTime back = {};
    ASSERT_TRUE(Tools().FileTimeToSystemTime(fileTime, back));
    SystemTime expected = c.record;
    // The table leaves the weekday at 0 but the conversion back fills it in, so it is copied over
    // before the byte comparison of all fields.
    expected.dayOfWeek = back.dayOfWeek;
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof(back)), 0);
  }
  uint64_t epoch = 0;
  ASSERT_TRUE(Tools().SystemTimeToFileTime(Record(1970, 1, 1), epoch));
  // File times count units of 100 ns from 1601-01-01. 1970 is 134,774 days later: times 86,400
  // seconds and 10,000,000 units this gives the number below.
  EXPECT_EQ(epoch, 116444736000000000ull);
  SystemTime r = {};
  ASSERT_TRUE(Tools().FileTimeToSystemTime(epoch, r));
  EXPECT_EQ(r.dayOfWeek, 4);  // a Thursday
  // This is the first value that would be negative as a signed 64-bit number.
  EXPECT_FALSE(Tools().FileTimeToSystemTime(uint64_t{1} << 63, r));
}

TEST(SystemToolsTest, MinuteArithmetic) {
  SystemTime r = Record(2000, 1, 1);
  // One minute before midnight on 1 January 2000 carries through every larger field. The record is
  // changed in place, and its weekday is worked out too.
  ASSERT_TRUE(Tools().AddMinutes(r, -1));
  EXPECT_EQ(r.year, 1999);
  EXPECT_EQ(r.month, 12);
  EXPECT_EQ(r.day, 31);
  EXPECT_EQ(r.hour, 23);
  EXPECT_EQ(r.minute, 59);
  EXPECT_EQ(r.dayOfWeek, 5);  // a Friday

  // Two separate refusals: 30 February is bad input, while 1601-01-01 is valid but its result
  // would fall before the first representable date.
  SystemTime bad = Record(2000, 2, 30);
  EXPECT_FALSE(Tools().AddMinutes(bad, 1));
  SystemTime first = Record(1601, 1, 1);
  EXPECT_FALSE(Tools().AddMinutes(first, -1));

  // The result is the second time minus the first, so 12:00 to 10:00 is -120. Differences of 59
  // seconds give 0 in both directions, so a negative part of a minute doesn't become -1.
  EXPECT_EQ(Tools().DiffMinutes(Record(2024, 1, 1, 12), Record(2024, 1, 1, 10)), -120);
  EXPECT_EQ(Tools().DiffMinutes(Record(2024, 1, 1, 12, 0, 0), Record(2024, 1, 1, 12, 0, 59)), 0);
  EXPECT_EQ(Tools().DiffMinutes(Record(2024, 1, 1, 12, 0, 59), Record(2024, 1, 1, 12, 0, 0)), 0);
  EXPECT_EQ(Tools().DiffMinutes(Record(2023, 1, 1), Record(2024, 1, 1)), 365 * 1440);
}

TEST(SystemToolsTest, TimeZoneOffsetFollowsDaylightSavingAtTheDate) {
  // POSIX counts hours west of Greenwich, so "-1" lies east of it and the engine reports +60.
  // Summer time runs from the last Sunday in March at 02:00 to the last Sunday in October at
  // 03:00, local time.
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(Tools().GetTimeZoneOffsetAt(Record(2024, 1, 15, 12)), 60);
  EXPECT_EQ(Tools().GetTimeZoneOffsetAt(Record(2024, 7, 15, 12)), 120);
  EXPECT_EQ(Tools().GetTimeZoneOffsetAtUtc(Record(2024, 1, 15, 12)), 60);
  EXPECT_EQ(Tools().GetTimeZoneOffsetAtUtc(Record(2024, 7, 15, 12)), 120);
  // The switch on 31 March 2024 happens at 01:00 UTC.
  EXPECT_EQ(Tools().GetTimeZoneOffsetAtUtc(Record(2024, 3, 31, 0, 59)), 60);
  EXPECT_EQ(Tools().GetTimeZoneOffsetAtUtc(Record(2024, 3, 31, 1, 0)), 120);
  // The answer depends on the date of the run, so both offsets are accepted.
  const int32_t now = Tools().GetTimeZoneOffset();
  EXPECT_TRUE(now == 60 || now == 120);
}

TEST(SystemToolsTest, CurrentTimeAndTicks) {
  SystemTime utc = {};
  Tools().GetSystemTime(utc);
  EXPECT_TRUE(Tools().IsValidSystemTime(utc));
  const std::time_t t = std::time(nullptr);
  std::tm expected = {};
  // tm_year counts from 1900, and tm_wday starts with Sunday as 0, which is also how dayOfWeek
  // counts.
  gmtime_r(&t, &expected);
  EXPECT_EQ(utc.year, expected.tm_year + 1900);
  EXPECT_EQ(utc.dayOfWeek, expected.tm_wday);

  const uint64_t a = Tools().GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint64_t b = Tools().GetTickCount();
  // Allows 1 ms of slack below the sleep of 20 ms, and plenty above it for a loaded machine.
  EXPECT_GE(b - a, 19u);
  EXPECT_LT(b - a, 5000u);
}

TEST(SystemToolsTest, FormatDateTimeGivesDateAndTimeWithoutMarks) {
  const WString text = Tools().FormatDateTime(Record(2024, 3, 5, 14, 30));
  EXPECT_FALSE(text.empty());
  // U+200E is the invisible left-to-right mark, which would upset searches and comparisons. The
  // exact layout is left open: only a space and the minutes are looked for.
  EXPECT_EQ(text.find(u'\u200E'), WString::npos);
  EXPECT_NE(text.find(u' '), WString::npos);
  EXPECT_NE(Narrow(text).find("30"), std::string::npos);
  EXPECT_EQ(ErrorOf([] { Tools().FormatDateTime(Record(2024, 2, 30)); }), ErrorInvalidFormat);
}

TEST(SystemToolsTest, RandomBytesAndGuids) {
  // Asking for 0 bytes selects a length of 16 instead of giving an empty result.
  EXPECT_EQ(Tools().GetRandomBytes(0).size(), 16u);
  EXPECT_EQ(Tools().GetRandomBytes(20).size(), 20u);
  EXPECT_NE(Tools().GetRandomBytes(32), Tools().GetRandomBytes(32));

  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const AString guid = Tools().CreateGuidText();
    // Must be an ASSERT, since the fixed indexes below would read past the end of a shorter text.
    ASSERT_EQ(guid.size(), 36u);
    for (size_t k = 0; k < guid.size(); ++k) {
      SCOPED_TRACE(k);
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        EXPECT_EQ(guid[k], '-');
      } else {
        EXPECT_TRUE((guid[k] >= '0' && guid[k] <= '9') || (guid[k] >= 'a' && guid[k] <= 'f'));
      }
    }
    // The third group starts with the version digit, 4 for random GUIDs. The fourth starts with
    // the variant bits 10, which leaves only 8, 9, a or b as its first digit.
    EXPECT_EQ(guid[14], '4');
    EXPECT_NE(std::string("89ab").find(guid[19]), std::string::npos);
    seen.insert(std::string(guid.data(), guid.size()));
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(SystemToolsTest, UrisCanonicalizeEscapeAndUnescape) {
  // The scheme and host become lower case, the space becomes %20, and U+00E4 becomes its two UTF-8
  // bytes C3 A4. The text is rewritten in place.
  WString uri(u"HTTP://Example.COM/a b?x=\u00E4");
  Tools().CanonicalizeUri(uri);
  EXPECT_EQ(Narrow(uri), "http://example.com/a%20b?x=%C3%A4");
  WString bare(u"https://host.org");
  Tools().CanonicalizeUri(bare);
  EXPECT_EQ(Narrow(bare), "https://host.org/");
  WString relative(u"not a uri");
  EXPECT_EQ(ErrorOf([&] { Tools().CanonicalizeUri(relative); }), ErrorInvalidParam);

  // '&' and '=' stay as they are, so this suits a whole query, not a single value that contains
  // them.
  EXPECT_EQ(Narrow(Tools().EscapeUriQuery(WString(u"a b&c=\u00E4"))), "a%20b&c=%C3%A4");
  // "%zz" is not a hex escape and passes through unchanged instead of raising an error.
  EXPECT_EQ(Narrow(Tools().UnescapeUri(WString(u"%C3%A4%20x%zz"))), "\xC3\xA4 x%zz");
}

TEST(SystemToolsTest, ChangeCaseWorksOverTheWholeText) {
  // The sharp s stays as it is in both directions. U+10428 takes two UTF-16 units, so converting
  // unit by unit would miss its capital, U+10400.
  WString text(u"Stra\u00DFe \u00E4\u00F6 \u0434\U00010428x");
  Tools().ChangeCase(text, true);
  EXPECT_EQ(text, WString(u"STRA\u00DFE \u00C4\u00D6 \u0414\U00010400X"));
  Tools().ChangeCase(text, false);
  EXPECT_EQ(text, WString(u"stra\u00DFe \u00E4\u00F6 \u0434\U00010428x"));
  WString empty;
  Tools().ChangeCase(empty, true);
  EXPECT_TRUE(empty.empty());
}

TEST(SystemToolsTest, LogConfigIsReadFromTheLocalFolder) {
  TempDir dir;
  Tools().SetLocalFolder(
      Tools().MultiByteToWide(dir.Path().data(), static_cast<int32_t>(dir.Path().size()), CodePageUtf8));
  EXPECT_EQ(Narrow(Tools().GetLocalFolder()), dir.Path());
  EXPECT_TRUE(Tools().ReadLogConfig().empty());  // no file

  // The streams below are temporaries, closed when their statement ends, so the content is on disk
  // before ReadLogConfig opens the file.
  const std::string file = dir.Path() + "/PDFOrvaneSDK13.LogConfig";
  { std::ofstream(file, std::ios::binary); }
  EXPECT_TRUE(Tools().ReadLogConfig().empty());  // empty file

  { std::ofstream(file, std::ios::binary) << "LogLevel : 5 ;\r\nLogFile: caf\xE9.log"; }
  // A lone E9 byte is not valid UTF-8, yet it must arrive as U+00E9: the file is read as
  // single-byte text. The CR LF pair is kept.
  EXPECT_EQ(Tools().ReadLogConfig(), WString(u"LogLevel : 5 ;\r\nLogFile: caf\u00E9.log"));

  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // a folder of that name is no file
  EXPECT_TRUE(Tools().ReadLogConfig().empty());
  // Clears the override, which would otherwise outlive this test and name a deleted folder.
  Tools().SetLocalFolder(WString());
}

// Restores an environment variable at the end of a test.
class ScopedEnv {
 public:
  // Keeps only the pointer to the name, which must outlive the guard; string literals do. The
  // value is copied.
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value, had_ = true;
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, value_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string value_;
  bool had_ = false;
};

TEST(SystemToolsTest, FoldersComeFromOverridesOrTheEnvironment) {
  // Made before the first change, so that the variables are restored even when an ASSERT leaves
  // the test early.
  ScopedEnv keepLocal("TQ_LOCAL_FOLDER"), keepData("XDG_DATA_HOME"), keepTemp("TQ_TEMP_FOLDER");
  TempDir dir;
  const std::string local = dir.Path() + "/data/pdf-orvane";
  setenv("XDG_DATA_HOME", (dir.Path() + "/data").c_str(), 1);
  unsetenv("TQ_LOCAL_FOLDER");
  // The data folder does not exist yet, so the call itself has to create the whole path.
  EXPECT_EQ(Narrow(Tools().GetLocalFolder()), local);
  EXPECT_TRUE(std::filesystem::is_directory(local));

  // Each step outranks the one before: TQ_LOCAL_FOLDER beats XDG_DATA_HOME, and SetLocalFolder
  // beats both. The environment must be read again on later calls for this to work.
  setenv("TQ_LOCAL_FOLDER", (dir.Path() + "/env").c_str(), 1);
  EXPECT_EQ(Narrow(Tools().GetLocalFolder()), dir.Path() + "/env");
  Tools().SetLocalFolder(WString(u"/override"));
  EXPECT_EQ(Narrow(Tools().GetLocalFolder()), "/override");
  Tools().SetLocalFolder(WString());

  setenv("TQ_TEMP_FOLDER", (dir.Path() + "/tmp").c_str(), 1);
  EXPECT_EQ(Narrow(Tools().GetTemporaryFolder()), dir.Path() + "/tmp");
  // Without an override the folder is a private one, made once per process.
  unsetenv("TQ_TEMP_FOLDER");
  const std::string temp = Narrow(Tools().GetTemporaryFolder());
  EXPECT_EQ(Narrow(Tools().GetTemporaryFolder()), temp);
  struct stat info = {};
  ASSERT_EQ(stat(temp.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask removes the file type bits; 0700 gives access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_NE(temp.find("/pdf-orvane-"), std::string::npos);
}

// The binary that holds the engine: the program when the engine is linked into it, the engine's
// shared library when the program loads one.
TEST(SystemToolsTest, InstallPathIsTheFolderOfTheBinary) {
  std::filesystem::path binary;
  for (const std::string& line : MappedFiles()) {
    // The path is the last column of a maps line, so cutting at the first slash removes the
    // address and permission columns.
    if (line.find("libtq_engine.so") != std::string::npos) binary = line.substr(line.find('/'));
  }
  if (binary.empty()) binary = std::filesystem::read_symlink("/proc/self/exe");
  // canonical resolves symbolic links, so GetInstallPath has to return the resolved folder as
  // well.
  EXPECT_EQ(Narrow(Tools().GetInstallPath()), std::filesystem::canonical(binary).parent_path().string());
}

TEST(SystemToolsTest, DebugOutputGoesToStandardError) {
  testing::internal::CaptureStderr();
  Tools().DebugOutput(u"TQ: gr\u00FC\u00DF\n");
  // Null must add nothing, since the captured text is compared as a whole.
  Tools().DebugOutput(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "TQ: gr\xC3\xBC\xC3\x9F\n");
  EXPECT_EQ(Tools().ShowMessage(u"m", u"c", 0), 1);
  Tools().Stop();
}

TEST(SystemToolsTest, LocksAreReentrantAndExclusive) {
  ICriticalSection* lock = Tools().CreateLock();
  // The second Enter would block forever on a lock that is not reentrant.
  lock->Enter();
  lock->Enter();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    CCritSectionLock hold(lock);
    entered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The sleep gives the other thread time to reach the lock. That it really gets in is shown only
  // after the join.
  EXPECT_FALSE(entered);
  lock->Leave();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(entered);  // still held once
  lock->Leave();
  // The other thread must have left the lock before Destroy ends its life.
  other.join();
  EXPECT_TRUE(entered);
  lock->Destroy();

  ICriticalSection* system = Tools().GetSystemLock();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system, Tools().GetSystemLock());
  CCritSectionLock outer(system);
  CCritSectionLock inner(system);
}

TEST(SystemToolsTest, LazyServicesAreMadeOnceEvenUnderRace) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element and the vector never moves.
  std::vector<IMultiLanguage*> seen(8);
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = Tools().GetMultiLanguage(); });
  for (std::thread& t : threads) t.join();
  for (IMultiLanguage* p : seen) EXPECT_EQ(p, seen[0]);
  ASSERT_NE(seen[0], nullptr);

  EXPECT_EQ(Tools().GetWICLibrary(), Tools().GetWICLibrary());
  EXPECT_EQ(Tools().GetD2DLibrary(), Tools().GetD2DLibrary());
  EXPECT_EQ(Tools().GetD3DLibrary(), Tools().GetD3DLibrary());
  EXPECT_EQ(Tools().GetDWriteLibrary(), Tools().GetDWriteLibrary());
  EXPECT_NE(Tools().GetWICLibrary(), nullptr);
  EXPECT_EQ(CSystemTools::Instance(), CSystemTools::Instance());
}

TEST(SystemToolsTest, ServicesThisSystemLacksAnswerNone) {
  ISystemTools& tools = Tools();
  EXPECT_EQ(tools.GetImageFileReader(), nullptr);
  EXPECT_EQ(tools.GetSystemHook(nullptr, nullptr), nullptr);
  EXPECT_EQ(tools.GetFontMerger(), nullptr);
  EXPECT_EQ(tools.GetGdiPlusLibrary(), nullptr);
  EXPECT_EQ(tools.CreateSystemFont(u"Arial", 0), nullptr);
  EXPECT_EQ(tools.ReservedNone(), nullptr);
  EXPECT_EQ(tools.ReservedTrue(), 1);
  EXPECT_EQ(ErrorOf([&] { tools.CreateComStream(nullptr); }), ErrorInvalidParam);
  // The null callback is reported as invalid use, whereas the null stream above is an invalid
  // parameter.
  EXPECT_EQ(ErrorOf([&] { tools.CreateTimer(nullptr, 100); }), ErrorInvalidUse);
}

TEST(SystemToolsTest, PrintLibraryIsTheSecondInterfaceAndKeepsJobs) {
  IPrintLibrary* print = Tools().GetPrintLibrary();
  // The cast adjusts the pointer to the IPrintLibrary part, so equality proves that both
  // interfaces belong to one object.
  EXPECT_EQ(print, static_cast<IPrintLibrary*>(CSystemTools::Instance()));
  print->RetainJob(nullptr);
  print->ReleaseJob(nullptr);
  EXPECT_EQ(print->PreparePrint(u"a", u"b", nullptr, 0), nullptr);

  ISmartPtr<IStr> job = CRefString::Create(u"job");
  print->RetainJob(job.Get());
  // AddRef returns the new count and serves as a probe: one for job, one for RetainJob, one for
  // the probe itself. The Release after it takes the probe back, and once ReleaseJob has run the
  // same probe gives 2.
  EXPECT_EQ(job->AddRef(), 3);
  job->Release();
  print->ReleaseJob(job.Get());
  EXPECT_EQ(job->AddRef(), 2);
  job->Release();
}

}  // namespace
}  // namespace TQ::OS
