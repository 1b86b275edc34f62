#pragma once
// The XPS fixture packages of make_xps_fixtures.py, written once per test binary into a
// temporary folder.

#include <gtest/gtest.h>

#include <string>

#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Testing {

inline std::string XpsFixture(const std::string& name) {
  static CTempFolder folder("xps-fixtures");
  static const std::string dir = [] {
    const std::string path = folder.File("fixtures");
    const auto made = RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir + "/" + name;
}

}  // namespace TQ::Testing
