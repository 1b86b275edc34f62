#pragma once
// One capture of level-2 log lines for the whole test binary: the logger takes its file once.

#include "tests/common/log_capture.h"

namespace TQ::PALM {

inline Testing::CLogCapture& MobiLogCapture() {
  static Testing::CLogCapture capture("mobi-log", 2);
  return capture;
}

}  // namespace TQ::PALM
