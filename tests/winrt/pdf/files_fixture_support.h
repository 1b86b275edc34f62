#pragma once
// What the file, font and image tests share: the generated test files, engine documents opened
// from them, the peers' output, and streams at the public boundary.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/rt_object.h"

namespace TQ::UWP::PDF::Testing {

inline std::string FixturePath(const char* name) { return std::string(TQ_RUNTIME_FIXTURE_DIR) + "/" + name; }

inline std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  const Platform::HString s = Platform::HString::FromUtf8(utf8);
  return std::u16string(s.View());
}

inline ISmartPtr<::TQ::PDF::CDoc> OpenFixture(const char* name) {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  doc->OpenFile(Wide(FixturePath(name)).c_str(), 1u << 30);
  return doc;
}

// The standard output of a shell command, and whether it ran.
inline bool RunPeer(const std::string& command, std::string& out) {
  out.clear();
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0;
}

inline bool HaveTool(const char* tool) {
  std::string out;
  return RunPeer(std::string("command -v ") + tool, out);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A public stream over a new memory stream, and its bytes.
inline Platform::CRuntimePtr<SequentialStream> MemoryStream(const std::string& bytes = std::string()) {
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (!bytes.empty()) {
    memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    memory->Rewind();
  }
  return SequentialStream::Create(ISmartPtr<IStream>(memory.Get()));
}

inline std::string BytesOf(SequentialStream* stream) {
  IStream* engine = stream->GetEngineStream();
  const uint64_t size = engine->GetSize();
  std::string bytes(static_cast<size_t>(size), '\0');
  engine->Rewind();
  if (size) engine->Read(bytes.data(), static_cast<uint32_t>(size));
  return bytes;
}

// A private folder for saved files and peer output, removed at the end.
class CScratch {
 public:
  CScratch() {
    char pattern[] = "/tmp/tq-files-XXXXXX";
    m_dir = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~CScratch() {
    std::string out;
    RunPeer("rm -rf '" + m_dir + "'", out);
  }
  std::string operator/(const std::string& name) const { return m_dir + "/" + name; }
  const std::string& Dir() const { return m_dir; }

 private:
  std::string m_dir;
};

// Each test ends with no runtime object alive and the module unloadable.
class RuntimeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { m_live = Platform::GetLiveObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(Platform::GetLiveObjectCount(), m_live) << "runtime objects left alive";
    if (m_live == 0) {
      EXPECT_TRUE(DllCanUnloadNow());
    }
  }

 private:
  uint64_t m_live = 0;
};

}  // namespace TQ::UWP::PDF::Testing
