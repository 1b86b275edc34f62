#pragma once
// SANE configured for a test: its own configuration folder, whose dll.conf names SANE's test
// backend and the test's own (double/slow_sane_backend.c, found on the library path), and whose
// test.conf is the installed one with the status the test backend's reads answer. The scanning
// processes started afterwards read it.

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/temp_folder.h"

namespace TQ::Testing {

inline void UseTestBackends(const CTempFolder& config, const std::string& readStatus = "Default") {
  config.Write("dll.conf", "test\ntqslow\n");
  std::ifstream installed("/etc/sane.d/test.conf");
  std::ostringstream conf;
  for (std::string line; std::getline(installed, line);)
    conf << (line.rfind("read-status-code", 0) == 0 ? "read-status-code \"" + readStatus + "\"" : line)
         << "\n";
  config.Write("test.conf", conf.str());
  setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
  // SANE's dll backend looks for backends on the library path first.
  const std::string ours = TQ_SLOW_SANE_DIR;
  const char* path = getenv("LD_LIBRARY_PATH");
  if (!path || std::string(path).rfind(ours, 0) != 0)
    setenv("LD_LIBRARY_PATH", (ours + (path ? ":" + std::string(path) : "")).c_str(), 1);
}

}  // namespace TQ::Testing
