#pragma once
// The compound files and protected packages that make_office_fixtures.py writes (once per test
// binary, into a temporary folder, checked there with olefile and msoffcrypto-tool).

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/foundation/streams/stream.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Testing {

inline CTempFolder& OfficeTemp() {
  static CTempFolder folder("office-fixtures-" + std::to_string(getpid()));
  return folder;
}

// A file the canary entity names: its bytes must appear in no output.
inline const std::string& CanaryPath() {
  static const std::string path = OfficeTemp().Write("canary.txt", "CANARY-7f3a91-bytes-of-a-private-file");
  return path;
}

inline const std::string& OfficeFixtureFolder() {
  static const std::string dir = [] {
    const std::string path = OfficeTemp().File("fixtures");
    const auto made =
        RunProgram({"/usr/bin/python3", TQ_OFFICE_FIXTURES_SCRIPT, path, "--canary", CanaryPath()});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

inline std::string OfficeFixture(const std::string& name) { return OfficeFixtureFolder() + "/" + name; }

}  // namespace TQ::Testing
