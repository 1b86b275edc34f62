// The application settings and factory through their public classes: values forwarded to the
// engine settings, the page-range static, the stream creators, and downloads against a loopback
// server (endless bodies, redirect loops, credentials over plain http).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/platform_streams.h"
#include "tests/common/loopback_server.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/app_settings.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_cmyk.h"
#include "tq/uwp/tq_color_i_g.h"
#include "tq/uwp/tq_color_i_rgb.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/tq_color_n.h"
#include "tests/common/cpu_time.h"

namespace TQ::UWP {
namespace {

using namespace Platform;
using Platform::Test::RaisedBy;
using SettingsTest = Platform::Test::RtTest;

constexpr HResult kInvalidParam = static_cast<HResult>(0x80074007u);
constexpr HResult kInvalidUse = static_cast<HResult>(0x80074008u);
constexpr HResult kNotBuilt = static_cast<HResult>(0x80074006u);
constexpr HResult kPathNotFound = static_cast<HResult>(0x80070003u);
constexpr HResult kOutOfMemoryCode = static_cast<HResult>(0x8007000Eu);

CRuntimePtr<AppSettings> Settings() { return PDFOrvaneSDK::GetApplication()->GetSettings(); }
CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

std::vector<uint8_t> Content(const CRuntimePtr<SequentialStream>& stream) {
  IStream* engine = stream->GetEngineStream();
  std::vector<uint8_t> bytes(static_cast<size_t>(engine->GetSize()));
  const uint64_t at = engine->GetPosition();
  engine->Seek(0, SeekFromStart);
  if (!bytes.empty()) engine->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  engine->Seek(at, SeekFromStart);
  return bytes;
}

TEST_F(SettingsTest, ValuesReachTheEngineSettingsAndBadPutsKeepTheOldValue) {
  auto settings = Settings();
  const int32_t language = settings->GetLanguage();
  settings->PutLanguage(0x6465);  // de
  EXPECT_EQ(CApp::Instance()->GetSettings()->GetLanguage(), 0x6465);
  EXPECT_EQ(RaisedBy([&] { settings->PutLanguage(0x7878); }), kInvalidUse);
  EXPECT_EQ(settings->GetLanguage(), 0x6465);
  settings->PutLanguage(language);

  const Color colour = settings->GetDrawingColor();
  settings->PutDrawingColor(Color{0x80, 10, 20, 30});
  EXPECT_EQ(settings->GetDrawingColor(), (Color{255, 10, 20, 30}));
  EXPECT_EQ(CApp::Instance()->GetSettings()->GetRenderColor()[0], 2);
  settings->PutDrawingColor(colour);

  settings->PutAuxiliaryText(HString());
  EXPECT_EQ(settings->GetAuxiliaryText().Length(), 0u);
  settings->PutFileServiceOption(7);
  EXPECT_EQ(settings->GetFileServiceOption(), 0);
  const int32_t modeA = settings->GetDrawingModeA();
  settings->PutDrawingModeA(-3);
  EXPECT_EQ(CApp::Instance()->GetSettings()->GetRenderOption1(), -3);
  settings->PutDrawingModeA(modeA);
  EXPECT_EQ(RaisedBy([&] { settings->PutResourceFolder(HString()); }), kInvalidParam);
  int32_t w = -1, s = -1, t = -1;
  EXPECT_TRUE(settings->FindFontSubstitute(HString(u"NoSuchFontAnywhere-Ünï"), w, s, t).IsEmpty());
  EXPECT_EQ(w, -1);
  EXPECT_EQ(RaisedBy([&] { settings->FindFontSubstitute(HString(), w, s, t); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { settings->AddCustomFont(HString(u"F"), nullptr); }), kInvalidParam);
  auto colourObject = tq_color_n::Create();
  EXPECT_EQ(RaisedBy([&] { settings->AddCustomFont(HString(u"F"), colourObject.Get()); }), kInvalidUse);
  EXPECT_EQ(settings->GetUrlBodyLimit(), CAppSettings::kDefaultUrlBodyLimit);
  EXPECT_FALSE(settings->GetBasicAuthOverHttp());
}

TEST_F(SettingsTest, ParsePageRangesGivesZeroBasedPagesOrNothing) {
  struct Case {
    const char16_t* text;
    uint32_t pages;
    std::vector<uint32_t> expected;
  } cases[] = {
      {u"1-3,5", 10, {0, 1, 2, 4}},
      {u"3-1", 10, {2, 1, 0}},
      {u"8-", 10, {7, 8, 9}},
      {u"1,,2", 10, {}},
      {u"1,2,", 10, {}},
      {u"1 2", 10, {}},
      {u"", 10, {}},
      {u"99999999999999999999-1", 3, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    ReceiveArray<uint32_t> got = AppSettings::ParsePageRanges(HString(c.text), c.pages);
    EXPECT_EQ(std::vector<uint32_t>(got.Data(), got.Data() + got.Size()), c.expected);
  }
  // A megabyte of range text is refused or parsed, never more than that.
  std::u16string huge(1 << 20, u'1');
  EXPECT_EQ(AppSettings::ParsePageRanges(HString(huge.c_str()), 5).Size(), 0u);
}

TEST_F(SettingsTest, FactoryCreatorsGiveNewObjectsAndRaiseAsTheEngineDoes) {
  auto factory = Factory();
  auto a = factory->CreateStream();
  auto b = factory->CreateStream();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(factory->CreateStreamFromBytes(PassArray<uint8_t>()).Get()->GetSize(), 0u);
  const uint8_t bytes[] = {1, 2, 3};
  auto fromBytes = factory->CreateStreamFromBytes(PassArray<uint8_t>(bytes, 3));
  EXPECT_EQ(fromBytes->GetEngineStream()->GetPosition(), 3u);
  EXPECT_EQ(RaisedBy([&] { factory->CreateBarcode(0); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { factory->CreateBarcode(4); }), kInvalidParam);
  EXPECT_EQ(factory->CreateBarcode(1)->GetKind(), 1);
  EXPECT_TRUE(factory->CreateTextDocument());
  EXPECT_EQ(RaisedBy([&] { factory->LoadInkImage(nullptr); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { factory->CreateStreamFromUrl(HString(), HString(u"q"), HString(), HString()); }),
            kInvalidParam);
}

TEST_F(SettingsTest, CopyStreamReadsTheWholePlatformStreamAndRewinds) {
  std::vector<uint8_t> content(300000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
  const std::string path = ::testing::TempDir() + "/tq_copy_stream_" + std::to_string(getpid()) + ".bin";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }
  auto platform = CByteStream::OpenFile(path, false);
  std::remove(path.c_str());
  CRuntimePtr<SequentialStream> copy;
  ASSERT_EQ(RaisedBy([&] { copy = Factory()->CopyStream(platform.Get()); }), kOk);
  EXPECT_EQ(Content(copy), content);
  EXPECT_EQ(copy->GetEngineStream()->GetPosition(), 0u);
  platform->Seek(0);
  auto background = Factory()->CopyStreamInBackground(platform.Get());
  EXPECT_EQ(Content(background), content);
  EXPECT_EQ(Factory()->CopyStream(nullptr)->GetSize(), 0u);
}

TEST_F(SettingsTest, CopyStreamsOnAUserInterfaceThreadCopyWhereAWaitOfTheCallersOwnIsRefused) {
  std::vector<uint8_t> content(70000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 13 + 1);
  const std::string path = ::testing::TempDir() + "/tq_copy_ui_" + std::to_string(getpid()) + ".bin";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }
  std::thread ui([&] {
    auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
    auto platform = CByteStream::OpenFile(path, false);
    CRuntimePtr<SequentialStream> copy, background;
    EXPECT_EQ(RaisedBy([&] { copy = Factory()->CopyStream(platform.Get()); }), kOk);
    platform->Seek(0);
    EXPECT_EQ(RaisedBy([&] { background = Factory()->CopyStreamInBackground(platform.Get()); }), kOk);
    // The thread's own wait for the same copy is what the factory steps around.
    auto action = Factory()->CreateStream()->LoadFromStreamAsync(platform.Get());
    EXPECT_EQ(RaisedBy([&] { action->Wait(std::chrono::seconds(1)); }), kWrongThread);
    std::thread([&] { action->Wait(std::chrono::seconds(60)); }).join();
    action.Reset();
    ASSERT_TRUE(copy && background);
    EXPECT_EQ(Content(copy), content);
    EXPECT_EQ(Content(background), content);
  });
  ui.join();
  std::remove(path.c_str());
}

class Downloads : public SettingsTest {
 protected:
  static void SetUpTestSuite() {
    const std::string log = ::testing::TempDir() + "/tq_factory_http_" + std::to_string(getpid()) + ".log";
    std::remove(log.c_str());
    s_server = new Testing::CLoopbackServer(log, {});
  }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
    std::remove((::testing::TempDir() + "/tq_factory_http_" + std::to_string(getpid()) + ".log").c_str());
  }
  static HString Url(const std::string& path) { return HString::FromUtf8(s_server->Url(path)); }
  static Testing::CLoopbackServer* s_server;
};
Testing::CLoopbackServer* Downloads::s_server = nullptr;

TEST_F(Downloads, HostileAnswersEndCleanly) {
  ASSERT_TRUE(s_server->Ok());
  auto factory = Factory();
  auto settings = Settings();
  settings->PutUrlBodyLimit(4u << 20);
  const TQ::Testing::TimeBound start;
  EXPECT_EQ(
      RaisedBy([&] { factory->CreateStreamFromUrl(Url("/endless"), HString(u"x=1"), HString(), HString()); }),
      kOutOfMemoryCode);
  EXPECT_EQ(
      RaisedBy([&] { factory->CreateStreamFromUrl(Url("/hops/40"), HString(u"x=1"), HString(), HString()); }),
      kPathNotFound);
  EXPECT_EQ(
      RaisedBy([&] { factory->CreateStreamFromUrl(Url("/missing"), HString(u"x=1"), HString(), HString()); }),
      kPathNotFound);
  // A server that never answers is given up after the settings' stall.
  settings->PutUrlStallSeconds(1);
  EXPECT_EQ(
      RaisedBy([&] { factory->CreateStreamFromUrl(Url("/sleep"), HString(u"x=1"), HString(), HString()); }),
      kPathNotFound);
  settings->PutUrlStallSeconds(30);
  EXPECT_EQ(RaisedBy([&] { settings->PutUrlStallSeconds(0); }), kInvalidParam);
  EXPECT_TRUE(start.Within(20)) << start.Describe();
  settings->PutUrlBodyLimit(CAppSettings::kDefaultUrlBodyLimit);

  auto echoed = factory->CreateStreamFromUrl(Url("/echo"), HString(u"a=1"), HString(), HString());
  const std::vector<uint8_t> body = Content(echoed);
  const std::string text(body.begin(), body.end());
  EXPECT_NE(text.find("a=1"), std::string::npos) << text;
  EXPECT_EQ(echoed->GetEngineStream()->GetPosition(), body.size());
}

TEST_F(Downloads, BasicCredentialsGoOverPlainHttpOnlyWhenTheSettingsAllowIt) {
  ASSERT_TRUE(s_server->Ok());
  auto factory = Factory();
  auto settings = Settings();
  EXPECT_EQ(RaisedBy([&] {
              factory->CreateStreamFromUrl(Url("/echo"), HString(u"x=1"), HString(u"user"), HString(u"pw"));
            }),
            kInvalidUse);
  settings->PutBasicAuthOverHttp(true);
  auto echoed = factory->CreateStreamFromUrl(Url("/echo"), HString(u"x=1"), HString(u"user"), HString(u"pw"));
  settings->PutBasicAuthOverHttp(false);
  EXPECT_GT(Content(echoed).size(), 0u);
  const std::string log = s_server->Log();
  // Sent once: the refused request never left.
  const size_t first = log.find("Basic dXNlcjpwdw==");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("Basic dXNlcjpwdw==", first + 1), std::string::npos) << log;
}

TEST_F(SettingsTest, ColourClassesRoundTripThroughTheEngineRecord) {
  std::vector<CRuntimePtr<tq_color>> colours = {
      tq_color_n::Create(), tq_color_i_g::Create(51), tq_color_i_rgb::Create(1, 2, 3),
      tq_color_i_rgba::Create(9, 8, 7, 6), tq_color_i_cmyk::Create(1, 2, 3, 4)};
  for (size_t kind = 0; kind < colours.size(); ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(colours[kind]->GetKind(), static_cast<int32_t>(kind));
    ColorBytes bytes = Helpers::ColorFromWinRT8(colours[kind].Get());
    ColorRecord record{};
    record.tag = bytes[0];
    for (int i = 0; i < 4 && kind > 0 && i < (kind == 1 ? 1 : kind == 2 ? 3 : 4); ++i)
      record.data[i] = bytes[1 + i];
    CRuntimePtr<tq_color> back = Helpers::ColorToWinRT(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKind(), static_cast<int32_t>(kind));
    EXPECT_EQ(Helpers::ColorFromWinRT8(back.Get())[0], bytes[0]);
  }
  auto rgba = tq_color_i_rgba::Create(10, 20, 30, 255);
  rgba->PutA(0);
  EXPECT_EQ(rgba->GetR(), 10);
  EXPECT_EQ(rgba->GetB(), 30);
  // Activation: every class of the list with a default factory, colours included, by name.
  size_t activatable = 0;
  for (size_t i = 0; i < kActivatableClassCount; ++i)
    if (kActivatableClasses[i].kind == ActivationKind::Default ||
        kActivatableClasses[i].kind == ActivationKind::Custom)
      ++activatable;
  EXPECT_GE(activatable, 6u);
  for (const char16_t* name : {u"TQ.UWP.tq_color_n", u"TQ.UWP.tq_color_i_g", u"TQ.UWP.tq_color_i_rgb",
                               u"TQ.UWP.tq_color_i_rgba", u"TQ.UWP.tq_color_i_cmyk"}) {
    CRuntimePtr<IRuntimeObject> made = ActivateInstance(name);
    ASSERT_TRUE(made);
    const char16_t* className = nullptr;
    made->GetRuntimeClassName(&className);
    EXPECT_EQ(std::u16string_view(className), std::u16string_view(name));
    EXPECT_NE(RtCast<tq_color>(made.Get()), nullptr);
  }
}

}  // namespace
}  // namespace TQ::UWP
