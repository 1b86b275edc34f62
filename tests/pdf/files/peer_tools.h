#pragma once
// Running the peer tools (qpdf, mutool, poppler) on files the tests wrote or generated.

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace TQ {
namespace PDF {
namespace Test {

struct ToolResult {
  int status;
  std::string output;
};

// Runs a shell command (arguments are our own file names) and collects its standard output
// and, unless `errors` is false, its error output.
inline ToolResult RunTool(const std::string& command, bool errors = true) {
  ToolResult result{-1, {}};
  FILE* pipe = popen((command + (errors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
