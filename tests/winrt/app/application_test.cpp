// The SDK entry and the application object: one process-wide application with the same
// settings and factory, Close, document identity over the one engine handle, and the companion
// modules' loading rules.

#include "tq/uwp/application.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/documents/image_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/records/base_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/app/application_impl.h"
#include "engine/winrt/app/companion_module.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/app_settings.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace TQ::UWP {
namespace {

using namespace Platform;
using Platform::Test::RaisedBy;
using ApplicationTest = Platform::Test::RtTest;

// A runtime object standing for an engine document, as every document class does through its
// implementation: the engine handle of the Document family over a counted engine document.
class CDocumentStandIn final : public TRtObject<IRuntimeObject, IEngineWrapper>, public IEngineHandle {
 public:
  explicit CDocumentStandIn(::TQ::IBaseDocument* document) : m_document(document) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.Test.DocumentStandIn"; }
  IEngineHandle* GetEngineHandle() const noexcept override { return const_cast<CDocumentStandIn*>(this); }
  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::Document; }
  void* GetEnginePointer() const noexcept override { return m_document.Get(); }
  const void* GetEngineIdentity() const noexcept override {
    return dynamic_cast<const void*>(m_document.Get());
  }

 private:
  ISmartPtr<::TQ::IBaseDocument> m_document;
};

// An object of the family of streams, to tell families apart.
class CStreamStandIn final : public TRtObject<IRuntimeObject, IEngineWrapper>, public IEngineHandle {
 public:
  explicit CStreamStandIn(void* pointer) : m_pointer(pointer) {}
  const char16_t* GetClassName() const noexcept override { return u"TQ.Test.StreamStandIn"; }
  IEngineHandle* GetEngineHandle() const noexcept override { return const_cast<CStreamStandIn*>(this); }
  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::Stream; }
  void* GetEnginePointer() const noexcept override { return m_pointer; }

 private:
  void* m_pointer;
};

class CForeign final : public CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"TQ.Test.Foreign"; }
};

TEST_F(ApplicationTest, OneApplicationWithTheSameSettingsAndFactory) {
  auto a = PDFOrvaneSDK::GetApplication();
  auto b = PDFOrvaneSDK::GetApplication();
  ASSERT_TRUE(a);
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(a->GetSettings().Get(), b->GetSettings().Get());
  EXPECT_EQ(a->GetFactory().Get(), a->GetFactory().Get());
  EXPECT_EQ(a->GetVersion().View(), std::u16string_view(u"13.4.1"));
  EXPECT_EQ(PDFOrvaneSDK::GetOCRTools().Get(), nullptr);
  EXPECT_EQ(PDFOrvaneSDK::GetJSTools().Get(), nullptr);
  // The SDK object itself is activatable and has no members of its own.
  EXPECT_TRUE(PDFOrvaneSDK::Create());
}

TEST_F(ApplicationTest, ACloseDropsSettingsAndFactoryAndEveryMemberThenRaisesClosed) {
  auto application = Impl::CApplication::MakeForSweep();
  auto factory = application->GetFactory();
  application->Close();
  application->Close();
  EXPECT_EQ(RaisedBy([&] { application->GetSettings(); }), kObjectClosed);
  EXPECT_EQ(RaisedBy([&] { application->GetVersion(); }), kObjectClosed);
  EXPECT_EQ(RaisedBy([&] { application->WriteLog(HString(u"x"), 1); }), kObjectClosed);
  EXPECT_EQ(application->GetImplementation()->AcquireModule(Impl::CompanionKind::OCR).Get(), nullptr);
  // A factory handed out before stays usable: it is the application that closed.
  EXPECT_TRUE(factory->CreateStream());
}

TEST_F(ApplicationTest, IsSameDocumentComparesEngineDocuments) {
  IAppFactory* engine = CApp::Instance()->GetFactory();
  ISmartPtr<IImageDocument> first = engine->CreateImageDocument();
  ISmartPtr<IImageDocument> second = engine->CreateImageDocument();
  auto one = NewRtObject<CDocumentStandIn>(first.Get());
  auto again = NewRtObject<CDocumentStandIn>(first.Get());
  auto other = NewRtObject<CDocumentStandIn>(second.Get());
  auto stream = NewRtObject<CStreamStandIn>(first.Get());
  auto foreign = NewRtObject<CForeign>();
  auto colour = tq_color_i_rgb::Create(1, 2, 3);
  auto colour2 = tq_color_i_rgb::Create(1, 2, 3);
  IRuntimeObject* colourObject = colour.Get();
  struct Case {
    const char* name;
    IRuntimeObject* a;
    IRuntimeObject* b;
    bool same;
  } cases[] = {
      {"two wrappers of one document", one.Get(), again.Get(), true},
      {"the same wrapper twice", one.Get(), one.Get(), true},
      {"different documents", one.Get(), other.Get(), false},
      {"two nulls", nullptr, nullptr, true},
      {"a document and null", one.Get(), nullptr, false},
      {"null and a document", nullptr, one.Get(), false},
      {"a foreign object and null", foreign.Get(), nullptr, false},
      {"two foreign objects", foreign.Get(), foreign.Get(), false},
      {"two colour objects", colourObject, colour2.Get(), false},
      {"a document and a colour", one.Get(), colourObject, false},
      {"a document and another family over the same pointer", one.Get(), stream.Get(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Application::IsSameDocument(c.a, c.b), c.same);
  }
  EXPECT_EQ(UnwrapEngine<::TQ::IBaseDocument>(one.Get(), EngineFamily::Document), first.Get());
  EXPECT_EQ(UnwrapEngine<::TQ::IBaseDocument>(stream.Get(), EngineFamily::Document), nullptr);
  EXPECT_EQ(UnwrapEngine<::TQ::IBaseDocument>(colourObject, EngineFamily::Document), nullptr);
}

// The module folders of this build, with links that lead outside them.
class CompanionModules : public ApplicationTest {
 protected:
  static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  static std::string Good() { return std::string(TQ_COMPANION_DIR) + "/good"; }
  static std::string Bad() { return std::string(TQ_COMPANION_DIR) + "/bad"; }
  static constexpr const char* kName = "libtq-ocr.so";
};

TEST_F(CompanionModules, OnlyAModuleInTheFolderWithOurAbiLoads) {
  namespace fs = std::filesystem;
  const std::string linked = std::string(TQ_COMPANION_DIR) + "/linked-" + std::to_string(getpid());
  fs::create_directories(linked);
  fs::remove(linked + "/" + kName);
  fs::create_symlink(Good() + "/" + kName, linked + "/" + kName);
  struct Case {
    const char* name;
    std::u16string folder;
    std::string file;
    bool loads;
  } cases[] = {
      {"the module in the install folder", Wide(Good()), kName, true},
      {"another ABI version", Wide(Bad()), kName, false},
      {"a name with a folder part", Wide(Bad()), std::string("../good/") + kName, false},
      {"an absolute name", Wide(Bad()), Good() + "/" + kName, false},
      {"a relative install folder", u"tests/companion/good", kName, false},
      {"no install folder", u"", kName, false},
      {"a link that leads out of the folder", Wide(linked), kName, false},
      {"a module that is not there", Wide(Good()), "libnone.so", false},
      {"dot dot", Wide(Good()), "..", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CCompanionModule> module = CCompanionModule::Load(c.folder, c.file);
    EXPECT_EQ(module.Get() != nullptr, c.loads);
  }
  fs::remove_all(linked);
}

TEST_F(CompanionModules, ConcurrentFirstCallsLoadOnceAndObjectsKeepTheModuleMapped) {
  IAppSettings* settings = CApp::Instance()->GetSettings();
  const std::u16string before = settings->GetResourceFolder();
  settings->SetResourceFolder(Wide(Good()).c_str());
  auto application = Impl::CApplication::MakeForSweep();
  Impl::CApplication* impl = application->GetImplementation();
  std::vector<CCompanionModule*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { seen[i] = impl->AcquireModule(Impl::CompanionKind::OCR).Get(); });
  for (auto& t : threads) t.join();
  settings->SetResourceFolder(before.c_str());
  ASSERT_NE(seen[0], nullptr);
  for (CCompanionModule* m : seen) EXPECT_EQ(m, seen[0]);
  // The script host is not in the folder: null, and tried again on the next call.
  EXPECT_EQ(impl->AcquireModule(Impl::CompanionKind::Script).Get(), nullptr);

  ISmartPtr<CCompanionModule> held = impl->AcquireModule(Impl::CompanionKind::OCR);
  auto answer = reinterpret_cast<int32_t (*)()>(held->FindEntry("TQDoubleAnswer"));
  ASSERT_NE(answer, nullptr);
  application->Close();
  application = nullptr;
  // The application has let go; the object made from the module still holds it.
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(held->FindEntry("NoSuchEntry"), nullptr);
}

}  // namespace
}  // namespace TQ::UWP
