#pragma once
// What the script bridge tests share: an application whose install folder holds one of the
// stand-in host modules, the script test form opened through the public classes, and each test
// ending with no runtime object alive.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/winrt/app/application_impl.h"
#include "engine/winrt/js/js_tools_impl.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/js/js_app.h"
#include "tq/uwp/js/js_doc.h"
#include "tq/uwp/js/js_tools.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::JS::Testing {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using HResult = Platform::HResult;
using PdfDocument = ::TQ::UWP::PDF::Document;
constexpr HResult kInvalidParam = static_cast<HResult>(0x80074007u);
constexpr HResult kInvalidUse = static_cast<HResult>(0x80074008u);
constexpr HResult kInvalidCast = static_cast<HResult>(0x80004002u);

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline std::string HostDir(const char* name) { return std::string(TQ_JS_HOST_DIR) + "/" + name; }
inline std::string ScriptFixture(const std::string& name) {
  return std::string(TQ_SCRIPT_FIXTURE_DIR) + "/" + name;
}
inline HString H(const char* text) { return HString::FromUtf8(text); }

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_live = Platform::GetLiveObjectCount();
    m_folder = CApp::Instance()->GetSettings()->GetResourceFolder();
  }
  void TearDown() override {
    CApp::Instance()->GetSettings()->SetResourceFolder(m_folder.c_str());
    EXPECT_EQ(Platform::GetLiveObjectCount(), m_live) << "runtime objects left alive";
    EXPECT_TRUE(DllCanUnloadNow());
  }
  // A new application (not the process-wide one) loading modules from `folder`.
  static CRuntimePtr<Application> AppIn(const std::string& folder) {
    CApp::Instance()->GetSettings()->SetResourceFolder(Wide(folder).c_str());
    return ::TQ::UWP::Impl::CApplication::MakeForSweep();
  }
  static CRuntimePtr<JSTools> ToolsOf(Application* application) {
    return Impl::MakeJSTools(application->GetImplementation());
  }
  static CRuntimePtr<PdfDocument> Open(const std::string& path) {
    CRuntimePtr<PdfDocument> doc = PDFOrvaneSDK::GetApplication()->GetFactory()->CreatePDFDocument();
    doc->OpenFile(HString::FromUtf8(path));
    return doc;
  }

 private:
  uint64_t m_live = 0;
  std::u16string m_folder;
};

}  // namespace TQ::UWP::JS::Testing
