#pragma once
// What the form tests share: the form fixtures, documents opened through the public classes,
// saved bytes on disk for the peers, and the requests the loopback server logged.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/winrt/activation.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tests/common/run_program.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::PDF::FormsTesting {

using Platform::Test::RaisedBy;
using HResult = Platform::HResult;
constexpr HResult kOutOfRange = static_cast<HResult>(0x80074003u);
constexpr HResult kInvalidParam = static_cast<HResult>(0x80074007u);
constexpr HResult kInvalidUse = static_cast<HResult>(0x80074008u);

inline std::string FormFixture(const std::string& name) {
  return std::string(TQ_FORM_FIXTURE_DIR) + "/" + name;
}
inline std::string PkiFile(const std::string& name) { return std::string(TQ_PKI_DIR) + "/" + name; }

inline bool Have(const std::string& tool) {
  return Testing::RunProgram({"sh", "-c", "command -v " + tool}).status == 0;
}

inline Platform::CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

inline Platform::CRuntimePtr<SequentialStream> FileStream(const std::string& path, bool write = false) {
  return Factory()->GetImplementation()->CreateStreamFromPath(Platform::HString::FromUtf8(path), write);
}

inline Platform::CRuntimePtr<SequentialStream> BytesStream(const std::string& bytes) {
  return Factory()->CreateStreamFromBytes(Platform::PassArray<uint8_t>(
      reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
}

// What a stream holds, read through its public members.
inline std::string BytesOf(SequentialStream* stream) {
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Reset();
  if (!bytes.empty())
    stream->Read(Platform::FillArray<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()),
                                              static_cast<uint32_t>(bytes.size())));
  return bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline Platform::CRuntimePtr<Document> OpenDocument(const std::string& path) {
  Platform::CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
  doc->OpenFile(Platform::HString::FromUtf8(path));
  return doc;
}

// The document saved in full, as bytes.
inline std::string SavedBytes(Document* doc) {
  Platform::CRuntimePtr<SequentialStream> out = BytesStream(std::string());
  doc->Save(out.Get());
  return BytesOf(out.Get());
}

// The body of the last request the loopback server logged (its log is JSON lines), written to
// `path`; false when there is none.
inline bool LastRequestBody(const std::string& log, const std::string& path, std::string* method = nullptr,
                            std::string* target = nullptr) {
  const std::string script =
      "import json,sys\n"
      "r=[json.loads(l) for l in open(sys.argv[1]) if l.strip()]\n"
      "r=[e for e in r if e.get('event')=='request']\n"
      "if not r: sys.exit(1)\n"
      "open(sys.argv[2],'wb').write(r[-1]['body'].encode('latin-1'))\n"
      "print(r[-1]['method']); print(r[-1]['path'])\n";
  const Testing::ProgramResult result = Testing::RunProgram({"python3", "-c", script, log, path});
  if (result.status != 0) return false;
  const size_t newline = result.output.find('\n');
  if (method) *method = result.output.substr(0, newline);
  if (target)
    *target = result.output.substr(newline + 1, result.output.find('\n', newline + 1) - newline - 1);
  return true;
}

// Each test ends with no runtime object alive and the module unloadable.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_live = Platform::GetLiveObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(Platform::GetLiveObjectCount(), m_live) << "runtime objects left alive";
    EXPECT_TRUE(DllCanUnloadNow());
  }

 private:
  uint64_t m_live = 0;
};

}  // namespace TQ::UWP::PDF::FormsTesting
