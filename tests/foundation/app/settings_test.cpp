// The application settings: the defaults of a new settings object, the round trip of every
// setting, the languages it accepts and where the deployment's defaults come from.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <new>
#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/app/deployment.h"
#include "engine/foundation/memory/memory.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"
#include "tests/foundation/app/app_fixture.h"

namespace TQ::AppTest {
namespace {

using Testing::ErrorOf;

// Keeps a null pointer apart from an empty text in comparisons and failure messages; building a
// string from null is undefined.
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"(none)"); }

// Sets or removes an environment variable for one scope.
class EnvScope {
 public:
  // A null value removes the variable, while "" sets it to empty. The name is kept as a pointer,
  // so it must outlive the scope, as the string literals used here do.
  EnvScope(const char* name, const char* value) : m_name(name) {
    if (const char* old = getenv(name)) {
      // Copied, because the text getenv points to may change or go away with the setenv below.
      m_old = old;
      m_had = true;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts back the old value, or removes the variable if it did not exist before.
  ~EnvScope() {
    if (m_had)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::string m_old;
  // Separates a variable that was unset from one that was set to an empty value; m_old is empty in
  // both cases.
  bool m_had = false;
};

TEST(Settings, NewSettingsHaveTheDefaults) {
  CAppSettings settings;
  // Two letters packed into one number, the first in the higher byte: 'e' is 0x65 and 'n' is 0x6E,
  // so this is "en".
  EXPECT_EQ(settings.GetLanguage(), 0x656E);
  EXPECT_EQ(settings.GetTimeZoneOffset(), OS::CSystemTools::Instance()->GetTimeZoneOffset());
  EXPECT_TRUE(settings.GetUseColorManagement());
  EXPECT_EQ(settings.GetRenderOption1(), 1);
  EXPECT_EQ(settings.GetRenderOption2(), 4);
  const uint8_t black[4] = {2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(settings.GetRenderColor(), black, 4), 0);
  EXPECT_EQ(Text(settings.GetUserText()), u"");
  EXPECT_EQ(Text(settings.GetResourceFolder()), Text(W(ResourceFolder()).c_str()));
  // The value the build was configured with, handed over by the test program as it started.
  EXPECT_EQ(Text(settings.GetStoragePassword()), Text(u"" TQ_TEST_STORAGE_PASSWORD));
  EXPECT_NE(settings.GetTrustedIdentities(), nullptr);
  // Holds until an offset is set; EverySettingRoundTrips sees it turn false.
  EXPECT_TRUE(settings.IsStartupTimeZone());
}

TEST(Settings, EverySettingRoundTrips) {
  CAppSettings settings;
  settings.SetResourceFolder(u"/opt/orvane/res");
  EXPECT_EQ(Text(settings.GetResourceFolder()), u"/opt/orvane/res");
  // An empty folder is a value like any other here; it does not bring the default back.
  settings.SetResourceFolder(u"");
  EXPECT_EQ(Text(settings.GetResourceFolder()), u"");
  settings.SetUseColorManagement(false);
  EXPECT_FALSE(settings.GetUseColorManagement());
  settings.SetUseColorManagement(true);
  EXPECT_TRUE(settings.GetUseColorManagement());
  // A negative number and the largest one come back unchanged, so neither render option is clamped
  // at these values.
  settings.SetRenderOption1(-7);
  EXPECT_EQ(settings.GetRenderOption1(), -7);
  settings.SetRenderOption2(INT32_MAX);
  EXPECT_EQ(settings.GetRenderOption2(), INT32_MAX);
  const uint8_t red[4] = {2, 255, 0, 0};
  const uint8_t* kept = settings.GetRenderColor();
  // The four bytes are copied into the settings' own storage: the getter goes on returning the old
  // pointer, not the address of red.
  settings.SetRenderColor(red);
  EXPECT_EQ(settings.GetRenderColor(), kept);  // the same bytes, valid for the settings' life
  EXPECT_EQ(std::memcmp(settings.GetRenderColor(), red, 4), 0);
  // No range check on the offset.
  settings.SetTimeZoneOffset(INT32_MIN);
  EXPECT_EQ(settings.GetTimeZoneOffset(), INT32_MIN);
  EXPECT_FALSE(settings.IsStartupTimeZone());
  settings.SetUserText(u"Notiz \u00E4\u65E5");
  EXPECT_EQ(Text(settings.GetUserText()), u"Notiz \u00E4\u65E5");
  // Null is refused before anything changes, so the text set above is still there afterwards.
  EXPECT_EQ(ErrorOf([&] { settings.SetUserText(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(Text(settings.GetUserText()), u"Notiz \u00E4\u65E5");
  settings.SetStoragePassword(u"{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(Text(settings.GetStoragePassword()), u"{11111111-2222-3333-4444-555555555555}");
  // The file-system option is ignored by the file service.
  int value = 0;
  // The call is accepted but keeps nothing, and the getter goes on returning null.
  settings.SetFileSystemOption(&value);
  EXPECT_EQ(settings.GetFileSystemOption(), nullptr);
}

TEST(Settings, CacheFractionIsTheAllocatorsOwn) {
  CAppSettings settings;
  // The fraction lives in the process-wide allocator, not in this settings object, so it outlasts
  // the object and has to be put back at the end.
  const uint32_t saved = settings.GetCacheFraction();
  EXPECT_EQ(saved, OS::CMemory::Instance().GetCacheFraction());
  settings.SetCacheFraction(100);
  EXPECT_EQ(OS::CMemory::Instance().GetCacheFraction(), 100u);
  settings.SetCacheFraction(5000);  // the allocator limits it
  // 5000 is cut to 1024 without an error, so a caller has to read the value back to know what is
  // in force.
  EXPECT_EQ(settings.GetCacheFraction(), 1024u);
  settings.SetCacheFraction(saved);
  EXPECT_EQ(settings.GetCacheFraction(), saved);
}

TEST(Settings, OnlyTheSupportedLanguagesAreAccepted) {
  const char* accepted[] = {"bg", "bs", "cs", "da", "de", "el", "en", "es", "et", "fi", "fr", "ga", "he",
                            "hr", "hu", "is", "it", "ja", "ko", "lb", "lt", "lv", "mk", "mt", "nl", "no",
                            "pl", "pt", "ro", "ru", "sk", "sl", "sr", "sv", "tr", "uk", "zh"};
  CAppSettings settings;
  for (const char* code : accepted) {
    SCOPED_TRACE(code);
    // Packs the two letters as the settings expect them: for "de", 0x64 << 8 | 0x65 gives 0x6465.
    const int32_t packed = (code[0] << 8) | code[1];
    EXPECT_EQ(ErrorOf([&] { settings.SetLanguage(packed); }), 0);
    EXPECT_EQ(settings.GetLanguage(), packed);
  }
  // A known language, so that the loop below can tell that a refused code leaves the current one
  // in place.
  settings.SetLanguage(0x6465);
  // Not a language, an upper-case spelling, a neighbour of a valid code, nothing.
  for (int32_t code : {0x7868, 0x4445, 0x6466, 0x656E0000, 0, -1}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(ErrorOf([&] { settings.SetLanguage(code); }), ErrorInvalidUse);
    EXPECT_EQ(settings.GetLanguage(), 0x6465);
  }
  settings.SetLanguage(0x656E);
  EXPECT_EQ(settings.GetLanguage(), 0x656E);
}

// The defaults come from what the program hands over, unless the environment names others; the
// resource folder falls back to the installed engine's. The values are this test's own.
TEST(Settings, DeploymentDefaultsGiveWayToTheEnvironment) {
  // Both process-wide defaults are copied before the test replaces them, to be handed back at its
  // end.
  const std::u16string password = GetDeploymentStoragePassword();
  const std::u16string folder = GetDeploymentResourceFolder();
  SetDeploymentDefaults(u"{AAAAAAAA-0000-0000-0000-000000000002}", u"/opt/orvane/deployed");
  {
    EnvScope passwordVariable("TQ_STORAGE_PASSWORD", nullptr);
    // One variable is removed and the other set to empty: in both cases the value handed over by
    // the program is used.
    EnvScope folderVariable("TQ_RESOURCE_FOLDER", "");
    // Created while the two variables are in force, since the defaults are settled when the object
    // is constructed.
    CAppSettings settings;
    EXPECT_EQ(Text(settings.GetStoragePassword()), u"{AAAAAAAA-0000-0000-0000-000000000002}");
    EXPECT_EQ(Text(settings.GetResourceFolder()), u"/opt/orvane/deployed");
  }
  {
    EnvScope passwordVariable("TQ_STORAGE_PASSWORD", "{AAAAAAAA-0000-0000-0000-000000000001}");
    EnvScope folderVariable("TQ_RESOURCE_FOLDER", "/srv/orvane/packages");
    // Both sources have a value now, and the environment wins over the deployment defaults still
    // set from above.
    CAppSettings settings;
    EXPECT_EQ(Text(settings.GetStoragePassword()), u"{AAAAAAAA-0000-0000-0000-000000000001}");
    EXPECT_EQ(Text(settings.GetResourceFolder()), u"/srv/orvane/packages");
  }
  // With neither source left, the two settings differ: the password stays empty, while the folder
  // becomes the install path.
  SetDeploymentDefaults(u"", u"");
  {
    EnvScope passwordVariable("TQ_STORAGE_PASSWORD", nullptr);
    EnvScope folderVariable("TQ_RESOURCE_FOLDER", nullptr);
    CAppSettings settings;
    EXPECT_EQ(Text(settings.GetStoragePassword()), u"");
    EXPECT_EQ(Text(settings.GetResourceFolder()),
              Text(OS::CSystemTools::Instance()->GetInstallPath().c_str()));
  }
  // Other tests compare new settings with the values the program handed over at its start, so
  // these must be back in place.
  SetDeploymentDefaults(password.c_str(), folder.c_str());
}

TEST(Settings, TheApplicationsSettingsAreTheSameObjectEveryTime) {
  IAppSettings* settings = CApp::Instance()->GetSettings();
  EXPECT_EQ(settings, CApp::Instance()->GetSettings());
  // The object is shared by the whole process, so this holds only if whoever changed the folder
  // has restored it.
  EXPECT_EQ(Text(settings->GetResourceFolder()), Text(W(ResourceFolder()).c_str()));
}

}  // namespace
}  // namespace TQ::AppTest
