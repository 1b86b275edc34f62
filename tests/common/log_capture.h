#pragma once
// The process logger writing lines up to a level into a file of a private local folder, for tests
// of what the engine logs; Lines() gives the narrow text written since the last call.

#include <algorithm>
#include <string>

#include "engine/foundation/log.h"
#include "engine/os/system_tools.h"
#include "tests/common/file_bytes.h"
#include "tests/common/temp_folder.h"

namespace TQ::Testing {

class CLogCapture {
 public:
  CLogCapture(const char* prefix, int level) : m_folder(prefix) {
    OS::CSystemTools::Instance()->SetLocalFolder(WString(m_folder.Path().begin(), m_folder.Path().end()));
    m_log = dynamic_cast<Log::CLog*>(Log::CLog::Instance());
    if (m_log) {
      const std::string config = "loglevel:" + std::to_string(level) + ";logfile:capture.log";
      m_log->ApplyConfigText(WString(config.begin(), config.end()));
      m_log->CreateLineLock();
    }
  }
  ~CLogCapture() {
    if (m_log) m_log->Teardown();
  }
  CLogCapture(const CLogCapture&) = delete;
  CLogCapture& operator=(const CLogCapture&) = delete;

  bool Ok() const { return m_log && m_log->HasLogFile(); }
  std::string Lines() {
    const std::string bytes = ReadFileBytes(m_folder.File("capture.log"));
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(bytes[i]);
    std::string fresh = text.substr(std::min(m_seen, text.size()));
    m_seen = text.size();
    return fresh;
  }

 private:
  CTempFolder m_folder;
  Log::CLog* m_log = nullptr;
  size_t m_seen = 0;
};

}  // namespace TQ::Testing
