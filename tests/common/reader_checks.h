#pragma once
// What independent readers say of a written PDF: qpdf's structure check and the warnings mutool
// gives while drawing every page.

#include <sstream>
#include <string>

#include "tests/common/run_program.h"

namespace TQ::Testing {

// qpdf --check passes without a warning.
inline bool QpdfClean(const std::string& path) {
  const ProgramResult checked = RunProgram({"qpdf", "--check", path});
  return checked.status == 0 && checked.output.find("WARNING") == std::string::npos;
}

// The warnings mutool draw gives for every page of the file (drawn to `pattern`, a file name
// with %d), but for the one about its own build.
inline std::string MutoolWarnings(const std::string& path, const std::string& pattern) {
  std::istringstream lines(RunProgram({"mutool", "draw", "-o", pattern, path}).output);
  std::string warnings;
  for (std::string line; std::getline(lines, line);)
    if (line.find("warning") != std::string::npos &&
        line.find("ICC support is not available") == std::string::npos)
      warnings += line + "\n";
  return warnings;
}

}  // namespace TQ::Testing
