#pragma once
// The process-wide logger and the holder of one log line.

#include <atomic>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

namespace OS {
class ICriticalSection;
class IFile;
class ISystemTools;
struct SystemTime;
}  // namespace OS

namespace Log {

enum TimeKind : int32_t { TimeOfDay = 1, DateAndTime = 2, LineFeed = 3 };

// Plain interface: the logger lives for the whole process and is not counted.
class ILog {
 public:
  virtual bool Assert(const char* file, const char* function, int32_t line) = 0;
  virtual bool IsLevel(int32_t level) const = 0;
  virtual int32_t GetLevel() const = 0;
  virtual void SetLevel(int32_t level) = 0;
  virtual void StartTimer() = 0;
  virtual uint32_t GetElapsed() const = 0;
  virtual void StartLine() = 0;
  virtual void EndLine() = 0;
  virtual void WriteDouble(const double& value) = 0;
  virtual void WriteInt(const int32_t& value) = 0;
  virtual void WriteUInt(const uint32_t& value) = 0;
  virtual void WriteUInt64(const uint64_t& value) = 0;
  virtual void WritePointer(const void* address) = 0;
  virtual void WriteWide(const char16_t* text) = 0;
  virtual void WriteNarrow(const char* text) = 0;
  virtual void WriteWideString(const WString& text) = 0;
  virtual void WriteNarrowString(const AString& text) = 0;
  virtual void WriteTime(int32_t kind) = 0;

 protected:
  ~ILog() = default;
};

// The logger. It is configured once, from the log configuration file of the local folder;
// without that file its level is 0 and nothing is ever written.
class CLog final : public ILog {
 public:
  // The process-wide logger, created on first use; null while it is being created, so that code
  // reached from the creation itself skips its lines.
  static ILog* Instance();

  // A logger at level 0 with no lock and no file. `tools` may be null.
  explicit CLog(OS::ISystemTools* tools);
  ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // Applies the configuration file's text (empty when there is none).
  void ReadConfig();
  // Applies a configuration text: CR, LF and blanks removed everywhere, then split at ";".
  void ApplyConfigText(WString text);
  // One "key:value" piece; malformed pieces and unknown keys are ignored.
  void ApplyConfigEntry(const WString& entry);
  // Creates the line lock when the level is not 0. Without it nothing is ever written.
  void CreateLineLock();
  // Drops the file, the lock and the buffer; the logger stays reachable and writes nothing.
  void Teardown();
  bool HasLogFile() const { return static_cast<bool>(m_file); }

  // The text of a time kind for a local calendar record (empty for unknown kinds).
  static WString FormatTime(int32_t kind, const OS::SystemTime& local);
  // Milliseconds from `stamp` to the low 32 bits of `ticks`, across one wrap of the 32-bit count.
  static uint32_t ElapsedSince(uint32_t stamp, uint64_t ticks) {
    return static_cast<uint32_t>(ticks) - stamp;
  }

  bool Assert(const char* file, const char* function, int32_t line) override;
  bool IsLevel(int32_t level) const override { return m_level.load(std::memory_order_relaxed) >= level; }
  int32_t GetLevel() const override { return m_level.load(std::memory_order_relaxed); }
  void SetLevel(int32_t level) override { m_level.store(level, std::memory_order_relaxed); }
  void StartTimer() override;
  uint32_t GetElapsed() const override;
  void StartLine() override;
  void EndLine() override;
  void WriteDouble(const double& value) override;
  void WriteInt(const int32_t& value) override;
  void WriteUInt(const uint32_t& value) override;
  void WriteUInt64(const uint64_t& value) override;
  void WritePointer(const void* address) override;
  void WriteWide(const char16_t* text) override;
  void WriteNarrow(const char* text) override;
  void WriteWideString(const WString& text) override;
  void WriteNarrowString(const AString& text) override;
  void WriteTime(int32_t kind) override;

 private:
  bool CanAppend() const { return m_lock != nullptr && m_level.load(std::memory_order_relaxed) != 0; }
  void AppendNarrow(const char* text, size_t length);
  void OpenLogFile(const WString& name);

  std::atomic<int32_t> m_level{0};
  WString m_line;
  OS::ISystemTools* m_tools;
  OS::ICriticalSection* m_lock = nullptr;
  ISmartPtr<OS::IFile> m_file;
  bool m_prefix = false;
  std::atomic<uint32_t> m_stamp{0};
};

}  // namespace Log

// Holds one log line: starts it on construction and ends it on destruction, also while an
// exception unwinds. The caller checks Instance() and IsLevel() before making one.
class LogLine {
 public:
  explicit LogLine(Log::ILog* log) : m_log(log) { m_log->StartLine(); }
  ~LogLine() { m_log->EndLine(); }
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  LogLine& operator<<(const char16_t* text) {
    m_log->WriteWide(text);
    return *this;
  }
  LogLine& operator<<(const char* text) {
    m_log->WriteNarrow(text);
    return *this;
  }
  LogLine& operator<<(const WString& text) {
    m_log->WriteWideString(text);
    return *this;
  }
  LogLine& operator<<(const AString& text) {
    m_log->WriteNarrowString(text);
    return *this;
  }
  LogLine& operator<<(int32_t value) {
    m_log->WriteInt(value);
    return *this;
  }
  LogLine& operator<<(uint32_t value) {
    m_log->WriteUInt(value);
    return *this;
  }
  LogLine& operator<<(bool value) {
    m_log->WriteWide(value ? u"true" : u"false");
    return *this;
  }

 private:
  Log::ILog* m_log;
};

}  // namespace TQ
