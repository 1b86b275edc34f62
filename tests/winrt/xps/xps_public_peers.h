#pragma once
// Packages of the public XPS classes written to files and read by the peers of
// xps_package_peer.py: one fact per line, "key value".

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/stream.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/xps/xps_fixtures.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/xps/package.h"

namespace TQ::UWP::XPS::Testing {

inline Platform::CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

inline ::TQ::Testing::CTempFolder& Work() {
  static ::TQ::Testing::CTempFolder folder("xps-public-peers");
  return folder;
}

inline Platform::CRuntimePtr<Package> OpenFixture(const std::string& name) {
  Platform::CRuntimePtr<Platform::CByteStream> file =
      Platform::CByteStream::OpenFile(::TQ::Testing::XpsFixture(name), false);
  EXPECT_TRUE(file) << name;
  Platform::CRuntimePtr<Package> package = Factory()->CreateXPSPackage();
  package->Open(Factory()->CopyStream(file.Get()).Get());
  return package;
}

// The package saved through the public Save into the work folder; the file's path.
inline std::string SaveToFile(Package* package, const std::string& name) {
  Platform::CRuntimePtr<SequentialStream> stream = Factory()->CreateStream();
  package->Save(stream.Get());
  IStream* engine = stream->GetEngineStream();
  std::string bytes(static_cast<size_t>(engine->GetSize()), '\0');
  engine->Rewind();
  if (!bytes.empty()) engine->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return Work().Write(name, bytes);
}

// Every "key value" line of the peer script's answer, the values of each key in order.
inline std::map<std::string, std::vector<std::string>> Peer(const std::vector<std::string>& args) {
  std::vector<std::string> command{"/usr/bin/python3", TQ_XPS_PEER_SCRIPT};
  command.insert(command.end(), args.begin(), args.end());
  const auto done = ::TQ::Testing::RunProgram(command, false);
  EXPECT_EQ(done.status, 0) << args[0] << ": " << done.output;
  std::map<std::string, std::vector<std::string>> facts;
  std::istringstream lines(done.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    facts[line.substr(0, space)].push_back(line.substr(space + 1));
  }
  return facts;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace TQ::UWP::XPS::Testing
