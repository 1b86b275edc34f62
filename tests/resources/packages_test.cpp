// The resource packages this build wrote: their security and syntax as qpdf sees them, each
// entry against the file it came from (through the engine and through qpdf), the ICC profiles as
// lcms2 reads them, the stamps of the language packages, the storage password they need, and the tool's
// failures.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts/programs/type1_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/color/color_profile.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/storage/storage.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

using Testing::ProgramResult;
using Testing::RunProgram;

// Opens the packages the build wrote and compares what the engine reads from them with the source
// files, using qpdf and lcms2 as independent readers. Most content checks start from a manifest:
// it maps an entry to its source file, and the bytes of that file are compared with the stream the
// storage returns for the entry. Folders, the password and the tool's path are compile-time
// definitions, so the packages must be built before the tests run. The last test runs the package
// tool itself in a scratch folder. No test depends on another.
const std::string kFolder = TQ_RESOURCE_DIR;
const std::string kPassword = TQ_TEST_STORAGE_PASSWORD;
// The encryption and wrong password tests loop over this list, so a new package has to be added
// here to be covered by them.
const char* const kPackages[] = {"pdf-orvane.pds", "pdf-orvane-cjk.pds", "pdf-orvane-en.pds",
                                 "pdf-orvane-de.pds"};

// A file that cannot be opened gives an empty string and no error. The loops over a manifest
// therefore assert that the source is not empty before they compare.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rewinds first, so the result does not depend on what was read before, and leaves the stream at
// its end. A read of 0 bytes ends the loop.
std::string ReadAll(IStream* stream) {
  std::string bytes;
  stream->Rewind();
  char buffer[8192];
  while (uint32_t n = stream->Read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

// Empty text returns early, so the converter is not called with a length of 0.
WString Wide(const std::string& utf8) {
  if (utf8.empty()) return WString();
  return OS::CSystemTools::Instance()->MultiByteToWide(utf8.data(), static_cast<int32_t>(utf8.size()),
                                                       OS::CodePageUtf8);
}

std::string Narrow(const WString& text) {
  const AString bytes = OS::CSystemTools::Instance()->WideToMultiByte(text.c_str(), -1, OS::CodePageUtf8);
  return std::string(bytes.data(), bytes.size());
}

// A package opened as the application opens it: the file, through the engine's file system.
ISmartPtr<IStorage> OpenPackage(const std::string& name, const std::string& password = kPassword) {
  const WString path = Wide(kFolder + "/" + name);
  // Opened as an existing file for reading, so no test can create or change a package through this
  // helper.
  ISmartPtr<IStream> file(OS::CFileSystem::Instance().Open(path.c_str(), OS::OpenExisting, OS::AccessRead));
  // A refused password comes back as a null storage, which is why callers test the result before
  // using it.
  return CStorage::Create(file, Wide(password).c_str());
}

// Lists the names directly in the folder, subfolders and streams alike, without descending: "dtd"
// gives "mathml3" and not the files in it. An empty path lists the root.
std::vector<std::string> ListOf(IStorage& storage, const char16_t* path) {
  tq_vector<WString> names;
  storage.List(path, names);
  std::vector<std::string> result;
  for (const WString& name : names) result.push_back(Narrow(name));
  return result;
}

// The entries of a package and their source files, as the build listed them: the default
// package's without a language, else those of "en" or "de".
std::map<std::string, std::string> Manifest(const std::string& language = "") {
  std::string path = TQ_PACKAGE_MANIFEST;
  // Swaps the last four characters, so the manifest's path must end in ".txt": "list.txt" becomes
  // "list-en.txt".
  if (!language.empty()) path.replace(path.size() - 4, 4, "-" + language + ".txt");
  std::map<std::string, std::string> entries;
  std::istringstream lines(ReadFileBytes(path));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    // A line is the entry, a tab and the source path, split at the first tab. Lines without a tab
    // are skipped, and a repeated entry keeps its last source.
    if (tab != std::string::npos) entries[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return entries;
}

// The entry stream of `entry` ("a/b/c") in the storage's document, as stored.
IStreamObject* EntryObject(IStorage& storage, const std::string& entry) {
  // The cast is unchecked. It holds because OpenPackage gets its storage from CStorage::Create.
  CDom& dom = static_cast<CStorage&>(storage).GetDocument();
  IDictionary* folder = dom.GetTrailer()->GetDictionary("Root")->GetDictionary("Storage");
  // For "dtd/mathml3/mathml3.dtd" the loop enters "dtd" (start becomes 4), then "mathml3" (start
  // becomes 12), finds no further slash and leaves "mathml3.dtd" to be fetched as a stream. A
  // missing folder ends the walk at once and the result is null.
  size_t start = 0;
  for (size_t slash; folder && (slash = entry.find('/', start)) != std::string::npos; start = slash + 1)
    folder = folder->GetDictionary(entry.substr(start, slash - start));
  return folder ? folder->GetStream(entry.substr(start)) : nullptr;
}

class Packages : public ::testing::Test {};

// The application finds this build's packages through its default settings: the profiles open
// with their colour spaces and the MathML DTD reads back as its source file.
TEST_F(Packages, TheApplicationFindsThemWithItsDefaultSettings) {
  // An override in the environment would replace the default folder, and the comparison with
  // kFolder would then say nothing about the defaults.
  if (std::getenv("TQ_RESOURCE_FOLDER")) GTEST_SKIP() << "the resource folder is set from outside";
  CApp* app = CApp::Instance();
  EXPECT_EQ(Narrow(WString(app->GetSettings()->GetResourceFolder())), kFolder);
  const struct {
    int32_t kind;
    int32_t channels;
  } profiles[] = {{1, 3}, {2, 3}, {3, 4}};
  for (const auto& p : profiles) {
    SCOPED_TRACE(p.kind);
    ISmartPtr<Encoders::CColorProfile> profile;
    app->GetICCProfile(profile, p.kind);
    ASSERT_TRUE(profile);
    EXPECT_NE(profile->GetHandle(), nullptr);
    EXPECT_EQ(profile->GetChannelCount(), p.channels);
  }
  const std::map<std::string, std::string> manifest = Manifest();
  const auto dtd = manifest.find("dtd/mathml3/mathml3.dtd");
  // Stops here if the manifest lacks the entry, since dtd->second below would read past the end of
  // the map.
  ASSERT_NE(dtd, manifest.end());
  ISmartPtr<IStream> stream;
  app->GetResourceStream(stream, u"dtd/mathml3/mathml3.dtd");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(stream.Get()), ReadFileBytes(dtd->second));
  EXPECT_FALSE(app->IsStorageMissing(u"pdf-orvane.pds"));
  EXPECT_TRUE(app->HasCJKResources());
}

TEST_F(Packages, EveryPackageIsLockedWithTheStoragePasswordAndPassesQpdf) {
  const std::string password = "--password=" + kPassword;
  for (const char* name : kPackages) {
    SCOPED_TRACE(name);
    const std::string path = kFolder + "/" + name;
    // Checked first because qpdf also fails on a missing file, and the last check of this loop
    // counts a failure as success.
    ASSERT_TRUE(std::filesystem::is_regular_file(path));

    const ProgramResult shown = RunProgram({"qpdf", password, "--show-encryption", path});
    ASSERT_EQ(shown.status, 0) << shown.output;
    // The newline is part of the match, so a longer number that starts with 3 does not pass.
    EXPECT_NE(shown.output.find("R = 3\n"), std::string::npos) << shown.output;
    // qpdf tells the owner password from the user password; the storage password has to be the
    // owner's.
    EXPECT_NE(shown.output.find("Supplied password is owner password"), std::string::npos) << shown.output;
    // RC4 with a 128-bit key, for the file, its streams and its strings.
    const ProgramResult json = RunProgram({"qpdf", password, "--json", "--json-key=encrypt", path});
    ASSERT_EQ(json.status, 0) << json.output;
    for (const char* expected : {R"("bits": 128)", R"("V": 2)", R"("filemethod": "RC4")",
                                 R"("streammethod": "RC4")", R"("stringmethod": "RC4")"}) {
      // A plain text search: the order of the keys does not matter, but the spacing has to be as
      // qpdf prints it.
      EXPECT_NE(json.output.find(expected), std::string::npos) << expected << "\n" << json.output;
    }

    const ProgramResult check = RunProgram({"qpdf", password, "--check", path});
    // qpdf exits with 3 when it has only warnings, so a status of 0 rules those out as well.
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
    // Without the password qpdf cannot read it.
    EXPECT_NE(RunProgram({"qpdf", "--check", path}).status, 0);
  }
}

TEST_F(Packages, DefaultPackageHoldsEachSourceByteForByte) {
  const std::map<std::string, std::string> manifest = Manifest();
  // Names a few entries that must be there, because the loop below would pass without checking
  // anything if the manifest were empty.
  ASSERT_TRUE(manifest.count("icm/rgb4.icm") && manifest.count("icm/rgb.icm") &&
              manifest.count("icm/cmyk.icm") && manifest.count("dtd/mathml3/mathml3.dtd") &&
              manifest.count("dtd/mathml3/mathml3-qname.mod"))
      << "manifest of " << manifest.size() << " entries";
  ISmartPtr<IStorage> storage = OpenPackage("pdf-orvane.pds");
  ASSERT_TRUE(storage);

  // A PDF date: "D:" and fourteen digits, then nothing, a Z, or an offset such as +01'00 with or
  // without a closing apostrophe.
  const std::regex date(R"(D:\d{14}([+-]\d\d'\d\d'?|Z)?)");
  // Collects the file names of the MathML folder during the loop, for the comparison with the
  // package's own listing at the end.
  std::set<std::string> mathml;
  for (const auto& [entry, source] : manifest) {
    SCOPED_TRACE(entry);
    const std::string bytes = ReadFileBytes(source);
    ASSERT_FALSE(bytes.empty()) << source;
    // For an entry without a slash rfind gives npos, and npos + 1 wraps to 0, so the leaf is the
    // whole name.
    const std::string leaf = entry.substr(entry.rfind('/') + 1);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (entry.rfind("dtd/mathml3/", 0) == 0) mathml.insert(leaf);

    ISmartPtr<IStream> data = storage->OpenStream(Wide(entry).c_str());
    ASSERT_TRUE(data);
    // Compared as a boolean, so a mismatch reports the source's name and does not print two binary
    // files.
    EXPECT_TRUE(ReadAll(data.Get()) == bytes) << "the engine reads other bytes than " << source;

    // From here on the stored object itself is checked, since OpenStream shows the contents but
    // not the dictionary beside them.
    IStreamObject* object = EntryObject(*storage, entry);
    ASSERT_TRUE(object);
    IName* ownName = object->GetName("N");
    ASSERT_TRUE(ownName);
    // N holds the last part of the path alone: "mathml3.dtd" for "dtd/mathml3/mathml3.dtd".
    EXPECT_EQ(std::string(ownName->GetValue().data(), ownName->GetValue().size()), leaf);
    IString* written = object->GetString("D");
    ASSERT_TRUE(written);
    EXPECT_TRUE(std::regex_match(std::string(written->GetValue().data(), written->GetValue().size()), date));
    INumeric* length = object->GetNumeric("L");
    ASSERT_TRUE(length);
    // L is compared with the size of the source file, so it counts the bytes before compression
    // and not those stored.
    EXPECT_EQ(length->GetReal(), static_cast<double>(bytes.size()));
    IName* filter = object->GetName("Filter");
    ASSERT_TRUE(filter);
    EXPECT_EQ(std::string(filter->GetValue().data(), filter->GetValue().size()), "FlateDecode");

    // Another reader inflates the same bytes.
    const ProgramResult peer =
        RunProgram({"qpdf", "--password=" + kPassword, "--show-object=" + std::to_string(object->GetObjNum()),
                    "--filtered-stream-data", kFolder + "/pdf-orvane.pds"},
                   false);
    // qpdf picks the stream by the object number the engine reports and, with
    // --filtered-stream-data, undoes the FlateDecode filter, so its output should be the source
    // itself.
    EXPECT_EQ(peer.status, 0);
    EXPECT_TRUE(peer.output == bytes) << "qpdf reads other bytes than " << source;
  }

  // Nothing else is in it: the MathML 3 folder only, the three profiles, the standard fonts,
  // the stock icons and images, the XMP schema folders of the three validation levels and our
  // four invoice schemas, and the note icon of XPS annotations.
  using Names = std::vector<std::string>;
  // Compared as a vector, so the order counts too: the storage is expected to list its names in
  // ascending order.
  EXPECT_EQ(ListOf(*storage, u""),
            (Names{"appear", "dtd", "fonts", "icm", "images", "xmp", "xps", "zugferd"}));
  EXPECT_EQ(ListOf(*storage, u"xps"), (Names{"sticky.xml"}));
  EXPECT_EQ(ListOf(*storage, u"xmp"), (Names{"pdf", "pdfa1", "pdfa3"}));
  EXPECT_EQ(ListOf(*storage, u"zugferd").size(), 4u);
  EXPECT_EQ(ListOf(*storage, u"appear"), (Names{"attachment", "comments", "sign", "sound"}));
  // The total over the four folders, so an icon moved from one of them to another would not be
  // noticed here.
  EXPECT_EQ(ListOf(*storage, u"appear/comments").size() + ListOf(*storage, u"appear/attachment").size() +
                ListOf(*storage, u"appear/sign").size() + ListOf(*storage, u"appear/sound").size(),
            29u);
  EXPECT_EQ(ListOf(*storage, u"images"), (Names{"3d-icon.png", "audio-icon.png", "video-icon.png"}));
  const Names fonts = ListOf(*storage, u"fonts");
  // Compared as sets, so the order of the listing does not matter here.
  EXPECT_EQ(std::set<std::string>(fonts.begin(), fonts.end()),
            (std::set<std::string>{"Courier.pfb", "Courier-Bold.pfb", "Courier-BoldOblique.pfb",
                                   "Courier-Oblique.pfb", "Helvetica.pfb", "Helvetica-Bold.pfb",
                                   "Helvetica-BoldOblique.pfb", "Helvetica-Oblique.pfb", "Sans.pfb",
                                   "Serif.pfb", "Symbol.pfb", "Times-Bold.pfb", "Times-BoldItalic.pfb",
                                   "Times-Italic.pfb", "Times-Roman.pfb", "ZapfDingbats.pfb"}));
  EXPECT_EQ(ListOf(*storage, u"dtd"), Names{"mathml3"});
  EXPECT_EQ(ListOf(*storage, u"icm"), (Names{"cmyk.icm", "rgb.icm", "rgb4.icm"}));
  const Names listed = ListOf(*storage, u"dtd/mathml3");
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), mathml);
  // A set hides repeated names; the equal sizes show that the listing has none.
  EXPECT_EQ(listed.size(), mathml.size());
}

// The standard fonts are the URW programs as fonts-urw-base35 installs them (.t1, no segment
// headers), and each opens as a Type 1 program under its own name.
TEST_F(Packages, StandardFontsAreTheUrwType1Programs) {
  if (std::getenv("TQ_RESOURCE_FOLDER")) GTEST_SKIP() << "the resource folder is set from outside";
  const std::string urw = "/usr/share/fonts/type1/urw-base35/";
  // Ten of the sixteen names in the package. Serif and Sans expect the same programs as
  // Times-Roman and Helvetica.
  const struct {
    const char16_t* name;
    const char* file;
  } fonts[] = {
      {u"Helvetica", "NimbusSans-Regular"},
      {u"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
      {u"Times-Roman", "NimbusRoman-Regular"},
      {u"Times-Italic", "NimbusRoman-Italic"},
      {u"Courier-Oblique", "NimbusMonoPS-Italic"},
      {u"Courier-Bold", "NimbusMonoPS-Bold"},
      {u"Symbol", "StandardSymbolsPS"},
      {u"ZapfDingbats", "D050000L"},
      {u"Serif", "NimbusRoman-Regular"},
      {u"Sans", "NimbusSans-Regular"},
  };
  CApp* app = CApp::Instance();
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.file);
    ISmartPtr<IStream> stream;
    app->GetStdFontStream(stream, f.name);
    ASSERT_TRUE(stream);
    const std::string bytes = ReadAll(stream.Get());
    EXPECT_TRUE(bytes == ReadFileBytes(urw + f.file + ".t1"));
    // A program with segment headers starts with the byte 0x80 and not with "%!". The entries are
    // stored without headers although their names end in .pfb.
    EXPECT_EQ(bytes.compare(0, 2, "%!"), 0);
    ISmartPtr<CType1Font> font = MakeRef<CType1Font>(stream.Get(), nullptr, 0.0, 0.0);
    ASSERT_TRUE(font->IsValid());
    WString name;
    font->GetPostScriptName(name);
    // The program reports its own name and not the one asked for: a request for Helvetica gives
    // NimbusSans-Regular.
    EXPECT_EQ(Narrow(name), f.file);
    EXPECT_GT(font->GetGlyphCount(), 100);
  }
  // A name the package lacks gives none.
  ISmartPtr<IStream> stream;
  app->GetStdFontStream(stream, u"Palatino-Roman");
  EXPECT_FALSE(stream);
}

TEST_F(Packages, IccEntriesOpenWithTheirColourSpaceAndVersion) {
  struct Case {
    const char16_t* entry;
    cmsColorSpaceSignature space;
    cmsUInt32Number major;
  };
  const Case cases[] = {
      {u"icm/rgb4.icm", cmsSigRgbData, 4},
      {u"icm/rgb.icm", cmsSigRgbData, 2},
      {u"icm/cmyk.icm", cmsSigCmykData, 2},
  };
  ISmartPtr<IStorage> storage = OpenPackage("pdf-orvane.pds");
  ASSERT_TRUE(storage);
  // One Lab profile is the target of all three transforms, so it is closed after the loop, while
  // the profile and transform of a case are released within it.
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.entry));
    ISmartPtr<IStream> data = storage->OpenStream(c.entry);
    ASSERT_TRUE(data);
    const std::string bytes = ReadAll(data.Get());
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    ASSERT_TRUE(profile);
    EXPECT_EQ(cmsGetColorSpace(profile), c.space);
    // The encoded version keeps the major number in its top byte: 0x04300000 >> 24 is 4.
    EXPECT_EQ(cmsGetEncodedICCversion(profile) >> 24, c.major);
    // The profile converts: white paper or full RGB white comes out light.
    const cmsUInt32Number format = c.space == cmsSigRgbData ? TYPE_RGB_8 : TYPE_CMYK_8;
    cmsHTRANSFORM transform =
        cmsCreateTransform(profile, format, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_TRUE(transform);
    // White is full light in RGB, 255 three times, but no ink in CMYK, 0 four times. The fourth
    // byte is not read for RGB.
    const unsigned char white[4] = {static_cast<unsigned char>(c.space == cmsSigRgbData ? 255 : 0),
                                    static_cast<unsigned char>(c.space == cmsSigRgbData ? 255 : 0),
                                    static_cast<unsigned char>(c.space == cmsSigRgbData ? 255 : 0), 0};
    cmsCIELab out{};
    cmsDoTransform(transform, white, &out, 1);
    // L runs from 0 for black to 100 for white. The relative colorimetric intent maps the medium's
    // white to the target's white, so a value near 100 is due.
    EXPECT_GT(out.L, 95.0);
    cmsDeleteTransform(transform);
    cmsCloseProfile(profile);
  }
  cmsCloseProfile(lab);
}

// The language packages hold the 18 stamps, each the file the stock tool drew for its language,
// and nothing else.
TEST_F(Packages, LanguagePackagesHoldTheStampsOfTheirLanguage) {
  // Carries the stamp of one language into the next pass, so that the second pass compares the
  // German drawing with the English one.
  std::string english;
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    const std::map<std::string, std::string> manifest = Manifest(language);
    // The manifest and the folder's listing must both count 18. As the manifest's entries are also
    // opened one by one below, a stamp it does not name would show up in the count.
    ASSERT_EQ(manifest.size(), 18u);
    ISmartPtr<IStorage> storage = OpenPackage(std::string("pdf-orvane-") + language + ".pds");
    ASSERT_TRUE(storage);
    EXPECT_EQ(ListOf(*storage, u""), std::vector<std::string>{"stamps"});
    EXPECT_EQ(ListOf(*storage, u"stamps").size(), 18u);
    for (const auto& [entry, source] : manifest) {
      SCOPED_TRACE(entry);
      const std::string bytes = ReadFileBytes(source);
      ASSERT_FALSE(bytes.empty()) << source;
      ISmartPtr<IStream> data = storage->OpenStream(Wide(entry).c_str());
      ASSERT_TRUE(data);
      EXPECT_TRUE(ReadAll(data.Get()) == bytes);
    }
    // The two languages draw different words.
    ISmartPtr<IStream> approved = storage->OpenStream(u"stamps/Approved.xo");
    ASSERT_TRUE(approved);
    const std::string drawn = ReadAll(approved.Get());
    EXPECT_NE(drawn, english);
    english = drawn;
  }
}

TEST_F(Packages, CJKPackageHoldsEveryPredefinedCMapUnderItsName) {
  // Keyed by the bare file name, because the package is flat while the source folder is walked
  // recursively. Two files of the same name would fall together and miss the expected count.
  std::map<std::string, std::string> files;
  for (const auto& file : std::filesystem::recursive_directory_iterator(TQ_CMAP_FOLDER)) {
    if (file.is_regular_file()) files[file.path().filename().string()] = file.path().string();
  }
  ASSERT_EQ(files.size(), 242u);
  ISmartPtr<IStorage> storage = OpenPackage("pdf-orvane-cjk.pds");
  ASSERT_TRUE(storage);
  const std::vector<std::string> entries = ListOf(*storage, u"");
  // Counts distinct names in the package. Since each source file must also open under its own name
  // below, equal counts leave no room for extra entries.
  EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()).size(), files.size());
  for (const auto& [name, path] : files) {
    SCOPED_TRACE(name);
    ISmartPtr<IStream> stream = storage->OpenStream(Wide(name).c_str());
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(stream.Get()), ReadFileBytes(path));
  }
}

TEST_F(Packages, WrongPasswordOpensNoPackage) {
  for (const char* name : kPackages) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(OpenPackage(name, "{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(OpenPackage(name, ""));
    // The right password opens the same package in the same pass, so the refusals above cannot
    // come from a missing or damaged file.
    EXPECT_TRUE(OpenPackage(name));
  }
}

// The tool reports its failures and leaves no file the build would take as finished.
TEST_F(Packages, ToolFailsCleanlyOnBadInput) {
  Testing::CTempFolder scratch("tq-packages");
  ASSERT_TRUE(scratch.Ok());
  const std::string tool = TQ_PACKAGE_TOOL;
  const std::string output = scratch.File("out.pds");
  const std::string source = scratch.Write("a.bin", "bytes");
  // The file ends in a newline that is not part of the password: the package written at the end of
  // this test has to open with kPassword alone.
  const std::string passwordFile = scratch.Write("password", kPassword + "\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  };
  // Status 2 is for a command line the tool does not accept: unpaired arguments, an unknown
  // version or command. Status 1 is for one it accepts but cannot carry out, such as a missing
  // file or an entry name without a last part.
  const Case cases[] = {
      {"missing source", {tool, "package", output, passwordFile, "x/a", scratch.File("none")}, 1},
      {"entry name ending in a folder", {tool, "package", output, passwordFile, "x/", source}, 1},
      {"odd pairs", {tool, "package", output, passwordFile, "x/a"}, 2},
      {"missing password file", {tool, "package", output, scratch.File("nopassword")}, 1},
      {"unknown profile version", {tool, "srgb", "3", output}, 2},
      {"unknown command", {tool, "unpack", output}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunProgram(c.args).status, c.status);
    EXPECT_FALSE(std::filesystem::exists(output));
    // The cases share one output path, so a file left behind by one of them, finished or partial,
    // would fail the later ones as well.
    EXPECT_FALSE(std::filesystem::exists(output + ".part"));
  }
  // A package written by hand with a non-ASCII entry name reads back.
  ASSERT_EQ(RunProgram({tool, "package", output, passwordFile, "Größe/€.bin", source}).status, 0);
  // Opened by hand, as OpenPackage looks in the build's resource folder and this package lies in
  // the scratch folder.
  ISmartPtr<IStream> file(
      OS::CFileSystem::Instance().Open(Wide(output).c_str(), OS::OpenExisting, OS::AccessRead));
  ISmartPtr<IStorage> storage = CStorage::Create(file, Wide(kPassword).c_str());
  ASSERT_TRUE(storage);
  // The name went to the tool as UTF-8 bytes and is asked for here as UTF-16. Both must lead to
  // the same entry, in its folder name as well as in its file name.
  ISmartPtr<IStream> data = storage->OpenStream(u"Größe/€.bin");
  ASSERT_TRUE(data);
  EXPECT_EQ(ReadAll(data.Get()), "bytes");
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
