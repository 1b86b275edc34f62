// The application's resource lookups over packages written by the engine's storage: each
// package opens once, broken and missing packages give none, every caller reads an entry on its
// own, colour profiles of every size, and the character tables.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/foundation/app/app.h"
#include "engine/graphics/color/color_profile.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/storage/storage.h"
#include "tests/common/engine_error.h"
#include "tests/foundation/app/app_fixture.h"

namespace TQ::AppTest {
namespace {

using Testing::ErrorOf;

// The start of the log line that loading a package writes. Tests count these lines to tell a real
// load from an answer out of the cache. Given a folder instead of a file, it matches the loads of
// whatever lies under that folder.
std::string LoadLine(const std::string& path) { return "TQ: LoadStorage: " + path; }
std::string PackagePath(const std::string& name) { return ResourceFolder() + "/" + name; }

TEST(Resources, APackageOpensOncePerProcess) {
  // The returned entries hold the bytes that went into the packages, so each stream can be
  // compared with its source.
  const PackageEntries& entries = WritePackages();
  CApp* app = CApp::Instance();
  ISmartPtr<IStream> stream;
  app->GetResourceStream(stream, u"text/sample.txt");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(stream.Get()), entries.text);
  app->OpenStorageStream(stream, CApp::kDefaultPackage, u"icm/rgb4.icm");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(stream.Get()), entries.rgb4);
  // A third way into the default package: the profile lookup must share the storage that the two
  // stream lookups above already opened.
  ISmartPtr<Encoders::CColorProfile> profile;
  app->GetICCProfile(profile, 1);
  ISmartPtr<PDF::IStorage> first, second;
  app->LoadStorage(first, CApp::kDefaultPackage);
  app->LoadStorage(second, CApp::kDefaultPackage);
  ASSERT_TRUE(first);
  // The same object both times, not two storages over one file.
  EXPECT_EQ(first, second);
  EXPECT_FALSE(app->IsStorageMissing(CApp::kDefaultPackage));
  // Paths are joined with "/", and the line names no password.
  EXPECT_EQ(CountLogLines(LoadLine(PackagePath("pdf-orvane.pds"))), 1) << LogText();
  // The left side counts every load, the right side those under the resource folder, so a path
  // joined in any other way makes them differ. A bare package name, as
  // PackagePathsJoinTheFolderOnce uses, counts on the left alone, so the log must not hold one
  // yet.
  EXPECT_EQ(CountLogLines("LoadStorage:"), CountLogLines(LoadLine(ResourceFolder())));
  const char16_t* password = app->GetSettings()->GetStoragePassword();
  // The password is narrowed unit by unit, which keeps ASCII text intact, to search the log's
  // bytes for it. It has to be non-empty for this check, since an empty string is found at
  // position 0.
  EXPECT_EQ(LogText().find(std::string(password, password + std::char_traits<char16_t>::length(password))),
            std::string::npos);
}

// A package that is there but cannot be opened is remembered as failed, unlike an absent one,
// which the next test covers.
TEST(Resources, BrokenPackagesGiveNoneAndAreNotTriedAgain) {
  WritePackages();
  CApp* app = CApp::Instance();
  for (const char16_t* name : {u"wrong-password.pds", u"not-a-pdf.pds"}) {
    const std::string ascii(name, name + std::char_traits<char16_t>::length(name));
    SCOPED_TRACE(ascii);
    ISmartPtr<PDF::IStorage> storage;
    app->LoadStorage(storage, name);
    EXPECT_FALSE(storage);
    // True here because the failure is cached. For a file that does not exist this stays false,
    // and IsStorageUnavailable alone tells of the trouble.
    EXPECT_TRUE(app->IsStorageMissing(name));
    EXPECT_TRUE(app->IsStorageUnavailable(name));
    app->LoadStorage(storage, name);
    EXPECT_FALSE(storage);
    ISmartPtr<IStream> stream;
    app->OpenStorageStream(stream, name, u"text/sample.txt");
    EXPECT_FALSE(stream);
    // Three requests, two for the storage and one for a stream, leave one load line: the second
    // and third were answered from the remembered failure.
    EXPECT_EQ(CountLogLines(LoadLine(PackagePath(ascii))), 1);
  }
}

// Follows one name through its states: not asked for, absent and retried, then opened once the
// file exists. The steps build on each other, so their order matters.
TEST(Resources, AMissingPackageGivesNoneAndIsTriedAgain) {
  CApp* app = CApp::Instance();
  const char16_t* name = u"arrives-later.pds";
  const std::string path = PackagePath("arrives-later.pds");
  EXPECT_FALSE(app->IsStorageUnavailable(name));  // never asked for
  ISmartPtr<IStream> stream;
  // The stream lookup turns the absent file into an empty result, while LoadStorage below lets the
  // error out to its caller.
  app->OpenStorageStream(stream, name, u"text/sample.txt");
  EXPECT_FALSE(stream);
  EXPECT_FALSE(app->IsStorageMissing(name));
  // Not cached, but known to be unavailable until a later try opens it.
  EXPECT_TRUE(app->IsStorageUnavailable(name));
  // Asked for directly, the package's absence is the file's error.
  ISmartPtr<PDF::IStorage> storage;
  EXPECT_NE(ErrorOf([&] { app->LoadStorage(storage, name); }), 0);
  // One line from the stream lookup and one from LoadStorage. The second shows that the absence
  // was not cached; the two state queries in between load nothing.
  EXPECT_EQ(CountLogLines(LoadLine(path)), 2);

  // Written with the password the application opens packages with; under another one the package
  // would count as broken and stay failed.
  WritePackage("arrives-later.pds", {{u"text/sample.txt", "late"}}, app->GetSettings()->GetStoragePassword());
  app->OpenStorageStream(stream, name, u"text/sample.txt");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(stream.Get()), "late");
  EXPECT_FALSE(app->IsStorageUnavailable(name));
  // Leaves the folder without the package, so that a later run there begins with it absent, as the
  // first half of the test needs.
  std::filesystem::remove(path);
}

TEST(Resources, MissingEntriesGiveNoneEveryTime) {
  WritePackages();
  CApp* app = CApp::Instance();
  // An absent file in a folder that exists, a path whose folders are absent, a folder in place of
  // a file, and an empty name.
  for (const char16_t* entry : {u"text/absent.txt", u"no/such/folder.bin", u"icm", u""}) {
    SCOPED_TRACE(std::string(entry, entry + std::char_traits<char16_t>::length(entry)));
    // The second round checks that a first failed lookup leaves nothing behind that a repeated one
    // would hand out.
    for (int round = 0; round < 2; ++round) {
      ISmartPtr<IStream> stream;
      app->GetResourceStream(stream, entry);
      EXPECT_FALSE(stream);
      app->OpenStorageStream(stream, CApp::kDefaultPackage, entry);
      EXPECT_FALSE(stream);
    }
  }
}

TEST(Resources, EachCallerReadsAnEntryOnItsOwn) {
  const PackageEntries& entries = WritePackages();
  CApp* app = CApp::Instance();
  ISmartPtr<IStream> a, b;
  app->GetResourceStream(a, u"icm/rgb.icm");
  app->GetResourceStream(b, u"icm/rgb.icm");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  // Interleaved: what one caller reads or seeks does not move the other.
  std::string head(100, '\0');
  // Stream a stops at byte 100 while b is read to its end. If they shared a position, a would have
  // nothing left for the second read, and head and rest would not add up to the entry.
  ASSERT_EQ(a->Read(head.data(), 100), 100u);
  EXPECT_EQ(ReadAll(b.Get()), entries.rgb);
  std::string rest(entries.rgb.size() - 100, '\0');
  ASSERT_EQ(a->Read(rest.data(), static_cast<uint32_t>(rest.size())), rest.size());
  EXPECT_EQ(head + rest, entries.rgb);
  // Entry streams are for reading: a write has to raise an error.
  EXPECT_NE(ErrorOf([&] { a->Write("x", 1); }), 0);

  // Many threads at once, each with its own stream of the same entry.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Each thread does 20 lookups, 160 in all. Threads record a mismatch in the atomic counter,
    // and the one check after the join reports them.
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        ISmartPtr<IStream> stream;
        CApp::Instance()->GetResourceStream(stream, u"text/sample.txt");
        if (!stream || ReadAll(stream.Get()) != entries.text) ++wrong;
      }
    });
  }
  // The threads hold references to wrong and entries, so they must all end before the counter is
  // read and the locals go away.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The version and colour space lcms2 reads from the bytes themselves.
struct ProfileFacts {
  cmsColorSpaceSignature space;
  // Encoded as in the profile header, with the major version in the top byte: 0x04300000 is
  // version 4.3, and shifting it right by 24 gives 4.
  cmsUInt32Number version;
};
ProfileFacts FactsOf(cmsHPROFILE profile) {
  return {cmsGetColorSpace(profile), cmsGetEncodedICCversion(profile)};
}

TEST(Resources, ICCProfilesOpenWithTheirSpacesAndVersions) {
  const PackageEntries& entries = WritePackages();
  CApp* app = CApp::Instance();
  ASSERT_FALSE(entries.cmyk.empty()) << "libgs-common's default_cmyk.icc is missing";
  // One profile kind with the bytes it must come from. A major of 0 means that the version is
  // compared with the source but not with a fixed number, as for the CMYK profile, which is taken
  // from the system.
  struct Case {
    int32_t kind;
    const std::string* bytes;
    cmsColorSpaceSignature space;
    int major;
  } cases[] = {
      {1, &entries.rgb4, cmsSigRgbData, 4},
      {2, &entries.rgb, cmsSigRgbData, 2},
      {3, &entries.cmyk, cmsSigCmykData, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ISmartPtr<Encoders::CColorProfile> profile;
    app->GetICCProfile(profile, c.kind);
    ASSERT_TRUE(profile);
    ASSERT_NE(profile->GetHandle(), nullptr);
    // Opens the source bytes with lcms2 directly, as the reference for what the application
    // returns. Its facts are copied out before the close, after which the handle is invalid.
    cmsHPROFILE source =
        cmsOpenProfileFromMem(c.bytes->data(), static_cast<cmsUInt32Number>(c.bytes->size()));
    ASSERT_NE(source, nullptr);
    const ProfileFacts expected = FactsOf(source);
    cmsCloseProfile(source);
    // This handle belongs with the profile object and is not closed here, unlike the one opened
    // above.
    const ProfileFacts got = FactsOf(profile->GetHandle());
    EXPECT_EQ(got.space, c.space);
    EXPECT_EQ(got.space, expected.space);
    EXPECT_EQ(got.version, expected.version);
    if (c.major) {
      EXPECT_EQ(static_cast<int>(got.version >> 24), c.major);
    }
    // A new object on every call.
    ISmartPtr<Encoders::CColorProfile> again;
    app->GetICCProfile(again, c.kind);
    EXPECT_NE(again.Get(), profile.Get());
  }
}

// Restores the allocator's cache fraction however the test ends.
class CacheFractionScope {
 public:
  // The old fraction is saved in the initialiser, before the body replaces it; the other way round
  // the destructor would restore the new value.
  explicit CacheFractionScope(uint32_t fraction)
      : m_saved(CApp::Instance()->GetSettings()->GetCacheFraction()) {
    CApp::Instance()->GetSettings()->SetCacheFraction(fraction);
  }
  ~CacheFractionScope() { CApp::Instance()->GetSettings()->SetCacheFraction(m_saved); }

 private:
  uint32_t m_saved;
};

TEST(Resources, AProfileLargerThanOneBufferIsReadWhole) {
  const PackageEntries& entries = WritePackages();
  CApp* app = CApp::Instance();
  // With the smallest cache, a decoded entry of megabytes lives in a temporary file.
  CacheFractionScope smallCache(1);
  // Declared after smallCache, the stream and the profile below are destroyed before it, so the
  // old fraction returns after both are released.
  ISmartPtr<IStream> stream;
  app->OpenStorageStream(stream, CApp::kDefaultPackage, u"icm/rgb.icm");
  ASSERT_TRUE(stream);
  ASSERT_EQ(stream->GetSize(), entries.rgb.size());
  uint64_t inOneBuffer = 0;
  // Asks how many bytes can be had in one piece from offset 0. The assertion after it is a
  // precondition: if the whole entry fitted, the test would pass without reading across a buffer's
  // end.
  stream->GetBuffer(inOneBuffer, 0);
  ASSERT_LT(inOneBuffer, entries.rgb.size());

  ISmartPtr<Encoders::CColorProfile> profile;
  // Kind 2 is the profile stored as icm/rgb.icm, the entry just measured.
  ASSERT_EQ(ErrorOf([&] { app->GetICCProfile(profile, 2); }), 0);
  ASSERT_TRUE(profile);
  ASSERT_NE(profile->GetHandle(), nullptr);
  EXPECT_EQ(cmsGetColorSpace(profile->GetHandle()), cmsSigRgbData);
  // The text tag at the end came through.
  cmsMLU* text = static_cast<cmsMLU*>(cmsReadTag(profile->GetHandle(), cmsSigCharTargetTag));
  // The text belongs to the profile handle, so it is not freed here.
  ASSERT_NE(text, nullptr);
  // Without a buffer, lcms2 returns the size needed including the terminator: 3 << 20 is 3145728
  // characters, plus one gives 3145729. A profile cut short could not give this length.
  EXPECT_EQ(cmsMLUgetASCII(text, "en", "US", nullptr, 0), (3u << 20) + 1);
}

TEST(Resources, OtherProfileKindsOpenNothing) {
  // The threadsafe style runs the program anew for the statement. A plain fork would carry over
  // the packages and log lines of earlier tests, and the count of zero would mean nothing.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a process of its own, where no package has been opened yet.
  EXPECT_EXIT(
      {
        CApp* app = CApp::Instance();
        for (int32_t kind : {0, 4, -1, 1000}) {
          // 0 and 4 lie just outside the valid kinds 1 to 3; -1 and 1000 lie far outside.
          ISmartPtr<Encoders::CColorProfile> profile;
          app->GetICCProfile(profile, kind);
          // The exit code tells what went wrong: 1 for a profile that was returned, 2 for a
          // package that was loaded although the kind alone rules out a result.
          if (profile) std::exit(1);
        }
        std::exit(CountLogLines("LoadStorage:") == 0 ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Resources, PackagePathsJoinTheFolderOnce) {
  CApp* app = CApp::Instance();
  IAppSettings* settings = app->GetSettings();
  // A copy, because the loop replaces the folder in the settings that the whole process shares.
  const WString saved = settings->GetResourceFolder();
  // A folder that ends in "/" gets no second one, and an empty folder gets none at all, so the
  // package is looked up as "bare-name.pds" and not as "/bare-name.pds".
  struct Case {
    std::string folder;
    const char16_t* package;
    std::string logged;
  } cases[] = {
      {ResourceFolder() + "/", u"joined-once.pds", ResourceFolder() + "/joined-once.pds"},
      {"", u"bare-name.pds", "bare-name.pds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    settings->SetResourceFolder(W(c.folder).c_str());
    ISmartPtr<IStream> stream;
    app->OpenStorageStream(stream, c.package, u"x");
    // Neither package exists, so there is no stream; the path in the log is what counts.
    EXPECT_FALSE(stream);
    EXPECT_EQ(CountLogLines("TQ: LoadStorage: " + c.logged), 1) << LogText();
  }
  // Later lookups go through this folder. The loop uses EXPECT checks, which do not leave the
  // test, so a failed one still gets here.
  settings->SetResourceFolder(saved.c_str());
}

TEST(Resources, CJKResourcesComeWithTheirPackage) {
  WritePackages();
  EXPECT_TRUE(CApp::Instance()->HasCJKResources());
}

TEST(Resources, NamedMapsAreBuiltOnceAndMissingNamesRemembered) {
  WritePackages();
  CApp* app = CApp::Instance();
  ISmartPtr<CCMap> first;
  ISmartPtr<CCMap> second;
  app->GetCMap(first, "Identity-H");
  app->GetCMap(second, "Identity-H");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->IsIdentity());
  // Named maps are shared between callers, unlike streams and colour profiles, which are new on
  // every call.
  EXPECT_EQ(first.Get(), second.Get());
  // A name the package lacks gives none; the second time from the cache, without asking the
  // package again.
  ISmartPtr<CUMap> umap;
  app->GetUMap(umap, "Adobe-Japan1-UCS2");
  EXPECT_FALSE(umap);
  // Taken after the first miss, which may itself load a package; the second lookup must add
  // nothing to it.
  const int loads = CountLogLines("TQ: LoadStorage: ");
  app->GetUMap(umap, "Adobe-Japan1-UCS2");
  EXPECT_FALSE(umap);
  EXPECT_EQ(CountLogLines("TQ: LoadStorage: "), loads);
  // The lookup line is written on each call, even when the cache answers, so two calls give two
  // lines.
  EXPECT_EQ(CountLogLines("TQ: GetUMap: Adobe-Japan1-UCS2"), 2);
  EXPECT_EQ(CountLogLines("TQ: GetCMap: Identity-H"), 2);
  // A null name is an error of the caller, not a map that could not be found.
  EXPECT_EQ(ErrorOf([&] { app->GetCMap(first, nullptr); }), ErrorInvalidParam);
}

// Loop-A includes Loop-B, which includes Loop-A again. Reading A starts B, B finds A still being
// read and goes on without a parent, then A finishes with B as its parent.
TEST(Resources, NamedMapsThatIncludeEachOtherEnd) {
  WritePackages();
  CApp* app = CApp::Instance();
  ISmartPtr<CCMap> a;
  app->GetCMap(a, "Loop-A");
  ASSERT_TRUE(a);
  ISmartPtr<CCMap> b;
  app->GetCMap(b, "Loop-B");
  // B was read while A was: its include of A gives no parent.
  ASSERT_TRUE(b);
  // The map that the include read is the one a lookup by name returns, so B was built once.
  EXPECT_EQ(a->GetParent(), b.Get());
  EXPECT_EQ(b->GetParent(), nullptr);
  // The cut in the loop costs the parent link alone: A still answers for its codes.
  EXPECT_EQ(a->CodeToCID(0x02, 0), 2u);
}

TEST(Resources, CJKTextIsFoundByItsRanges) {
  CApp* app = CApp::Instance();
  struct Case {
    std::u16string text;
    int32_t length;
    bool cjk;
  } cases[] = {
      {u"\u3042", 1, true},  {u"\uAC00", 1, true},    {u"\u00E9", 1, false},    {u"\u10FF", 1, false},
      {u"\u1100", 1, true},  {u"\u11FF", 1, true},    {u"\u1200", 1, false},    {u"\u2E7F", 1, false},
      {u"\u2E80", 1, true},  {u"\uA4CF", 1, true},    {u"\uA4D0", 1, false},    {u"\uA960", 1, true},
      {u"\uA97F", 1, true},  {u"\uA980", 1, false},   {u"\uD7FF", 1, true},     {u"\uF8FF", 1, false},
      {u"\uF900", 1, true},  {u"\uFAFF", 1, true},    {u"\uFE30", 1, true},     {u"\uFE4F", 1, true},
      {u"\uFE50", 1, false}, {u"\uFF00", 1, false},   {u"\uFF01", 1, true},     {u"\uFFEE", 1, true},
      {u"\uFFEF", 1, false}, {u"abc\u65E5", 4, true}, {u"abc\u65E5", 3, false}, {u"\u65E5", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.text.back()));
    EXPECT_EQ(app->IsCJKText(c.text.c_str(), c.length), c.cjk);
  }
}

TEST(Resources, UnicodeToWinAnsiFollowsCodePage1252) {
  CApp* app = CApp::Instance();
  // A code of 0 means no answer, which is why U+0001 and U+007F expect it just as U+0100 does.
  // U+20AC shows that the result is not simply the low byte: it gives 128, not 0xAC.
  struct Case {
    char16_t c;
    uint8_t code;
  } cases[] = {{0x20AC, 128}, {0x2022, 149}, {0x41, 65},    {0x0001, 0},   {0x20, 32},  {0x7F, 0},
               {0xA0, 160},   {0xFF, 255},   {0x0178, 159}, {0x017D, 142}, {0x0100, 0}, {0xFFFF, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(app->UnicodeToWinAnsi(c.c), c.code);
  }
  // Every code the system's converter gives a character for maps back to it; the bullet
  // codes other than 149 and the control codes are never answered.
  OS::ISystemTools* tools = OS::CSystemTools::Instance();
  for (int code = 32; code < 256; ++code) {
    // 127 is a control code, and the other five have no character of their own in code page 1252,
    // so there is no round trip to check.
    if (code == 127 || code == 129 || code == 141 || code == 143 || code == 144 || code == 157) continue;
    const char byte = static_cast<char>(code);
    const WString c = tools->MultiByteToWide(&byte, 1, 1252);
    // Must hold before c[0] is used below: one byte has to give exactly one character.
    ASSERT_EQ(c.size(), 1u);
    SCOPED_TRACE(code);
    EXPECT_EQ(app->UnicodeToWinAnsi(c[0]), code);
  }
  int answered = 0;
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and keep the loop from
  // ending.
  for (uint32_t c = 0; c < 0x10000; ++c) answered += app->UnicodeToWinAnsi(static_cast<char16_t>(c)) != 0;
  // Codes 32 to 255 less the five extra bullet codes and 127.
  EXPECT_EQ(answered, 218);
}

}  // namespace
}  // namespace TQ::AppTest
