/*
 * Collects log text line by line and sends it to a file, or to the debugger output when no file is
 * open. Instance builds the logger in static storage, reads the configuration, creates the line
 * lock and then publishes the pointer. A line begins with StartLine, which takes the lock and
 * clears the shared buffer, grows through the Write methods, and is sent by EndLine, which
 * releases the lock. Failures in the system services are swallowed, so that logging does not
 * disturb the code that uses it. Teardown releases the resources at process exit but leaves the
 * object's storage in place.
 */
#include "engine/foundation/log.h"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/foundation/errors.h"
#include "engine/foundation/version.h"
#include "engine/os/crit_section.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "engine/os/system_time.h"
#include "engine/os/system_tools.h"

namespace TQ::Log {

namespace {

constexpr char16_t kConfigLevel[] = u"loglevel";
constexpr char16_t kConfigPrefix[] = u"logfilepref";
constexpr char16_t kConfigFile[] = u"logfile";

// The logger is never destroyed: a late caller during process exit still reaches it, and by then
// it only answers that nothing is logged.
alignas(CLog) unsigned char g_storage[sizeof(CLog)];
std::atomic<CLog*> g_log{nullptr};
std::atomic<bool> g_creating{false};

void TeardownAtExit() {
  if (CLog* log = g_log.load(std::memory_order_acquire)) log->Teardown();
}

// "loglevel" values: an optional sign and the leading decimal digits; no digits give 0.
int32_t ParseLevel(const WString& value) {
  // Parsing stops at the first character that is not a digit, so "-3x" gives -3. Values out of
  // range are clamped: "99999999999" gives INT32_MAX, and the same with a minus gives INT32_MIN.
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
  int64_t number = 0;
  for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
    number = number * 10 + (value[i] - u'0');
    if (number > INT32_MAX) number = int64_t{INT32_MAX} + 1;  // keep it bounded; clamped below
  }
  if (negative) number = -number;
  if (number > INT32_MAX) return INT32_MAX;
  if (number < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(number);
}

void LowerAscii(WString& text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
}

}  // namespace

ILog* CLog::Instance() {
  // Pairs with the release store below: whoever sees the pointer also sees the configured object.
  // The result can be null while the logger is being created, so callers must check it.
  if (CLog* log = g_log.load(std::memory_order_acquire)) return log;
  bool expected = false;
  // Exactly one caller creates the logger; every other caller, and the creation itself (which
  // opens files that log their own opening), gets none until it is published.
  if (!g_creating.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
    return g_log.load(std::memory_order_acquire);
  }
  CLog* log = new (g_storage) CLog(OS::CSystemTools::Instance());
  // The configuration comes before the lock, because CreateLineLock makes none while the level is
  // 0.
  log->ReadConfig();
  log->CreateLineLock();
  std::atexit(TeardownAtExit);
  g_log.store(log, std::memory_order_release);
  // Cleared after publishing, so that nobody sees neither the flag nor the logger.
  g_creating.store(false, std::memory_order_release);

  // The banner uses the ordinary line methods, so it also needs the line lock and goes wherever
  // later lines go.
  if (log->IsLevel(1)) {
    log->StartLine();
    log->WriteWide(u"TQ: ");
    log->WriteWide(u"PDF Orvane (UWP), Version 13.4.1");
    log->WriteWide(u"; time ");
    log->WriteTime(DateAndTime);
    log->WriteWide(u"; level ");
    const int32_t level = log->GetLevel();
    log->WriteInt(level);
    log->WriteWide(u"\n");
    log->EndLine();
  }
  return log;
}

CLog::CLog(OS::ISystemTools* tools) : m_tools(tools) {}

CLog::~CLog() { Teardown(); }

// Can run more than once, as each resource is dropped and its pointer cleared. Once the lock is
// gone, StartLine and EndLine return at once.
void CLog::Teardown() {
  m_file.Reset();
  if (OS::ICriticalSection* lock = m_lock) {
    m_lock = nullptr;
    lock->Destroy();
  }
  WString().swap(m_line);
  // The system services may be gone after this point of process exit.
  m_tools = nullptr;
}

void CLog::ReadConfig() {
  WString text;
  if (m_tools) {
    try {
      text = m_tools->ReadLogConfig();
    } catch (...) {
      // The logger never raises towards its callers: no configuration means no logging.
      text.clear();
    }
  }
  ApplyConfigText(std::move(text));
}

void CLog::ApplyConfigText(WString text) {
  // Blanks are removed everywhere, also inside values, so a configured file name cannot keep its
  // spaces.
  std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n' || c == u' '; });
  size_t start = 0;
  // Entries take effect from left to right. In "loglevel:2;logfilepref:1;logfile:a.txt" the level
  // and the prefix must precede the file, since opening it depends on both. An empty text or a
  // trailing semicolon yields an empty entry, which is ignored.
  for (;;) {
    const size_t end = text.find(u';', start);
    ApplyConfigEntry(text.substr(start, end == WString::npos ? WString::npos : end - start));
    if (end == WString::npos) break;
    start = end + 1;
  }
}

void CLog::ApplyConfigEntry(const WString& entry) {
  // Only the first colon separates key from value; later ones stay in the value. An entry without
  // a colon or without a key is skipped.
  const size_t colon = entry.find(u':');
  if (colon == WString::npos || colon == 0) return;
  WString key = entry.substr(0, colon);
  const WString value = entry.substr(colon + 1);
  if (m_tools) {
    try {
      m_tools->ChangeCase(key, false);
    } catch (...) {
      // Keys are still recognised when the system's case conversion fails, as the known ones are
      // plain ASCII.
      LowerAscii(key);
    }
  } else {
    LowerAscii(key);
  }
  if (key == kConfigLevel) {
    SetLevel(ParseLevel(value));
  } else if (key == kConfigPrefix) {
    // The value is not looked at: the mere presence of this key turns the prefix on.
    m_prefix = true;
  } else if (key == kConfigFile) {
    // The first file opened stays in use; further entries of this kind are ignored. At level 0 no
    // file is created.
    if (!m_file && GetLevel() != 0) OpenLogFile(value);
  }
}

void CLog::OpenLogFile(const WString& value) {
  WString name;
  if (m_prefix) {
    // A number that differs from run to run keeps the files of earlier runs.
    const uint32_t number = m_tools ? static_cast<uint32_t>(m_tools->GetTickCount()) : 0;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "N%" PRIu32, number);
    for (const char* p = prefix; *p; ++p) name += static_cast<char16_t>(*p);
  }
  name += value;
  // The configuration may only name a file inside the local folder.
  if (!OS::CFileSystem::IsBareFileName(name.c_str())) return;
  try {
    ISmartPtr<OS::IFile> file =
        OS::CFileSystem::Instance().Open(name.c_str(), OS::CreateLocal, OS::AccessWrite);
    // The byte order mark of UTF-16 little-endian, the form in which EndLine writes the text.
    const uint8_t mark[2] = {0xFF, 0xFE};
    file->Write(mark, 2);
    m_file = std::move(file);
  } catch (const IException&) {
    m_file.Reset();  // lines go to the debugger output instead
  }
}

void CLog::CreateLineLock() {
  // Without a lock no line is ever started or sent, so a failure here silences the log rather than
  // letting threads mix their text.
  if (GetLevel() == 0 || m_lock || !m_tools) return;
  try {
    m_lock = m_tools->CreateLock();
  } catch (...) {
    m_lock = nullptr;
  }
}

void CLog::StartTimer() {
  // Relaxed order is enough, as the stamp stands alone and publishes no other data. Only the low
  // 32 bits of the tick count are kept.
  if (m_tools) m_stamp.store(static_cast<uint32_t>(m_tools->GetTickCount()), std::memory_order_relaxed);
}

uint32_t CLog::GetElapsed() const {
  if (!m_tools) return 0;
  return ElapsedSince(m_stamp.load(std::memory_order_relaxed), m_tools->GetTickCount());
}

void CLog::StartLine() {
  if (!m_lock) return;
  // The lock stays held until EndLine, because the Write methods append to the one shared buffer.
  // Each started line must therefore be ended, or other threads wait here.
  m_lock->Enter();
  m_line.clear();
}

void CLog::EndLine() {
  OS::ICriticalSection* lock = m_lock;
  if (!lock) return;
  try {
    if (m_file) {
      if constexpr (std::endian::native != std::endian::little) {
        // Swaps the bytes in place to match the file's mark. The buffer is unusable as text
        // afterwards, until the next StartLine clears it.
        for (char16_t& c : m_line) c = static_cast<char16_t>((c >> 8) | (c << 8));
      }
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_line.data());
      size_t left = m_line.size() * sizeof(char16_t);
      while (left != 0) {
        // The count handed to Write is 32 bits wide, so a huge line goes out in pieces. The limit
        // is even, so no character is split.
        const uint32_t piece = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
        m_file->Write(bytes, piece);
        bytes += piece;
        left -= piece;
      }
    } else if (m_tools) {
      m_tools->DebugOutput(m_line.c_str());
    }
  } catch (...) {
    // A full disk must not break the caller's work; the line is lost.
  }
  // Reached after a failed write too, since the handler above swallows the exception; otherwise
  // the lock would stay held.
  lock->Leave();
}

void CLog::AppendNarrow(const char* text, size_t length) {
  // The step through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (size_t i = 0; i < length; ++i) m_line += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
}

void CLog::WriteDouble(const double& value) {
  if (!CanAppend()) return;
  char buffer[50];
  // Large values switch to exponent form, since 1e308 in fixed form needs over 300 characters and
  // the buffer has 50. 1.5 gives "1.500 " and 1e8 gives "1.000e+08 ".
  const int n = std::snprintf(buffer, sizeof buffer, std::fabs(value) < 1e8 ? "%4.3f " : "%4.3e ", value);
  if (n > 0) AppendNarrow(buffer, std::strlen(buffer));
}

void CLog::WriteInt(const int32_t& value) {
  if (!CanAppend()) return;
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%" PRIi32 " ", value);
  AppendNarrow(buffer, std::strlen(buffer));
}

void CLog::WriteUInt(const uint32_t& value) {
  if (!CanAppend()) return;
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%" PRIu32 " ", value);
  AppendNarrow(buffer, std::strlen(buffer));
}

void CLog::WriteUInt64(const uint64_t& value) {
  if (!CanAppend()) return;
  char buffer[50];
  std::snprintf(buffer, sizeof buffer, "%" PRIu64 " ", value);
  AppendNarrow(buffer, std::strlen(buffer));
}

void CLog::WritePointer(const void* address) {
  if (!CanAppend()) return;
  char buffer[50];
  // Padded with zeros to the full pointer width: with 8-byte pointers, 0x1F is written as
  // "0x000000000000001F ".
  std::snprintf(buffer, sizeof buffer, "0x%0*" PRIXPTR " ", static_cast<int>(sizeof(void*) * 2),
                reinterpret_cast<uintptr_t>(address));
  AppendNarrow(buffer, std::strlen(buffer));
}

void CLog::WriteWide(const char16_t* text) {
  if (!CanAppend()) return;
  // A null pointer leaves a visible marker in the line instead of being dereferenced.
  m_line += text ? text : u"(null unicode str)";
}

void CLog::WriteNarrow(const char* text) {
  if (!CanAppend() || !m_tools) return;
  if (!text) text = "(null ansi str)";
  const size_t length = std::strlen(text);
  try {
    // The length is clamped to what the 32-bit parameter can carry. If the conversion throws, this
    // text is missing but the line goes on.
    m_line += m_tools->MultiByteToWide(text, length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length),
                                       OS::CodePageAnsi);
  } catch (...) {
  }
}

void CLog::WriteWideString(const WString& text) {
  if (!CanAppend()) return;
  m_line += text;
}

void CLog::WriteNarrowString(const AString& text) {
  if (!CanAppend() || !m_tools || text.empty()) return;
  try {
    m_line += m_tools->MultiByteToWide(
        text.data(), text.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(text.size()),
        OS::CodePageAnsi);
  } catch (...) {
  }
}

WString CLog::FormatTime(int32_t kind, const OS::SystemTime& t) {
  char buffer[60];
  // TimeOfDay gives text such as "09:05:07.007"; DateAndTime puts the day first and leaves out the
  // seconds. An unknown kind gives an empty string.
  switch (kind) {
    case TimeOfDay:
      std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.milliseconds);
      break;
    case DateAndTime:
      std::snprintf(buffer, sizeof buffer, "%02d.%02d.%4d %02d:%02d", t.day, t.month, t.year, t.hour,
                    t.minute);
      break;
    case LineFeed:
      return WString(u"\n");
    default:
      return WString();
  }
  WString out;
  for (const char* p = buffer; *p; ++p) out += static_cast<char16_t>(*p);
  return out;
}

void CLog::WriteTime(int32_t kind) {
  if (!CanAppend()) return;
  // Handled before the services are needed, so a line feed can be added without them.
  if (kind == LineFeed) {
    m_line += u'\n';
    return;
  }
  if (kind != TimeOfDay && kind != DateAndTime) return;
  if (!m_tools) return;
  try {
    OS::SystemTime now{};
    m_tools->GetSystemTime(now);
    // The clock value is shifted by the time zone offset before it is formatted, so lines carry
    // the zone's time.
    m_tools->AddMinutes(now, m_tools->GetTimeZoneOffset());
    m_line += FormatTime(kind, now);
  } catch (...) {
  }
}

// Shows the failed assertion and returns true only for the answer 8. Without system services, or
// when the message cannot be built or shown, it returns false and the program carries on.
bool CLog::Assert(const char* file, const char* function, int32_t line) {
  if (!m_tools) return false;
  try {
    const auto widen = [this](const char* text) {
      if (!text) return WString();
      const size_t n = std::strlen(text);
      return m_tools->MultiByteToWide(text, n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n),
                                      OS::CodePageAnsi);
    };
    char number[20];
    std::snprintf(number, sizeof number, "%" PRIi32, line);
    WString message(u"Debug Error!\n\nAssert in:\n File: ");
    message += widen(file);
    message += u"\n Function: ";
    message += widen(function);
    message += u"\n Line: ";
    for (const char* p = number; *p; ++p) message += static_cast<char16_t>(*p);
    message +=
        u"\n\nBreak program ?\nPress Abort to stop Program, Retry to Debug, Ignore to skip this assert.";
    // Cutting keeps the start, so overlong file or function names cost the closing instructions
    // first.
    if (message.size() > 1999) message.resize(1999);
    const int32_t answer = m_tools->ShowMessage(message.c_str(), u"TQ Engine core assert!", 0x119);
    if (answer == 8) return true;
    if (answer == 32) m_tools->Stop();
  } catch (...) {
  }
  return false;
}

}  // namespace TQ::Log
