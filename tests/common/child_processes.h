#pragma once
// The processes a test's own process started, by program name: for the helper processes the
// engine starts, kills and reaps.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace TQ::Testing {

// The processes this one started whose program has `name`: the running ones, and with
// `withUnreaped` those that have ended and were not waited for as well.
inline std::vector<pid_t> ChildrenNamed(const std::string& name, bool withUnreaped = false) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) continue;
    if (line.substr(open + 1, close - open - 1) != name.substr(0, 15)) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && (withUnreaped || state != 'Z'))
      found.push_back(static_cast<pid_t>(std::stol(id)));
  }
  return found;
}

}  // namespace TQ::Testing
