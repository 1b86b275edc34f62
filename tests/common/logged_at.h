#pragma once
// What the engine log writes while an action runs: without a log file it writes to standard
// error, which is captured here.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/foundation/log.h"

namespace TQ::Testing {

// Standard error of `action`, with the engine log at `level`.
template <class F>
std::string LoggedAt(int32_t level, F&& action) {
  auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
  const int32_t before = log->GetLevel();
  log->SetLevel(level);
  log->CreateLineLock();
  testing::internal::CaptureStderr();
  action();
  std::string output = testing::internal::GetCapturedStderr();
  log->SetLevel(before);
  return output;
}

}  // namespace TQ::Testing
