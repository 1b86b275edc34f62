#pragma once
// The process-wide logger interface and the holder of one log line.

#include <cstdint>

namespace TQ {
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
  virtual void WriteTime(int32_t kind) = 0;

protected:
  ~ILog() = default;
};

class CLog {
public:
  // The process-wide logger, created on first use; null while it is being created.
  static ILog* Instance();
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

  LogLine& operator<<(const char16_t* text) { m_log->WriteWide(text); return *this; }
  LogLine& operator<<(const char* text) { m_log->WriteNarrow(text); return *this; }
  LogLine& operator<<(int32_t value) { m_log->WriteInt(value); return *this; }
  LogLine& operator<<(uint32_t value) { m_log->WriteUInt(value); return *this; }
  LogLine& operator<<(bool value) { m_log->WriteWide(value ? u"true" : u"false"); return *this; }

private:
  Log::ILog* m_log;
};

}  // namespace TQ
