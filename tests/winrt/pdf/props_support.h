#pragma once
// What the tests of the document properties and resources share: engine documents opened from
// the runtime fixtures and saved into the test's folder, the peers run on the saved files, and
// the check that every test leaves no runtime object alive and the library unloadable.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/activation.h"
#include "tests/platform/rt/rt_test_support.h"

namespace TQ::UWP::PDF::Test {

inline std::string Fixture(const std::string& name) {
  return std::string(TQ_RUNTIME_FIXTURE_DIR) + "/" + name;
}

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

inline ISmartPtr<::TQ::PDF::CDoc> OpenDoc(const std::string& path) {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  doc->OpenFile(Wide(path).c_str(), 0);
  return doc;
}

inline std::string SaveDoc(::TQ::PDF::CDoc* doc, const std::string& name) {
  // Named after the process too: test binaries of other builds may save beside this one.
  const std::string path = ::testing::TempDir() + "props_" + std::to_string(getpid()) + "_" + name;
  doc->SaveFile(Wide(path).c_str());
  return path;
}

inline bool HasTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The standard output of a shell command.
inline std::string RunPeer(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The catalog of a file as qpdf shows it.
inline std::string CatalogByQpdf(const std::string& path) {
  const std::string trailer = RunPeer("qpdf --show-object=trailer '" + path + "'");
  std::smatch root;
  if (!std::regex_search(trailer, root, std::regex(R"(/Root (\d+) 0 R)"))) return {};
  return RunPeer("qpdf --show-object=" + root[1].str() + " '" + path + "'");
}

// The file as qpdf writes it in its text form: uncompressed, without object streams.
inline std::string QdfText(const std::string& path) {
  return RunPeer("qpdf --qdf --object-streams=disable '" + path + "' -");
}

// The engine error code a call raised, 0 for none.
inline int32_t EngineErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const IException& e) {
    return e.GetCode();
  }
  return 0;
}

#define TQ_REQUIRE_TOOL(tool) \
  if (!::TQ::UWP::PDF::Test::HasTool(tool)) GTEST_SKIP() << tool << " is not installed"

// Every test ends with no runtime object alive and the library free to unload.
class PdfRuntimeTest : public Platform::Test::RtTest {
 protected:
  void TearDown() override {
    Platform::Test::RtTest::TearDown();
    EXPECT_TRUE(DllCanUnloadNow());
  }
};

}  // namespace TQ::UWP::PDF::Test
