/*
 * Checks how a CLog is configured from text, what its writers send to the log file or the debugger
 * output, and how the process-wide logger starts. Most file tests apply a configuration, call
 * CreateLineLock and then write between StartLine and EndLine; the order matters, because a lock
 * asked for at level 0 is not made. The process tests run in child processes that share a folder
 * with the parent through an environment variable, and the parent inspects that folder after the
 * child exits.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/os/file_system.h"
#include "engine/os/system_time.h"
#include "engine/os/system_tools.h"

namespace TQ::Log {
namespace {

namespace fs = std::filesystem;

// Widens each char by itself, so the input has to be ASCII; a UTF-8 sequence would be taken apart.
WString W(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

// The file as bytes; its text when it starts with the UTF-16LE byte-order mark.
std::string ReadBytes(const fs::path& path) {
  // A missing file gives an empty string, which the callers catch with their check for at least
  // two bytes.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
std::string Utf16LeToAscii(const std::string& bytes) {
  std::string text;
  // Comparing i + 1 with the size skips an odd last byte and is right for empty input, where
  // size() - 1 would wrap.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Plain char may be signed, so without the casts a byte such as 0xFF would spread into the
    // high bits.
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                                     << 8;
    text += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return text;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// A private local folder per test; the loggers made here are fresh objects, never the process one.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "tq-log-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    // The local folder sits one level below the root, so a log that escaped through ../ would land
    // in m_root, where a test can find it and TearDown removes it.
    fs::create_directory(m_root / "local");
    OS::CSystemTools::Instance()->SetLocalFolder(W((m_root / "local").string()));
  }
  void TearDown() override {
    // The system tools object is shared by the whole process, so the folder is reset before it is
    // deleted.
    OS::CSystemTools::Instance()->SetLocalFolder(WString());
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  fs::path Local() const { return m_root / "local"; }

  fs::path m_root;
};

TEST_F(LoggerTest, ConfigurationEntriesApplyInOrder) {
  struct Case {
    // An entry is key:value, ended by a semicolon. Entries lacking a key or a value change
    // nothing, 4:more reads as 4, abc as 0, and a number too large becomes INT32_MAX. The last
    // loglevel wins.
    const char* config;
    int32_t level;
    // The file is made when its entry is met, and only if the level is not 0 by then: logfile
    // before loglevel makes none, while -2 is enough. Once a file is made, a second logfile entry
    // is ignored.
    std::vector<std::string> files;
  } cases[] = {
      // Keys in any case, blanks and line breaks anywhere; the file name keeps its case.
      {"LogLevel : 5 ;\r\nLOGFILE : My Log.TXT ;", 5, {"MyLog.TXT"}},
      {"logfile:early.log;loglevel:3", 3, {}},
      {"loglevel:5;logfile:first.log;logfile:second.log", 5, {"first.log"}},
      {"loglevel:0;logfile:off.log", 0, {}},
      {"loglevel:-2;logfile:neg.log", -2, {"neg.log"}},
      {":7;loglevel;loglevel:4:more", 4, {}},
      {"loglevel:abc", 0, {}},
      {"loglevel:99999999999", INT32_MAX, {}},
      {"loglevel:6;loglevel:2", 2, {}},
      {"", 0, {}},
      // The configuration may not reach outside the local folder.
      {"loglevel:5;logfile:../escape.log", 5, {}},
      {"loglevel:5;logfile:sub/inner.log", 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // The cases share one folder, so files left by the previous case would spoil the listing.
    for (const auto& entry : fs::directory_iterator(Local())) fs::remove(entry.path());
    {
      // The enclosing block destroys the log before its folder is listed and before the next case
      // deletes the file.
      CLog log(OS::CSystemTools::Instance());
      log.ApplyConfigText(W(c.config));
      EXPECT_EQ(log.GetLevel(), c.level);
      EXPECT_EQ(log.HasLogFile(), !c.files.empty());
    }
    EXPECT_EQ(FilesIn(Local()), c.files);
  }
  EXPECT_FALSE(fs::exists(m_root / "escape.log"));
}

TEST_F(LoggerTest, PrefixEntryNumbersALaterLogFile) {
  CLog log(OS::CSystemTools::Instance());
  // The prefix entry affects only a file made after it, so it stands before logfile. The name then
  // becomes N, some digits and run.log.
  log.ApplyConfigText(W("loglevel:1;logfilepref:;logfile:run.log"));
  const std::vector<std::string> files = FilesIn(Local());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex("N[0-9]+run\\.log"))) << files[0];
}

TEST_F(LoggerTest, LinesGoToTheFileAsUtf16WithTheByteOrderMark) {
  CLog log(OS::CSystemTools::Instance());
  log.ApplyConfigText(W("loglevel:5;logfile:out.log"));
  log.CreateLineLock();

  log.StartLine();
  log.WriteWide(u"TQ: ");
  // Number writers add a blank after the value and text writers don't. Doubles keep four
  // significant digits: 1.5 gives 1.500 and 123456789 gives 1.235e+08.
  log.WriteDouble(1.5);
  log.WriteDouble(123456789.0);
  log.WriteInt(-7);
  log.WriteUInt(4000000000u);
  log.WriteUInt64(18446744073709551615ull);
  // Pointers are padded to sixteen upper-case hexadecimal digits.
  log.WritePointer(reinterpret_cast<const void*>(uintptr_t{0xABC}));
  log.WriteWide(nullptr);
  log.WriteWideString(WString(u"[wide]"));
  log.WriteNarrowString(AString("[narrow]"));
  log.WriteNarrow("[ansi]");
  log.WriteNarrow(nullptr);
  // This writes the line break itself; EndLine adds none, as the expected text shows.
  log.WriteTime(LineFeed);
  log.EndLine();
  log.StartLine();
  log.WriteWide(u"TQ: second\n");
  log.EndLine();

  // The log is still open here, so a line must have reached the file by the time EndLine returns.
  const std::string bytes = ReadBytes(Local() / "out.log");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The second line follows directly, so the byte-order mark is written once per file and not once
  // per line.
  EXPECT_EQ(Utf16LeToAscii(bytes.substr(2)),
            "TQ: 1.500 1.235e+08 -7 4000000000 18446744073709551615 0x0000000000000ABC (null unicode str)"
            "[wide][narrow][ansi](null ansi str)\nTQ: second\n");
}

TEST_F(LoggerTest, WithoutALockNothingIsWrittenWhateverTheLevel) {
  CLog log(OS::CSystemTools::Instance());
  log.ApplyConfigText(W("loglevel:0"));
  log.CreateLineLock();
  log.SetLevel(5);  // too late: the lock is made only at creation
  // The level alone now allows output, yet without the lock the writers below must stay silent.
  EXPECT_TRUE(log.IsLevel(5));
  testing::internal::CaptureStderr();
  log.StartLine();
  log.WriteWide(u"TQ: never\n");
  log.EndLine();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LoggerTest, WithoutALogFileLinesGoToTheDebuggerOutput) {
  CLog log(OS::CSystemTools::Instance());
  // At the logfile entry the level is still 0, so no file is made and the lines go to the debugger
  // output, which is stderr here.
  log.ApplyConfigText(W("logfile:ignored.log;loglevel:3"));
  log.CreateLineLock();
  testing::internal::CaptureStderr();
  log.StartLine();
  log.WriteWide(u"TQ: to the debugger\n");
  log.EndLine();
  // Level 0 stops the writers, but the line is still started and ended.
  log.SetLevel(0);
  log.StartLine();
  log.WriteWide(u"TQ: dropped\n");
  log.EndLine();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("TQ: to the debugger\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("dropped"), std::string::npos) << out;
  EXPECT_TRUE(FilesIn(Local()).empty());
}

TEST(LoggerFormat, TimeKinds) {
  // The third value is the weekday, 2 for Tuesday, and the fourth is the day, hence 05.03.2024
  // below.
  const OS::SystemTime t{2024, 3, 2, 5, 7, 8, 9, 45};
  struct Case {
    // Kinds outside the known ones, here 0 and 4, give an empty text.
    int32_t kind;
    std::u16string text;
  } cases[] = {
      {TimeOfDay, u"07:08:09.045"}, {DateAndTime, u"05.03.2024 07:08"}, {LineFeed, u"\n"}, {0, u""}, {4, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const WString text = CLog::FormatTime(c.kind, t);
    EXPECT_EQ(std::u16string(text.begin(), text.end()), c.text);
  }
}

TEST(LoggerFormat, ElapsedTimeSurvivesOneWrapOfTheTickCount) {
  EXPECT_EQ(CLog::ElapsedSince(1000, 1250), 250u);
  // The count passes 32 bits between the two readings: 0x100000010 - 0xFFFFFFF0 is 0x20, and the
  // low half 0x10 gives the same result modulo 2^32.
  EXPECT_EQ(CLog::ElapsedSince(0xFFFFFFF0u, 0x100000010ull), 0x20u);
}

TEST(LoggerFormat, AssertAnswersNoBreakHere) {
  CLog log(OS::CSystemTools::Instance());
  EXPECT_FALSE(log.Assert("file.cpp", "Function", 12));
  // Assert has to cope with a log that has no system tools and with null file and function names.
  CLog bare(nullptr);
  EXPECT_FALSE(bare.Assert(nullptr, nullptr, 0));
}

// The process logger is read once, so each of these runs in a fresh child process. The folder is
// passed through the environment so that the child uses the parent's.
fs::path SharedFolder(const char* variable) {
  // The parent finds the variable unset, makes the folder and sets it. The child inherits the
  // variable and returns here with the same folder.
  if (const char* dir = std::getenv(variable)) return dir;
  std::string pattern = (fs::temp_directory_path() / "tq-log-e2e-XXXXXX").string();
  // An empty path reports the failure; callers assert on it before using the folder.
  if (!::mkdtemp(pattern.data())) return {};
  ::setenv(variable, pattern.c_str(), 1);
  return pattern;
}

TEST(LoggerProcess, ConfigurationFileStartsALogWithTheHeader) {
  // This style runs the test binary again for the child, which repeats the test up to EXPECT_EXIT.
  // The child therefore starts with a process logger that has not been created yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path folder = SharedFolder("TQ_LOGGER_TEST_FOLDER");
  ASSERT_FALSE(folder.empty());
  // The file has to exist before the child first calls CLog::Instance, which reads the
  // configuration only once.
  std::ofstream(folder / "PDFOrvaneSDK13.LogConfig") << "LogLevel : 5 ;\r\nLogFile : engine.log ;\r\n";
  ::setenv("TQ_LOCAL_FOLDER", folder.c_str(), 1);

  EXPECT_EXIT(
      {
        OS::CSystemTools::Instance()->SetLocalFolder(W(folder.string()));
        ILog* log = CLog::Instance();
        if (!log || log != CLog::Instance() || !log->IsLevel(5)) std::_Exit(2);
        try {
          // The error text is logged by the throw itself, so swallowing the exception still leaves
          // a line for the parent to find.
          ThrowEngineError(ErrorInvalidParam);
        } catch (const IException&) {
        }
        try {
          OS::CFileSystem::Instance().Open(u"missing.bin", OS::OpenLocal, OS::AccessRead);
        } catch (const IException&) {
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");

  ::unsetenv("TQ_LOCAL_FOLDER");
  ::unsetenv("TQ_LOGGER_TEST_FOLDER");
  // Only the parent gets this far, after the child has exited.
  const std::string bytes = ReadBytes(folder / "engine.log");
  std::error_code ec;
  fs::remove_all(folder, ec);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  const std::string text = Utf16LeToAscii(bytes.substr(2));
  // The header comes first; other parts of the engine may log lines of their own after it.
  const size_t firstLine = text.find('\n');
  ASSERT_NE(firstLine, std::string::npos) << text;
  EXPECT_TRUE(std::regex_match(text.substr(0, firstLine + 1),
                               std::regex("TQ: PDF Orvane \\(UWP\\), Version 13\\.4\\.1; time "
                                          "[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}; level 5 \n")))
      << text;
  // The leading line break in the search text requires the message to start a line of its own.
  EXPECT_NE(text.find("\nTQ: ErrorInvalidParam!\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTQ: File (" + (folder / "missing.bin").string() + ") can't be opened.\n"),
            std::string::npos)
      << text;
  // Lines end in a bare line feed, even though the configuration file uses carriage returns.
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(LoggerProcess, WithoutConfigurationNothingIsLogged) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path folder = SharedFolder("TQ_LOGGER_TEST_EMPTY");
  ASSERT_FALSE(folder.empty());
  ::setenv("TQ_LOCAL_FOLDER", folder.c_str(), 1);

  EXPECT_EXIT(
      {
        OS::CSystemTools::Instance()->SetLocalFolder(W(folder.string()));
        // Callers racing the creation get none or the one logger, never a half-made one.
        std::atomic<bool> mixed{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
          threads.emplace_back([&] {
            // A null answer is allowed while another thread is still creating the logger. Once a
            // pointer is returned, the next call must give the same one, already at level 0.
            ILog* first = CLog::Instance();
            ILog* second = CLog::Instance();
            if (first && (first != second || first->GetLevel() != 0)) mixed = true;
          });
        }
        for (std::thread& t : threads) t.join();
        ILog* log = CLog::Instance();
        if (mixed || !log || log != CLog::Instance() || log->GetLevel() != 0 || log->IsLevel(1))
          std::_Exit(2);
        testing::internal::CaptureStderr();
        try {
          // Throwing would log a line if logging were on. Exit code 3 reports output on stderr,
          // and 2 a wrong logger, so a failure shows which check broke.
          ThrowEngineError(ErrorInvalidParam);
        } catch (const IException&) {
        }
        std::exit(testing::internal::GetCapturedStderr().empty() ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");

  ::unsetenv("TQ_LOCAL_FOLDER");
  ::unsetenv("TQ_LOGGER_TEST_EMPTY");
  // With no configuration file in the folder, the run must not leave a log file there either.
  EXPECT_TRUE(FilesIn(folder).empty());
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace TQ::Log
